/*
 * Keeps the current state of each state group and carries a change of state to what follows it.
 * SetStateInternal tells the registered switches, offers the change to g_pExternalStateHandler,
 * then works out the transition time and moves each member chunk through MoveMember. A group must
 * be added before its transitions and members, which otherwise fail with SE_InvalidStateGroup.
 * Trigger forwards to the registered listeners, and PrepareGameSync passes a game sync to the
 * nodes listed for its group. The preparation lists have their own lock, while groups and
 * registrations are used here without one.
 */
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSePreparationAware.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/ISeTriggerAware.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Registers for every trigger.
constexpr SeUniqueID kAllTriggers = 0;

} // namespace

SERESULT CSeStateMgr::Init()
{
    if (!m_listRegisteredSwitch.Reserve(kPreallocatedRegistrations) ||
        !m_listRegisteredTrigger.Reserve(kPreallocatedRegistrations))
        return SE_InsufficientMemory;
    return SE_Success;
}

void CSeStateMgr::Term()
{
    // Deletes the group records, which are reachable only through m_StateGroups, so it must run
    // before that array is dropped.
    RemoveAllStateGroups(false);
    m_StateGroups.Term();
    m_listRegisteredSwitch.Term();
    m_listRegisteredTrigger.Term();
    BUScopedLock<CSeLock> guard(m_PrepareGameSyncLock);
    for (CSeArray<PreparationStateItem*>* list : {&m_PreparationGroupsStates, &m_PreparationGroupsSwitches}) {
        for (PreparationStateItem* item : *list)
            SeDelete(g_DefaultPoolId, item);
        list->Term();
    }
}

// The result points to a separate heap record, so it stays valid when m_StateGroups grows or moves
// its entries.
SeStateGroupInfo* CSeStateMgr::FindGroup(SeUniqueID groupID) const
{
    for (const StateGroup& group : m_StateGroups) {
        if (group.groupID == groupID)
            return group.pInfo;
    }
    return nullptr;
}

SERESULT CSeStateMgr::AddStateGroup(SeUniqueID groupID)
{
    if (FindGroup(groupID))
        return SE_Success;
    SeStateGroupInfo* info = SeNew<SeStateGroupInfo>(g_DefaultPoolId);
    if (!info)
        return SE_Fail;
    if (!m_StateGroups.AddLast(StateGroup{groupID, info})) {
        SeDelete(g_DefaultPoolId, info);
        return SE_Fail;
    }
    return SE_Success;
}

SERESULT CSeStateMgr::SetdefaultTransitionTime(SeUniqueID groupID, SeTimeMs ms)
{
    SeStateGroupInfo* group = FindGroup(groupID);
    if (!group)
        return SE_InvalidStateGroup;
    group->lDefaultTransitionTime = ms;
    return SE_Success;
}

SERESULT CSeStateMgr::StoreTransition(SeStateGroupInfo& group, SeUniqueID from, SeUniqueID to, SeTimeMs ms)
{
    // An existing pair is overwritten, so each from/to pair occurs once and TransitionTime can
    // stop at its first match.
    for (SeStateGroupInfo::TimedTransition& transition : group.mapTransitions) {
        if (transition.key.StateFrom == from && transition.key.StateTo == to) {
            transition.time = ms;
            return SE_Success;
        }
    }
    return group.mapTransitions.AddLast(SeStateGroupInfo::TimedTransition{{from, to}, ms}) ? SE_Success : SE_Fail;
}

SERESULT CSeStateMgr::AddStateTransition(SeUniqueID groupID, SeUniqueID from, SeUniqueID to, SeTimeMs ms, bool isShared)
{
    SeStateGroupInfo* group = FindGroup(groupID);
    if (!group)
        return SE_InvalidStateGroup;
    const SERESULT result = StoreTransition(*group, from, to, ms);
    if (result != SE_Success || !isShared)
        return result;
    return StoreTransition(*group, to, from, ms);
}

