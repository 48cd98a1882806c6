/*
 * Keeps the books for one cue through two handles, one prepared and one playing, and two flags.
 * The preparing state polls the prepared handle; once that is ready it fires the ready actions,
 * plays the cue if a play request was waiting, and leaves the state. PlayCue moves the handle from
 * the prepared to the playing slot, and StopBoth empties both. The stopped flag outlives the
 * handles, so that the end message can still choose its action list.
 */
#include "Gamelogic/Common/Audio/Obj/AudioCuePlayer_deprecated.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kLeaveState = BaseObject::kFirstSpecialState;
// States of a handle of the older family.
constexpr uint32_t kHandlePreparing = 1;
constexpr uint32_t kHandlePrepared = 2;
// Stop modes of the older family.
constexpr uint32_t kStopModeNormal = 0;
constexpr uint32_t kStopModePlaying = 3;

uint32_t HandleState(AudioHandle handle)
{
    // Without the interface the state is 0, neither preparing nor prepared, so UpdatePreparing
    // goes on waiting.
    return gpAPIAudio != nullptr ? gpAPIAudio->GetHandleState(handle) : 0;
}

void StopHandle(AudioHandle handle, uint32_t mode)
{
    if (gpAPIAudio != nullptr)
        gpAPIAudio->StopHandle(handle, static_cast<StopHandleModes_e>(mode));
}

} // namespace

BaseObject* GLInstanciateAudioCuePlayer_deprecated(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<AudioCuePlayer_deprecated>(args, first, second);
    // The mask is set on the current object, and only when the instance was really created.
    if (object != nullptr)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, AudioCuePlayer_deprecated::kGroupMask);
    return object;
}

AudioCuePlayer_deprecated::AudioCuePlayer_deprecated(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_PREPARING, static_cast<StepFn>(&AudioCuePlayer_deprecated::UpdatePreparing), nullptr, nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void AudioCuePlayer_deprecated::UpdatePreparing(float)
{
    if (HandleState(mhPrepared) != kHandlePrepared)
        return;
    AudioUtil::FireActionList(GetArgs(), kArgReadyActions);
    // The flag is cleared before the call so that the waiting request is used up once.
    if ((mucFlags & kFlagPlayWhenPrepared) != 0) {
        mucFlags &= ~kFlagPlayWhenPrepared;
        PlayCue();
    }
    SetNextState(kLeaveState, kExecutingSlot);
}

void AudioCuePlayer_deprecated::PlayCue()
{
    if (mhPlaying != kInvalidAudioHandle)
        return;
    if (mhPrepared == kInvalidAudioHandle) {
        mucFlags &= ~kFlagStopped;
        return;
    }
    // Too early to play: the request is remembered and UpdatePreparing carries it out when the
    // handle is ready.
    if (HandleState(mhPrepared) == kHandlePreparing) {
        mucFlags |= kFlagPlayWhenPrepared;
        return;
    }
    mucFlags &= ~kFlagStopped;
    if (gpAPIAudio != nullptr)
        gpAPIAudio->PlayPreparedHandle(mhPrepared);
    mhPlaying = mhPrepared;
    SetNextState(kLeaveState, kExecutingSlot);
    // Cleared only after the copy above, so the handle sits in one slot and a later stop reaches
    // it through mhPlaying.
    mhPrepared = kInvalidAudioHandle;
}

void AudioCuePlayer_deprecated::StopBoth(uint32_t playingMode)
{
    StopHandle(mhPlaying, playingMode);
    StopHandle(mhPrepared, kStopModeNormal);
    mhPlaying = kInvalidAudioHandle;
    mhPrepared = kInvalidAudioHandle;
    mucFlags |= kFlagStopped;
    SetNextState(kLeaveState, kExecutingSlot);
}

uint32_t AudioCuePlayer_deprecated::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCueEnded:
        // The flag is set by StopBoth and cleared by PlayCue, so it tells a cue that was stopped
        // from one that ran out.
        AudioUtil::FireActionList(GetArgs(), (mucFlags & kFlagStopped) != 0 ? kArgStoppedEndActions : kArgEndActions);
        mhPlaying = kInvalidAudioHandle;
        return 1;
    case kMsgLevelRespawn:
        // StopBoth does not touch this flag, so a waiting play request has to be dropped here.
        mucFlags &= ~kFlagPlayWhenPrepared;
        StopBoth(kStopModeNormal);
        return BaseLogic::HandleMessage(id, data);
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t AudioCuePlayer_deprecated::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionPrepare:
        // A prepare request is ignored while either slot holds a handle.
        if (mhPrepared == kInvalidAudioHandle && mhPlaying == kInvalidAudioHandle)
            SetNextState(STATE_PREPARING, kExecutingSlot);
        return 1;
    case kActionPlay:
        PlayCue();
        return 1;
    case kActionStop:
        StopBoth(kStopModePlaying);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
