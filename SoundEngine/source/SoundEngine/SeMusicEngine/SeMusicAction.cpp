/*
 * Implements the linked list of automations and the freeing of timed actions.
 */
#include "SoundEngine/SeMusicEngine/SeMusicAction.h"

#include "SoundEngine/SeAudiolib/SeMemory.h"

void SeMusicAutomationList::AddLast(SeMusicAutomation* item)
{
    item->pNextLightItem = nullptr;
    if (m_pLast)
        m_pLast->pNextLightItem = item;
    else
        m_pFirst = item;
    m_pLast = item;
}

void SeMusicAutomationList::Clear()
{
    while (SeMusicAutomation* item = m_pFirst) {
        // The head moves on before the item is freed, because the link lies inside it.
        m_pFirst = item->pNextLightItem;
        SE::MemoryMgr::Free(g_DefaultPoolId, item);
    }
    m_pLast = nullptr;
}

void SeMusicAction::Free()
{
    // The virtual destructor lets a play action clear its automations too.
    SeDelete<SeMusicAction>(g_DefaultPoolId, this);
}
