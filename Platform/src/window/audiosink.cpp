/*
 * Carries sound from the code that pushes frames to the device that pulls them, through a ring of
 * interleaved stereo samples. Push advances mPushed and Pull advances mPulled; both count frames
 * without wrapping and are reduced modulo kCapacity only to find a slot, so their difference is
 * the number of frames held. This needs no lock as long as one thread pushes and one pulls.
 */
#include <algorithm>

#include "host/audio_device.h"
#include "host_runtime.h"
#include "nn/snd.h"

namespace host {

namespace {

constexpr uint32_t kStereo = 2;
constexpr uint32_t kSurround = 4;
enum : uint32_t { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };
constexpr uint64_t kCapacity = uint64_t{AudioDeviceSink::kCapacityFrames} * nn::snd::NN_SND_SAMPLES_PER_FRAME;
constexpr uint64_t kStartLevel = uint64_t{AudioDeviceSink::kStartFrames} * nn::snd::NN_SND_SAMPLES_PER_FRAME;

// Adds in 32 bits and then limits: 30000 + 10000 gives 32767 instead of wrapping to a negative
// sample.
int16_t Fold(int16_t front, int16_t rear)
{
    return static_cast<int16_t>(std::clamp(int32_t{front} + rear, int32_t{INT16_MIN}, int32_t{INT16_MAX}));
}

} // namespace

AudioDeviceSink::AudioDeviceSink()
{
    SystemAllocationScope system;
    mSamples = std::make_unique<int16_t[]>(kCapacity * kStereo);
}

void AudioDeviceSink::Push(const int16_t* samples, uint32_t frames, uint32_t channels)
{
    if (channels != kStereo && channels != kSurround)
        return;
    const uint64_t pushed = mPushed.load(std::memory_order_relaxed);
    const uint64_t pulled = mPulled.load(std::memory_order_acquire);
    // A block that does not fit is dropped whole, so frames still waiting to be pulled are never
    // overwritten.
    if (pushed - pulled + frames > kCapacity) {
        mDropped.fetch_add(frames, std::memory_order_relaxed);
        return;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t* in = samples + size_t{i} * channels;
        int16_t* out = mSamples.get() + ((pushed + i) % kCapacity) * kStereo;
        if (channels == kSurround) {
            out[0] = Fold(in[kFrontLeft], in[kRearLeft]);
            out[1] = Fold(in[kFrontRight], in[kRearRight]);
        } else {
            out[0] = in[0];
            out[1] = in[1];
        }
    }
    // Stored last with release order, so that a Pull which sees the new count also sees the
    // samples.
    mPushed.store(pushed + frames, std::memory_order_release);
}

void AudioDeviceSink::Pull(int16_t* out, uint32_t frames)
{
    const uint64_t pushed = mPushed.load(std::memory_order_acquire);
    const uint64_t pulled = mPulled.load(std::memory_order_relaxed);
    const uint64_t held = pushed - pulled;
    // Playback starts, and restarts after an underrun, only once kStartLevel frames are held.
    if (!mPlaying && held >= kStartLevel)
        mPlaying = true;
    const uint64_t taken = mPlaying ? std::min<uint64_t>(held, frames) : 0;
    for (uint64_t i = 0; i < taken; ++i) {
        const int16_t* in = mSamples.get() + ((pulled + i) % kCapacity) * kStereo;
        out[i * kStereo] = in[0];
        out[i * kStereo + 1] = in[1];
    }
    mPulled.store(pulled + taken, std::memory_order_release);
    // Whatever was not taken becomes silence: the whole buffer while not playing.
    std::fill(out + taken * kStereo, out + size_t{frames} * kStereo, int16_t{0});
    if (mPlaying && taken < frames) {
        mUnderruns.fetch_add(1, std::memory_order_relaxed);
        mPlaying = false;
    }
}

} // namespace host
