/*
 * Keeps an array of plug-in records, each tying an id to its create functions, and makes plug-ins
 * and parameters through them. RegisterPlugin appends a record; Alloc and AllocParams find it by
 * id and pass the caller's allocator on to the create function. The array moves when it grows, so
 * a record pointer from Find holds only until the next registration.
 */
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"

#include <cstring>

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

// Plug-ins are aligned for the DSP and the vector unit.
constexpr uint32_t kPluginAlign = 16;
// The registry grows by this many records.
constexpr uint32_t kRegistryGrowth = 5;

} // namespace

// Both start without a valid pool, so m_poolId has to be set before a plug-in allocates through
// them.
SeFXMemAlloc SeFXMemAlloc::m_instanceUpper;
SeFXMemAlloc SeFXMemAlloc::m_instanceLower;

CSeEffectsMgr::EffectTypeRecord* CSeEffectsMgr::m_RegisteredFXList = nullptr;
uint32_t CSeEffectsMgr::m_uNumFX = 0;
uint32_t CSeEffectsMgr::m_uFXCapacity = 0;

void* SeFXMemAlloc::Malloc(uint32_t size)
{
    return SE::MemoryMgr::Malign(m_poolId, size, kPluginAlign);
}

void SeFXMemAlloc::Free(void* block)
{
    // The block goes back to the pool m_poolId names now, so that must not change while blocks are
    // out.
    SE::MemoryMgr::Falign(m_poolId, block);
}

const CSeEffectsMgr::EffectTypeRecord* CSeEffectsMgr::Find(uint32_t pluginID)
{
    for (uint32_t i = 0; i < m_uNumFX; ++i)
        if (m_RegisteredFXList[i].uPluginID == pluginID)
            return &m_RegisteredFXList[i];
    return nullptr;
}

SERESULT CSeEffectsMgr::RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID,
                                       SeCreatePluginCallback create, SeCreateParamCallback createParams)
{
    // Records are keyed by this combined id, which is also what Alloc and AllocParams expect, not
    // the bare pluginID.
    const uint32_t id = SeMakePluginID(type, companyID, pluginID);
    if (Find(id))
        return SE_Fail;
    if (!create)
        return SE_InvalidParameter;
    // With 5 of 5 records used, the sixth registration allocates room for 10, copies 5 and writes
    // at index 5.
    if (m_uNumFX == m_uFXCapacity) {
        const uint32_t capacity = m_uFXCapacity + kRegistryGrowth;
        auto* grown =
            static_cast<EffectTypeRecord*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, capacity * sizeof(EffectTypeRecord)));
        // The old array and its counts are still untouched here, so the plug-ins registered so far
        // stay usable.
        if (!grown)
            return SE_Fail;
        if (m_RegisteredFXList)
            std::memcpy(grown, m_RegisteredFXList, m_uNumFX * sizeof(EffectTypeRecord));
        SE::MemoryMgr::Free(g_DefaultPoolId, m_RegisteredFXList);
        m_RegisteredFXList = grown;
        m_uFXCapacity = capacity;
    }
    m_RegisteredFXList[m_uNumFX++] = {id, create, createParams};
    return SE_Success;
}

SERESULT CSeEffectsMgr::Alloc(SE::ISePluginMemAlloc* allocator, uint32_t pluginID, SE::ISePlugin*& out)
{
    out = nullptr;
    const EffectTypeRecord* record = Find(pluginID);
    if (!record)
        return SE_Fail;
    out = record->pCreateFunc(allocator);
    return out ? SE_Success : SE_Fail;
}

SERESULT CSeEffectsMgr::AllocParams(SE::ISePluginMemAlloc* allocator, uint32_t pluginID, SE::ISePluginParam*& out)
{
    out = nullptr;
    const EffectTypeRecord* record = Find(pluginID);
    if (!record)
        return SE_Fail;
    // Having no parameter function is a valid case; a function that returns null is a failure.
    if (!record->pCreateParamFunc)
        return SE_Success;
    out = record->pCreateParamFunc(allocator);
    return out ? SE_Success : SE_Fail;
}

void CSeEffectsMgr::Term()
{
    SE::MemoryMgr::Free(g_DefaultPoolId, m_RegisteredFXList);
    // Pointer, count and capacity are reset together, so a later registration starts again from an
    // empty array.
    m_RegisteredFXList = nullptr;
    m_uNumFX = 0;
    m_uFXCapacity = 0;
}

uint16_t CSeSourceFXContext::GetNumLoops() const
{
    return m_pContext ? static_cast<uint16_t>(m_pContext->m_LoopCount) : 0;
}

SePlayingID CSeSourceFXContext::GetPlayingID() const
{
    return m_pContext ? m_pContext->m_UserParams.PlayingID : SE_INVALID_PLAYING_ID;
}