SERESULT CSeStateMgr::AddStateGroupMember(SeUniqueID groupID, SeStateGroupChunk* chunk)
{
    SeStateGroupInfo* group = FindGroup(groupID);
    if (!group)
        return SE_InvalidStateGroup;
    // The link lives in the chunk itself, so a chunk can be in only one group's list and must not
    // be added twice: adding the current head again would make it point at itself, and walking the
    // members would never end.
    chunk->m_pNextInGroup = group->members;
    group->members = chunk;
    return SE_Success;
}

SERESULT CSeStateMgr::RemoveStateGroupMember(SeUniqueID groupID, SeStateGroupChunk* chunk)
{
    SeStateGroupInfo* group = FindGroup(groupID);
    if (!group)
        return SE_InvalidStateGroup;
    // link is the address of the pointer that leads to the chunk, so the head and later chunks are
    // unlinked by the same assignment. A chunk that is not in the list is left alone, and the call
    // still succeeds.
    for (SeStateGroupChunk** link = &group->members; *link; link = &(*link)->m_pNextInGroup) {
        if (*link == chunk) {
            *link = chunk->m_pNextInGroup;
            chunk->m_pNextInGroup = nullptr;
            break;
        }
    }
    return SE_Success;
}

SeUniqueID CSeStateMgr::GetState(SeUniqueID groupID) const
{
    const SeStateGroupInfo* group = FindGroup(groupID);
    return group ? group->ActualState : 0;
}

SeTimeMs CSeStateMgr::TransitionTime(const SeStateGroupInfo& group, SeUniqueID from, SeUniqueID to) const
{
    // Direction matters: a time stored from 1 to 2 is not used from 2 to 1 unless it was added as
    // shared. A pair without a stored time gets the group's default.
    for (const SeStateGroupInfo::TimedTransition& transition : group.mapTransitions) {
        if (transition.key.StateFrom == from && transition.key.StateTo == to)
            return transition.time;
    }
    return group.lDefaultTransitionTime;
}

void CSeStateMgr::SetStateInternal(SeUniqueID groupID, SeUniqueID stateID, bool skipTransitionTime, bool skipExtension)
{
    SeStateGroupInfo* group = FindGroup(groupID);
    if (!group)
        return;
    if (!skipExtension) {
        // Switches are told only of a real change, and before the external handler is asked, so
        // they have switched even when that handler takes the change over.
        if (stateID != group->ActualState) {
            for (uint32_t i = 0; i < m_listRegisteredSwitch.Length(); ++i) {
                if (m_listRegisteredSwitch[i].ulStateGroup == groupID)
                    m_listRegisteredSwitch[i].pSwitch->SetSwitch(stateID, nullptr);
            }
        }
        // The music engine may take the change over and apply it later.
        if (g_pExternalStateHandler && !skipTransitionTime && g_pExternalStateHandler(groupID, stateID))
            return;
    }
    // Must be worked out before ActualState is overwritten, since the old state is half of the
    // lookup key.
    const SeTimeMs time = skipTransitionTime ? 0 : TransitionTime(*group, group->ActualState, stateID);
    for (SeStateGroupChunk* chunk = group->members; chunk; chunk = chunk->m_pNextInGroup)
        MoveMember(chunk, stateID, time);
    group->ActualState = stateID;
}

