// Parameters of the audio-input source: its gain in dB.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

struct SeFXSrcAudioInputParams {
    float fGain;
};

class CSeFxSrcAudioInputParams : public SE::ISePluginParam {
public:
    // The SetParam id of the gain.
    static constexpr uint16_t kGain = 1;
    // Bytes of the block a bank carries.
    static constexpr uint32_t kBlockSize = 4;
    static constexpr float kDefaultGainDB = 0.0f;

    SERESULT SetParam(uint16_t paramID, const void* value, uint32_t size) override;
    SE::ISePluginParam* Clone(SE::ISePluginMemAlloc* allocator) override;
    // Size 0: the default gain; otherwise the block.
    SERESULT Init(SE::ISePluginMemAlloc* allocator, const void* block, uint32_t size) override;
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override;
    // SE_Fail unless the block is exactly the gain.
    SERESULT SetParamsBlock(const void* block, uint32_t size) override;

    SeFXSrcAudioInputParams m_Params = {kDefaultGainDB};
};

SE::ISePluginParam* CreateAudioInputSourceParams(SE::ISePluginMemAlloc* allocator);
