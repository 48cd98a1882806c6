/*
 * Collects requests for ambiance states and sets the audio state group to the one with the highest
 * priority. The public calls and the level actions do not touch the list themselves: they go
 * through Carry as messages to the current manager, and HandleMessage passes them to Add, Remove,
 * Clear or Resume. The start and stop events take the same message route, from the first request
 * added and the last one removed. Requests are counted per state, so each add needs its own
 * remove.
 */
#include "Gamelogic/Common/Manager/Audio/AmbianceManager.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;

} // namespace

BaseObject* GLInstanciateAmbianceManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AmbianceManager>(args, first, second);
}

// The newest manager takes the handle and starts without requests.
AmbianceManager::AmbianceManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
    smCurrentAmbiances.Clear();
    smuiAmbianceStateGroupCRC = args != nullptr ? args->ReadField<uint32_t>(kArgStateGroup, kNoState) : kNoState;
    smhPlayingAmbiance = kInvalidAudioHandle;
}

AmbianceManager::~AmbianceManager()
{
    // A newer manager may already have taken the handle; clearing it regardless would cut that one
    // off from its messages.
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

void AmbianceManager::Carry(uint32_t id, void* data, uint32_t size)
{
    AudioUtil::SendOrPost(smhMyHandle, id, data, size);
}

void AmbianceManager::AddAmbiance(uint32_t state, uint32_t priority)
{
    Ambiance_MsgData request{state, priority};
    Carry(kMsgAdd, &request, sizeof(request));
}

void AmbianceManager::RemoveAmbiance(uint32_t state)
{
    // The priority is a filler: removal goes by state alone.
    Ambiance_MsgData request{state, 0};
    Carry(kMsgRemove, &request, sizeof(request));
}

void AmbianceManager::ClearAllAmbiances()
{
    Carry(kMsgClear, nullptr, 0);
}

void AmbianceManager::StopUpdatingAmbiance()
{
    Carry(kMsgStopUpdating, nullptr, 0);
}

void AmbianceManager::ResumeUpdatingAmbiance()
{
    Carry(kMsgResumeUpdating, nullptr, 0);
}

// The first request is taken whatever its priority, and later ones must be strictly higher, so
// among priorities 2, 5, 5 the earlier 5 wins. An empty list yields the default entry.
void AmbianceManager::GetHighestPriorityAmbiance(Ambiance& ambiance)
{
    ambiance = Ambiance{};
    for (const Ambiance& request : smCurrentAmbiances) {
        if (ambiance.muiState == kNoState || request.muiPriority > ambiance.muiPriority)
            ambiance = request;
    }
}

void AmbianceManager::SetGroupState(uint32_t state)
{
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetGameState(smuiAmbianceStateGroupCRC, state);
}

void AmbianceManager::Add(uint32_t state, uint32_t priority)
{
    bool change = true;
    // Must be decided before the new request is stored, or it would be compared with itself. With
    // a top priority of 5, a new 5 leaves the group state alone and a 6 changes it.
    if (smCurrentAmbiances.IsEmpty()) {
        Carry(kMsgPlayStart, nullptr, 0);
    } else {
        Ambiance top;
        GetHighestPriorityAmbiance(top);
        change = priority > top.muiPriority;
    }
    for (Ambiance& request : smCurrentAmbiances) {
        if (request.muiState == state) {
            // A repeated state only raises its count; the priority from its first request stays in
            // force.
            ++request.muiCount;
            return;
        }
    }
    // A full list drops the request, so a later remove for that state finds nothing to count down.
    if (smCurrentAmbiances.IsFull())
        return;
    smCurrentAmbiances.PushBack(Ambiance{state, priority, 1});
    // While updates are stopped the request is still recorded, and Resume takes it into account.
    if (change && (smuiMyFlags & kFlagUpdatesStopped) == 0)
        SetGroupState(state);
}

// An unknown state changes nothing.
void AmbianceManager::Remove(uint32_t state)
{
    uint32_t index = 0;
    while (index < smCurrentAmbiances.GetCount() && smCurrentAmbiances[index].muiState != state)
        ++index;
    if (index == smCurrentAmbiances.GetCount())
        return;
    // Two adds of a state need two removes before its entry goes.
    if (--smCurrentAmbiances[index].muiCount == 0)
        smCurrentAmbiances.Erase(index);
    if (smCurrentAmbiances.IsEmpty() || (smuiMyFlags & kFlagUpdatesStopped) != 0) {
        Carry(kMsgPlayStop, nullptr, 0);
        return;
    }
    Ambiance top;
    GetHighestPriorityAmbiance(top);
    // The group state is set again even if the top request is unchanged.
    SetGroupState(top.muiState);
}

void AmbianceManager::Clear()
{
    Carry(kMsgPlayStop, nullptr, 0);
    smCurrentAmbiances.Clear();
}

void AmbianceManager::Resume()
{
    // The group state is worked out afresh from the list, which covers requests added or removed
    // during the stop.
    smuiMyFlags &= ~kFlagUpdatesStopped;
    Ambiance top;
    GetHighestPriorityAmbiance(top);
    SetGroupState(top.muiState);
}

// The event named at that offset of the arguments, on the in-game listener
// (the trigger refuses a killed listener and an unknown event).
void AmbianceManager::PlayEvent(uint32_t offset)
{
    const BaseArgs* args = GetArgs();
    const uint32_t event = args != nullptr ? args->ReadField<uint32_t>(offset, kNoName) : kNoName;
    const AudioHandle sound =
        AudioUtil::TriggerAudioEventByName(event, InGameListener::GetHandle(), AudioUtil::kWholeObjectKey);
    // Only the start event's handle is kept; playing the stop event resets it.
    smhPlayingAmbiance = offset == kArgStartEvent ? sound : kInvalidAudioHandle;
}

uint32_t AmbianceManager::HandleMessage(uint32_t id, void* data)
{
    const auto* request = static_cast<const Ambiance_MsgData*>(data);
    switch (id) {
    case kMsgAdd:
        // A message without data changes nothing but still counts as handled.
        if (request != nullptr)
            Add(request->muiState, request->muiPriority);
        return 1;
    case kMsgRemove:
        if (request != nullptr)
            Remove(request->muiState);
        return 1;
    case kMsgClear:
        Clear();
        return 1;
    case kMsgStopUpdating:
        smuiMyFlags |= kFlagUpdatesStopped;
        return 1;
    case kMsgResumeUpdating:
        Resume();
        return 1;
    case kMsgPlayStart:
        PlayEvent(kArgStartEvent);
        return 1;
    case kMsgPlayStop:
        PlayEvent(kArgStopEvent);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t AmbianceManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionAdd:
        // A missing priority reads as 0, the lowest, so such a request takes over only when the
        // list is empty.
        AddAmbiance(action->ReadField<uint32_t>(kActionState, kNoState),
                    action->ReadField<uint32_t>(kActionPriority, 0));
        return 1;
    case kActionRemove:
        RemoveAmbiance(action->ReadField<uint32_t>(kActionState, kNoState));
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
