// The DSP and sound library's start-up, the pacing of the audio thread and
// the host's view of the output.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <mutex>
#include <utility>

#include "host/dsp.h"
#include "host/gpu.h"
#include "host/host.h"
#include "host_runtime.h"
#include "nn/dsp.h"
#include "nn/snd.h"
#include "snd_internal.h"

namespace host::snd {

namespace {

// A real-time audio thread this many frames late starts again from now
// rather than catching up in a burst.
constexpr int64_t kMaxLateFrames = 8;
// Longest real sleep while waiting for the virtual clock, in nanoseconds.
constexpr int64_t kVirtualPollNs = 1000000;

void FreeAllVoices(DspState& state)
{
    std::lock_guard lock(state.mutex);
    for (VoiceSlot& slot : state.slots)
        ResetSlot(slot);
    for (float& volume : state.auxReturn)
        volume = 1.0f;
    for (nn::snd::FxBase*& effect : state.effects)
        effect = nullptr;
}

bool MainThreadWaits(DspState& state)
{
    std::lock_guard lock(state.paceMutex);
    return state.mainThreadWaits != 0;
}

// Waits for the next frame boundary of the clock; a late real-time thread
// skips the boundaries it missed, a virtual one never does (each boundary
// is one frame of the output). Virtual time that only a main thread waiting
// for these frames could move is moved on here, to the boundary exactly,
// so that the run keeps its time and its output whatever the threads'
// speed.
void WaitForBoundary(DspState& state, bool skipLate)
{
    Clock& clock = GetClock();
    const int64_t now = clock.Ticks();
    int64_t boundary;
    {
        std::lock_guard lock(state.paceMutex);
        ++state.nextBoundary;
        if (skipLate && now / DspHost::kTicksPerFrame > state.nextBoundary + kMaxLateFrames)
            state.nextBoundary = now / DspHost::kTicksPerFrame + 1;
        boundary = state.nextBoundary * DspHost::kTicksPerFrame;
    }
    VirtualClock* virtualClock = clock.AsVirtual();
    for (int64_t ticks = now; ticks < boundary; ticks = clock.Ticks()) {
        if (virtualClock != nullptr && MainThreadWaits(state)) {
            virtualClock->AdvanceTo(boundary);
            return;
        }
        const int64_t waitNs = TicksToNs(boundary - ticks) + 1;
        clock.SleepFor(skipLate ? waitNs : std::min(waitNs, kVirtualPollNs));
    }
}

void WaitForRelease(DspState& state)
{
    std::unique_lock lock(state.paceMutex);
    const uint64_t resets = state.resets;
    state.paceChanged.wait(lock, [&] { return state.syncsReleased > state.syncsTaken || state.resets != resets; });
    if (state.resets == resets)
        ++state.syncsTaken;
}

} // namespace

// Releases n syncs and waits until n more frames are mixed (or a reset).
void ReleaseAndWait(DspState& state, uint64_t frames)
{
    std::unique_lock lock(state.paceMutex);
    const uint64_t target = state.framesSent + frames;
    const uint64_t resets = state.resets;
    state.syncsReleased += frames;
    state.paceChanged.notify_all();
    state.paceChanged.wait(lock, [&] { return state.framesSent >= target || state.resets != resets; });
}

namespace {

// Frames pace: a sync the game's frame released, or none while the main
// thread waits for the audio thread (then nothing else would release one).
void WaitForGameFrame(DspState& state)
{
    std::unique_lock lock(state.paceMutex);
    const uint64_t resets = state.resets;
    state.paceChanged.wait(lock, [&] {
        return state.syncsReleased > state.syncsTaken || state.mainThreadWaits != 0 || state.resets != resets;
    });
    const bool released = state.resets == resets && state.syncsReleased > state.syncsTaken;
    if (released)
        ++state.syncsTaken;
    // Frames the game did not release (the main thread waits for the audio
    // thread at its end) move the sound engine on but are not part of the
    // run's output: how many there are depends on the threads' speed.
    state.unreleasedFrame = !released;
}

} // namespace

} // namespace host::snd

namespace nn::dsp {
inline namespace CTR {

Result Initialize()
{
    return ResultSuccess();
}

Result Finalize()
{
    return ResultSuccess();
}

Result LoadDefaultComponent()
{
    return ResultSuccess();
}

Result UnloadComponent()
{
    return ResultSuccess();
}

} // namespace CTR
} // namespace nn::dsp

