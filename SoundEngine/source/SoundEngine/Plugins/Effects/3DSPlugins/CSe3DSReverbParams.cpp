/*
 * Stores the reverb's ten values in two groups and records which group was written. Defaults,
 * single values and whole blocks all pass through Set, which picks the field and raises the flag
 * of its group. The reverb plug-in reads the values in its Init and lowers both flags there.
 */
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSReverbParams.h"

#include <new>

#include "SoundEngine/Plugins/SePluginParamBlock.h"

SE::ISePluginParam* Create3DSReverbFXParams(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSe3DSReverbParams));
    return memory ? new (memory) CSe3DSReverbParams : nullptr;
}

// The fields are zeroed first and then set one by one, which leaves both changed flags raised.
CSe3DSReverbParams::CSe3DSReverbParams() : m_Params{}
{
    for (uint16_t id = 0; id < kNumParams; ++id)
        Set(id, kDefaults[id]);
}

// Values are stored as given, with no range check; the plug-in does the conversion to whole
// numbers and frames.
bool CSe3DSReverbParams::Set(uint16_t paramID, float value)
{
    Se3DSReverbParams::RTPCParams& rtpc = m_Params.RTPC;
    Se3DSReverbParams::NonRTPCParams& fixed = m_Params.NonRTPC;
    switch (paramID) {
    case kEarlyTime:
        fixed.fEarlyTime = value;
        break;
    case kEarlyGain:
        rtpc.fEarlyGain = value;
        break;
    case kFusedTime:
        rtpc.fFusedTime = value;
        break;
    case kFusedGain:
        rtpc.fFusedGain = value;
        break;
    case kPreDelayTime:
        fixed.fPreDelayTime = value;
        break;
    case kColoration:
        rtpc.fColoration = value;
        break;
    case kDamping:
        rtpc.fDamping = value;
        break;
    case kCombFilter0:
        fixed.fCombFilter0 = value;
        break;
    case kCombFilter1:
        fixed.fCombFilter1 = value;
        break;
    case kAllPass:
        fixed.fAllPass = value;
        break;
    default:
        // Returns before the flag is touched, so an unknown id leaves no trace.
        return false;
    }
    // This list must name exactly the ids whose cases above write to rtpc. An id added to the
    // switch but not here would raise the flag of the wrong group.
    const bool isRTPC = paramID == kEarlyGain || paramID == kFusedTime || paramID == kFusedGain ||
                        paramID == kColoration || paramID == kDamping;
    (isRTPC ? rtpc.bHasChanged : fixed.bHasChanged) = true;
    return true;
}

// A missing or short value and an unknown id give the same error, and neither changes a value.
SERESULT CSe3DSReverbParams::SetParam(uint16_t paramID, const void* value, uint32_t size)
{
    float read = 0.0f;
    if (!SePluginParamBlock::ReadValue(value, size, read))
        return SE_InvalidParameter;
    return Set(paramID, read) ? SE_Success : SE_InvalidParameter;
}

// Copies values and changed flags alike into memory from the given allocator, which may differ
// from the one that holds this object.
SE::ISePluginParam* CSe3DSReverbParams::Clone(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSe3DSReverbParams));
    return memory ? new (memory) CSe3DSReverbParams(*this) : nullptr;
}

SERESULT CSe3DSReverbParams::Init(SE::ISePluginMemAlloc*, const void* block, uint32_t size)
{
    // Only the size decides, so the block may be null when it is 0. A null block with another size
    // fails in SetParamsBlock.
    if (size == 0) {
        for (uint16_t id = 0; id < kNumParams; ++id)
            Set(id, kDefaults[id]);
        return SE_Success;
    }
    return SetParamsBlock(block, size);
}

SERESULT CSe3DSReverbParams::Term(SE::ISePluginMemAlloc* allocator)
{
    this->~CSe3DSReverbParams();
    allocator->Free(this);
    return SE_Success;
}

// A refused block changes nothing, since the check comes before the first write. A longer block is
// accepted and only its first 40 bytes are read.
SERESULT CSe3DSReverbParams::SetParamsBlock(const void* block, uint32_t size)
{
    if (!block || size < kBlockSize)
        return SE_Fail;
    // Ids run without gaps from 0, so each gives its float's place: kFusedTime, id 2, lies at byte
    // offset 8 and kAllPass, id 9, at 36.
    for (uint16_t id = 0; id < kNumParams; ++id)
        Set(id, SePluginParamBlock::ReadFloat(block, id * sizeof(float)));
    return SE_Success;
}
