// One played audio track of a movie (the background track or the
// soundtrack): an audio object, an event posted on a handle fed by the
// bridge's audio input, and the played time that clocks the movie.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/Movie/3ds/MVMobiclipToSnd.h"
#include "Engine/Resources/ResourceHandle.h"

class MVMovie;

class MvMovieSound {
public:
    static constexpr uint32_t kFlagLoop = 0x4;
    static constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
    static constexpr float kDefaultRadius = 1e18f;
    static constexpr uint32_t kMaxOutputs = 1;

    MvMovieSound(const MVMovie* movie, ResourceHandle event, MvAudioDataCallback callback, void* cookie);
    ~MvMovieSound();
    MvMovieSound(const MvMovieSound&) = delete;
    MvMovieSound& operator=(const MvMovieSound&) = delete;

    // Starts the sound of the audio index; false for a channel count it
    // cannot play (only 1 or 2) or when memory is short.
    bool Init(uint32_t index, uint32_t channels, uint32_t sampleRate, uint32_t totalSamples, bool loop);
    // Seconds of the track handed to the sound engine; never backwards
    // except once after a loop.
    float GetTimePlayed();
    // Stops every handle (no fade).
    void Stop();
    // Whether the sound engine still pulls data.
    bool IsExpectingData() const { return mpBridge == nullptr || mpBridge->IsExpectingData(); }

    uint32_t GetAudioIndex() const { return muiIndex; }
    uint32_t GetLoopCount() const { return muiLoopCount; }
    uint32_t GetEventId() const { return muiEventId; }
    float GetMaxRadius() const { return mfMaxRadius; }
    MVMobiclipToSnd* GetBridge() const { return mpBridge; }
    AudioHandle GetAudioHandle() const { return mahHandles[0]; }
    AudioObjectHandle GetAudioObject() const { return mahObjects[0]; }

private:
    uint32_t muiFlags = 0;
    uint32_t muiIndex = 0;
    float mafVolumes[3] = {1.0f, 1.0f, 1.0f};
    uint32_t muiSampleRate = 0;
    uint32_t muiPosition = 0;
    uint32_t muiConsumed = 0;
    uint32_t muiTotalSamples = 0;
    uint32_t muiLoopCount = 0;
    ResourceHandle mhEvent;
    uint32_t muiEventId = kNoEvent;
    uint32_t muiEventFlags = 0;
    AudioHandle mahHandles[kMaxOutputs] = {kInvalidAudioHandle};
    AudioObjectHandle mahObjects[kMaxOutputs] = {kNoAudioObject};
    uint32_t muiOutputCount = 0;
    float mfMaxRadius = kDefaultRadius;
    MvAudioDataCallback mpCallback;
    void* mpCookie;
    MVMobiclipToSnd* mpBridge = nullptr;
};
