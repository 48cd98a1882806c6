// State of the host's DSP: the voices, the pacing of the audio thread, the
// output ring and the WAV file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/dsp.h"
#include "host/dspadpcm.h"
#include "nn/snd.h"
#include "wav.h"

namespace nn::snd {
inline namespace CTR {

// The mixer's way into an effect.
struct FxAccess {
    static void Apply(FxBase& effect, float* const channels[NN_SND_CHANNEL_NUM]) { effect.Apply(channels); }
};

} // namespace CTR
} // namespace nn::snd

namespace host::snd {

constexpr uint32_t kFrameSamples = nn::snd::NN_SND_SAMPLES_PER_FRAME;
constexpr uint32_t kVoiceCount = nn::snd::NN_SND_VOICE_NUM;
constexpr uint32_t kBusChannels = nn::snd::NN_SND_CHANNEL_NUM;
constexpr uint32_t kOutputRate = nn::snd::NN_SND_SAMPLE_RATE;
// Fixed-point play positions: 32 bits of fraction.
constexpr uint32_t kPositionFractionBits = 32;
constexpr uint32_t kStereoChannels = 2;
constexpr uint32_t kAuxBusCount = nn::snd::NN_SND_AUX_BUS_NUM;
// Q15 filter arithmetic.
constexpr uint32_t kFilterShift = 15;

// What a delay and a reverb do before their parameters are set.
constexpr uint32_t kDefaultDelayTime = 250;
constexpr float kDefaultFeedback = 0.4f;
constexpr float kDefaultDamping = 0.5f;
constexpr uint32_t kDefaultEarlyTime = 60;
constexpr uint32_t kDefaultFusedTime = 4000;
constexpr uint32_t kDefaultPreDelay = 100;
constexpr float kDefaultColoration = 0.5f;
constexpr float kDefaultReverbDamping = 0.4f;
constexpr float kDefaultEarlyGain = 0.6f;
constexpr float kDefaultFusedGain = 0.4f;
constexpr uint32_t kDefaultComb0 = 3040;
constexpr uint32_t kDefaultComb1 = 3680;
constexpr uint32_t kDefaultAllPass = 2080;

// Adds the rear channels of a frame into the front ones and empties them
// (effects that run on the front only).
inline void FoldRearIntoFront(float* const channels[kBusChannels])
{
    constexpr uint32_t kRear = 2;
    for (uint32_t side = 0; side < kRear; ++side)
        for (uint32_t i = 0; i < kFrameSamples; ++i) {
            channels[side][i] += channels[kRear + side][i];
            channels[kRear + side][i] = 0.0f;
        }
}

// The samples an ADPCM buffer of a voice decodes to.
struct DecodedBuffer {
    const nn::snd::WaveBuffer* buffer;
    std::vector<int16_t> samples;
};

inline constexpr int32_t kNoStopAfter = -1;

struct VoiceSlot {
    bool allocated = false;
    uint64_t serial = 0; // allocation order, for drop ties
    int32_t priority = 0;
    nn::snd::VoiceDropCallbackFunc callback = nullptr;
    uintptr_t userArg = 0;
    nn::snd::Voice::State state = nn::snd::Voice::STATE_STOP;
    int32_t channels = 1;
    nn::snd::SampleFormat format = nn::snd::SAMPLE_FORMAT_PCM16;
    nn::snd::AdpcmParam adpcm = {};
    // ADPCM history where the last appended buffer ended.
    host::AdpcmHistory adpcmHistory = {};
    // Decoded ADPCM buffers of the queue.
    std::vector<DecodedBuffer> decoded;
    int32_t sampleRate = static_cast<int32_t>(kOutputRate);
    float pitch = 1.0f;
    nn::snd::MixParam mix = {};
    // Main-bus gains reached at the end of the last mixed frame; a voice's
    // first frame starts at its set gains.
    float previousGains[kBusChannels] = {};
    // Auxiliary sends reached at the end of the last mixed frame.
    float previousAux[kAuxBusCount][kBusChannels] = {};
    bool hasPreviousGains = false;
    nn::snd::FilterType filterType = nn::snd::FILTER_TYPE_NONE;
    nn::snd::MonoFilterCoefficients filter = {};
    int32_t filterHistory = 0; // the filter's last output
    nn::snd::WaveBuffer* head = nullptr;
    nn::snd::WaveBuffer* tail = nullptr;
    // Samples into the head buffer, fixed point.
    uint64_t position = 0;
    // Output samples left before a stop inside a frame; kNoStopAfter for none.
    int32_t stopAfter = kNoStopAfter;
};

struct DspState {
    // Guards the voices, their queues, the ring, the WAV file and the frame
    // observer; taken before paceMutex. Re-entrant: a drop callback may call
    // the library.
    std::recursive_mutex mutex;
    nn::snd::Voice voices[kVoiceCount];
    VoiceSlot slots[kVoiceCount];
    uint64_t nextSerial = 1;
    float auxReturn[kAuxBusCount] = {1.0f, 1.0f};
    // The effect each auxiliary bus runs, or none; its owner's.
    nn::snd::FxBase* effects[kAuxBusCount] = {};
    uint32_t channels = 0; // 0 until the output's channels are set
    nn::snd::OutputMode outputMode = nn::snd::OUTPUT_MODE_STEREO; // set with the channels
    std::vector<int16_t> ring;
    uint64_t ringFrames = 0; // frames written into the ring
    WavWriter wav;
    host::DspHost::FrameObserver frameObserver; // an audio device's sink, or none
    bool closeHookAdded = false; // a shutdown hook that closes the WAV is pending

    // Guards the sync and frame counters below.
    std::mutex paceMutex;
    std::condition_variable paceChanged;
    uint64_t syncsReleased = 0;
    uint64_t syncsTaken = 0;
    uint64_t framesSent = 0;
    uint64_t resets = 0;
    int64_t nextBoundary = 0; // index of the DSP frame boundary to wait for
    uint32_t mainThreadWaits = 0; // MainThreadAudioWait scopes of the main thread
    int64_t gameTicksOwed = 0;    // game time released short of a whole DSP frame
    uint32_t gameFrameFollowers = 0; // audio threads that follow the game's frames
    // Frames pace: the frame being mixed was released by no game frame (it
    // runs for a waiting main thread), so it is not heard.
    bool unreleasedFrame = false;
};

DspState& SharedState();
// Releases n syncs of the audio thread and waits until it has mixed n more
// frames (or the DSP is reset).
void ReleaseAndWait(DspState& state, uint64_t frames);
VoiceSlot& SlotOf(DspState& state, const nn::snd::Voice* voice);

// Voices (voice.cpp); the caller holds the state's mutex.
void ResetSlot(VoiceSlot& slot);
// Drops the queue: every buffer becomes done.
void DropQueue(VoiceSlot& slot);
// The voice's current sample, interpolated; false when its queue is empty.
bool CurrentSample(VoiceSlot& slot, float& sample);
// Moves the voice on by step (fixed point), through loops and finished
// buffers.
void Advance(VoiceSlot& slot, uint64_t step);

// Mixes one frame of every playing voice into the output (mixer.cpp); the
// caller holds the state's mutex. A frame not heard moves the voices on but
// reaches neither the ring, the WAV file nor the observer.
void MixFrame(DspState& state, bool heard);
// Sets the output's channels from the output mode and empties the ring.
void SetUpOutput(DspState& state);

} // namespace host::snd
