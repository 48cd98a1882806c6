// The host singleton: configuration from the command line (or a test), the
// clock, and the seams through which tests drive the platform services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_runtime.h"
#include "nn/result.h"
#include "nn/snd.h"

namespace nn::fnd {
struct DateTimeParameters;
}

// Initialises the host's OS layer (clock, thread ids, memory bookkeeping) from
// the configuration; the host entry runs it before the engine's start-up hook.
extern "C" void nninitSystem();

namespace host {

enum class ClockMode { Real, Virtual, Manual };

// The window (--window, --no-window): Auto opens one when a display is
// available and the run is not a counted or dumped one.
enum class WindowMode { Auto, On, Off };
inline constexpr int kWindowScaleDefault = 2;
inline constexpr int kWindowScaleMax = 8;

// The GPU's modes (--gpu).
inline constexpr const char* kGpuModeRecord = "record";
inline constexpr const char* kGpuModeSoft = "soft";

// The levels of --log, quietest first.
inline constexpr const char* kLogLevels[] = {"off", "error", "warn", "info", "debug"};

// Host options; see config.cpp for their parsing and defaults.
struct HostConfig {
    std::string romDir;                 // "ROM:" root
    std::string saveDir = "./save";     // "data:" save archive
    std::string sdDir;                  // empty: no SD card
    std::string systemDir = "./system"; // pass-by store, play coins
    int language = 1;
    int coins = 10;
    uint32_t appMemMiB = 128;
    int64_t frames = -1; // close order after this many presented frames; -1 never
    bool closeAtLaunch = false;
    ClockMode clock = ClockMode::Real;
    std::string date = "2000-01-01T00:00:00";
    std::string inputFile;
    std::string gpuMode = kGpuModeSoft; // kGpuModeRecord: draws are checked and recorded, not drawn
    bool gpuStrict = false;
    std::string dumpFramesDir;
    int dumpEvery = 1;
    int64_t dumpFrom = 0;
    std::string dumpCmdlistsDir;
    float slider = 0.0f;
    std::string wavFile;
    std::string audioPace; // empty: follows the clock
    int soundMode = nn::snd::OUTPUT_MODE_STEREO;
    bool audioDevice = true; // --no-audio: a windowed game opens no audio device
    bool fx = true;
    double moviePlaceholderSeconds = 1.0;
    bool y2rAsync = false;
    std::vector<std::string> faults;
    uint32_t threadStackMinKiB = 256;
    std::string logLevel = "warn";
    std::string logFile;
    uint64_t saveCapacity = 4u * 1024u * 1024u;
    bool saveUnformatted = false;
    bool strictSaveLimits = false;
    bool strictRomLimits = false;
    uint64_t sdCapacity = 0;
    int albumMax = 0;
    bool noCec = false;
    bool helpRequested = false;
    WindowMode window = WindowMode::Auto;
    int windowScale = kWindowScaleDefault;
    bool helpKeysRequested = false;
};

// Parses the options of the game binary (argv[0] is the program name).
// Returns false and fills error on a bad option; the caller prints usage and
// exits with 2. --help sets helpRequested. Without --clock, --frames selects
// the virtual clock; --frames or --dump-frames turn the automatic window off.
bool ParseOptions(int argc, char** argv, HostConfig& config, std::string& error);
const char* Usage();
// Parses a --date value, "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS".
bool ParseDate(const std::string& text, nn::fnd::DateTimeParameters& date);

class VirtualClock;

// Time source of every tick read and sleep.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t Ticks() = 0; // at nn::os::kTickFrequency
    virtual void SleepFor(int64_t ns) = 0;
    virtual void Yield() = 0;
    virtual VirtualClock* AsVirtual() { return nullptr; }
};

// The host's own time: steady_clock, with the first read near 0.
class RealClock : public Clock {
public:
    RealClock();
    int64_t Ticks() override;
    void SleepFor(int64_t ns) override;
    void Yield() override;

private:
    int64_t mOriginNs;
};

// Reproducible runs: time advances only by main-thread sleeps and by
// Advance (v-sync waits). A main-thread sleep also gives up min(d, 1 ms) of
// real time so workers progress; other threads' sleeps leave virtual time
// alone and end after their span of real time or once virtual time has
// moved on as far, whichever comes first.
class VirtualClock : public Clock {
public:
    int64_t Ticks() override;
    void SleepFor(int64_t ns) override;
    void Yield() override;
    VirtualClock* AsVirtual() override { return this; }
    void Advance(int64_t ns);
    // Moves time on to the first nanosecond of the tick count; a time
    // already there or past it stays.
    void AdvanceTo(int64_t ticks);
    int64_t Nanoseconds() const;

private:
    void SleepWorker(int64_t ns);

    int64_t mNs = 0; // accessed atomically
};

// Unit tests: time moves only when a test sets it or a sleep advances it.
class ManualClock : public Clock {
public:
    ManualClock();
    int64_t Ticks() override;
    void SleepFor(int64_t ns) override;
    void Yield() override;
    void SetTicks(int64_t ticks);
    void AdvanceNs(int64_t ns);
    // Every sleep asked for, in nanoseconds, in order.
    std::vector<int64_t> Sleeps();
    void ClearSleeps();

private:
    struct State;
    std::shared_ptr<State> mState;
};

HostConfig& Config();
Clock& GetClock();
// Replaces the clock (tests); null restores the one the configuration asks
// for. Call it while no other thread uses the clock.
void SetClock(std::shared_ptr<Clock> clock);
// Advances the virtual clock when it is the current clock (v-sync waits);
// does nothing under any other clock.
void VirtualClockAdvance(int64_t ns);
// Conversions at nn::os::kTickFrequency, rounded down.
int64_t TicksToNs(int64_t ticks);
int64_t NsToTicks(int64_t ns);

// The main thread is the one the virtual clock lets advance time: the host
// entry marks it; until then it is the thread that received the first id.
void MarkMainThread();
bool IsMainThread();

// Raises the system's order to close the application (SIGINT, SIGTERM,
// --frames). Async-signal-safe: the host entry calls it from a signal handler.
void RaiseCloseOrder();

// Called when the fatal-error display or the internal error handler runs,
// before the process exits; tests install one to observe the result.
using FatalHandler = std::function<void(nn::Result result, int exitCode)>;
void SetFatalHandler(FatalHandler handler);

// Functions run at shutdown, in reverse order of registration.
void AddShutdownHook(std::function<void()> hook);
void RunShutdownHooks();
// The process exit code main() returns.
int ExitCode();
void SetExitCode(int code);

// Test binaries: temporary ROM, save, SD and system folders, a manual
// clock, and (when asked) the heap and device memory mapped as the start-up
// hook would. Returns the folder that holds them.
struct TestOptions {
    bool withSd = true;
    bool formatSave = true;
    bool mapMemory = false;
};
std::string TestStartUp(const TestOptions& options = {});
// The manual clock TestStartUp installed.
ManualClock& TestClock();
// Unmaps the memory, removes the folders, restores the default configuration
// and clock.
void TestShutDown();

} // namespace host
