// A node's membership in one state group: the state objects the node links
// to each state of the group, and the values the current state contributes
// now, per property, each with the transition moving it. Each transition
// step is stored and makes the owner recalculate; the last one also ends
// the owner's activity for it. Audio thread or bank loader, under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SePropBundle.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeParameterNodeBase;
class CSeState;
class CSeTransition;

// A state property's value and the transition moving it.
struct SeStateValue {
    float fValue;
    CSeTransition* pTransition;
};

// When music applies a change of the group.
enum SeSyncType : uint8_t {
    SyncTypeImmediate = 0,
    SyncTypeNextGrid = 1,
    SyncTypeNextBar = 2,
    SyncTypeNextBeat = 3,
    SyncTypeNextMarker = 4,
    SyncTypeNextUserMarker = 5,
    SyncTypeEntryMarker = 6,
    SyncTypeExitMarker = 7,
};

// Activity flags a running state transition holds on its node.
inline constexpr uint16_t SE_ACTIVITY_STATE_TRANSITION = 3;

class SeStateGroupChunk : public ITransitionable {
public:
    static constexpr uint32_t kStatesGrowBy = 5;

    struct SeStateLink {
        CSeState* pState;
        SeUniqueID ulStateID;
    };
    struct StateEntry {
        SeUniqueID key;
        SeStateLink link;
    };

    SeStateGroupChunk(CSeParameterNodeBase* owner, SeUniqueID group, SeSyncType syncType = SyncTypeImmediate)
        : m_pOwner(owner), m_ulStateGroup(group), m_eStateSyncType(syncType)
    {}
    SeStateGroupChunk(const SeStateGroupChunk&) = delete;
    SeStateGroupChunk& operator=(const SeStateGroupChunk&) = delete;
    // Drops every state it links and frees its values.
    ~SeStateGroupChunk() override;

    // target's low byte is the property.
    void TransUpdateValue(int32_t target, float value, bool done) override;

    // Links the state object found by its instance id to stateID and tells
    // the owner. SE_InvalidInstanceID when there is no such object,
    // SE_InsufficientMemory when the map cannot grow.
    SERESULT AddState(SeUniqueID stateInstanceID, SeUniqueID stateID);
    void RemoveState(SeUniqueID stateID);
    void RemoveAllStates();
    // The state object linked to the id, or null.
    CSeState* GetState(SeUniqueID stateID) const;

    // The property's value, or null when the chunk has none.
    SeStateValue* GetValue(SePropID prop) { return m_values.FindProp(prop); }
    // The property's value, added at 0 when missing; null without memory.
    SeStateValue* AddValue(SePropID prop) { return m_values.Add(prop); }
    // Leaves every running transition, each ending its share of the owner's activity.
    void FlushTransitions();

    SeStateGroupChunk* m_pNextInGroup = nullptr;
    SeStateGroupChunk* m_pNextInNode = nullptr;
    CSeParameterNodeBase* m_pOwner;
    SePropBundle<SeStateValue> m_values;
    CSeArray<StateEntry, kStatesGrowBy> m_mapStates;
    const SeUniqueID m_ulStateGroup;
    SeUniqueID m_ulActualState = 0;
    SeSyncType m_eStateSyncType;

private:
    int32_t FindState(SeUniqueID stateID) const;
    void DropEntry(uint32_t index);
};
