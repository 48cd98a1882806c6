/*
 * Drives the hero through a prop's interaction in two states and then passes him to another
 * module. Activate clears what the last run left and enters Interact, where the hero is frozen and
 * the animations, ropes and camera start. The animation's exit event sets mbCanLeave, which lets
 * UpdateInteract look for an exit; the end of the animation leads out as well. Both paths take the
 * exit pose and go to InteractDone, which requests mpNextModule or, if it is null, the exit named
 * by the prop's end mode. Init has to supply the owner before Interact is entered, and Deactivate
 * lifts the freeze and the attack block.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebRushInteraction.h"

#include <cfloat>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/Object/WebRushPropsModule.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kKillMode = 0;
constexpr uint32_t kTransBoneCount = 1;
constexpr uint32_t kNoTransitionFlags = 0;
constexpr float kfNoFriction = 0.0f;

using Settings = WebRushPropsModule::Settings;

} // namespace

VantorWebRushInteraction::VantorWebRushInteraction()
    : WebRushModule<WebRushPropsModule>(STATE_COUNT, 1),
      mhRushCamera(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kRushCameraName)), mvLastBonePos(0.0f, 0.0f, 0.0f),
      mvBoneVelocity(0.0f, 0.0f, 0.0f), mvPropPos(0.0f, 0.0f, 0.0f)
{
    // Both states use just an enter and a step function. The casts bring this class's member
    // functions to the pointer types SetStateFn takes.
    SetStateFn(STATE_INTERACT, static_cast<StepFn>(&VantorWebRushInteraction::UpdateInteract),
               static_cast<TransitionFn>(&VantorWebRushInteraction::EnterInteract), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_INTERACTDONE, static_cast<StepFn>(&VantorWebRushInteraction::UpdateInteractDone),
               static_cast<TransitionFn>(&VantorWebRushInteraction::EnterInteractDone), nullptr, nullptr, nullptr,
               nullptr, kNoState);
}

// Without an owner EnterInteract returns at once and GetEndMode falls back to the ground exit, so
// this has to come before the module is enabled.
void VantorWebRushInteraction::Init(WebRushPropsModule* owner, GameObjHandle ownerObject)
{
    SetOwner(owner, ownerObject);
}

// The setting is returned as read. Values other than the two end modes pass through, and the
// switches on the result ignore them.
uint32_t VantorWebRushInteraction::GetEndMode() const
{
    return mpOwner != nullptr ? mpOwner->ReadSettingWord(Settings::kEndMode) : ENDMODE_GROUND;
}

// --- Switching --------------------------------------------------------------------------------

void VantorWebRushInteraction::Activate(LogicModuleEnabled_MsgData& data)
{
    WebRushModule<WebRushPropsModule>::Activate(data);
    // Cleared on each activation, which is what limits the award to one per activation and not one
    // for the module's lifetime.
    mbAwardSent = false;
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_INTERACTION, false);
    mbCanLeave = false;
    // TransitionToNextModule prefers this pointer over the end mode, so one left from an earlier
    // run would choose the wrong exit.
    mpNextModule = nullptr;
    if (Vantor* hero = GetVantor())
        hero->GetCombat().SetHeroAttackable(false);
    // The body is taken out of its active state for the whole interaction; Deactivate sets it
    // active again.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateOutside);
    SetNextState(STATE_INTERACT, 0);
}

void VantorWebRushInteraction::Deactivate(LogicModuleDisabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        // VantorWebRush stops this timer when a rush goes to a combat target. The streak resumes
        // its countdown here, once the interaction is over.
        const uint32_t timer = hero->GetCombat().GetTimer(VantorCombat::TIMER_STREAK_DECREMENT);
        GLAPIGameObj::TimerReset(timer);
        GLAPIGameObj::TimerStart(timer);
    }
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
        // FreezeHero set gravity to zero. It is restored here for all exits, including the ground
        // exit, which does not do so itself.
        PhysicUtil::SetGravity(0.0f, kfGravity, 0.0f);
    }
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_INTERACTION, true);
    if (hero != nullptr)
        hero->GetCombat().SetHeroAttackable(true);
    if (gpAPILogic != nullptr) {
        // Posted whether or not StartCameras got the camera registered, as no field records that.
        const RegisterCamData request{kCameraUnregisterPriority, kCameraUnregisterLayer, mhRushCamera,
                                      kCameraTransition};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                                sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
    }
    if (hero != nullptr)
        UnregisterOwner(hero->GetHandle());
    KillInteractRopes();
    WebRushModule<WebRushPropsModule>::Deactivate(data);
}

// Each slot is emptied after its rope is killed, so a second call finds nothing to do and no stale
// handle remains.
void VantorWebRushInteraction::KillInteractRopes()
{
    for (GameObjHandle& rope : mahInteractRopes) {
        if (rope != kNoGameObjHandle)
            WebRope::KillRope(rope, kKillMode);
        rope = kNoGameObjHandle;
    }
}

// --- Messages, events and ropes ---------------------------------------------------------------

// Message 129 does not reach the base's rope and target clean-up:
// Deactivate kills this module's ropes.
uint32_t VantorWebRushInteraction::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgEnemyHit)
        return VantorModule::HandleMessage(id, data);
    // The flag is raised only when the award has been posted, so a hit that arrives without the
    // logic API does not use it up. Further hits are still answered with 1 but pay nothing.
    if (!mbAwardSent && gpAPILogic != nullptr) {
        const uint32_t amount = kAwardAmount;
        gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, CurrencyManager::kMsgCounterC, &amount,
                                sizeof(amount), ENGINE_STATE_FLUSH_PHASE_0);
        mbAwardSent = true;
    }
    return 1;
}

uint32_t VantorWebRushInteraction::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgMayRegenerate) {
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    }
    return WebRushModule<WebRushPropsModule>::HandleMessageWhenActive(id, data);
}

// Only the exit event: the base's target events do not apply here.
uint32_t VantorWebRushInteraction::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr || event->muiId != kEventCanLeave)
        return 0;
    // Only remembered here; UpdateInteract acts on it in its own step. It stays set until the next
    // activation.
    mbCanLeave = true;
    return 1;
}

// Rope indices come from package data: those past the four slots are ignored.
void VantorWebRushInteraction::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& rope)
{
    Vantor* hero = GetVantor();
    if (args == nullptr || args->muiRopeIndex >= kInteractRopeCount || hero == nullptr)
        return;
    hero->GetFX().StartWebSlingInFX();
    rope.muiFlags |= WebRopeData::kFlagFollowStartVelocity;
    // Hand 0 starts the rope at the first hand's bone, any other value at the second's.
    const bool second = args->muiHand != 0;
    rope.mStartPt.Init(mHandle, hero->GetBone(second ? kSecondHandBone : kFirstHandBone), nullptr,
                       Enums::POSITIONOFFSET_BONE, nullptr);
    // The end comes from the block if it carries one. Otherwise the prop is asked to fill in the
    // rope through the pointer in the request, which has to happen before CreateRope reads it.
    if (args->HasEndBlock()) {
        rope.mfFadeTime = kfTargetRopeFadeTime;
        rope.mEndPt = PositionHelper(args->GetEnd());
    } else if (gpAPILogic != nullptr) {
        WebRushPropsModule::RopeEnd_MsgData request{args, &rope};
        gpAPILogic->SendMessage(mhOwner, nullptr, WebRushPropsModule::kMsgRopeEnd, &request);
    }
    // A rope still in the slot is killed first; overwriting its handle would leave a rope that
    // neither DestroyWebRope nor KillInteractRopes could reach.
    GameObjHandle& slot = mahInteractRopes[args->muiRopeIndex];
    if (slot != kNoGameObjHandle)
        WebRope::KillRope(slot, kKillMode);
    slot = WebRope::CreateRope(&rope, second);
}

void VantorWebRushInteraction::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    if (args == nullptr || args->muiRopeIndex >= kInteractRopeCount)
        return;
    // The out effect starts even if the slot turns out to be empty.
    if (Vantor* hero = GetVantor())
        hero->GetFX().StartWebSlingOutFX();
    GameObjHandle& slot = mahInteractRopes[args->muiRopeIndex];
    if (slot != kNoGameObjHandle)
        WebRope::KillRope(slot, kKillMode);
    slot = kNoGameObjHandle;
}

// --- Interact ---------------------------------------------------------------------------------

void VantorWebRushInteraction::FreezeHero()
{
    SetHeroVelocity(BXVector3(0.0f, 0.0f, 0.0f));
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    // The parameters are read, changed in one field and written back, so the others keep their
    // values. The second read picks up the gravity just written before friction is changed.
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.friction = kfNoFriction;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorWebRushInteraction::EnterInteract(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mpOwner == nullptr)
        return;
    BUVector3 propPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhOwner, nullptr, nullptr, nullptr, nullptr, &propPos);
    // Kept as the anchor for the hero's animation, both for the cameras and for PlayAndMove below.
    mvPropPos = propPos;
    FreezeHero();
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(mhOwner, nullptr, WebRushPropsModule::kMsgStartPropAnim, nullptr);
        gpAPILogic->SendMessage(mhRushCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr);
    }
    // Remembered so that HandleAnimEnd can recognise this animation. If the resource is not found
    // the handle stays empty, and HandleAnimEnd then ignores every end it is told of.
    mhHeroAnim = gpAPIResource != nullptr
                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                          mpOwner->ReadSettingWord(Settings::kHeroAnim))
                     : kNoResourceHandle;
    // The start bone is carried to the camera holder's transform.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 holderPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &at, &holderPos);
    AnimTransBone trans{};
    trans.muiBone = kTransBone;
    trans.mOrientation = AxesOf(right, up, at);
    trans.mPosition = holderPos;
    AnimCuePlayParams play;
    play.muiFlags = kPlayFlags;
    play.muiCue = mhHeroAnim;
    play.mucTransition = kPlayTransition;
    play.mfTransitionTime = kfPlayBlend;
    play.muiTransitionFlags = kNoTransitionFlags;
    const BXMatrix3& landOri = mpOwner->GetGhost().LandOri;
    // The cameras get the same cue, position and orientation as the hero, so both play from one
    // anchor.
    ApplyPlayAndMoveToCameras(hero->GetAnimTree(), kHeroCue, mvPropPos, landOri);
    hero->GetAnimTree().PlayAndMove(kHeroCue, play, mvPropPos, landOri, true, &trans, kTransBoneCount);
    // Taken after the animation has been placed. Otherwise the first velocity in UpdateInteract
    // would be measured from where the bone was in an earlier interaction.
    mvLastBonePos = GetTrackedBonePos();
    StartCameras(BXVector3(holderPos));
}

void VantorWebRushInteraction::StartCameras(const BXVector3& holderPos)
{
    if (gpAPILogic == nullptr)
        return;
    BXVector3 position = holderPos;
    gpAPILogic->SendMessage(mhRushCamera, nullptr, kMsgHolderPosition, &position);
    // Starts as 0, so a camera that does not answer is not registered.
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(mhRushCamera, nullptr, CameraMsg::kMayRegister, &allowed);
    if (allowed == 0)
        return;
    const RegisterCamData request{kCameraPriority, kCameraLayer, mhRushCamera, kCameraTransition};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                            sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
}

// Returns the origin when there is no hero or no 3D object API.
BXVector3 VantorWebRushInteraction::GetTrackedBonePos() const
{
    Vantor* hero = GetVantor();
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (hero != nullptr && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kTrackedBone), nullptr, nullptr, nullptr, &pos);
    return pos;
}

void VantorWebRushInteraction::UpdateInteract(float dt)
{
    switch (GetEndMode()) {
    case ENDMODE_GROUND:
        if (mbCanLeave)
            CheckControlTransitions(dt, Vantor::CHECK_GROUNDMOVE);
        return;
    case ENDMODE_AIR: {
        const BXVector3 pos = GetTrackedBonePos();
        // Distance moved since the last step over its time: 0.5 units in 0.05 s gives 10 units per
        // second. It is measured on each step, even before the exit opens, so that a current speed
        // is at hand when the hero leaves.
        mvBoneVelocity = dt != 0.0f ? (pos - mvLastBonePos) * (1.0f / dt) : BXVector3(FLT_MAX, FLT_MAX, FLT_MAX);
        mvLastBonePos = pos;
        if (mbCanLeave)
            CheckControlTransitions(dt, Vantor::CHECK_FALL);
        return;
    }
    default:
        return;
    }
}

bool VantorWebRushInteraction::CheckControlTransitions(float dt, Vantor::CheckStates_e list)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    // Any selector state other than the waiting one already picks the default module of the list,
    // the fall or the ground move. A transition found below overrides that choice.
    if (hero->GetWebRushSelector().GetCurrentState(0) != VantorWebRushSelector::STATE_WAITINSTANTGHOST)
        mpNextModule = list == Vantor::CHECK_FALL ? static_cast<BaseObject*>(&hero->GetFall())
                                                  : static_cast<BaseObject*>(&hero->GetGroundMove());
    if (hero->CheckTransition(list, dt))
        mpNextModule = hero->GetNextModule(Vantor::kMainSlot);
    if (mpNextModule == nullptr)
        return false;
    // The switch waits for InteractDone.
    hero->SetNextModule(this, Vantor::kMainSlot);
    // Reads mpNextModule to choose between floor and drop, so the exit must be settled before this
    // call.
    TakeExitPose();
    SetNextState(STATE_INTERACTDONE, 0);
    return true;
}

uint32_t VantorWebRushInteraction::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || mhHeroAnim == kNoResourceHandle || data->muiEndedAnim != mhHeroAnim)
        return 0;
    // Reached when the animation runs out. If no exit was picked before, mpNextModule is still
    // null and the end mode decides in TransitionToNextModule.
    TakeExitPose();
    SetNextState(STATE_INTERACTDONE, 0);
    return 0;
}

// The pose is held while the hero is carried to the exit: onto the floor
// below for a ground exit, a little lower otherwise.
void VantorWebRushInteraction::TakeExitPose()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPI3dObj == nullptr)
        return;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 bonePos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kTrackedBone), &right, &up, &at, &bonePos);
    BXVector3 pos(bonePos);
    const BXMatrix3 ori = AxesOf(right, up, at);
    // The ray reaches 2 units down from the tracked bone. With the bone at height 10 and a floor
    // at 9.1 the hero goes to 9.1; with no hit he stays at 10. Any other exit puts him at 9.
    if (mpNextModule == &hero->GetGroundMove()) {
        PSRayIntersectionOut out;
        if (gpAPIPhysic != nullptr &&
            PhysicUtil::Raycast(pos, BXVector3(0.0f, -kfGroundRayLength, 0.0f), 0.0f, kGroundRayObjectMask,
                                kGroundRayEnvironmentMask, kSelf, out, 0) != PSRayIntersectionOut::kResultNone)
            pos = out.point;
    } else {
        pos.y -= kfExitDrop;
    }
    AnimTransBone trans{};
    // The exit-pose bone is carried to the transform just read from the tracked bone, with the
    // height adjusted above.
    trans.muiBone = hero->GetBone(kExitPoseBone);
    trans.mOrientation = ori;
    trans.mPosition = BUVector3(pos.x, pos.y, pos.z);
    hero->GetAnimTree().PauseAndMove(kHeroCue, pos, ori, true, &trans, kTransBoneCount);
}

// --- InteractDone -----------------------------------------------------------------------------

void VantorWebRushInteraction::EnterInteractDone(uint32_t)
{
    if (Vantor* hero = GetVantor())
        hero->GetWebRush().SetWantedLandDistance(kfWantedLandDistance);
}

// Runs in the step and not on entry, so the request is repeated on each update until the hero has
// switched modules.
void VantorWebRushInteraction::UpdateInteractDone(float)
{
    TransitionToNextModule();
}

// A module a transition or the selector chose is taken; without one the
// prop's end mode names the exit.
void VantorWebRushInteraction::TransitionToNextModule()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (mpNextModule != nullptr) {
        hero->SafeSetNextMainModule(mpNextModule);
        // An airborne exit carries the bone's last measured speed into the next module. Gravity
        // has to come back with it, because FreezeHero removed it.
        if (GetEndMode() == ENDMODE_AIR) {
            SetHeroVelocity(mvBoneVelocity);
            PhysicUtil::SetGravity(0.0f, kfGravity, 0.0f);
        }
        return;
    }
    switch (GetEndMode()) {
    case ENDMODE_GROUND:
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return;
    case ENDMODE_AIR: {
        SetHeroVelocity(mvBoneVelocity);
        PhysicUtil::SetGravity(0.0f, kfGravity, 0.0f);
        // The aerial fall has the first say; the plain fall is requested only when it declines.
        if (hero->GetAerialFall().CheckAerialFall())
            return;
        VantorFall& fall = hero->GetFall();
        fall.SetOrientByVel(false);
        // The entry parameters are set before the fall is requested, so they are in place when it
        // starts.
        fall.GetEntryParams() = VantorFall::ScriptedEntry(kfFallEntryBlend);
        hero->SafeSetNextMainModule(&fall);
        return;
    }
    default:
        return;
    }
}
