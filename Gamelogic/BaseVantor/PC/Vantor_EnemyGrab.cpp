/*
 * Runs the hero's side of an enemy grab as three states: wait, struggle and escape. Init must hand
 * over the attack's data before Activate, because Activate starts the intro animation and messages
 * the enemy at once. The hero turns toward the enemy during the intro and hold animations; then
 * button input drives a progress value and the struggle loop is set to the matching time. Full
 * progress leads to the escape animation and on to the ground movement module. Animation ends
 * drive this chain, while the update functions step in when an animation is missing or no longer
 * playing.
 */
#include "Gamelogic/BaseVantor/PC/Vantor_EnemyGrab.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kTreeIndex = 0;

constexpr float kfLookZoneMin = 1.7453293f;
constexpr float kfLookZoneMax = 6.2831855f;
constexpr float kfLookSpeedMin = 12.566371f;
constexpr float kfLookSpeedMax = 22.165682f;
const BXVector3 kUp(0.0f, 1.0f, 0.0f);

constexpr uint32_t kOverlayFlags = 1;
constexpr uint8_t kOverlayTransition = 2;
constexpr float kfOverlayBlend = 0.2f;
constexpr float kfOverlayStart = 0.0f;
constexpr float kfOverlaySpeed = 1.0f;
constexpr float kfOverlayWeight = 1.0f;
constexpr uint32_t kOverlayLastWord = 3;

constexpr uint32_t kFlagsOnce = AnimCueParams::kNotifyEnd;
constexpr uint32_t kFlagsLoop = AnimCueParams::kLoop;
constexpr uint8_t kChainTransition = 3;
constexpr float kfChainBlend = 0.15f;
constexpr float kfChainSpeed = 1.0f;
constexpr float kfChainWeight = 1.0f;
constexpr uint32_t kModuleLastWord = 3;

} // namespace

// The three states share one slot, so a state change replaces the step that runs. Escape alone has
// an enter function, which starts its animation and tells the enemy.
Vantor_EnemyGrab::Vantor_EnemyGrab() : VantorModule(STATE_COUNT, 1), mAnimTree(kTreeIndex, kSelf)
{
    SetStateFn(STATE_WAIT, static_cast<StepFn>(&Vantor_EnemyGrab::UpdateWait), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_GRABBED, static_cast<StepFn>(&Vantor_EnemyGrab::UpdateGrabbed), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_ESCAPE, static_cast<StepFn>(&Vantor_EnemyGrab::UpdateEscaped),
               static_cast<TransitionFn>(&Vantor_EnemyGrab::EnterEscape), nullptr, nullptr, nullptr, nullptr, kNoState);
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kUp);
    mLook.SetLookZone(kfLookZoneMin, kfLookZoneMax);
    mLook.SetLookMaxSpeed(kfLookSpeedMin, kfLookSpeedMax);
    mhCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCameraName);
}

void Vantor_EnemyGrab::InitAnimHandle()
{
    mhOverlay = VantorHurtHelper::FindAnim(kOverlayName);
}

uint32_t Vantor_EnemyGrab::GetInputForButtonKind(uint32_t kind)
{
    switch (kind) {
    case 1:
        return kInputKind1;
    case 2:
        return kInputKind2;
    case 3:
        return kInputKind3;
    default:
        return kInputDefault;
    }
}

// Progress and speed go back to zero, so the same module object can serve one grab after another.
// An animation handle may be kNoResourceHandle: nothing is played for it and the updates move on.
void Vantor_EnemyGrab::Init(const GrabAttackData& data)
{
    mhIntroAnim = data.mhIntroAnim;
    mhHoldAnim = data.mhHoldAnim;
    mhStruggleAnim = data.mhStruggleAnim;
    mhEscapeAnim = data.mhEscapeAnim;
    mhEnemy = data.mhEnemy;
    mfDecayRate = data.mfDecayRate;
    mfImpulse = data.mfImpulse;
    mfProgress = 0.0f;
    mfProgressSpeed = 0.0f;
    BUVector3 enemyPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhEnemy, nullptr, nullptr, nullptr, nullptr, &enemyPos);
    // The position is read once, so the hero turns toward where the enemy stood at this call.
    mLook.SetLookPos(enemyPos, kUp);
    // The possible inputs are 53, 79, 80 and 81, so the narrowing to a byte loses nothing.
    muiInput = static_cast<uint8_t>(GetInputForButtonKind(data.muiButtonKind));
}

