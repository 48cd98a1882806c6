// The audio-input source: plays what the host program delivers through
// three callbacks (the engine's audio input installs them), at the gain of
// its parameters times the gain the host gives. Gain changes ramp, a
// full-scale change taking 100 ms.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeValueRamp.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

class CSeFxSrcAudioInputParams;

// Fills the buffer's planes, valid frames and state.
using SeAudioInputExecuteCallbackFunc = void (*)(SePlayingID playingID, SeAudioBuffer* buffer);
// May rewrite the source's format.
using SeAudioInputGetFormatCallbackFunc = void (*)(SePlayingID playingID, SeAudioFormat& format);
// Linear gain; optional.
using SeAudioInputGetGainCallbackFunc = float (*)(SePlayingID playingID);

class CSeFXSrcAudioInput : public SE::ISeSourcePlugin {
public:
    // Seconds a full-scale gain change takes.
    static constexpr float kRampSeconds = 0.1f;

    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    SERESULT Reset() override;
    SERESULT GetPluginInfo(SePluginInfo& info) override;
    // The format callback may rewrite the format.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, SE::ISeSourcePluginContext* context, SE::ISePluginParam* params,
                  SeAudioFormat& format) override;
    // An input has no length.
    uint32_t GetDuration() const override { return 0; }
    // An input has no loops: SE_Fail.
    SERESULT StopLooping() override { return SE_Fail; }
    // Without callbacks: SE_Fail and no frames.
    void Execute(SeAudioBuffer* buffer) override;

    // Forgets the callbacks (tests, and the end of the program's sound).
    static void ClearCallbacks();

    CSeFxSrcAudioInputParams* m_pSharedParams = nullptr;
    SE::ISeSourcePluginContext* m_pSourceFXContext = nullptr;
    CSeValueRamp m_GainRamp;
    SeAudioFormat m_Format = {};

    // Set together at start-up, before the audio thread runs.
    static SeAudioInputExecuteCallbackFunc m_pfnExecCallback;
    static SeAudioInputGetFormatCallbackFunc m_pfnGetFormatCallback;
    static SeAudioInputGetGainCallbackFunc m_pfnGetGainCallback;

private:
    SePlayingID PlayingID() const;
    // Linear: the parameters' gain times the host's.
    float TargetGain() const;
    // Scales the valid frames of every plane along the ramp.
    void ApplyGain(SeAudioBuffer* buffer);
};

SE::ISePlugin* CreateAudioInputSource(SE::ISePluginMemAlloc* allocator);
// Kept only when the execute and format callbacks are both given.
void SetAudioInputCallbacks(SeAudioInputExecuteCallbackFunc exec, SeAudioInputGetFormatCallbackFunc getFormat,
                            SeAudioInputGetGainCallbackFunc getGain);