// Sends the chunk's state properties towards the new state's values; a property the state lacks,
// or a state the chunk lacks, counts as 0. A transition is used when time is above 0 and one can
// be created, otherwise the value is stored at once.
void CSeStateMgr::MoveMember(SeStateGroupChunk* chunk, SeUniqueID stateID, SeTimeMs time)
{
    chunk->m_ulActualState = stateID;
    const CSeState* state = chunk->GetState(stateID);
    CSeParameterNodeBase* owner = chunk->m_pOwner;
    bool storedDirectly = false;
    for (uint32_t prop = 0; prop < SE_NUM_STATE_PROPS; ++prop) {
        const float target = state ? state->GetProp(static_cast<SePropID>(prop), 0.0f) : 0.0f;
        SeStateValue* value = chunk->GetValue(prop);
        // A property already in motion is redirected to the new target, even with a time of 0, so
        // neither a second transition nor a second activity count is added.
        if (value && value->pTransition) {
            g_pTransitionManager->ChangeParameter(value->pTransition, static_cast<TransitionTargets>(prop), target,
                                                  time, SeCurveInterpolation_Linear, SeValueMeaning_Default);
            continue;
        }
        // A property without a value slot counts as 0, so a target of 0 creates neither slot nor
        // transition.
        const float current = value ? value->fValue : 0.0f;
        if (current == target)
            continue;
        CSeTransition* transition = nullptr;
        if (time > 0) {
            const TransitionParameters params{chunk,
                                              static_cast<TransitionTargets>(prop),
                                              current,
                                              target,
                                              time,
                                              SeCurveInterpolation_Linear,
                                              g_SePropDecibel[prop] != 0,
                                              true};
            transition = g_pTransitionManager->AddTransitionToList(params, true, TC_State);
        }
        if (!value)
            value = chunk->AddValue(prop);
        // Without a slot nothing could remember the new transition, so the chunk is taken off it
        // again.
        if (!value) {
            if (transition)
                g_pTransitionManager->RemoveTransitionUser(transition, chunk);
            continue;
        }
        // Going from 0 to -6 with time 0 stores -6 here; with time 500 fValue is left to the
        // transition.
        if (transition) {
            value->pTransition = transition;
            owner->IncrementActivityCount(SE_ACTIVITY_STATE_TRANSITION);
        } else {
            value->fValue = target;
            storedDirectly = true;
        }
    }
    // One notification covers all the properties stored directly.
    if (storedDirectly)
        owner->RecalcNotification();
}

SERESULT CSeStateMgr::RegisterSwitch(CSeSwitchAware* switchAware, SeUniqueID stateGroup)
{
    if (!switchAware)
        return SE_InvalidParameter;
    return m_listRegisteredSwitch.AddLast(RegisteredSwitch{switchAware, stateGroup}) ? SE_Success : SE_Fail;
}

void CSeStateMgr::UnregisterSwitch(CSeSwitchAware* switchAware)
{
    // One object can hold several entries, so the scan goes on after a match. Erasing brings the
    // next entry to i, which is why i then stays put.
    for (uint32_t i = 0; i < m_listRegisteredSwitch.Length();) {
        if (m_listRegisteredSwitch[i].pSwitch == switchAware)
            m_listRegisteredSwitch.Erase(i);
        else
            ++i;
    }
}

SERESULT CSeStateMgr::RegisterTrigger(ISeTriggerAware* triggerAware, CSeRegisteredObj* gameObj)
{
    if (!triggerAware)
        return SE_InvalidParameter;
    return m_listRegisteredTrigger.AddLast(RegisteredTrigger{triggerAware, kAllTriggers, gameObj}) ? SE_Success
                                                                                                   : SE_Fail;
}

void CSeStateMgr::UnregisterTrigger(ISeTriggerAware* triggerAware)
{
    for (uint32_t i = 0; i < m_listRegisteredTrigger.Length();) {
        if (m_listRegisteredTrigger[i].pTriggerAware == triggerAware)
            m_listRegisteredTrigger.Erase(i);
        else
            ++i;
    }
}

void CSeStateMgr::Trigger(SeUniqueID triggerID, CSeRegisteredObj* gameObj)
{
    for (uint32_t i = 0; i < m_listRegisteredTrigger.Length(); ++i) {
        const RegisteredTrigger& listener = m_listRegisteredTrigger[i];
        if (listener.triggerID != triggerID && listener.triggerID != kAllTriggers)
            continue;
        // A null gameObj is a global trigger and reaches every listener whose id matched. A
        // trigger from an object reaches only listeners registered with that object, so a listener
        // registered with null hears global triggers only.
        if (!gameObj || listener.gameObj == gameObj)
            listener.pTriggerAware->Trigger(triggerID, gameObj);
    }
}

