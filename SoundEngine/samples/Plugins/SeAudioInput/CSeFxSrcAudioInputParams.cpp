/*
 * Holds the gain in dB that the audio-input source reads for each buffer. The value arrives either
 * as a whole block through Init or SetParamsBlock, or singly through SetParam. There is no changed
 * flag: the source converts whatever is stored at its next Execute.
 */
#include "Plugins/SeAudioInput/CSeFxSrcAudioInputParams.h"

#include <new>

#include "SoundEngine/Plugins/SePluginParamBlock.h"

SE::ISePluginParam* CreateAudioInputSourceParams(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSeFxSrcAudioInputParams));
    return memory ? new (memory) CSeFxSrcAudioInputParams : nullptr;
}

// An unknown id or a short value leaves the stored gain untouched. A value longer than a float is
// accepted, and its first four bytes are used.
SERESULT CSeFxSrcAudioInputParams::SetParam(uint16_t paramID, const void* value, uint32_t size)
{
    float read = 0.0f;
    if (paramID != kGain || !SePluginParamBlock::ReadValue(value, size, read))
        return SE_InvalidParameter;
    m_Params.fGain = read;
    return SE_Success;
}

SE::ISePluginParam* CSeFxSrcAudioInputParams::Clone(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSeFxSrcAudioInputParams));
    return memory ? new (memory) CSeFxSrcAudioInputParams(*this) : nullptr;
}

SERESULT CSeFxSrcAudioInputParams::Init(SE::ISePluginMemAlloc*, const void* block, uint32_t size)
{
    // With size 0 the block pointer is not looked at, so it may be null.
    if (size == 0) {
        m_Params.fGain = kDefaultGainDB;
        return SE_Success;
    }
    return SetParamsBlock(block, size);
}

// Counterpart of the placement new in the create function and Clone; the same allocator should get
// the memory back.
SERESULT CSeFxSrcAudioInputParams::Term(SE::ISePluginMemAlloc* allocator)
{
    this->~CSeFxSrcAudioInputParams();
    allocator->Free(this);
    return SE_Success;
}

SERESULT CSeFxSrcAudioInputParams::SetParamsBlock(const void* block, uint32_t size)
{
    if (!block || size != kBlockSize)
        return SE_Fail;
    m_Params.fGain = SePluginParamBlock::ReadFloat(block, 0);
    return SE_Success;
}
