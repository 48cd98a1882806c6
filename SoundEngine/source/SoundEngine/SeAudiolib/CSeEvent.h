// What the game posts: a list of actions launched together. The list is
// threaded through the actions' own next links, each listed action holding
// one reference from the event, so an action belongs to one event's list:
// a second event listing it is refused.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeAction;

class CSeEvent : public CSeIndexable {
public:
    // Reference count 1, not indexed yet; null without memory.
    static CSeEvent* CreateNoIndex(SeUniqueID id);
    // Into the events table.
    void AddToIndex();

    // Reads the action ids and appends their actions in order:
    // SE_InvalidID for an id of 0, SE_Fail for an action not loaded,
    // SE_InvalidFile for a body shorter than its count, SE_Fail for an
    // action listed twice or listed by another event. Actions appended
    // before a failure stay.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);
    // Appends the action, taking a reference on it; false (nothing done)
    // when this event or another already lists it.
    bool AppendAction(CSeAction* action);

    // Under the events table's lock; the last release unindexes and frees.
    void AddRef() override;
    void Release() override;

    CSeAction* FirstAction() const { return m_actions; }
    uint32_t NumActions() const;

    uint32_t m_iPreparationCount = 0;

    explicit CSeEvent(SeUniqueID id) : CSeIndexable(id) {}
    // Releases the actions, first to last.
    ~CSeEvent() override;

private:
    CSeAction* m_actions = nullptr;
};
