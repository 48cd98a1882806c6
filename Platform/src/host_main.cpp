// Host entry of the game binary: options and the platform start-up order
// before the program's static constructors, then the engine's main entry.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void ReadOptions(int argc, char** argv)
{
    host::HostConfig& config = host::Config();
    std::string error;
    if (!host::ParseOptions(argc, argv, config, error)) {
        std::fprintf(stderr, "game: %s\n%s", error.c_str(), host::Usage());
        std::_Exit(kBadOptionsExitCode);
    }
    if (config.helpRequested || config.helpKeysRequested) {
        std::fputs(config.helpRequested ? host::Usage() : host::WindowKeyHelp().c_str(), stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (config.romDir.empty()) {
        config.romDir = GAME_SAMPLE_ROM_DIR;
    }
    if (!IsDirectory(config.romDir)) {
        std::fprintf(stderr, "game: ROM folder '%s' does not exist (give one with --rom DIR)\n", config.romDir.c_str());
        std::_Exit(kBadOptionsExitCode);
    }
    for (const std::string& rule : config.faults) {
        host::Fault fault;
        if (!host::ParseFault(rule, fault, error)) {
            std::fprintf(stderr, "game: %s\n", error.c_str());
            std::_Exit(kBadOptionsExitCode);
        }
    }
    if (!config.inputFile.empty() && !host::LoadInputScript(config.inputFile, error)) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        std::_Exit(kBadOptionsExitCode);
    }
}

// Runs before every default-priority static constructor; glibc hands init
// functions the process arguments.
__attribute__((constructor(101))) void HostStartUp(int argc, char** argv, char** /*envp*/)
{
    ReadOptions(argc, argv);
    nninitSystem();
    nninitStartUp();
}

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
