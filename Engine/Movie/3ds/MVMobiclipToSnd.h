// The bridge between a movie's decoded audio and the audio input(s) of its
// sound: pulls the decoder's chunks through the data callback and counts
// the samples delivered, which is the movie's clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Audio2/ADAudioInput.h"
#include "Engine/Movie/3ds/MVMovieToSnd.h"

// The decoder's audio hand-over in its cookie form.
using MvAudioDataCallback = bool (*)(void* cookie, uint32_t index, unsigned char*& buffer, uint32_t& capacity,
                                     uint32_t& size);

// What an audio input hands back: the bridge and the output it feeds.
struct MVMovieOutputCookie {
    class MVMobiclipToSnd* mpBridge = nullptr;
    uint32_t muiOutput = 0;
};

class MVMobiclipToSnd : public MVMovieToSnd {
public:
    static constexpr uint32_t kBytesPerSample = 2;
    static constexpr uint32_t kMaxChannels = 2;

    MVMobiclipToSnd(const ADSoundEngine::SeAudioFormat& format, uint32_t index, MvAudioDataCallback callback,
                    void* cookie, uint32_t totalSamples, uint32_t outputCount, bool loop);
    ~MVMobiclipToSnd() override;

    // Makes the audio input of each output; false when memory is short.
    bool InitAudioInput(const ADSoundEngine::SeAudioFormat& format, uint32_t outputCount);
    // The audio input's data callback (sound engine's audio thread).
    static bool GetAudioDataCallback(const AudioDataCallbackParams* params, uint16_t& frames);
    bool GetAudioData(void* left, void* right, uint16_t maxFrames, uint32_t channels, uint16_t& frames) override;

    ADAudioInput* GetAudioInput(uint32_t output) const;
    uint32_t GetDeliveredSamples() const { return muiDelivered.load(std::memory_order_relaxed); }
    uint32_t GetTotalSamples() const { return muiTotalSamples; }
    bool IsLooping() const { return mbLoop; }
    // Whether the input still expects data: looping, or not all delivered.
    bool IsExpectingData() const { return mbLoop || GetDeliveredSamples() < muiTotalSamples; }

private:
    bool Serve(uint32_t output, void* left, void* right, uint16_t maxFrames, uint32_t channels, uint16_t& frames);
    void CopyFromChunk(uint32_t bytes, void* left, void* right, uint32_t channels, uint32_t framesDone);
    void DeleteOutputs();

    MvAudioDataCallback mpCallback;
    void* mpCookie;
    uint32_t muiTotalSamples;
    std::atomic<uint32_t> muiDelivered{0};
    ADAudioInput* mpAudioInput = nullptr;
    ADMultipleOutputInfos* mpOutputs = nullptr;
    MVMovieOutputCookie mSingleCookie;
    uint32_t muiIndex;
    uint32_t muiChunkCapacity = 0;
    uint32_t muiChunkSize = 0;
    uint32_t muiChunkOffset = 0;
    unsigned char* mpChunk = nullptr;
    // Guards the data callback and the outputs against the sound thread.
    BUCriticalSection mLock;
    bool mbLoop;
};
