/*
 * Playlist groups own their entries and, for the step types, one selection record made on demand.
 * Destroying a group drops the record first, then the entries, and groups among these do the same
 * for their own subtree.
 */
#include "SoundEngine/SeMusicEngine/CSeRSNode.h"

#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeRSSub::~CSeRSSub()
{
    Clear();
    DestroyChildren();
    m_listChildren.Term();
}

// A marked group implies that every group above it is marked, so the walk can stop at the first
// mark it meets.
void CSeRSSub::WasSegmentLeafFound()
{
    for (CSeRSSub* group = this; group && !group->m_bHasSegmentLeaves; group = group->m_pParent)
        group->m_bHasSegmentLeaves = true;
}

void CSeRSSub::Clear()
{
    if (m_pGlobalCntrBaseInfo)
        m_pGlobalCntrBaseInfo->Destroy();
    m_pGlobalCntrBaseInfo = nullptr;
}

void CSeRSSub::DestroyChildren()
{
    for (uint32_t i = 0; i < m_listChildren.Length(); ++i)
        SeDelete(g_DefaultPoolId, m_listChildren[i]);
    m_listChildren.RemoveAll();
}

CSeContainerBaseInfo* CSeRSSub::GetGlobalRSInfo()
{
    if (m_pGlobalCntrBaseInfo || m_listChildren.Length() == 0)
        return m_pGlobalCntrBaseInfo;
    if (m_eRSType == RSType_StepSequence) {
        m_pGlobalCntrBaseInfo = CSeSequenceInfo::Create();
    } else if (m_eRSType == RSType_StepRandom) {
        // The child count, and the total weight if used, are fixed here: three children of weight
        // 50000 give 150000. After a change to the children, Clear makes the next call build a new
        // record.
        CSeRandomInfo* info = CSeRandomInfo::Create(static_cast<uint16_t>(m_listChildren.Length()));
        if (info && info->Init(m_wAvoidRepeatCount) != SE_Success) {
            info->Destroy();
            info = nullptr;
        }
        if (info && m_bIsUsingWeight)
            info->m_ulTotalWeight = info->m_ulRemainingWeight = TotalWeight();
        m_pGlobalCntrBaseInfo = info;
    }
    return m_pGlobalCntrBaseInfo;
}

uint32_t CSeRSSub::TotalWeight() const
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < m_listChildren.Length(); ++i)
        total += m_listChildren[i]->m_Weight;
    return total;
}

int32_t CSeRSSub::IndexOf(const CSeRSNode* child) const
{
    for (uint32_t i = 0; i < m_listChildren.Length(); ++i) {
        if (m_listChildren[i] == child)
            return static_cast<int32_t>(i);
    }
    return -1;
}
