// The host side of the DSP: pacing of the audio thread, the output ring
// tests read, the WAV file of --wav and the observer that feeds an audio
// device.
//
// Pacing of WaitForDspSync (--audio-pace, default from the clock: real,
// frames under the virtual clock, manual under the tests' manual clock):
// "real" waits for the next 160 / 32,728 s boundary of the real clock,
// "virtual" for the next boundary of the virtual clock, "frames" until the
// game's frame releases it (RenderGameFrameSound, host_runtime.h), "free"
// not at all, and "manual" until a test releases a frame with Step.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace host {

enum class AudioPace { Real, Virtual, Frames, Free, Manual };

class DspHost {
public:
    // Ticks of one DSP frame: 160 samples at 32,728 Hz.
    static constexpr int64_t kTicksPerFrame = 1310740;
    // DSP frames the output ring keeps.
    static constexpr uint32_t kRingFrames = 512;

    // Opens the WAV file of --wav (if any) with the channels of the output
    // mode and registers its finalisation as a shutdown hook. Host start-up
    // calls it; tests call it after setting the configuration.
    void OpenOutput();
    // Writes the WAV header's sizes and closes the file.
    void CloseOutput();

    // Manual pace: releases n syncs and waits until the audio thread has
    // sent n more frames.
    void Step(uint32_t frames);
    // Manual pace: releases n syncs without waiting (an audio thread that is
    // to end takes its last one).
    void Release(uint32_t frames);
    AudioPace Pace() const;

    // Output channels: 2, or 4 in output mode 2.
    uint32_t Channels() const;
    // Frames mixed since start or the last Reset.
    uint64_t FramesSent() const;
    // Interleaved samples of the last frames mixed (at most kRingFrames),
    // oldest first.
    std::vector<int16_t> LastFrames(uint32_t frames) const;

    // Receives each mixed frame on the audio thread, under the DSP's lock,
    // after the ring and the WAV file: interleaved 16-bit samples of
    // `channels` channels. An audio device's sink listens here; null stops.
    using FrameObserver = std::function<void(const int16_t* samples, uint32_t frames, uint32_t channels)>;
    void SetFrameObserver(FrameObserver observer);

    // Frees every voice (forgetting its queued buffers without touching
    // them), closes the WAV, empties the ring, forgets the syncs and lets a
    // waiting WaitForDspSync or Step return (tests, between cases).
    void Reset();
};

DspHost& Dsp();

} // namespace host
