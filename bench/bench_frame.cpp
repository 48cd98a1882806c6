// Whole frames of the game, headless: the engine runs a level's frame loop
// for a number of frames under the virtual clock (the sample game played by
// its input script, timed from the frame its front end has handed over to
// the level; and the hero's machinery level with the hero standing at its
// start), and the same
// harness runs a ROM whose main package holds nothing (the engine's bare
// frame loop) as the reference. Reports the time per frame of both, their
// ratio, and the share of the 1/60 s frame budget the level takes; and the
// level's frame with the GPU only recording its draws, so the software
// rasteriser's share of the frame is the difference.
// Time is the CPU time of every thread of the process: the frame pacing's
// waits, which take real time under the virtual clock, do not count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/3ds/GERomMount.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "SampleFrontEndFrames.h"
#include "host/applet.h"
#include "host/gpu.h"
#include "host/host.h"
#include "host/input_script.h"
#include "nn/fs.h"
#include "nn/hid.h"
#include "support/writer/PackageWriter.h"

extern "C" void nninitStartUp();

namespace {

constexpr unsigned kFrames = 240;
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a level run plays and from which frame it is timed.
struct Play {
    const char* romDir;
    const char* inputScript;
    unsigned leadInFrames;
};

// The CPU time taken at the first call the engine manager makes once the
// lead-in's frames are presented.
struct LeadInClock {
    int64_t frames = 0;
    double start = -1.0;

    static void OnCall(const char*, void* cookie)
    {
        auto* clock = static_cast<LeadInClock*>(cookie);
        if (clock->start < 0.0 && host::PresentedFrames() >= clock->frames)
            clock->start = ProcessCpuSeconds();
    }
};

// One run of the engine on a ROM folder until the close order after the
// lead-in's and kFrames presented frames, from the host's start-up to the
// memory manager brought down again, the GPU in the given mode. Returns the
// CPU seconds of the kFrames after the lead-in. An empty ROM folder gets a
// main package with nothing in it.
double RunFrames(const Play& play, const char* gpuMode = host::kGpuModeSoft)
{
    const char* romDir = play.romDir;
    host::TestOptions options;
    options.mapMemory = true;
    const std::string root = host::TestStartUp(options);
    host::Config().gpuMode = gpuMode;
    if (romDir != nullptr)
        host::Config().romDir = romDir;
    else
        romwriter::WriteRomFile(root + "/rom", "Data/Main.pak", romwriter::MinimalPackage());
    host::Applet().Reset();
    // Other benchmarks of this process may have left the GPU library started
    // with their own allocator; the engine starts it afresh each run.
    host::Gpu().Reset();
    host::MarkMainThread();
    MTThreadData record;
    void* previousRecord = BUThreadDataMgr::GetTlsValue();
    BUThreadDataMgr::SetTlsValue(&record);
    host::SetClock(std::make_shared<host::VirtualClock>());
    host::Config().frames = play.leadInFrames + kFrames;
    if (play.inputScript != nullptr) {
        host::SystemAllocationScope system;
        std::string error;
        if (!host::LoadInputScript(play.inputScript, error))
            std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
        nn::hid::Initialize();
    }
    LeadInClock leadIn;
    leadIn.frames = play.leadInFrames;
    if (play.leadInFrames != 0)
        GECallTrace::SetListener(&LeadInClock::OnCall, &leadIn);
    nninitStartUp();
    MMMemoryMgr* memoryMgr = gpMemoryMgr;
    if (gpuiCrc32_table == nullptr)
        BUCrcInitTable();

    // The card mounted as the game's start-up mounts it: the sample game
    // holds more files open at once than a small mount allows.
    static std::vector<uint64_t> romWork(
        (size_t(nn::fs::GetRomRequiredMemorySize(kRomMaxFiles, kRomMaxDirectories, false)) + sizeof(uint64_t) - 1) /
        sizeof(uint64_t));
    const bool mounted =
        nn::fs::MountRom(kRomMaxFiles, kRomMaxDirectories, romWork.data(), romWork.size() * sizeof(uint64_t), false)
            .IsSuccess();
    const double start = ProcessCpuSeconds();
    if (mounted)
        GEEngineMgr::Run();
    const double end = ProcessCpuSeconds();
    GECallTrace::SetListener(nullptr, nullptr);
    if (play.inputScript != nullptr) {
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
    }
    // A lead-in that never ended times nothing.
    const double elapsed = play.leadInFrames == 0 ? end - start : leadIn.start < 0.0 ? 0.0 : end - leadIn.start;

    // What the harness frees afterwards came from the C library.
    gpMemoryMgr = nullptr;
    if (mounted)
        nn::fs::Unmount("ROM:");
    std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
    host::Applet().Reset();
    host::SetClock(nullptr);
    gpMemoryMgr = memoryMgr;
    BUDbvtNodePool::sPool.~BUPool();
    gpMemoryMgr->~MMMemoryMgr();
    gpMemoryMgr = nullptr;
    new (&BUDbvtNodePool::sPool) BUPool<BUDbvtNode<void>, 16, false>();
    BUThreadDataMgr::SetTlsValue(previousRecord);
    // The game's statics that outlive a run (the camera manager's and the
    // player's handles, the shared random generator) start the next run,
    // of whichever level, as in a fresh process.
    CameraManager::smhMyHandle = kNoGameObjHandle;
    BaseCameraController::ResetAlternateInput();
    PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
    MathUtil::smRandGen.SetSeed(0);
    host::TestShutDown();
    return elapsed;
}

void BM_FrameAgainstEmptyLoop(benchmark::State& state, Play play)
{
    // The pools and tables that outlive a run are grown once, from the C
    // library, so that nothing of them lies in a run's heap.
    static const bool containersReady = [] {
        GEEngineMgr::StaticInitContainers();
        return true;
    }();
    benchmark::DoNotOptimize(containersReady);

    double sampleSeconds = 0.0;
    double emptySeconds = 0.0;
    double recordSeconds = 0.0;
    for (auto _ : state) {
        const double empty = RunFrames(Play{nullptr, nullptr, 0});
        const double sample = RunFrames(play);
        recordSeconds += RunFrames(play, host::kGpuModeRecord);
        emptySeconds += empty;
        sampleSeconds += sample;
        state.SetIterationTime(sample / kFrames);
    }
    const double runs = static_cast<double>(state.iterations());
    const double samplePerFrame = sampleSeconds / runs / kFrames;
    const double emptyPerFrame = emptySeconds / runs / kFrames;
    state.counters["frame_us"] = samplePerFrame * 1e6;
    state.counters["empty_loop_frame_us"] = emptyPerFrame * 1e6;
    state.counters["record_only_frame_us"] = recordSeconds / runs / kFrames * 1e6;
    state.counters["ratio_to_empty_loop"] = emptyPerFrame > 0.0 ? samplePerFrame / emptyPerFrame : 0.0;
    state.counters["share_of_budget"] = samplePerFrame / kFrameBudgetSeconds;
}
BENCHMARK_CAPTURE(BM_FrameAgainstEmptyLoop, sample_rom,
                  Play{GAME_SAMPLE_ROM_DIR, GAME_SAMPLE_INPUT, kSampleFrontEndFrames})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_FrameAgainstEmptyLoop, machinery_level, Play{GAME_HERO_MACHINERY_DIR, nullptr, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5);

} // namespace
