/*
 * Runs a hurt reaction whose animations, launch speed, camera and collision flags come with the
 * hit instead of from fixed tables. SetHurtCustomData stores that data, starts the sound, blur and
 * contact effect, and requests this module; Activate prepares the hero and then selects the single
 * hurt state. EnterHurt launches the hero and plays the launch animation, HandleAnimEnd follows it
 * with the loop, CheckLand swaps the loop for the landing, and the landing's end hands the hero to
 * ground movement. The stored hit data is shared by all these steps, so it has to be in place
 * before the module is requested.
 */
#include "Gamelogic/BaseVantor/PC/VantorHurtCustom.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kTreeIndex = 0;
constexpr uint32_t kCameraHurt = 23;
constexpr uint32_t kCameraGround = 1;
constexpr uint32_t kTuningBlurDuration = 24;
constexpr uint32_t kHeroStateFlagInAir = 8;
constexpr uint32_t kFlagsOnce = 24;
constexpr uint32_t kFlagsLoop = 1;
constexpr uint8_t kTransition = 2;
constexpr float kLaunchBlend = 0.1f;
constexpr float kLoopBlend = 0.2f;
constexpr uint32_t kLaunchLastWord = 1;
constexpr uint32_t kLoopLastWord = 3;
constexpr float kGroundProbe = 1.0f;
constexpr float kInAirDistance = 0.2f;
// Compared with a squared length, so the hero counts as still at a speed of about 0.032 or less.
constexpr float kStillSpeedSq = 0.001f;

} // namespace

VantorHurtCustom::VantorHurtCustom() : VantorModule(STATE_COUNT, 1), mAnimTree(kTreeIndex, kSelf)
{
    SetStateFn(STATE_HURT, static_cast<StepFn>(&VantorHurtCustom::UpdateHurt),
               static_cast<TransitionFn>(&VantorHurtCustom::EnterHurt),
               static_cast<TransitionFn>(&VantorHurtCustom::ExitHurt), nullptr, nullptr, nullptr, kNoState);
    mpTuning = VantorHurtHelper::FindParamBlock(VantorHurt::kTuningBlockName);
    // Each timer is created with its array index as id, which lets HandleTimer look up the
    // expected handle from the id in the message.
    for (uint32_t timer = 0; timer < TIMER_COUNT; ++timer)
        mauiTimers[timer] = GLAPIGameObj::TimerCreate(kSelf, nullptr, timer);
}

uint32_t VantorHurtCustom::GetModuleType() const
{
    return Vantor::VNMODULE_HURTCUSTOM;
}

void VantorHurtCustom::InitAnimHandle()
{
    mhOverlay = VantorHurtHelper::FindAnim(VantorHurt::kOverlayName);
}

void VantorHurtCustom::InitAudioHandle()
{
    VantorHurtHelper::LoadHurtAudio(muiHurtSound, muiHurtVO);
}

void VantorHurtCustom::InitVFXHandle()
{
    VantorHurtHelper::LoadHurtVFX(mhContactFX);
}

// Ignored when the hero is in the death module or about to enter it, so a late hit can't replace
// death with a hurt reaction.
void VantorHurtCustom::SetHurtCustomData(const VNCustomHitData& data)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->GetCurrentMainModuleType() == Vantor::VNMODULE_DEATH ||
        hero->GetNextModule(Vantor::kMainSlot) == &hero->GetDeath())
        return;
    // Stored before the effects start, because SpawnHurtFXOnContact reads the hit origin from
    // mData.
    mData = data;
    PlayHurtSFX();
    const uint8_t on = 1;
    // Posted to this same object: HandleMessage picks it up and starts the timer that later posts
    // the matching off message.
    gpAPILogic->PostMessage(kSelf, nullptr, VantorHurt::kMsgBlur, &on, sizeof(on), ENGINE_STATE_CURRENT_PHASE);
    SpawnHurtFXOnContact();
    // Read by Activate, which passes it to SetNextState once the module takes over.
    muiNextState = STATE_HURT;
    hero->SafeSetNextMainModule(this);
}

void VantorHurtCustom::PlayHurtSFX()
{
    Vantor* hero = GetVantor();
    VantorHurtHelper::PlayHurtSound(muiHurtSound, muiHurtVO, hero != nullptr ? hero->GetHandle() : kNoGameObjHandle);
}

void VantorHurtCustom::SpawnHurtFXOnContact()
{
    if (Vantor* hero = GetVantor())
        VantorHurtHelper::SpawnContactFX(*hero, mhContactFX, mData.mHit.origin);
}

