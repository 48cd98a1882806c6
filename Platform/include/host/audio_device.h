// The game program's sound on the default audio device, beside the window:
// the DSP's mixed frames go through a ring the device's callback drains.
// Only the host entry and the tests use it; the system code sees only the
// DSP, whose pacing the device leaves alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

// Ring of stereo sample frames between the audio thread, which pushes each
// mixed DSP frame, and the device's callback, which pulls what the device
// asks for. One producer and one consumer, no lock between them.
class AudioDeviceSink {
public:
    // DSP frames of 160 samples the ring holds (about 78 ms).
    static constexpr uint32_t kCapacityFrames = 16;
    // DSP frames the ring must hold before playback starts, and starts again
    // after running dry (about 20 ms of slack against the audio thread's jitter).
    static constexpr uint32_t kStartFrames = 4;

    AudioDeviceSink();

    // Producer: appends frames of interleaved samples of 2 or 4 channels,
    // four folded to stereo as the DSP's stereo output folds them (front +
    // rear on each side). Frames that do not fit are dropped and counted.
    void Push(const int16_t* samples, uint32_t frames, uint32_t channels);
    // Consumer: fills `frames` stereo sample frames. Silence until the ring
    // has kStartFrames; a pull the ring cannot fill while playing is an
    // underrun: what is left plays, silence after it.
    void Pull(int16_t* out, uint32_t frames);

    // Counts in stereo sample frames.
    uint64_t FramesPushed() const { return mPushed.load(std::memory_order_acquire); }
    uint64_t FramesDropped() const { return mDropped.load(std::memory_order_relaxed); }
    uint64_t Underruns() const { return mUnderruns.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<int16_t[]> mSamples; // interleaved stereo
    std::atomic<uint64_t> mPushed{0};    // sample frames written (producer)
    std::atomic<uint64_t> mPulled{0};    // sample frames read (consumer)
    std::atomic<uint64_t> mDropped{0};   // sample frames refused by a full ring
    std::atomic<uint64_t> mUnderruns{0}; // pulls cut short while playing
    bool mPlaying = false;               // consumer only
};

// Opens the default audio device (16-bit stereo; SDL converts from the
// DSP's 32,728 Hz to the device's rate) and feeds it from the DSP. False and
// a reason when no device opens.
bool OpenAudioDevice(std::string& error);
// Stops feeding it and closes it, reporting underruns and dropped frames on
// stderr; nothing when none is open.
void CloseAudioDevice();
bool IsAudioDeviceOpen();
// The open device's ring, null when none is open (tests).
const AudioDeviceSink* AudioDeviceRing();

// The game program's choice once its window is or is not open: a windowed
// game plays on the audio device unless --no-audio; a headless one never
// does. A device that will not open leaves the game silent with a warning.
// True when a device was opened.
bool StartWindowSound();

} // namespace host
