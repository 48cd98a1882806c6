// State groups with their current state, the transition times between
// states and the member nodes that move their state properties on a change;
// the objects that follow a state group as a switch; trigger listeners; and
// the preparation of game syncs. Audio thread only, except that bank loading
// adds groups and transition times under g_csMain and preparation runs on
// the bank thread under its own lock.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;
class CSePreparationAware;
class ISeTriggerAware;
class SeStateGroupChunk;

struct SeStateTransition {
    SeUniqueID StateFrom;
    SeUniqueID StateTo;
};

struct SeStateGroupInfo {
    static constexpr uint32_t kTransitionsGrowBy = 5;
    struct TimedTransition {
        SeStateTransition key;
        SeTimeMs time;
    };

    SeTimeMs lDefaultTransitionTime = 0;
    SeUniqueID ActualState = 0;
    // Newest first, linked through the chunks.
    SeStateGroupChunk* members = nullptr;
    CSeArray<TimedTransition, kTransitionsGrowBy> mapTransitions;
};

// The game syncs of one group prepared so far, and the nodes to tell.
struct PreparationStateItem {
    static constexpr uint32_t kContentGrowBy = 4;
    SeUniqueID m_GroupID;
    CSeArray<SeUniqueID, kContentGrowBy> m_PreparedContent;
    CSeArray<CSePreparationAware*> m_PreparationList;
};

class CSeStateMgr {
public:
    // Registration nodes made at Init.
    static constexpr uint32_t kPreallocatedRegistrations = 8;
    static constexpr uint32_t kGroupsGrowBy = 8;

    CSeStateMgr() = default;
    CSeStateMgr(const CSeStateMgr&) = delete;
    CSeStateMgr& operator=(const CSeStateMgr&) = delete;

    SERESULT Init();
    void Term();

    // An existing group is kept; SE_Fail without memory.
    SERESULT AddStateGroup(SeUniqueID groupID);
    SERESULT SetdefaultTransitionTime(SeUniqueID groupID, SeTimeMs ms);
    // isShared also stores to -> from.
    SERESULT AddStateTransition(SeUniqueID groupID, SeUniqueID from, SeUniqueID to, SeTimeMs ms, bool isShared);
    SERESULT AddStateGroupMember(SeUniqueID groupID, SeStateGroupChunk* chunk);
    SERESULT RemoveStateGroupMember(SeUniqueID groupID, SeStateGroupChunk* chunk);
    // 0 for a group not declared.
    SeUniqueID GetState(SeUniqueID groupID) const;
    void SetStateInternal(SeUniqueID groupID, SeUniqueID stateID, bool skipTransitionTime, bool skipExtension);

    SERESULT RegisterSwitch(CSeSwitchAware* switchAware, SeUniqueID stateGroup);
    void UnregisterSwitch(CSeSwitchAware* switchAware);
    // For every trigger, global or from gameObj.
    SERESULT RegisterTrigger(ISeTriggerAware* triggerAware, CSeRegisteredObj* gameObj);
    void UnregisterTrigger(ISeTriggerAware* triggerAware);
    void Trigger(SeUniqueID triggerID, CSeRegisteredObj* gameObj);

    SERESULT PrepareGameSync(SeGroupType groupType, SeUniqueID groupID, SeUniqueID gameSyncID, bool isActive);
    // The group's preparation item, made when missing; null without memory.
    PreparationStateItem* GetPreparationItem(SeUniqueID groupID, SeGroupType groupType);

    // Every group, or only those without members.
    void RemoveAllStateGroups(bool keepGroupsWithMembers);

    uint32_t NumStateGroups() const { return m_StateGroups.Length(); }
    uint32_t NumRegisteredSwitches() const { return m_listRegisteredSwitch.Length(); }

private:
    struct StateGroup {
        SeUniqueID groupID;
        SeStateGroupInfo* pInfo;
    };
    struct RegisteredSwitch {
        CSeSwitchAware* pSwitch;
        SeUniqueID ulStateGroup;
    };
    struct RegisteredTrigger {
        ISeTriggerAware* pTriggerAware;
        SeUniqueID triggerID;
        CSeRegisteredObj* gameObj;
    };

    SeStateGroupInfo* FindGroup(SeUniqueID groupID) const;
    SeTimeMs TransitionTime(const SeStateGroupInfo& group, SeUniqueID from, SeUniqueID to) const;
    static SERESULT StoreTransition(SeStateGroupInfo& group, SeUniqueID from, SeUniqueID to, SeTimeMs ms);
    void MoveMember(SeStateGroupChunk* chunk, SeUniqueID stateID, SeTimeMs time);
    PreparationStateItem* FindPreparationItem(SeUniqueID groupID, SeGroupType groupType);

    CSeArray<StateGroup, kGroupsGrowBy> m_StateGroups;
    CSeArray<RegisteredSwitch> m_listRegisteredSwitch;
    CSeArray<RegisteredTrigger> m_listRegisteredTrigger;
    // Guards the two preparation lists.
    CSeLock m_PrepareGameSyncLock;
    CSeArray<PreparationStateItem*> m_PreparationGroupsStates;
    CSeArray<PreparationStateItem*> m_PreparationGroupsSwitches;
};
