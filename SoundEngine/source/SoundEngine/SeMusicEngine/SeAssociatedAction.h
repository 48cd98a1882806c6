// An action attached to a scheduled item at a segment position: a stinger
// (to find it again when the item is cancelled) or a delayed state change.
#pragma once

#include <cstdint>

enum SeAssocActionType : uint8_t {
    AssocActionTypeStinger = 0,
    AssocActionTypeState = 1,
};

struct SeStingerRecord;

struct SeAssociatedAction {
    // Segment position of the action.
    int64_t iRelativeTime;
    SeAssocActionType eActionType;
    union {
        SeStingerRecord* pStingerRecord;
        // The pending state change's cookie.
        void* pStateChangeCookie;
    };
    SeAssociatedAction* pNextLightItem;
};

// Newest first; the actions are owned by whoever holds the list.
struct SeAssociatedActionList {
    void AddFirst(SeAssociatedAction* action)
    {
        action->pNextLightItem = m_pFirst;
        m_pFirst = action;
    }
    bool IsEmpty() const { return m_pFirst == nullptr; }

    SeAssociatedAction* m_pFirst = nullptr;
};
