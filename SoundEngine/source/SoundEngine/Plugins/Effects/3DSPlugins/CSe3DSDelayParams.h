// Parameters of the DSP delay, as a bank's 12-byte block carries them, in
// two groups each with a changed flag.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

struct Se3DSDelayParams {
    struct RTPCParams {
        float fFeedback;
        float fDamping;
        bool bHasChanged;
    };
    struct NonRTPCParams {
        float fDelay; // ms
        bool bHasChanged;
    };
    RTPCParams RTPC;
    NonRTPCParams NonRTPC;
};

class CSe3DSDelayParams : public SE::ISePluginParam {
public:
    // SetParam ids, also the order of the block's floats.
    enum ParamID : uint16_t { kDelay = 0, kFeedback = 1, kDamping = 2, kNumParams = 3 };
    static constexpr uint32_t kBlockSize = kNumParams * sizeof(float);
    // What an empty block gives.
    static constexpr float kDefaults[kNumParams] = {100.0f, 0.4f, 0.5f};

    CSe3DSDelayParams();

    SERESULT SetParam(uint16_t paramID, const void* value, uint32_t size) override;
    SE::ISePluginParam* Clone(SE::ISePluginMemAlloc* allocator) override;
    // Size 0: the defaults; otherwise the block.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    // SE_Fail for a block shorter than its three floats.
    SERESULT SetParamsBlock(const void* block, uint32_t size) override;

    Se3DSDelayParams m_Params;

private:
    bool Set(uint16_t paramID, float value);
};

SE::ISePluginParam* Create3DSDelayFXParams(SE::ISePluginMemAlloc* allocator);
