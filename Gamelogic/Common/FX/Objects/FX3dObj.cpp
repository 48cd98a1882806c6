/*
 * Runs a three-phase effect (fade in, hold, fade out) as states of one slot, while two optional
 * modules sit in slots of their own. Init() sets up the animation tree and the modules before it
 * activates the object, because activation plays the cue and starts the world orientation.
 * Messages and actions lead to the same private helpers: Activate() starts the phases again from
 * the fade-in, and a deactivation sends the hide actions and asks for the fade-out. The phases
 * share mfTime and mfFade, and each enter function gives them the meaning its update function
 * expects: time counts up in the fade-in and down in the other two.
 */
#include "Gamelogic/Common/FX/Objects/FX3dObj.h"

#include <algorithm>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/FX/MovingObject/FXModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/TimeScaleUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Used both for a record without an animation cue and for an object without a name CRC, which is
// how ExitFadeOut() recognises a run-time copy.
constexpr uint32_t kFX3dObjNoName = 0xFFFFFFFFu;
// The tree of the running object's own animation handler.
constexpr AnimTreeHandle kFX3dObjOwnTree = 0;

} // namespace

BaseObject* GLInstanciateFX3dObj(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FX3dObj>(args, first, second);
}

// Registers the phases and looks up the cue, but starts nothing: the first state is chosen in
// Init(). Only the fade-out has an exit function, since leaving it is what removes or deactivates
// the object.
FX3dObj::FX3dObj(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, SLOT_COUNT)
{
    SetStateFn(STATE_FADE_IN, static_cast<StepFn>(&FX3dObj::UpdateFadeIn),
               static_cast<TransitionFn>(&FX3dObj::EnterFadeIn), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HOLD, static_cast<StepFn>(&FX3dObj::UpdateFullVisibility),
               static_cast<TransitionFn>(&FX3dObj::EnterFullVisibility), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&FX3dObj::UpdateFadeOut),
               static_cast<TransitionFn>(&FX3dObj::EnterFadeOut), static_cast<TransitionFn>(&FX3dObj::ExitFadeOut),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    if (args == nullptr)
        return;
    const uint32_t animation = args->ReadField<uint32_t>(kArgAnimation, kFX3dObjNoName);
    if (animation != kFX3dObjNoName)
        mhAnimation = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, animation);
    // The field is only a switch: any non-zero value adds the fixed kGroupMask, not the value
    // itself.
    if (args->ReadField<uint32_t>(kArgGroupMask, 0) != 0)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

// Without a record every time reads as 0, which the phases take as an immediate fade or an
// unlimited hold.
float FX3dObj::ReadTime(size_t field) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(field, 0.0f) : 0.0f;
}

// Also runs again on kMsgReInit, so everything here has to stand being repeated on a live object.
void FX3dObj::Init()
{
    BaseLogic::Init();
    // The tree is needed only to play a cue, and it must exist before Activate() plays one on it.
    if (mhAnimation != kNoResourceHandle)
        gpAPIAnimation->TreeInitializeFromResourceID(
            kSelf, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kAnimTreeName));
    // The modules first: activating starts the world orientation, which
    // needs its block.
    SetUpModules();
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        Activate();
    else
        SetNextState(kNoState, SLOT_STATES);
    // A record that lacks the field reads 0 and so stops following the engine's time scale; an
    // object with no record at all keeps following it.
    if (GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgFollowTimeScale, 0) == 0)
        StopFollowingTimeScale();
}

// Matches each parameter block to a module by its type id. A module takes up its slot only when
// its block is found; blocks of other types are ignored.
void FX3dObj::SetUpModules()
{
    const uint32_t count = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* block = FXModule::ParamBlockArgs(kSelf, i);
        if (block == nullptr)
            continue;
        if (block->muiTypeId == FXMatAnimChainingModule::kBlockType) {
            mMatAnim.SetParams(this, block);
            SetNextModule(&mMatAnim, SLOT_MAT_ANIM);
        } else if (block->muiTypeId == FXModuleWorldOrientation::kBlockType) {
            mWorldOrientation.InitWithParamBlock(this, *block);
            SetNextModule(&mWorldOrientation, SLOT_WORLD_ORIENTATION);
        }
    }
}

// The object and its direct children run at real time.
void FX3dObj::StopFollowingTimeScale()
{
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, false);
    if (GLAPIGameObj::HasPhysic(kSelf, nullptr))
        gpAPIPhysic->AddFlags(kSelf, nullptr, TimeScaleUtil::kPhysicFlagUnscaled);
    for (GameObjHandle child = GLAPIGameObj::GetChild(kSelf, nullptr); child != kNoGameObjHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr))
        TimeScaleUtil::SetUnaffectedByEngineTimeScale(child, false);
}

