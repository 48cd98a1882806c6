#include "SoundEngine/SeMusicEngine/CSeRSNode.h"

#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeRSSub::~CSeRSSub()
{
    Clear();
    DestroyChildren();
    m_listChildren.Term();
}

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