// Callers must hold m_PrepareGameSyncLock, as a missing item is created and added here. States and
// switches have separate lists, so a state group and a switch group with the same id get separate
// items. An item lives until Term.
PreparationStateItem* CSeStateMgr::FindPreparationItem(SeUniqueID groupID, SeGroupType groupType)
{
    CSeArray<PreparationStateItem*>& list =
        groupType == SeGroupType_State ? m_PreparationGroupsStates : m_PreparationGroupsSwitches;
    for (PreparationStateItem* item : list) {
        if (item->m_GroupID == groupID)
            return item;
    }
    PreparationStateItem* item = SeNew<PreparationStateItem>(g_DefaultPoolId);
    if (!item)
        return nullptr;
    item->m_GroupID = groupID;
    if (!list.AddLast(item)) {
        SeDelete(g_DefaultPoolId, item);
        return nullptr;
    }
    return item;
}

PreparationStateItem* CSeStateMgr::GetPreparationItem(SeUniqueID groupID, SeGroupType groupType)
{
    BUScopedLock<CSeLock> guard(m_PrepareGameSyncLock);
    return FindPreparationItem(groupID, groupType);
}

SERESULT CSeStateMgr::PrepareGameSync(SeGroupType groupType, SeUniqueID groupID, SeUniqueID gameSyncID, bool isActive)
{
    BUScopedLock<CSeLock> guard(m_PrepareGameSyncLock);
    PreparationStateItem* item = FindPreparationItem(groupID, groupType);
    // Without an item nothing was prepared, so only activation counts as failed.
    if (!item)
        return isActive ? SE_InsufficientMemory : SE_Success;
    const int32_t index = item->m_PreparedContent.Find(gameSyncID);
    // An id is listed while it is prepared, so a repeated request stops here and the nodes are not
    // told twice.
    if ((index >= 0) == isActive)
        return SE_Success;
    if (isActive) {
        if (!item->m_PreparedContent.AddLast(gameSyncID))
            return SE_InsufficientMemory;
    } else {
        item->m_PreparedContent.EraseSwap(static_cast<uint32_t>(index));
    }
    for (uint32_t i = 0; i < item->m_PreparationList.Length(); ++i) {
        // If the third node fails on activation (i is 2), nodes 0 and 1 are told to deactivate,
        // the id leaves the list and the error is returned; the failing node gets no second call.
        // On deactivation results are ignored, so each node is still told.
        const SERESULT result = item->m_PreparationList[i]->ModifyActiveState(gameSyncID, isActive);
        if (result == SE_Success || !isActive)
            continue;
        // Undo what the nodes before it did.
        for (uint32_t j = 0; j < i; ++j)
            item->m_PreparationList[j]->ModifyActiveState(gameSyncID, false);
        item->m_PreparedContent.EraseSwap(static_cast<uint32_t>(item->m_PreparedContent.Find(gameSyncID)));
        return result;
    }
    return SE_Success;
}

void CSeStateMgr::RemoveAllStateGroups(bool keepGroupsWithMembers)
{
    for (uint32_t i = 0; i < m_StateGroups.Length();) {
        SeStateGroupInfo* info = m_StateGroups[i].pInfo;
        if (keepGroupsWithMembers && info->members) {
            ++i;
            continue;
        }
        // The member chunks are neither freed nor unlinked, as the record only points to them.
        SeDelete(g_DefaultPoolId, info);
        // The swap can bring an unchecked entry to i, so i advances only past groups that are
        // kept.
        m_StateGroups.EraseSwap(i);
    }
}