// Common path of Init(), the activate and restart messages and the activate action. It plays the
// cue again and sends the show actions each time, even if the object is already visible.
void FX3dObj::Activate()
{
    mWorldOrientation.Start();
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    SetNextState(STATE_FADE_IN, SLOT_STATES);
    if (mhAnimation != kNoResourceHandle) {
        AnimCuePlayParams play;
        play.muiCue = mhAnimation;
        AnimTreeHelper(kFX3dObjOwnTree, kSelf).Play(kCueNode, play);
    }
    Show();
}

// The field is the record offset of an action list, so one function serves both the show and the
// hide list.
void FX3dObj::SendActions(size_t field) const
{
    if (GetArgs() == nullptr)
        return;
    TriggerUtil::SendActions(*GetArgs(), GLArgBlockArray<GLActionArgs>::At(*GetArgs(), field), nullptr,
                             TriggerDebugInfo{});
}

void FX3dObj::Show()
{
    SendActions(kArgShowActions);
}

void FX3dObj::Hide()
{
    SendActions(kArgHideActions);
}

void FX3dObj::EnterFadeIn(uint32_t)
{
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    mfTime = 0.0f;
    mfFade = 0.0f;
}

// Counts up to the fade-in time: with 2 s, the fade is 0.25 after 0.5 s and the hold follows once
// 2 s are reached. A time of 0 is tested first to avoid dividing by it, and gives 1 on the first
// update.
void FX3dObj::UpdateFadeIn(float dt)
{
    mfTime += dt;
    const float fadeIn = ReadTime(kArgFadeIn);
    mfFade = fadeIn == 0.0f ? 1.0f : std::min(mfTime / fadeIn, 1.0f);
    if (mfFade >= 1.0f)
        SetNextState(STATE_HOLD, SLOT_STATES);
}

void FX3dObj::EnterFullVisibility(uint32_t)
{
    mfTime = ReadTime(kArgHold);
    mfFade = 1.0f;
}

// A hold time of 0 holds until the object is hidden.
void FX3dObj::UpdateFullVisibility(float dt)
{
    mfTime -= dt;
    // With a hold of 0 the countdown is already negative after the first step, so the second test
    // is what keeps the object in this state.
    if (mfTime < 0.0f && ReadTime(kArgHold) != 0.0f)
        SetNextState(STATE_FADE_OUT, SLOT_STATES);
}

// The fade-out starts from the opacity the object has, so it takes that
// share of the fade-out time.
void FX3dObj::EnterFadeOut(uint32_t)
{
    mfFade = gpAPI3dObj->GetObjectOpacity(kSelf, nullptr);
    // With a fade-out of 2 s and an opacity of 0.25, 0.5 s remain. UpdateFadeOut() divides by the
    // full 2 s, so its fade value also starts from 0.25 and falls at the normal rate.
    mfTime = ReadTime(kArgFadeOut) * mfFade;
}

void FX3dObj::UpdateFadeOut(float dt)
{
    mfTime -= dt;
    const float fadeOut = ReadTime(kArgFadeOut);
    mfFade = fadeOut == 0.0f ? 0.0f : std::max(mfTime / fadeOut, 0.0f);
    if (mfFade > 0.0f)
        return;
    // Leaving the state brings in ExitFadeOut(), which does the actual kill or deactivation.
    SetNextState(kNoState, SLOT_STATES);
    mWorldOrientation.Stop();
}

// A run-time copy goes; a level object only deactivates.
void FX3dObj::ExitFadeOut(uint32_t)
{
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kFX3dObjNoName)
        GLAPIGameObj::Kill(kSelf, nullptr);
    else
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

uint32_t FX3dObj::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgReInit:
        Init();
        return 1;
    case kMsgShow:
        // Showing and hiding change only the camera mask and send the action list; the current
        // phase goes on. The mask comes from the object's package, so the object is drawn for the
        // same cameras as the package.
        gpAPI3dObj->SetRenderCamMask(kSelf, nullptr,
                                     gpAPIPackage->GetRenderCamMask(GLAPIGameObj::GetPackage(kSelf, nullptr)));
        Show();
        return 1;
    case kMsgHide:
        gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, 0);
        Hide();
        return 1;
    case kMsgFadeOut:
    case kMsgDeActivate:
        // The hide actions go out when the fade-out is requested, not when it ends.
        Hide();
        SetNextState(STATE_FADE_OUT, SLOT_STATES);
        return 1;
    case kMsgActivate:
    case kMsgRestart:
        Activate();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Mirrors the activate and deactivate messages for callers that use action records. Unknown
// actions return 0 and are not passed to BaseLogic.
uint32_t FX3dObj::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionDeactivate:
        Hide();
        SetNextState(STATE_FADE_OUT, SLOT_STATES);
        return 1;
    case kActionActivate:
        Activate();
        return 1;
    default:
        return 0;
    }
}
