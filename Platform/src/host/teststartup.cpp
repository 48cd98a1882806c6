// Start-up of test binaries: every folder temporary, time on a manual clock.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "nn/os.h"

namespace host {

namespace {

constexpr size_t kDeviceMemorySize = 32u * 1024u * 1024u;

struct TestState {
    std::string root;
    // Created up front so that TestClock() has an object to return even before the first
    // TestStartUp().
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TestState& State()
{
    static TestState* state = new TestState;
    return *state;
}

std::string MakeTempRoot()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    std::string pattern = (base / "hosttest-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("host: cannot create the test folder");
        std::abort();
    }
    return pattern;
}

std::string MakeFolder(const std::string& root, const char* name)
{
    const std::string path = root + "/" + name;
    std::error_code error;
    std::filesystem::create_directory(path, error);
    return path;
}

// The layout the start-up hook makes: device memory, then the rest as heap.
void MapMemory()
{
    const nn::Result device = nn::os::SetDeviceMemorySize(kDeviceMemorySize);
    // The heap takes what device memory leaves, so both sizes must use the same constant. A
    // failure is printed and the test goes on.
    const nn::Result heap = nn::os::SetHeapSize(nn::os::GetAppMemorySize() - kDeviceMemorySize);
    if (device.IsFailure() || heap.IsFailure()) {
        std::fprintf(stderr, "host: the test could not map its memory\n");
    }
}

} // namespace

std::string TestStartUp(const TestOptions& options)
{
    TestState& state = State();
    // Overwrites the earlier root, so call TestShutDown() between two starts or the first folder
    // stays on disk.
    state.root = MakeTempRoot();

    HostConfig& config = Config();
    // Starts from the defaults, so no option set by an earlier test carries over.
    config = HostConfig{};
    config.romDir = MakeFolder(state.root, "rom");
    config.saveDir = MakeFolder(state.root, "save");
    config.sdDir = options.withSd ? MakeFolder(state.root, "sd") : std::string();
    config.systemDir = MakeFolder(state.root, "system");
    config.saveUnformatted = !options.formatSave;
    config.clock = ClockMode::Manual;

    MarkMainThread();
    // Each start makes a new clock; a reference TestClock() gave out before must not be used after
    // this.
    state.clock = std::make_shared<ManualClock>();
    SetClock(state.clock);
    if (options.mapMemory) {
        MapMemory();
    }
    return state.root;
}

ManualClock& TestClock()
{
    return *State().clock;
}

void TestShutDown()
{
    TestState& state = State();
    // Undoes MapMemory() in reverse order, heap before device memory.
    nn::os::SetHeapSize(0);
    nn::os::SetDeviceMemorySize(0);
    if (!state.root.empty()) {
        std::error_code error;
        std::filesystem::remove_all(state.root, error);
        // With root empty, a second call skips the removal.
        state.root.clear();
    }
    Config() = HostConfig{};
    SetClock(nullptr);
    SetFatalHandler(nullptr);
    SetExitCode(0);
}

} // namespace host
