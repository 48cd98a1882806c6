// Parameters of the silence source: its length and the bounds of a random
// offset added to it, in seconds.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

struct SeFXSrcSilenceParams {
    float fDuration;
    float fRandomizedLengthMinus;
    float fRandomizedLengthPlus;
};

class CSeFxSrcSilenceParams : public SE::ISePluginParam {
public:
    // SetParam ids.
    static constexpr uint16_t kDuration = 0;
    static constexpr uint16_t kRandomizedLengthMinus = 1;
    static constexpr uint16_t kRandomizedLengthPlus = 2;
    // Bytes of the block a bank carries.
    static constexpr uint32_t kBlockSize = 12;
    // What an empty block gives.
    static constexpr SeFXSrcSilenceParams kDefaults = {1.0f, 0.0f, 0.0f};

    SERESULT SetParam(uint16_t paramID, const void* value, uint32_t size) override;
    SE::ISePluginParam* Clone(SE::ISePluginMemAlloc* allocator) override;
    // Size 0: the defaults; otherwise the block.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    // SE_Fail for a block shorter than its three floats.
    SERESULT SetParamsBlock(const void* block, uint32_t size) override;

    SeFXSrcSilenceParams m_Params = kDefaults;
};

SE::ISePluginParam* CreateSilenceSourceParams(SE::ISePluginMemAlloc* allocator);
