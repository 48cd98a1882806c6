// Parameters of the DSP reverb, as a bank's 40-byte block carries them, in
// two groups each with a changed flag.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

struct Se3DSReverbParams {
    struct RTPCParams {
        float fEarlyGain;
        float fFusedTime; // ms
        float fFusedGain;
        float fColoration;
        float fDamping;
        bool bHasChanged;
    };
    struct NonRTPCParams {
        float fEarlyTime;    // ms
        float fPreDelayTime; // ms
        float fCombFilter0;  // samples
        float fCombFilter1;  // samples
        float fAllPass;      // samples
        bool bHasChanged;
    };
    RTPCParams RTPC;
    NonRTPCParams NonRTPC;
};

class CSe3DSReverbParams : public SE::ISePluginParam {
public:
    // SetParam ids, also the order of the block's floats.
    enum ParamID : uint16_t {
        kEarlyTime = 0,
        kEarlyGain = 1,
        kFusedTime = 2,
        kFusedGain = 3,
        kPreDelayTime = 4,
        kColoration = 5,
        kDamping = 6,
        kCombFilter0 = 7,
        kCombFilter1 = 8,
        kAllPass = 9,
        kNumParams = 10,
    };
    static constexpr uint32_t kBlockSize = kNumParams * sizeof(float);
    // What an empty block gives.
    static constexpr float kDefaults[kNumParams] = {60.0f, 0.6f, 4000.0f, 0.4f,    100.0f,
                                                    0.5f,  0.4f, 3040.0f, 3680.0f, 2080.0f};

    CSe3DSReverbParams();

    SERESULT SetParam(uint16_t paramID, const void* value, uint32_t size) override;
    SE::ISePluginParam* Clone(SE::ISePluginMemAlloc* allocator) override;
    // Size 0: the defaults; otherwise the block.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    // SE_Fail for a block shorter than its ten floats.
    SERESULT SetParamsBlock(const void* block, uint32_t size) override;

    Se3DSReverbParams m_Params;

private:
    // Sets one field by id and its group's changed flag; false for an
    // unknown id.
    bool Set(uint16_t paramID, float value);
};

SE::ISePluginParam* Create3DSReverbFXParams(SE::ISePluginMemAlloc* allocator);
