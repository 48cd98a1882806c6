/*
 * Ties a preparation-aware object to a group's record in g_pStateMgr. The record is looked up
 * again on each call, so no pointer to it is kept here.
 */
#include "SoundEngine/SeAudiolib/CSePreparationAware.h"

#include "SoundEngine/SeAudiolib/SoundEngine.h"

SERESULT CSePreparationAware::SubscribePrepare(SeUniqueID groupID, SeGroupType groupType)
{
    PreparationStateItem* item = g_pStateMgr->GetPreparationItem(groupID, groupType);
    if (!item || !item->m_PreparationList.Insert(0, this))
        return SE_Fail;
    return SE_Success;
}

void CSePreparationAware::UnsubscribePrepare(SeUniqueID groupID, SeGroupType groupType)
{
    PreparationStateItem* item = g_pStateMgr->GetPreparationItem(groupID, groupType);
    // A missing record is turned into -1, so it ends like a failed search, with nothing erased.
    const int32_t index = item ? item->m_PreparationList.Find(this) : -1;
    if (index >= 0)
        item->m_PreparationList.Erase(static_cast<uint32_t>(index));
}

CSePreparedContent* CSePreparationAware::GetPreparedContent(SeUniqueID groupID, SeGroupType groupType)
{
    PreparationStateItem* item = g_pStateMgr->GetPreparationItem(groupID, groupType);
    return item ? &item->m_PreparedContent : nullptr;
}
