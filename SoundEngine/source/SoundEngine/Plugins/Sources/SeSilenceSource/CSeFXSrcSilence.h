// The silence source: zeroed 16-bit samples for a configured length, with a
// random offset drawn once when it starts, repeated for the instance's
// loops (forever with 0 loops).
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

class CSeFxSrcSilenceParams;

class CSeFXSrcSilence : public SE::ISeSourcePlugin {
public:
    // The shortest length of one loop, seconds.
    static constexpr float kMinDuration = 0.001f;

    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    // Back to the start of the first loop.
    SERESULT Reset() override;
    SERESULT GetPluginInfo(SePluginInfo& info) override;
    // Draws the random offset from the sound engine's generator.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, SE::ISeSourcePluginContext* context, SE::ISePluginParam* params,
                  SeAudioFormat& format) override;
    uint32_t GetDuration() const override;
    // The current loop is the last.
    SERESULT StopLooping() override;
    // SE_Fail at or past the end.
    SERESULT Seek(uint32_t frame) override;
    // Takes up to frames; SE_NoMoreData when fewer were left.
    SERESULT TimeSkip(uint32_t& frames) override;
    // Zeroes the first plane for the frames taken.
    void Execute(SeAudioBuffer* buffer) override;

    uint32_t m_uSampleRate = 0;
    uint32_t m_uBytesPerSample = 0;
    // Bytes produced so far, over every loop (64-bit: a long silence of
    // many loops passes 4 GiB).
    uint64_t m_ulOutByteCount = 0;
    float m_fDurationModifier = 0.0f;
    int16_t m_sNumLoops = 1;
    int16_t m_sCurLoopCount = 0;
    float m_fInitDuration = 0.0f;
    CSeFxSrcSilenceParams* m_pSharedParams = nullptr;
    SE::ISeSourcePluginContext* m_pSourceFXContext = nullptr;

private:
    // Bytes of every loop together, from the current parameters.
    uint64_t TotalBytes() const;
};

SE::ISePlugin* CreateSilenceSource(SE::ISePluginMemAlloc* allocator);
