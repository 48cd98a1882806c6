// Stand-in: the audio layer's audio input, until the audio layer and the
// sound engine land. It keeps the declared format, the data callback and
// its cookie; Pull does what the sound engine's audio-input source does on
// its audio thread.
#pragma once

#include <cstdint>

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

// One pull of the audio-input source.
struct AudioDataCallbackParams {
    void* pCookie = nullptr;
    void* pLeft = nullptr;
    void* pRight = nullptr;
    uint16_t uMaxFrames = 0;
    uint32_t uChannels = 0;
};

class ADAudioInput {
public:
    // Fills the buffers, sets the frames produced; false when no more data follows.
    using DataCallback = bool (*)(const AudioDataCallbackParams* params, uint16_t& frames);

    ADAudioInput(const SeAudioFormat& format, DataCallback callback, void* cookie);
    ~ADAudioInput();
    ADAudioInput(const ADAudioInput&) = delete;
    ADAudioInput& operator=(const ADAudioInput&) = delete;

    // One pull, as the sound engine's audio thread makes it.
    bool Pull(void* left, void* right, uint16_t maxFrames, uint32_t channels, uint16_t& frames) const;

    const SeAudioFormat& GetFormat() const { return mFormat; }
    void* GetCookie() const { return mpCookie; }

private:
    SeAudioFormat mFormat;
    DataCallback mpCallback;
    void* mpCookie;
};
