/*
 * Holds the silence source's three floats and fills them either one at a time by id, or all at
 * once from a packed block. Objects are built in memory from the caller's allocator, so Term has
 * to be given the allocator that supplied that memory.
 */
#include "SoundEngine/Plugins/Sources/SeSilenceSource/CSeFxSrcSilenceParams.h"

#include <new>

#include "SoundEngine/Plugins/SePluginParamBlock.h"

namespace {

// Three floats back to back: the last read ends at 8 + 4 = 12, which is kBlockSize.
constexpr uint32_t kDurationOffset = 0;
constexpr uint32_t kMinusOffset = 4;
constexpr uint32_t kPlusOffset = 8;

} // namespace

SE::ISePluginParam* CreateSilenceSourceParams(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSeFxSrcSilenceParams));
    return memory ? new (memory) CSeFxSrcSilenceParams : nullptr;
}

SERESULT CSeFxSrcSilenceParams::SetParam(uint16_t paramID, const void* value, uint32_t size)
{
    float read = 0.0f;
    // A failed read returns before the switch, so the stored values stay as they were.
    if (!SePluginParamBlock::ReadValue(value, size, read))
        return SE_InvalidParameter;
    switch (paramID) {
    case kDuration:
        m_Params.fDuration = read;
        return SE_Success;
    case kRandomizedLengthMinus:
        m_Params.fRandomizedLengthMinus = read;
        return SE_Success;
    case kRandomizedLengthPlus:
        m_Params.fRandomizedLengthPlus = read;
        return SE_Success;
    default:
        return SE_InvalidParameter;
    }
}

SE::ISePluginParam* CSeFxSrcSilenceParams::Clone(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(CSeFxSrcSilenceParams));
    // The copy carries the current values, so it needs no Init.
    return memory ? new (memory) CSeFxSrcSilenceParams(*this) : nullptr;
}

SERESULT CSeFxSrcSilenceParams::Init(SE::ISePluginMemAlloc*, const void* block, uint32_t size)
{
    // Size is tested first, so block may be null when it is 0.
    if (size == 0) {
        m_Params = kDefaults;
        return SE_Success;
    }
    return SetParamsBlock(block, size);
}

SERESULT CSeFxSrcSilenceParams::Term(SE::ISePluginMemAlloc* allocator)
{
    // Placement new built the object, so the destructor is called by hand before the memory goes
    // back. The object must not be used after this.
    this->~CSeFxSrcSilenceParams();
    allocator->Free(this);
    return SE_Success;
}

SERESULT CSeFxSrcSilenceParams::SetParamsBlock(const void* block, uint32_t size)
{
    // Checked before the first write, so a refused block changes nothing; bytes past the twelfth
    // are ignored.
    if (!block || size < kBlockSize)
        return SE_Fail;
    m_Params.fDuration = SePluginParamBlock::ReadFloat(block, kDurationOffset);
    m_Params.fRandomizedLengthMinus = SePluginParamBlock::ReadFloat(block, kMinusOffset);
    m_Params.fRandomizedLengthPlus = SePluginParamBlock::ReadFloat(block, kPlusOffset);
    return SE_Success;
}
