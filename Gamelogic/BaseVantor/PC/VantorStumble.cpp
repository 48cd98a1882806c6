/*
 * Runs the stagger as three states: a stumble-in, an idle and single steps. The end of the
 * stumble-in's body cue leads to the idle, the idle polls the stick when steps are allowed, and
 * each step's end reads the stick again to chain another step or fall back to the idle. The entry
 * settings have to be written before the first state is entered, since that state reads the align
 * settings, and deactivation clears both flags. Friction is saved on entry to the stumble-in and
 * put back on deactivation.
 */
#include "Gamelogic/BaseVantor/PC/VantorStumble.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModuleCamera.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kTreeIndex = 0;
constexpr uint32_t kPhysicContext = 7;
constexpr uint32_t kMainLayer = 0xB37092DC;
constexpr uint32_t kMoveByAnimModule = 0;
constexpr uint32_t kHeroRootBone = 0;
// Root motion keeps the body's vertical velocity.
constexpr uint32_t kMoveByAnimFlags = 0x10;
constexpr float kfDefaultGravity = -30.0f;
constexpr uint32_t kLoopFlags = AnimCueParams::kLoop;
// A step has to report its end, because HandleAnimEnd is what chains the next step or returns to
// the idle. The looping idle carries no such flag and is left by polling instead.
constexpr uint32_t kStepFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr uint32_t kBodyInFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr float kfBlend = 0.2f;
constexpr float kfAlignBlend = 0.4f;
constexpr uint32_t kCameraCueFlags = 0x101;
constexpr float kfCameraCueBlend = 0.1f;
// Environment contacts are taken as small steps of any height.
constexpr float kfAnyStepHeight = -1.0f;

} // namespace

// Kept in static storage because Deactivate sends its address, not its value, as the payload of
// the camera release message.
const float VantorStumble::skfIntlTime = 0.5f;

VantorStumble::VantorStumble() : VantorModule(STATE_COUNT, 1), mOwnTree(kTreeIndex, kSelf)
{
    // The stumble-in has no step function: nothing polls the stick until the body cue ends.
    // STATE_STEPPING registers no functions at all, as its progress comes entirely from cue ends.
    SetStateFn(STATE_STUMBLEIN, nullptr, static_cast<TransitionFn>(&VantorStumble::EnterStumbleIn), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_STUMBLEIDLE, static_cast<StepFn>(&VantorStumble::UpdateStumbleIdle), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
}

void VantorStumble::InitAnimHandle()
{
    muiStumbleInCue = VantorHurtHelper::FindAnim(kCueStumbleIn);
    muiBodyInCue = VantorHurtHelper::FindAnim(kCueBodyIn);
    muiIdleCue = VantorHurtHelper::FindAnim(kCueIdle);
    mauiStepCues[0] = VantorHurtHelper::FindAnim(kCueStepTurnA);
    mauiStepCues[1] = VantorHurtHelper::FindAnim(kCueStepTurnB);
    mauiStepCues[2] = VantorHurtHelper::FindAnim(kCueStepStraight);
    mauiSilentEndCues[0] = VantorHurtHelper::FindAnim(kCueSilentEndA);
    mauiSilentEndCues[1] = VantorHurtHelper::FindAnim(kCueSilentEndB);
    muiCameraCue = VantorHurtHelper::FindAnim(kCueCamera);
    if (Vantor* hero = GetVantor())
        mOwnTree.muiMoveBone = hero->GetBone(kHeroRootBone);
}

void VantorStumble::SetEntrySettings(bool allowMove, bool align, const BXVector3& position, const BXVector3& up,
                                     const BXVector3& at)
{
    mbAllowMove = allowMove ? 1 : 0;
    mbAlign = align ? 1 : 0;
    mAlignPos = position;
    mAlignUp = up;
    mAlignAt = at;
}

// Returns 1 for the end message even when EndStumble does nothing because the stagger is not
// running.
uint32_t VantorStumble::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgEndStumble)
        return VantorModule::HandleMessage(id, data);
    EndStumble();
    return 1;
}

