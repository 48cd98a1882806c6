/*
 * Links a node to the state objects of one state group and stores the property values that
 * transitions move. AddState looks a state object up in the global index and keeps the reference
 * it gets, which DropEntry gives back on replacement, removal or destruction. Transition steps
 * arrive through TransUpdateValue, which needs the property's value to exist already. The owner's
 * activity drops once per transition, on its last step or in FlushTransitions.
 */
#include "SoundEngine/SeAudiolib/SeStateGroupChunk.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// A transition's target carries the property in its low byte.
constexpr uint32_t kPropMask = 0xFF;

} // namespace

SeStateGroupChunk::~SeStateGroupChunk()
{
    RemoveAllStates();
    m_mapStates.Term();
}

void SeStateGroupChunk::TransUpdateValue(int32_t target, float value, bool done)
{
    // A target of 0x0203 gives property 3.
    const auto prop = static_cast<SePropID>(static_cast<uint32_t>(target) & kPropMask);
    SeStateValue* slot = m_values.FindProp(prop);
    BU_ASSERT(slot, "state transition on a property without a value");
    slot->fValue = value;
    if (done) {
        slot->pTransition = nullptr;
        m_pOwner->DecrementActivityCount(SE_ACTIVITY_STATE_TRANSITION);
    }
    // Comes last, so the owner recalculates from the stored value and the updated activity count.
    m_pOwner->RecalcNotification();
}

int32_t SeStateGroupChunk::FindState(SeUniqueID stateID) const
{
    for (uint32_t i = 0; i < m_mapStates.Length(); ++i) {
        if (m_mapStates[i].key == stateID)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void SeStateGroupChunk::DropEntry(uint32_t index)
{
    CSeState* state = m_mapStates[index].link.pState;
    // Comes before Release, which may give up the last reference to the state.
    state->TermNotificationSystem();
    state->Release();
    m_mapStates.Erase(index);
}

SERESULT SeStateGroupChunk::AddState(SeUniqueID stateInstanceID, SeUniqueID stateID)
{
    // The custom-state table holds state objects only.
    auto* state = static_cast<CSeState*>(g_pIndex->m_idxCustomStates.GetPtrAndAddRef(stateInstanceID));
    const int32_t index = FindState(stateID);
    if (index >= 0 && m_mapStates[static_cast<uint32_t>(index)].link.pState == state) {
        // The link already holds its own reference, so the one just taken goes back.
        state->Release();
        return SE_Success;
    }
    // Keeps one entry per state id; the old link goes even when the new instance id is unknown.
    if (index >= 0)
        DropEntry(static_cast<uint32_t>(index));
    if (!state)
        return SE_InvalidInstanceID;
    if (!m_mapStates.AddLast(StateEntry{stateID, SeStateLink{state, stateInstanceID}})) {
        state->Release();
        return SE_InsufficientMemory;
    }
    state->m_pParentToNotify = m_pOwner;
    m_pOwner->NotifyStateParametersModified();
    return SE_Success;
}

void SeStateGroupChunk::RemoveState(SeUniqueID stateID)
{
    const int32_t index = FindState(stateID);
    if (index >= 0)
        DropEntry(static_cast<uint32_t>(index));
}

void SeStateGroupChunk::RemoveAllStates()
{
    while (!m_mapStates.IsEmpty())
        DropEntry(m_mapStates.Length() - 1);
}

CSeState* SeStateGroupChunk::GetState(SeUniqueID stateID) const
{
    const int32_t index = FindState(stateID);
    return index >= 0 ? m_mapStates[static_cast<uint32_t>(index)].link.pState : nullptr;
}

void SeStateGroupChunk::FlushTransitions()
{
    for (uint32_t i = 0; i < m_values.Count(); ++i) {
        SeStateValue& value = m_values.ValueAt(i);
        if (!value.pTransition)
            continue;
        g_pTransitionManager->RemoveTransitionUser(value.pTransition, this);
        // Cleared so that a second flush does not end the same activity twice; fValue stays where
        // the transition left it.
        value.pTransition = nullptr;
        m_pOwner->DecrementActivityCount(SE_ACTIVITY_STATE_TRANSITION);
    }
}
