// The producer's side of a sound the program makes itself (a movie's
// soundtrack): a sample format and a data callback that fills the buffers
// the sound engine's audio-input source asks for. The producer passes the
// input when it asks for the AudioHandle; the handle and the input then
// point to each other, and the plug-in's callbacks find the input through
// the handle's playing id. A producer that has nothing yet gets silence
// rather than an underrun, and is not asked again for 1/60 s.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADSoundEngine.h"

class ADAudioHandle;

// One request to the producer: the planes to fill (the second null for a
// mono buffer), the channel count and the most frames wanted.
struct AudioDataCallbackParams {
    void* pUserData = nullptr;
    void* pChannel0 = nullptr;
    void* pChannel1 = nullptr;
    uint32_t uChannelCount = 0;
    uint16_t uMaxFrames = 0;
};

class ADAudioInput {
public:
    // Fills the buffers and sets the frames it wrote; false when no more
    // data follows. Called on the sound engine's audio thread.
    using DataCallback = bool (*)(const AudioDataCallbackParams* params, uint16_t& validFrames);

    // The only sample size the silence and the producers use.
    static constexpr uint16_t kBitsPerSample = 16;
    // A starved producer is asked again after this long.
    static constexpr float kStarvationSeconds = 1.0f / 60.0f;
    // Stopwatch state bits.
    static constexpr uint32_t kStopwatchRunning = 0x1;
    static constexpr uint32_t kStopwatchStopped = 0x2;

    ADAudioInput(const ADSoundEngine::SeAudioFormat& format, DataCallback callback, void* userData);
    ~ADAudioInput();
    ADAudioInput(const ADAudioInput&) = delete;
    ADAudioInput& operator=(const ADAudioInput&) = delete;

    // The plug-in's callbacks (audio thread).
    static void SeAudioInputPluginExecuteCallback(uint32_t playingId, ADSoundEngine::SeAudioBuffer* buffer);
    static void SeAudioInputPluginGetFormatCallback(uint32_t playingId, ADSoundEngine::SeAudioFormat& format);
    static float SeAudioInputPluginGetGainCallback(uint32_t playingId);

    // One request to the data callback; sets the buffer's state and frames.
    void AudioInputPluginExecuteCallback(ADSoundEngine::SeAudioBuffer* buffer);

    const ADSoundEngine::SeAudioFormat& GetFormat() const { return mFormat; }
    void* GetUserData() const { return mpUserData; }
    bool IsDataFlowing() const { return mucDataFlowing != 0; }
    // Linked by the audio manager under its playing-id index lock.
    ADAudioHandle* GetHandle() const { return mpHandle; }
    void SetHandle(ADAudioHandle* handle) { mpHandle = handle; }

private:
    // Fills the request (or the silence that stands for it).
    void Execute(ADSoundEngine::SeAudioBuffer* buffer);
    void StopwatchReset();
    void StopwatchStart();
    float StopwatchSeconds() const;

    uint8_t mucDataFlowing = 1;
    // The starvation stopwatch, in system ticks.
    uint64_t muiAccumulatedTicks = 0;
    uint64_t muiStartTick = 0;
    uint32_t muiStopwatchState = 0;
    uint64_t muiStopTick = 0;
    ADSoundEngine::SeAudioFormat mFormat;
    DataCallback mpCallback;
    void* mpUserData;
    ADAudioHandle* mpHandle = nullptr;
};