uint32_t VantorStumble::HandleAction(const ActionContext* context)
{
    // An action is matched by its type id, which shares its value with the message, so both routes
    // end the stagger in the same way.
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kMsgEndStumble)
        return VantorModule::HandleAction(context);
    EndStumble();
    return 1;
}

// Only a running stagger ends; ground movement is refused while the death
// module runs or comes next.
void VantorStumble::EndStumble()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->GetMainModule() != this)
        return;
    hero->SafeSetNextMainModule(&hero->GetGroundMove());
}

void VantorStumble::Activate(LogicModuleEnabled_MsgData&)
{
    if (Vantor* hero = GetVantor())
        mhCamera = VantorModuleCamera::Take(*hero, kCameraType);
    SetNextState(STATE_STUMBLEIN, kExecutingSlot);
}

void VantorStumble::Deactivate(LogicModuleDisabled_MsgData&)
{
    // The rig may be gone or the logic API absent when the module is switched off, so the release
    // message is optional while the rest of the cleanup runs regardless.
    const GameObjHandle rig = PlayerData::smPlayerInfo.mhCameraHolder;
    if (rig != kNoGameObjHandle && gpAPILogic != nullptr) {
        const float* release = &skfIntlTime;
        gpAPILogic->SendMessage(rig, nullptr, kMsgCameraRelease, const_cast<float*>(release));
    }
    VantorModuleCamera::Release(mhCamera);
    // Cleared so that a later activation without fresh entry settings neither steps nor aligns.
    mbAllowMove = 0;
    mbAlign = 0;
    VantorHurtHelper::SetFriction(mfSavedFriction);
}