namespace nn::snd {
inline namespace CTR {

Result Initialize()
{
    host::snd::FreeAllVoices(host::snd::SharedState());
    return ResultSuccess();
}

Result Finalize()
{
    host::snd::FreeAllVoices(host::snd::SharedState());
    return ResultSuccess();
}

void WaitForDspSync()
{
    host::snd::DspState& state = host::snd::SharedState();
    switch (host::Dsp().Pace()) {
    case host::AudioPace::Free:
        return;
    case host::AudioPace::Manual:
        host::snd::WaitForRelease(state);
        return;
    case host::AudioPace::Frames:
        host::snd::WaitForGameFrame(state);
        return;
    case host::AudioPace::Virtual:
        host::snd::WaitForBoundary(state, false);
        return;
    case host::AudioPace::Real:
        host::snd::WaitForBoundary(state, true);
        return;
    }
}

Result SendParameterToDsp()
{
    host::snd::DspState& state = host::snd::SharedState();
    bool heard = true;
    {
        std::lock_guard lock(state.paceMutex);
        heard = !state.unreleasedFrame;
        state.unreleasedFrame = false;
    }
    {
        std::lock_guard lock(state.mutex);
        host::snd::MixFrame(state, heard);
    }
    {
        std::lock_guard lock(state.paceMutex);
        ++state.framesSent;
    }
    state.paceChanged.notify_all();
    return ResultSuccess();
}

OutputMode GetSoundOutputMode()
{
    return static_cast<OutputMode>(host::Config().soundMode);
}

void SetAuxReturnVolume(AuxBusId bus, float volume)
{
    host::snd::DspState& state = host::snd::SharedState();
    std::lock_guard lock(state.mutex);
    if (static_cast<uint32_t>(bus) < host::snd::kAuxBusCount)
        state.auxReturn[bus] = volume;
}

namespace {

bool AttachEffect(AuxBusId bus, FxBase* effect, bool hasWork)
{
    if (effect == nullptr || !hasWork || static_cast<uint32_t>(bus) >= host::snd::kAuxBusCount)
        return false;
    host::snd::DspState& state = host::snd::SharedState();
    std::lock_guard lock(state.mutex);
    state.effects[bus] = effect;
    return true;
}

} // namespace

bool SetEffect(AuxBusId bus, FxReverb* effect)
{
    return AttachEffect(bus, effect, effect != nullptr && effect->HasWorkBuffer());
}

bool SetEffect(AuxBusId bus, FxDelay* effect)
{
    return AttachEffect(bus, effect, effect != nullptr && effect->HasWorkBuffer());
}

void ClearEffect(AuxBusId bus)
{
    host::snd::DspState& state = host::snd::SharedState();
    std::lock_guard lock(state.mutex);
    if (static_cast<uint32_t>(bus) < host::snd::kAuxBusCount)
        state.effects[bus] = nullptr;
}

float GetAuxReturnVolume(AuxBusId bus)
{
    host::snd::DspState& state = host::snd::SharedState();
    std::lock_guard lock(state.mutex);
    return static_cast<uint32_t>(bus) < host::snd::kAuxBusCount ? state.auxReturn[bus] : 0.0f;
}

Result FlushDataCache(uintptr_t, size_t)
{
    return ResultSuccess();
}

} // namespace CTR
} // namespace nn::snd

namespace host {

void DspHost::OpenOutput()
{
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.mutex);
    snd::SetUpOutput(state);
    const std::string& path = Config().wavFile;
    if (path.empty())
        return;
    if (!state.wav.Open(path, state.channels, snd::kOutputRate)) {
        std::fprintf(stderr, "host: cannot write the sound output to '%s'\n", path.c_str());
        return;
    }
    if (!state.closeHookAdded) {
        state.closeHookAdded = true;
        AddShutdownHook([] {
            Dsp().CloseOutput();
            snd::DspState& closed = snd::SharedState();
            std::lock_guard hookLock(closed.mutex);
            closed.closeHookAdded = false;
        });
    }
}

void DspHost::CloseOutput()
{
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.mutex);
    state.wav.Close();
}

void DspHost::SetFrameObserver(FrameObserver observer)
{
    SystemAllocationScope system;
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.mutex);
    state.frameObserver = std::move(observer);
}

void DspHost::Release(uint32_t frames)
{
    snd::DspState& state = snd::SharedState();
    {
        std::lock_guard lock(state.paceMutex);
        state.syncsReleased += frames;
    }
    state.paceChanged.notify_all();
}

