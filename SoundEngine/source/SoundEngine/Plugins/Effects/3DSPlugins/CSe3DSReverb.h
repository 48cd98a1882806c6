// The DSP reverb on an environmental bus: it does no processing of its own
// but sets up the DSP's reverb from its parameters once, at Init, and
// attaches it to the bus's auxiliary bus.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "nn/snd.h"

class CSe3DSReverbParams;

class CSe3DSReverb : public SE::ISeInPlaceEffectPlugin {
public:
    CSe3DSReverb();

    // Detaches the effect and frees its memory, then the plug-in.
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    SERESULT Reset() override { return SE_Success; }
    SERESULT GetPluginInfo(SePluginInfo& info) override;
    // SE_Fail when the DSP refuses the parameters or no work memory is had.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, SE::ISeEffectPluginContext* context, SE::ISePluginParam* params,
                  SeAudioFormat& format) override;
    // Pre-delay + fused time, 0 without parameters.
    uint32_t GetTailTime() const override;

    CSe3DSReverbParams* m_pParams = nullptr;
    SE::ISeEffectPluginContext* m_pCtx = nullptr;
    void* m_pBuffer = nullptr;
    nn::snd::FxReverb::Param m_param;
    nn::snd::FxReverb::FilterSize m_filterSize;
    nn::snd::FxReverb m_fx;
};

SE::ISePlugin* Create3DSReverb(SE::ISePluginMemAlloc* allocator);