void Vantor_EnemyGrab::Activate(LogicModuleEnabled_MsgData&)
{
    if (mhOverlay == kNoResourceHandle)
        mhOverlay = VantorHurtHelper::FindAnim(kOverlayName);
    // The camera may come with a level loaded after the hero was built.
    if (mhCamera == kNoGameObjHandle)
        mhCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCameraName);
    PlayOverlay();
    // The intro must ask for an end notice, since HandleAnimEnd uses it to chain the hold
    // animation.
    PlayOnModuleCue(mhIntroAnim, kFlagsOnce);
    VantorHurtHelper::RegisterCamera(mhCamera, kCameraPriority);
    // Clears the motion the hero brought along, so that it does not drift while held.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    SetNextState(STATE_WAIT, kExecutingSlot);
    SendToEnemy(kMsgGrabActivated, nullptr);
    SendToHero(kMsgHeroGrabbed, kGrabStarted);
}

void Vantor_EnemyGrab::Deactivate(LogicModuleDisabled_MsgData&)
{
    const uint32_t maximum = HealthManager::smuiMaxHealth;
    // A maximum of zero counts as dead too, whatever the current health says.
    const bool dead = maximum == 0 || HealthManager::smuiCurrentHealth == 0;
    SendToEnemy(dead ? kMsgGrabEndedByDeath : kMsgGrabEnded, nullptr);
    if (mhCamera != kNoGameObjHandle)
        VantorHurtHelper::UnregisterCamera(mhCamera);
    SendToHero(kMsgHeroGrabbed, kGrabOver);
    if (Vantor* hero = GetVantor())
        hero->GetCombat().SetHurtFlag(true);
}

void Vantor_EnemyGrab::PlayOverlay()
{
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().Play(VantorHurtHelper::kHeroMainCue, mhOverlay, kOverlayFlags, kOverlayTransition,
                                 kfOverlayBlend, kfOverlayStart, kfOverlaySpeed, kfOverlayWeight, kOverlayLastWord);
}

void Vantor_EnemyGrab::PlayOnModuleCue(ResourceHandle anim, uint32_t flags)
{
    // With no animation the cue keeps what it was playing, and IsPlaying answers false for that
    // handle, which lets the updates skip the step.
    if (anim == kNoResourceHandle)
        return;
    mAnimTree.Play(kModuleCue, anim, flags, kChainTransition, kfChainBlend, 0.0f, kfChainSpeed, kfChainWeight,
                   kModuleLastWord);
}

bool Vantor_EnemyGrab::IsPlaying(ResourceHandle anim)
{
    // Without the first test a missing animation would match a cue that reports kNoResourceHandle.
    return anim != kNoResourceHandle && mAnimTree.GetPlaying(kModuleCue) == anim;
}

bool Vantor_EnemyGrab::IsStatePending(uint32_t state) const
{
    return GetNextState(0) == state;
}

// Names the next animation by filling in data: intro to hold, hold to the looping struggle. The
// end of the escape leaves the module instead and names none. For other cues or animations data
// stays untouched and the result is 0.
uint32_t Vantor_EnemyGrab::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || data->muiCueName != kModuleCue || data->muiCue == kNoResourceHandle)
        return 0;
    const ResourceHandle ended = data->muiCue;
    ResourceHandle next = kNoResourceHandle;
    uint32_t flags = 0;
    // If the struggle or escape is already queued, a late intro end must not bring the hold
    // animation back.
    if (ended == mhIntroAnim && !IsStatePending(STATE_GRABBED) && !IsStatePending(STATE_ESCAPE)) {
        next = mhHoldAnim;
        flags = kFlagsOnce;
    } else if (ended == mhHoldAnim) {
        next = mhStruggleAnim;
        flags = kFlagsLoop;
        SetNextState(STATE_GRABBED, kExecutingSlot);
    } else if (ended == mhEscapeAnim) {
        LeaveToGroundMove();
        return 1;
    } else {
        return 0;
    }
    // This may be kNoResourceHandle when the hold animation is missing; UpdateWait then finds
    // nothing playing and starts the struggle itself.
    data->muiNextCue = next;
    data->muiFlags = flags;
    data->mfTransitionTime = kfChainBlend;
    data->mfSpeed = kfChainSpeed;
    data->mucTransition = kChainTransition;
    return 1;
}