void DspHost::Step(uint32_t frames)
{
    snd::ReleaseAndWait(snd::SharedState(), frames);
}

void RenderGameFrameSound()
{
    if (Dsp().Pace() != AudioPace::Frames)
        return;
    constexpr int64_t kGameFrameTicks = kVSyncPeriodTicks * kVSyncsPerFrame;
    snd::DspState& state = snd::SharedState();
    uint64_t frames = 0;
    {
        std::lock_guard lock(state.paceMutex);
        if (state.gameFrameFollowers == 0)
            return;
        state.gameTicksOwed += kGameFrameTicks;
        frames = uint64_t(state.gameTicksOwed / DspHost::kTicksPerFrame);
        state.gameTicksOwed %= DspHost::kTicksPerFrame;
    }
    snd::ReleaseAndWait(state, frames);
}

void FollowGameFrames(bool follow)
{
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.paceMutex);
    assert((follow || state.gameFrameFollowers > 0) && "an audio thread stops following frames it never followed");
    if (follow)
        ++state.gameFrameFollowers;
    else
        --state.gameFrameFollowers;
}

AudioPace DspHost::Pace() const
{
    const HostConfig& config = Config();
    if (config.audioPace == "manual")
        return AudioPace::Manual;
    if (config.audioPace == "free")
        return AudioPace::Free;
    if (config.audioPace == "virtual")
        return AudioPace::Virtual;
    if (config.audioPace == "frames")
        return AudioPace::Frames;
    if (config.audioPace == "real")
        return AudioPace::Real;
    switch (config.clock) {
    case ClockMode::Manual:
        return AudioPace::Manual;
    case ClockMode::Virtual:
        return AudioPace::Frames;
    case ClockMode::Real:
        break;
    }
    return AudioPace::Real;
}

uint32_t DspHost::Channels() const
{
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.mutex);
    if (state.channels == 0)
        snd::SetUpOutput(state);
    return state.channels;
}

uint64_t DspHost::FramesSent() const
{
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.paceMutex);
    return state.framesSent;
}

std::vector<int16_t> DspHost::LastFrames(uint32_t frames) const
{
    SystemAllocationScope system;
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.mutex);
    std::vector<int16_t> samples;
    if (state.channels == 0)
        return samples;
    const uint64_t count = std::min<uint64_t>({frames, state.ringFrames, DspHost::kRingFrames});
    const size_t frameValues = size_t{snd::kFrameSamples} * state.channels;
    samples.reserve(count * frameValues);
    for (uint64_t frame = state.ringFrames - count; frame < state.ringFrames; ++frame) {
        const int16_t* at = state.ring.data() + (frame % DspHost::kRingFrames) * frameValues;
        samples.insert(samples.end(), at, at + frameValues);
    }
    return samples;
}

void DspHost::Reset()
{
    snd::DspState& state = snd::SharedState();
    {
        std::lock_guard lock(state.mutex);
        SystemAllocationScope system;
        // The queued buffers are forgotten, not touched: they may be gone.
        for (snd::VoiceSlot& slot : state.slots)
            slot = snd::VoiceSlot{};
        for (float& volume : state.auxReturn)
            volume = 1.0f;
        // Effects are their owners' and may be gone: forgotten, not touched.
        for (nn::snd::FxBase*& effect : state.effects)
            effect = nullptr;
        state.wav.Close();
        state.channels = 0;
        state.ringFrames = 0;
    }
    {
        std::lock_guard lock(state.paceMutex);
        state.syncsReleased = 0;
        state.syncsTaken = 0;
        state.framesSent = 0;
        state.nextBoundary = 0;
        state.gameTicksOwed = 0;
        state.unreleasedFrame = false;
        ++state.resets;
    }
    state.paceChanged.notify_all();
}

MainThreadAudioWait::MainThreadAudioWait() : mbMarked(IsMainThread())
{
    if (!mbMarked)
        return;
    snd::DspState& state = snd::SharedState();
    {
        std::lock_guard lock(state.paceMutex);
        ++state.mainThreadWaits;
    }
    // An audio thread held by the frames pace may run now.
    state.paceChanged.notify_all();
}

MainThreadAudioWait::~MainThreadAudioWait()
{
    if (!mbMarked)
        return;
    snd::DspState& state = snd::SharedState();
    std::lock_guard lock(state.paceMutex);
    --state.mainThreadWaits;
}

DspHost& Dsp()
{
    static DspHost dsp;
    return dsp;
}

} // namespace host
