/*
 * Keeps the state of one game object and undoes its ties when the last reference goes. The setters
 * replace positions, environment sends and obstruction levels in place. Nodes that hold values for
 * the object are recorded by id through SetNodeAsModified, and the destructor walks that list so
 * that each node still in the index drops its entry before the object's memory is freed.
 */
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

constexpr float kPackedScale = 255.0f;

// A level held to [0, 1] (NaN as 0), then in one byte.
SePackedZeroToOneValue Pack(float level)
{
    // The negated test also catches NaN, which fails every comparison; a plain "level <= 0" would
    // let it through to the cast.
    if (!(level > 0.0f))
        return 0;
    if (level > 1.0f)
        level = 1.0f;
    // The cast drops the fraction: 0.5 gives 127.5 and is stored as 127.
    return static_cast<SePackedZeroToOneValue>(level * kPackedScale);
}

} // namespace

CSeRegisteredObj::~CSeRegisteredObj()
{
    if (m_pListModifiedNodes) {
        for (SeUniqueID nodeID : *m_pListModifiedNodes) {
            // The list holds ids, not pointers, so a node destroyed in the meantime is just not
            // found. The added reference keeps a found node alive through Unregister.
            CSeParameterNodeBase* node = g_pIndex ? g_pIndex->m_idxAudioNode.GetPtrAndAddRef(nodeID) : nullptr;
            if (node) {
                node->Unregister(this);
                node->Release();
            }
        }
        SeDelete(g_DefaultPoolId, m_pListModifiedNodes);
    }
    if (g_pRTPCMgr)
        g_pRTPCMgr->UnregisterGameObject(this);
    FreePositions();
}

void CSeRegisteredObj::Release()
{
    BU_ASSERT(m_refCount > 0, "game object released more often than referenced");
    if (--m_refCount == 0)
        SeDelete(g_DefaultPoolId, this);
}

void CSeRegisteredObj::FreePositions()
{
    if (m_PosKeep.m_aPos)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_PosKeep.m_aPos);
    m_PosKeep.m_aPos = nullptr;
    m_PosKeep.m_uNumPos = 0;
}

void CSeRegisteredObj::SetPosition(const SeSoundPosition* positions, uint16_t count, uint8_t type, int8_t listenerIndex)
{
    // An unchanged count reuses the array. The stored count is set only after a successful
    // allocation, so it always matches the array and bounds the copy below.
    if (count != m_PosKeep.m_uNumPos) {
        FreePositions();
        if (count) {
            m_PosKeep.m_aPos = static_cast<SeSoundPosition*>(
                SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(sizeof(SeSoundPosition)) * count));
            if (m_PosKeep.m_aPos)
                m_PosKeep.m_uNumPos = count;
        }
    }
    if (m_PosKeep.m_aPos)
        std::memcpy(m_PosKeep.m_aPos, positions, sizeof(SeSoundPosition) * m_PosKeep.m_uNumPos);
    m_PosKeep.m_eMultiPositionType = type;
    m_PosKeep.m_iListenerIdx = listenerIndex;
}

SERESULT CSeRegisteredObj::SetGameObjectEnvironmentsValues(const SeEnvironmentValue* values, uint32_t count)
{
    if (count > SE_MAX_OBJECT_ENVIRONMENTS)
        return SE_Fail;
    uint32_t slot = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Skipped entries leave no gap: {0, 0.5} followed by {7, 0.8} puts environment 7 in slot 0
        // and clears slot 1.
        if (values[i].EnvID != 0 && values[i].fControlValue > 0.0f)
            m_EnvironmentValues[slot++] = values[i];
    }
    for (; slot < SE_MAX_OBJECT_ENVIRONMENTS; ++slot)
        m_EnvironmentValues[slot] = SeEnvironmentValue{0, 0.0f};
    return SE_Success;
}

SERESULT CSeRegisteredObj::SetObjectObstructionAndOcclusion(uint32_t listener, float obstruction, float occlusion)
{
    if (listener >= SE_MAX_LISTENERS)
        return SE_Fail;
    m_fObstructionValue[listener] = Pack(obstruction);
    m_fOcclusionValue[listener] = Pack(occlusion);
    return SE_Success;
}

SERESULT CSeRegisteredObj::SetNodeAsModified(const CSeParameterNodeBase* node)
{
    if (!m_pListModifiedNodes) {
        m_pListModifiedNodes = SeNew<CSeArray<SeUniqueID>>(g_DefaultPoolId);
        if (!m_pListModifiedNodes)
            return SE_Fail;
    }
    // Each id is kept once, so the destructor calls Unregister once per node.
    if (m_pListModifiedNodes->Find(node->ID()) >= 0)
        return SE_Success;
    return m_pListModifiedNodes->AddLast(node->ID()) ? SE_Success : SE_Fail;
}