// Starts two animations at once: a loop on the hero's main layer and the body-in on the module's
// own layer. Only the body-in asks for an end notice, and that notice moves the module on to the
// idle.
void VantorStumble::EnterStumbleIn(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    InitPhysic();
    hero->GetAnimTree().Play(kMainLayer, muiStumbleInCue, kLoopFlags, AnimCueParams::kTransitionBlend, kfBlend, 0.0f,
                             1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
    PlayBodyIn();
    VantorModuleCamera::PlayAnimation(muiCameraCue, kCameraCueFlags, AnimCueParams::kTransitionBlendEnded,
                                      kfCameraCueBlend);
}

void VantorStumble::InitPhysic()
{
    Vantor* hero = GetVantor();
    VantorHurtHelper::SetContext(kPhysicContext);
    const BXVector3 unit(1.0f, 1.0f, 1.0f);
    PhysicUtil::SetMoveByAnimationParams(hero->GetPhysicModule(kMoveByAnimModule), true, &BXVector3::sZero, &unit,
                                         kMoveByAnimFlags);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    // The friction must be read before it is zeroed, or Deactivate would restore 0 and leave the
    // hero sliding.
    mfSavedFriction = params.friction;
    params.friction = 0.0f;
    params.gravity = BXVector3(0.0f, kfDefaultGravity, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorStumble::PlayBodyIn()
{
    // Turning towards the align orientation gets the longer blend, 0.4 instead of 0.2.
    const AnimCuePlay play(muiBodyInCue, kBodyInFlags, AnimCueParams::kTransitionBlendEnded,
                           mbAlign ? kfAlignBlend : kfBlend);
    if (!mbAlign) {
        mOwnTree.Play(kOwnLayer, play);
        return;
    }
    BXMatrix3 heroOri;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
    BXMatrix3 ori;
    // Only the orientation comes from the entry settings; the position passed along is the hero's
    // current one.
    ori.FromUpAndWantedAt(mAlignUp, mAlignAt);
    mOwnTree.PlayAndMove(kOwnLayer, play, heroPos, ori, false, nullptr, 0);
}

void VantorStumble::PlayOnOwnLayer(ResourceHandle cue, uint32_t flags)
{
    const AnimCuePlay play(cue, flags, AnimCueParams::kTransitionBlendEnded);
    mOwnTree.Play(kOwnLayer, play);
}

uint32_t VantorStumble::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Cue members start as kNoResourceHandle, so without this test an empty cue would match one
    // that has not been looked up.
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return 0;
    const ResourceHandle cue = data->muiCue;
    if (cue == muiBodyInCue) {
        // The idle is chained by filling in the message rather than by a separate play call, so
        // the fields for the cue, flags and transition must all be set here.
        data->muiNextCue = muiIdleCue;
        data->muiFlags = kLoopFlags;
        data->mucTransition = AnimCueParams::kTransitionBlend;
        data->mfTransitionTime = kfBlend;
        SetNextState(STATE_STUMBLEIDLE, kExecutingSlot);
        return 1;
    }
    for (ResourceHandle step : mauiStepCues) {
        if (cue == step) {
            UpdateMoveAnim(data);
            return 1;
        }
    }
    // The ends of these two cues are reported as handled with no further effect; an unknown cue
    // returns 0.
    return cue == mauiSilentEndCues[0] || cue == mauiSilentEndCues[1] ? 1 : 0;
}

void VantorStumble::UpdateStumbleIdle(float)
{
    if (mbAllowMove)
        UpdateMoveAnim(nullptr);
}

// Called with null from the idle and with the message from a step's end. Below 0.25 of stick it
// goes to the idle, started by a direct play even when a message is present; a module already in
// the idle is left alone so the loop does not restart every update.
void VantorStumble::UpdateMoveAnim(AnimCueEnd_MsgData* data)
{
    float magnitude = 0.0f;
    const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (magnitude < kfMinStick) {
        if (GetCurrentState(kExecutingSlot) != STATE_STUMBLEIDLE) {
            PlayOnOwnLayer(muiIdleCue, kLoopFlags);
            SetNextState(STATE_STUMBLEIDLE, kExecutingSlot);
        }
        return;
    }
    const ResourceHandle step = PickStep(dir);
    if (data != nullptr) {
        data->muiNextCue = step;
        data->muiFlags = kStepFlags;
    } else {
        PlayOnOwnLayer(step, kStepFlags);
    }
    // Chained steps stay in the same state, so it is only set on the first one.
    if (GetCurrentState(kExecutingSlot) != STATE_STEPPING)
        SetNextState(STATE_STEPPING, kExecutingSlot);
}

ResourceHandle VantorStumble::PickStep(const BXVector3& dir) const
{
    const BXVector3 forward = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    // The threshold is 30 degrees in radians and both comparisons are strict. An angle of 0.7
    // picks the first cue, -0.7 the second, and exactly 0.5235988 still goes straight.
    const float angle = MathUtil::GetHorizontalAngle(forward, dir);
    if (angle > kfStepTurnAngle)
        return mauiStepCues[0];
    if (angle < -kfStepTurnAngle)
        return mauiStepCues[1];
    return mauiStepCues[2];
}

uint32_t VantorStumble::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    // The contact velocity is bracketed by the physics callbacks: opened here with the step, fed
    // in HandlePhysicUpdate and closed in HandlePhysicPostUpdate.
    hero->GetContactVelocity().PreUpdate(data->step);
    return 0;
}

uint32_t VantorStumble::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    const uint32_t result = VantorModule::HandlePhysicUpdate(data);
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().Update(data);
    if (data == nullptr)
        return result;
    // The hero can be either side of the contact, so the other owner is taken from the opposite
    // side. No owner there means the contact is with the environment.
    const GameObjHandle other = data->side == PSRedirector_Update_MsgData::kSideA ? data->ownerB : data->ownerA;
    if (other == kNoGameObjHandle)
        HandleSmallStepEnvCollision(data, kfAnyStepHeight, nullptr);
    return result;
}

uint32_t VantorStumble::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().PostUpdate();
    return 0;
}
