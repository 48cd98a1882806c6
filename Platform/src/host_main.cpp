// Host entry of the game binary: options and the platform start-up order
// before the program's static constructors, then the engine's main entry.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/applet.h"
#include "host/audio_device.h"
#include "host/faults.h"
#include "host/gpu.h"
#include "host/host.h"
#include "host/input_script.h"
#include "host/window.h"
#include "host_runtime.h"
#include "nn/os.h"

extern "C" void nninitStartUp();
void nnMain();

namespace {

constexpr int kBadOptionsExitCode = 2;
// The package every game starts from, under the ROM folder.
constexpr const char* kMainPackage = "Data/Main.pak";

[[noreturn]] void Refuse(const std::string& line)
{
    std::fprintf(stderr, "game: %s\n", line.c_str());
    std::_Exit(kBadOptionsExitCode);
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

void CheckRomFolder(const std::string& rom)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(rom, error);
    if (!std::filesystem::exists(status))
        Refuse("ROM folder " + Quoted(rom) + " does not exist (give one with --rom DIR)");
    if (!std::filesystem::is_directory(status))
        Refuse("--rom " + Quoted(rom) + " is a file; it needs the ROM folder");
    if (!std::filesystem::is_regular_file(std::filesystem::path(rom) / kMainPackage, error))
        Refuse("ROM folder " + Quoted(rom) + " has no " + kMainPackage + ", the package the game starts from");
}

// The save folder is made when the game first saves; a file in its place
// could never hold the archive.
void CheckSaveFolder(const std::string& save)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(save, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        Refuse("--save " + Quoted(save) + " is a file; it needs a folder");
}

// The file is made now, so that a path that cannot be written is refused
// before the game starts rather than warned about once it runs.
void CheckWritableFile(const char* option, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        Refuse("cannot write " + Quoted(path) + " given to " + option + ": " + std::strerror(errno));
    std::fclose(file);
}

void CheckWritableFolder(const char* option, const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        Refuse("cannot make the folder " + Quoted(path) + " given to " + option + ": " + error.message());
    if (access(path.c_str(), W_OK | X_OK) != 0)
        Refuse("cannot write into the folder " + Quoted(path) + " given to " + option + ": " + std::strerror(errno));
}

void ReadOptions(int argc, char** argv)
{
    host::HostConfig& config = host::Config();
    std::string error;
    if (!host::ParseOptions(argc, argv, config, error))
        Refuse(error + " (game --help lists the options)");
    if (config.helpRequested || config.helpKeysRequested) {
        std::fputs(config.helpRequested ? host::Usage() : host::WindowKeyHelp().c_str(), stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (config.romDir.empty()) {
        config.romDir = GAME_SAMPLE_ROM_DIR;
    }
    CheckRomFolder(config.romDir);
    CheckSaveFolder(config.saveDir);
    for (const std::string& rule : config.faults) {
        host::Fault fault;
        if (!host::ParseFault(rule, fault, error))
            Refuse(error);
    }
    if (!config.inputFile.empty() && !host::LoadInputScript(config.inputFile, error))
        Refuse(error);
    if (!config.wavFile.empty())
        CheckWritableFile("--wav", config.wavFile);
    if (!config.dumpFramesDir.empty())
        CheckWritableFolder("--dump-frames", config.dumpFramesDir);
    if (!config.dumpCmdlistsDir.empty())
        CheckWritableFolder("--dump-cmdlists", config.dumpCmdlistsDir);
}

// Runs before every default-priority static constructor; glibc hands init
// functions the process arguments.
__attribute__((constructor(101))) void HostStartUp(int argc, char** argv, char** /*envp*/)
{
    ReadOptions(argc, argv);
    nninitSystem();
    nninitStartUp();
}

// A window showed the game; a run without one ends by saying where its
// pictures and sound went, or how to have them.
bool sWindowShown = false;

void OnCloseSignal(int /*signal*/)
{
    host::RaiseCloseOrder();
}

// The first Ctrl-C asks the game to close through its own quit path; the
// handler then resets, so a second one ends the process at once.
void InstallCloseSignals()
{
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The window is opened on the main thread, which swaps the displays. Asked
// for, it must open; by default the game runs headless where it cannot. A
// windowed game also plays its sound on the audio device, which closes
// before the window.
void OpenWindowIfAsked()
{
    const host::HostConfig& config = host::Config();
    if (config.window == host::WindowMode::Off)
        return;
    std::string error;
    if (host::OpenWindow(config.windowScale, error)) {
        sWindowShown = true;
        host::AddShutdownHook(host::CloseWindow);
        if (host::StartWindowSound())
            host::AddShutdownHook(host::CloseAudioDevice);
        return;
    }
    if (config.window == host::WindowMode::On) {
        std::fprintf(stderr, "game: cannot open the window: %s\n", error.c_str());
        std::_Exit(kBadOptionsExitCode);
    }
}

const char* ClockName(host::ClockMode mode)
{
    switch (mode) {
    case host::ClockMode::Virtual:
        return "virtual";
    case host::ClockMode::Manual:
        return "manual";
    case host::ClockMode::Real:
        break;
    }
    return "real";
}

void PrintHeadlessHint()
{
    const host::HostConfig& config = host::Config();
    const std::string seen = config.dumpFramesDir.empty() ? "--dump-frames DIR writes the frames"
                                                          : "the frames are in " + Quoted(config.dumpFramesDir);
    const std::string heard =
        config.wavFile.empty() ? "--wav FILE writes the sound" : "the sound is in " + Quoted(config.wavFile);
    std::fprintf(stderr, "game: no window was open: %s, %s; with a display and without --frames the game opens one\n",
                 seen.c_str(), heard.c_str());
}

void PrintSummary()
{
    const std::string figures = host::SummaryFigures();
    std::fprintf(stderr, "game: %lld frames drawn, %llu draws, %llu triangles%s%s\n",
                 static_cast<long long>(host::PresentedFrames()),
                 static_cast<unsigned long long>(host::Gpu().DrawsRun()),
                 static_cast<unsigned long long>(host::Gpu().TrianglesRun()), figures.empty() ? "" : ", ",
                 figures.c_str());
    const double seconds = double(host::TicksToNs(host::GetClock().Ticks())) / 1e9;
    std::fprintf(stderr, "game: ended after %.3f s of %s time, exit code %d\n", seconds,
                 ClockName(host::Config().clock), host::ExitCode());
    if (!sWindowShown)
        PrintHeadlessHint();
}

} // namespace

int main()
{
    host::MarkMainThread();
    InstallCloseSignals();
    // Registered first so that it runs last, also when the application
    // closes itself instead of returning.
    host::AddShutdownHook(PrintSummary);
    OpenWindowIfAsked();
    nnMain();
    host::RunShutdownHooks();
    return host::ExitCode();
}
