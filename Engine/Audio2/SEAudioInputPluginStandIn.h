// Stand-in: the sound engine's audio-input source (plug-in 200), until the
// sound engine's plug-ins are joined to the engine. It keeps the three
// callbacks the engine installs and plays sources on its own audio thread
// as the plug-in does: at a source's start the format callback may rewrite
// its format; each audio frame asks the execute callback to fill one
// buffer of 16-bit planes (one per channel of the mask) and keeps what it
// delivered, and the gain callback gives the source's gain. RunFrames
// hands frames to the thread and waits for them, so a test knows exactly
// which frames ran.
#pragma once

#include <cstdint>
#include <vector>

// The PCM a source hands to the sound engine.
struct SeAudioFormat {
    static constexpr uint8_t kTypePCM = 0;
    static constexpr uint32_t kChannelMaskStereo = 3;
    static constexpr uint32_t kChannelMaskCentre = 4;

    uint32_t uSampleRate = 0;
    uint32_t uChannelMask = 0;
    uint16_t uBitsPerSample = 0;
    uint16_t uBlockAlign = 0;
    uint8_t uTypeID = kTypePCM;
    uint8_t uInterleaveID = 1;
};

// One buffer of an audio-input source: a plane of uMaxFrames 16-bit samples
// per channel of the mask, one after the other; the state is one of the
// sound engine's results.
struct SeAudioBuffer {
    static constexpr uint32_t kBytesPerSample = 2;

    void* pData = nullptr;
    uint32_t uChannelMask = 0;
    uint16_t uMaxFrames = 0;
    uint16_t uValidFrames = 0;
    uint8_t eState = 0;

    uint32_t NumChannels() const;
    // The plane of a channel (0 = first), or null past the last one.
    void* GetChannel(uint32_t channel) const;
};

namespace SEAudioInputPluginStandIn {

// Buffer states.
inline constexpr uint8_t kNoMoreData = 17;
inline constexpr uint8_t kNoDataNeeded = 44;
inline constexpr uint8_t kDataReady = 45;
inline constexpr uint8_t kNoDataReady = 46;

using ExecuteCallback = void (*)(uint32_t playingId, SeAudioBuffer* buffer);
using FormatCallback = void (*)(uint32_t playingId, SeAudioFormat& format);
using GainCallback = float (*)(uint32_t playingId);

// Kept only when the execute and format callbacks are both given; null
// for both forgets them.
void SetAudioInputCallbacks(ExecuteCallback execute, FormatCallback format, GainCallback gain);
bool HasCallbacks();

// Starts a source of the playing id: its format is the given one, as the
// format callback leaves it. Frames of uMaxFrames per audio frame.
void StartSource(uint32_t playingId, const SeAudioFormat& format, uint16_t framesPerAudioFrame);
// Runs that many audio frames on the stand-in's audio thread and waits for
// them. A source whose buffer came back 17 ends (after the frames that
// buffer still carries), as does one with an unknown state.
void RunFrames(unsigned frames);
// The source's format after its start, the samples it delivered so far
// (interleaved by channel), its last buffer state, whether it still plays
// and its gain.
SeAudioFormat GetSourceFormat(uint32_t playingId);
std::vector<int16_t> TakeOutput(uint32_t playingId);
uint8_t GetLastState(uint32_t playingId);
bool IsPlaying(uint32_t playingId);
float GetSourceGain(uint32_t playingId);

// Stops the audio thread and forgets every source and the callbacks.
void Reset();

} // namespace SEAudioInputPluginStandIn
