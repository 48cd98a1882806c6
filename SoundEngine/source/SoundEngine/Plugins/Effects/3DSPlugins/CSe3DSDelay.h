// The DSP delay on an environmental bus: it sets up the DSP's delay from
// its parameters once, at Init, and attaches it to the bus's auxiliary bus.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "nn/snd.h"

class CSe3DSDelayParams;

class CSe3DSDelay : public SE::ISeInPlaceEffectPlugin {
public:
    CSe3DSDelay();

    // Detaches the effect and frees its memory, then the plug-in.
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    SERESULT Reset() override { return SE_Success; }
    SERESULT GetPluginInfo(SePluginInfo& info) override;
    // SE_Fail when the DSP refuses the parameters or no work memory is had.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, SE::ISeEffectPluginContext* context, SE::ISePluginParam* params,
                  SeAudioFormat& format) override;
    // Echoes until the feedback has fallen by 60 dB, plus one, times the
    // delay; 0 without parameters.
    uint32_t GetTailTime() const override;

    CSe3DSDelayParams* m_pParams = nullptr;
    SE::ISeEffectPluginContext* m_pCtx = nullptr;
    void* m_pBuffer = nullptr;
    nn::snd::FxDelay::Param m_param;
    nn::snd::FxDelay m_fx;
};

SE::ISePlugin* Create3DSDelay(SE::ISePluginMemAlloc* allocator);
