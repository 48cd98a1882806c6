/*
 * Stores the delay's three values and marks which group was written. The constructor, Init,
 * SetParam and SetParamsBlock all write through Set, so a value cannot change without its flag
 * being raised. The delay plug-in lowers both flags when it takes the values in its Init.
 */
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSDelayParams.h"

#include <new>

#include "SoundEngine/Plugins/SePluginParamBlock.h"

SE::ISePluginParam* Create3DSDelayFXParams(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSe3DSDelayParams));
    return memory ? new (memory) CSe3DSDelayParams : nullptr;
}

// Going through Set leaves both changed flags raised on a new object.
CSe3DSDelayParams::CSe3DSDelayParams() : m_Params{}
{
    for (uint16_t id = 0; id < kNumParams; ++id)
        Set(id, kDefaults[id]);
}

// Stores the value without a range check. An unknown id returns false and changes neither values
// nor flags.
bool CSe3DSDelayParams::Set(uint16_t paramID, float value)
{
    switch (paramID) {
    case kDelay:
        m_Params.NonRTPC.fDelay = value;
        m_Params.NonRTPC.bHasChanged = true;
        return true;
    case kFeedback:
        m_Params.RTPC.fFeedback = value;
        m_Params.RTPC.bHasChanged = true;
        return true;
    case kDamping:
        m_Params.RTPC.fDamping = value;
        m_Params.RTPC.bHasChanged = true;
        return true;
    default:
        return false;
    }
}

SERESULT CSe3DSDelayParams::SetParam(uint16_t paramID, const void* value, uint32_t size)
{
    float read = 0.0f;
    if (!SePluginParamBlock::ReadValue(value, size, read))
        return SE_InvalidParameter;
    return Set(paramID, read) ? SE_Success : SE_InvalidParameter;
}

// The copy takes over the changed flags together with the values.
SE::ISePluginParam* CSe3DSDelayParams::Clone(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSe3DSDelayParams));
    return memory ? new (memory) CSe3DSDelayParams(*this) : nullptr;
}

// An empty block restores the defaults even on an object whose values were changed before.
SERESULT CSe3DSDelayParams::Init(SE::ISePluginMemAlloc*, const void* block, uint32_t size)
{
    if (size == 0) {
        for (uint16_t id = 0; id < kNumParams; ++id)
            Set(id, kDefaults[id]);
        return SE_Success;
    }
    return SetParamsBlock(block, size);
}

SERESULT CSe3DSDelayParams::Term(SE::ISePluginMemAlloc* allocator)
{
    this->~CSe3DSDelayParams();
    allocator->Free(this);
    return SE_Success;
}

// The size is checked before anything is written, so a refused block leaves the old values whole.
// Bytes beyond the first 12 are ignored.
SERESULT CSe3DSDelayParams::SetParamsBlock(const void* block, uint32_t size)
{
    if (!block || size < kBlockSize)
        return SE_Fail;
    // The id doubles as the position in the block: kDamping, id 2, is read at byte offset 8.
    // Renumbering the ids would change the block's layout.
    for (uint16_t id = 0; id < kNumParams; ++id)
        Set(id, SePluginParamBlock::ReadFloat(block, id * sizeof(float)));
    return SE_Success;
}