uint32_t VantorHurtCustom::HandleMessage(uint32_t id, void* data)
{
    if (id == GOTimer::kMsgTimerFired)
        return HandleTimer(data);
    if (id == VantorHurt::kMsgBlur) {
        // Only a non-zero byte starts the countdown. The off message posted by HandleTimer carries
        // 0, so it is accepted here without starting the timer again.
        if (data != nullptr && *static_cast<const uint8_t*>(data) != 0) {
            // Without a tuning block the interval is 0.
            const float interval = mpTuning != nullptr ? mpTuning->ReadField<float>(kTuningBlurDuration, 0.0f) : 0.0f;
            RestartTimer(TIMER_BLUR, interval);
        }
        return 1;
    }
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorHurtCustom::HandleTimer(void* data)
{
    if (data == nullptr)
        return 0;
    auto* timer = static_cast<GOTimer::Message*>(data);
    // The id is range-checked before it indexes the array, and the handle must match as well, so
    // another module's timer with the same id is left alone.
    if (timer->id >= TIMER_COUNT || timer->handle != mauiTimers[timer->id])
        return 0;
    // Makes both timers one-shot; RestartTimer arms them again for the next hit.
    timer->reply = GOTimer::kReplyStop;
    if (timer->id == TIMER_BLUR) {
        const uint8_t off = 0;
        gpAPILogic->PostMessage(kSelf, nullptr, VantorHurt::kMsgBlur, &off, sizeof(off), ENGINE_STATE_CURRENT_PHASE);
    } else {
        RemoveCollisionFlags();
    }
    return 1;
}

// Resets before setting the interval and starting, so a hit that arrives during a countdown gets
// the full interval again rather than the remainder.
void VantorHurtCustom::RestartTimer(uint32_t timer, float interval)
{
    GLAPIGameObj::TimerReset(mauiTimers[timer]);
    GLAPIGameObj::TimerSetInterval(mauiTimers[timer], interval);
    GLAPIGameObj::TimerStart(mauiTimers[timer]);
}

// Reached from the collision timer and from ExitHurt, so the flags added on entry don't outlast
// the state even if it ends before the timer fires. The none value means EnterHurt added nothing,
// so there is nothing to take off.
void VantorHurtCustom::RemoveCollisionFlags()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mData.muiNoCRFlags == VNCustomHitData::kNoCRFlagsNone)
        return;
    gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), mData.muiNoCRFlags);
}

uint32_t VantorHurtCustom::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id != VantorHurt::kMsgIsNotBulletHurt)
        return VantorModule::HandleMessageWhenActive(id, data);
    // Answers the query through the caller's byte: while this module is active, the hurt is not a
    // bullet hurt.
    if (data != nullptr)
        *static_cast<uint8_t*>(data) = 1;
    return 1;
}

uint32_t VantorHurtCustom::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kEventHurtFlag)
        return 0;
    if (Vantor* hero = GetVantor())
        hero->GetCombat().SetHurtFlag(true);
    return 1;
}

uint32_t VantorHurtCustom::GetStateFlag()
{
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kGroundProbe);
    // With a ground distance of 0.5 the hero is reported in the air; at exactly 0.2 he still
    // counts as on the ground. CheckLand uses the same limit.
    return ground.mfDistance > kInAirDistance ? kHeroStateFlagInAir : kStateFlagOnGround;
}

void VantorHurtCustom::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Cleared for the duration of the reaction. The animation event, the end of the landing or, at
    // the latest, Deactivate sets it again.
    hero->GetCombat().SetHurtFlag(false);
    VantorHurtHelper::SetHurtPhysicFlag(true);
    // Removes the motion the hero had before the hit; the launch velocity is set afterwards by
    // EnterHurt, so this must come before the state is selected.
    VantorHurtHelper::ZeroLinearVelocity();
    VantorHurtHelper::SetContext(VantorHurtHelper::kPhysicContextGrounded);
    VantorHurtHelper::SetMoveByAnimScale(*hero, 1.0f);
    muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraGround));
    SetNextState(muiNextState, 0);
    hero->GetWebShot().ForceStopWebShot();
}

void VantorHurtCustom::Deactivate(LogicModuleDisabled_MsgData&)
{
    VantorHurtHelper::UnregisterCamera(muiCamera);
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        hero->GetCombat().SetHurtFlag(true);
        hero->GetFall().ResetEntryParams();
    }
    VantorHurtHelper::SetHurtPhysicFlag(false);
}