void Vantor_EnemyGrab::UpdateWait(float dt)
{
    if (IsPlaying(mhIntroAnim) || IsPlaying(mhHoldAnim)) {
        mLook.UpdateLook(dt, kSelf, false, true);
        return;
    }
    // HandleAnimEnd has already queued the struggle and named its loop, so it must not be started
    // a second time.
    if (IsStatePending(STATE_GRABBED))
        return;
    // Reached when neither intro nor hold is on the cue, for example when the attack has no intro:
    // go straight to the struggle.
    PlayOverlay();
    PlayOnModuleCue(mhStruggleAnim, kFlagsLoop);
    SetNextState(STATE_GRABBED, kExecutingSlot);
}

void Vantor_EnemyGrab::UpdateProgress(float dt, bool pressed)
{
    // The move uses the speed of the frame before, so a press shows one frame later. With impulse
    // 2, decay 4 and dt 0.1, a press at rest leaves progress 0 and speed 2; the next frames
    // without a press give 0.2 at speed 1.6, then 0.36 at speed 1.2.
    mfProgress += mfProgressSpeed * dt;
    mfProgressSpeed = pressed ? mfImpulse : mfProgressSpeed - dt * mfDecayRate;
    if (mfProgress >= kfProgressDone) {
        mfProgress = kfProgressDone;
        SetNextState(STATE_ESCAPE, kExecutingSlot);
    } else if (mfProgress < 0.0f) {
        // The speed is left alone and may sink further below zero. The next press overwrites it,
        // so time spent at zero costs the player nothing.
        mfProgress = 0.0f;
    }
}

void Vantor_EnemyGrab::UpdateGrabbed(float dt)
{
    // ShowProgress works on whatever the module cue holds, so the struggle loop has to be there
    // first.
    if (!IsPlaying(mhStruggleAnim)) {
        PlayOverlay();
        PlayOnModuleCue(mhStruggleAnim, kFlagsLoop);
    }
    UpdateProgress(dt, gpAPIInput->IsInputDown(muiInput, kInputLayer));
    // The frame that reaches 1.0 still shows and reports that value, because the escape was only
    // requested above.
    ShowProgress();
    SendToEnemy(kMsgGrabProgress, &mfProgress);
}

// The struggle loop stands still at the share of its length the progress
// has reached.
void Vantor_EnemyGrab::ShowProgress()
{
    AnimCueGetParams cue;
    cue.muiTree = kTreeIndex;
    cue.muiNameCRC = kModuleCue;
    // With a loop of 2 seconds and progress 0.25 the pose is the one at 0.5 seconds.
    const float time = mfProgress * mAnimTree.GetDuration(kModuleCue);
    gpAPIAnimation->AnimCueSetTime(kSelf, nullptr, cue, time);
    gpAPIAnimation->AnimCuePause(kSelf, nullptr, cue, true);
}

void Vantor_EnemyGrab::EnterEscape(uint32_t)
{
    PlayOnModuleCue(mhEscapeAnim, kFlagsOnce);
    SendToEnemy(kMsgGrabEscaped, nullptr);
}

void Vantor_EnemyGrab::UpdateEscaped(float)
{
    // HandleAnimEnd normally leaves first. This catches a missing or replaced escape animation,
    // which would otherwise hold the hero here for good.
    if (!IsPlaying(mhEscapeAnim))
        LeaveToGroundMove();
}

void Vantor_EnemyGrab::LeaveToGroundMove()
{
    if (Vantor* hero = GetVantor())
        Vantor::SetInternalModule(&hero->GetGroundMove());
}

void Vantor_EnemyGrab::SendToEnemy(uint32_t id, void* data)
{
    if (mhEnemy != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhEnemy, nullptr, id, data);
}

void Vantor_EnemyGrab::SendToHero(uint32_t id, uint32_t value)
{
    // The message data is the address of this parameter, so it is valid only until the function
    // returns.
    if (Vantor* hero = GetVantor())
        gpAPILogic->SendMessage(hero->GetHandle(), nullptr, id, &value);
}
