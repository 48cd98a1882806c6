// What reacts when a game sync of its group is prepared or unprepared (it
// loads or drops the media that game sync needs). It follows a group
// through the group's preparation list in the state manager.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// The game syncs of a group declared prepared.
using CSePreparedContent = decltype(PreparationStateItem::m_PreparedContent);

class CSePreparationAware {
public:
    virtual ~CSePreparationAware() = default;
    virtual SERESULT ModifyActiveState(SeUniqueID gameSyncID, bool isActive) = 0;

    // At the head of the group's list; SE_Fail without the group's record.
    SERESULT SubscribePrepare(SeUniqueID groupID, SeGroupType groupType);
    // Nothing when the record or the subscription is missing.
    void UnsubscribePrepare(SeUniqueID groupID, SeGroupType groupType);
    // Null without the group's record.
    CSePreparedContent* GetPreparedContent(SeUniqueID groupID, SeGroupType groupType);

    // How many times the node is prepared now.
    uint32_t m_uPreparationCount = 0;
};