void VantorHurtCustom::EnterHurt(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (mData.mhOverrideCamera != kNoGameObjHandle) {
        OverrideCamera_MsgData camera{kCameraHurt, mData.mhOverrideCamera};
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgSetOverrideCamera, &camera);
    }
    RestartTimer(TIMER_COLLISION_FLAGS, kCollisionFlagsTime);
    muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraHurt));
    const BXVector3 direction = VantorHurtHelper::FlatOrForward(mData.mHit.direction);
    VantorHurtHelper::RemoveContext(VantorHurtHelper::kPhysicContextGrounded);
    VantorHurtHelper::AddContext(VantorHurtHelper::kPhysicContextLaunched);
    // Replaces the velocity instead of adding to it: direction (1, 0, 0) with a launch speed of 12
    // gives (12, 0, 0).
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, direction * mData.mfLaunchSpeed);
    if (mData.muiNoCRFlags != VNCustomHitData::kNoCRFlagsNone)
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), mData.muiNoCRFlags);
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    // Builds an orientation that faces along the launch direction. The right row is up cross
    // direction, so (0, 0, 1) gives right (1, 0, 0), and (1, 0, 0) gives right (0, 0, -1).
    BXMatrix3 wanted;
    wanted.SetRow(BXMatrix3::kAtRow, direction);
    wanted.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    wanted.SetRow(BXMatrix3::kRightRow, BXVector3(direction.z, 0.0f, -direction.x));
    // The overlay must start first, since PlayCustom plays the launch animation inside the tree
    // this call started.
    VantorHurtHelper::PlayAndMove(mAnimTree, mhOverlay, kTransition, position, wanted);
    PlayCustom(mData.mhLaunchAnim, kFlagsOnce, kLaunchBlend, 0.0f, kLaunchLastWord);
}

// Launch, loop and landing all play under the same cue, which is how CheckLand can ask for the one
// currently playing.
void VantorHurtCustom::PlayCustom(ResourceHandle anim, uint32_t flags, float blend, float weight, uint32_t lastWord)
{
    mAnimTree.GetPlayedTree().Play(VantorHurt::kHurtCue, anim, flags, kTransition, blend, 0.0f, 1.0f, weight, lastWord);
}

void VantorHurtCustom::UpdateHurt(float)
{
    Vantor* hero = GetVantor();
    // When the player recovers in time, the ordinary hurt module has already been given the hero,
    // so the landing check is skipped for this update.
    if (hero != nullptr && hero->GetHurt().CheckRecovery())
        return;
    CheckLand();
}

void VantorHurtCustom::CheckLand()
{
    // Landing is tested only while the loop plays: the launch animation runs to its end even close
    // to the ground, and once the landing has replaced the loop it isn't started again.
    if (mData.mhLoopAnim == kNoResourceHandle ||
        mAnimTree.GetPlayedTree().GetPlaying(VantorHurt::kHurtCue) != mData.mhLoopAnim)
        return;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kGroundProbe);
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    // Near the ground or almost motionless is enough to land. At distance 0.6 with velocity (0, 0,
    // 0.02), the squared length 0.0004 is below 0.001, so a hero stuck on something above the
    // probe limit still gets out of the loop.
    if (ground.mfDistance > kInAirDistance && velocity.SquaredLength() > kStillSpeedSq)
        return;
    VantorHurtHelper::RemoveContext(VantorHurtHelper::kPhysicContextLaunched);
    VantorHurtHelper::AddContext(VantorHurtHelper::kPhysicContextGrounded);
    PlayCustom(mData.mhLandingAnim, kFlagsOnce, kLaunchBlend, 0.0f, kLaunchLastWord);
}

uint32_t VantorHurtCustom::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Done before any check, so default gravity returns when any animation end arrives here, even
    // one that is otherwise ignored.
    VantorHurtHelper::SetGravity(VantorHurtHelper::skDefaultGravity);
    // An empty cue is rejected early because it would otherwise match an animation handle left
    // unset in mData.
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return 0;
    if (data->muiCue == mData.mhLaunchAnim) {
        PlayCustom(mData.mhLoopAnim, kFlagsLoop, kLoopBlend, 1.0f, kLoopLastWord);
        return 1;
    }
    if (data->muiCue != mData.mhLandingAnim)
        return 0;
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        hero->GetCombat().SetHurtFlag(true);
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
    }
    return 1;
}

void VantorHurtCustom::ExitHurt(uint32_t)
{
    // Same condition as in EnterHurt, so the override is cleared only for a hit that brought its
    // own camera.
    if (mData.mhOverrideCamera != kNoGameObjHandle) {
        const uint8_t cameraType = kCameraHurt;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgClearOverrideCamera,
                                const_cast<uint8_t*>(&cameraType));
    }
    // Unregistered before muiCamera is overwritten below with the ground camera's handle;
    // Deactivate unregisters whichever handle is stored there.
    VantorHurtHelper::UnregisterCamera(muiCamera);
    RemoveCollisionFlags();
    if (Vantor* hero = GetVantor())
        muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraGround));
}
