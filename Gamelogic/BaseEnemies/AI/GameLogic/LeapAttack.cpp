/*
 * Carries out a leaping attack: the enemy winds up while turning to its target, jumps with root
 * motion stretched to the distance, and lands, optionally with an area hit. The ends of the
 * animations drive the sequence, as HandleAnimEnd starts the jump after the build-up, chains the
 * landing and finally calls EndAttack. InitData must have resolved the cues and measured the jump
 * before that, since PlayAttackAnim derives scale and rate from them. Contacts hurt only while
 * mbHitActive is set, from the launch to the end of the leap animation, and mhHitList keeps one
 * object from being hit again at once.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/LeapAttack.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace {

// How the leap's animations take over the combat cue.
constexpr uint32_t kLeapPlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kLeapTransition = 2;
constexpr float kfLeapBuildUpBlend = 0.3f;
constexpr float kfLeapJumpBlend = 0.1f;
constexpr uint32_t kLeapTransitionFlags = 3;
// How the enemy turns towards its target (radians, radians per second).
constexpr float kfLeapLookZoneLow = 2.5307274f;
constexpr float kfLeapLookZoneHigh = 6.2831855f;
// 4 pi, or two full turns per second. It applies outside the jump; in the air mfTurnSpeed from the
// parameter block takes over.
constexpr float kfLeapLookSpeed = 12.566371f;
constexpr float kfLeapDegToRad = 0.017453292f;
constexpr float kfLeapHalfDifficulty = 0.5f;
// Primitive flags of a primitive that hits, and the collision-object and
// no-collision-response flags it takes against the hero or anything else.
constexpr uint32_t kLeapPrimFlagsHitting = 0x11;
constexpr uint32_t kLeapObjFlagsHero = 0x40;
constexpr uint32_t kLeapObjFlagsOther = 0x80;
// The enemy's physics module that turns root motion into velocity.
constexpr uint32_t kLeapMoveByAnimModule = 0;
// The area request's cast record.
constexpr uint32_t kLeapAoeCastTag = 0x4E3F000F;

const BXVector3 kLeapUp(0.0f, 1.0f, 0.0f);

ResourceHandle LeapCue(uint32_t name)
{
    if (name == LeapAttack::kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// Asks the cue for one animation at most, so the duration and travel measured later describe its
// first animation even if it holds more.
ResourceHandle LeapFirstAnimation(ResourceHandle cue)
{
    ResourceHandle first = kNoResourceHandle;
    if (cue == kNoResourceHandle || gpAPIAnimation == nullptr ||
        gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first) == 0)
        return kNoResourceHandle;
    return first;
}

// The first animation is valid only when gpAPIAnimation exists, so the handle test also guards the
// call through that pointer.
float LeapCueDuration(ResourceHandle cue)
{
    const ResourceHandle first = LeapFirstAnimation(cue);
    return first != kNoResourceHandle ? gpAPIAnimation->AnimationGetDuration(first) : 0.0f;
}

float LeapLength(const BXVector3& v)
{
    // Multiplying two vectors gives their dot product, so the root is taken of the squared length.
    return std::sqrt(v * v);
}

// The vector scaled to the length; (0, 0, length) when it has none.
BXVector3 LeapWithLength(const BXVector3& v, float length)
{
    // For example (3, 0, 4) with a length of 10: its own length is 5, the factor 2, and the result
    // (6, 0, 8). The early return avoids dividing by a length close to zero.
    const float own = LeapLength(v);
    if (own < LeapAttack::kfMinLength)
        return BXVector3(0.0f, 0.0f, length);
    return v * (length / own);
}

} // namespace

LeapAttack::LeapAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    mbRestart = true;
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kLeapUp);
    mLook.SetLookZone(kfLeapLookZoneLow, kfLeapLookZoneHigh);
    mLook.SetLookMaxSpeed(kfLeapLookSpeed, kfLeapLookSpeed);
    // The step function comes first, then enter, then exit. The combat state has no enter
    // function, and its step and exit do nothing: it is where the module rests between attacks.
    SetStateFn(kStateCombat, static_cast<StepFn>(&LeapAttack::UpdateCombat), nullptr,
               static_cast<TransitionFn>(&LeapAttack::ExitCombat), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateAttackBuildUp, static_cast<StepFn>(&LeapAttack::UpdateAttackBuildUp),
               static_cast<TransitionFn>(&LeapAttack::EnterAttackBuildUp),
               static_cast<TransitionFn>(&LeapAttack::ExitAttackBuildUp), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateLaunchedAttack, static_cast<StepFn>(&LeapAttack::UpdateLaunchedAttack),
               static_cast<TransitionFn>(&LeapAttack::EnterLaunchedAttack),
               static_cast<TransitionFn>(&LeapAttack::ExitLaunchedAttack), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

AnimTreeHelper& LeapAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

GameObjHandle LeapAttack::Target() const
{
    return Enemy().mAIBank.mhTarget;
}

// A missing animation never counts as playing; without the first test, an empty handle could match
// a cue that plays nothing.
bool LeapAttack::IsPlayingOnCombatCue(ResourceHandle animation) const
{
    return animation != kNoResourceHandle && CombatAnims().GetPlaying(EnemyCombatModule::kCombatCue) == animation;
}

// Shorter leaps get lower in full proportion, while longer ones gain only a share of the extra
// height. A scale of 0.5 stays 0.5, and a scale of 2 becomes 1 + kfHeightShare.
float LeapAttack::HeightScale(float scale)
{
    return scale <= 1.0f ? scale : 1.0f + (scale - 1.0f) * kfHeightShare;
}

// --- Initialisation ----------------------------------------------------------------------

void LeapAttack::InitData(const BaseArgs* args)
{
    // Cleared first, so an early return leaves no cue from an earlier block behind. The cues also
    // have to be resolved before InitAttackData runs, because it measures mhLeapAnim.
    mhLeapBuildUpAnim = kNoResourceHandle;
    mhLeapAnim = kNoResourceHandle;
    mhLeapLandAnim = kNoResourceHandle;
    if (args == nullptr)
        return;
    const BaseArgs* anims = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgAnimsId, kNoName));
    if (anims == nullptr)
        return;
    mhLeapBuildUpAnim = LeapCue(anims->ReadField<uint32_t>(kAnimsBuildUp, kNoName));
    mhLeapAnim = LeapCue(anims->ReadField<uint32_t>(kAnimsLeap, kNoName));
    mhLeapLandAnim = LeapCue(anims->ReadField<uint32_t>(kAnimsLand, kNoName));
    const BaseArgs* params = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgParamsId, kNoName));
    if (params != nullptr)
        InitAttackData(static_cast<const ParamDescBlocks::EnemyLeapAttackParamsArgs*>(params));
}

void LeapAttack::InitAttackData(const ParamDescBlocks::EnemyLeapAttackParamsArgs* params)
{
    if (params == nullptr)
        return;
    const BaseArgs* hit = LevelUtil::FindBlock(params->ReadField<uint32_t>(kParamsHitParams, kNoName));
    // Without a hit block nothing further is read and mpHitBlock is not set here. PlayAttackAnim
    // refuses to jump while that pointer is null.
    if (hit == nullptr)
        return;
    mpHitBlock = hit;
    // The block holds degrees per second: 180 becomes about 3.14 radians per second.
    mfTurnSpeed = params->ReadField<float>(kParamsTurnSpeed, 0.0f) * kfLeapDegToRad;
    mfLeapSpeed = params->ReadField<float>(kParamsLeapSpeed, 0.0f);
    mfDuration = LeapCueDuration(mhLeapAnim);
    // The travel is how far the animation's move bone ends from its start, height included. It is
    // the distance the jump covers at scale 1, and later scales are measured against it.
    BUVector3 final(0.0f, 0.0f, 0.0f);
    const ResourceHandle leap = LeapFirstAnimation(mhLeapAnim);
    mfTravel = leap != kNoResourceHandle && gpAPIAnimation->AnimationGetMoveBoneFinalPosition(leap, &final, nullptr)
                   ? LeapLength(BXVector3(final))
                   : 0.0f;
    mbOvershootTarget = params->ReadField<uint32_t>(kParamsOvershootTarget, 0) != 0;
    mbLandingAoe = params->ReadField<uint32_t>(kParamsLandingAoe, 0) != 0;
    // A leap animation without travel cannot be stretched: it plays as made.
    mfRate = mfTravel > kfMinLength ? mfLeapSpeed * mfDuration / mfTravel : 1.0f;
    mfBuildUpTime = params->ReadField<float>(kParamsBuildUpTime, 0.0f);
    mfMinLeapDistance = params->ReadField<float>(kParamsMinLeapDistance, 0.0f);
    mpParams = params;
}

// --- The jump --------------------------------------------------------------------------------

void LeapAttack::DoAttack(bool)
{
    // A jump or landing already under way is left alone, so a repeated call neither restarts the
    // animation nor changes the state.
    if (IsPlayingOnCombatCue(mhLeapAnim) || IsPlayingOnCombatCue(mhLeapLandAnim))
        return;
    // When the jump cannot start, the module falls back to the combat state and does not wait in
    // the air state for an animation end that would not come.
    SetNextState(PlayAttackAnim() ? kStateLaunchedAttack : kStateCombat, 0);
}

bool LeapAttack::PlayAttackAnim()
{
    if (mpHitBlock == nullptr)
        return false;
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    // The distance is settled in two steps. Overshooting first adds kfOvershoot along the line to
    // the target, then a leap that is still too short is stretched to the minimum in the same
    // direction. On top of the target there is no direction, and LeapWithLength falls back to the
    // z axis.
    BXVector3 offset = bank.mvTargetPosition - bank.mvPosition;
    if (mbOvershootTarget)
        offset = offset + LeapWithLength(offset, kfOvershoot);
    if (LeapLength(offset) < mfMinLeapDistance)
        offset = LeapWithLength(offset, mfMinLeapDistance);
    mfLeapDistance = LeapLength(offset);
    // Stretches the root motion to the wanted distance: an animation that travels 4 units and must
    // cover 6 gets a scale of 1.5.
    ApplyAnimScaling(mfTravel > kfMinLength ? mfLeapDistance / mfTravel : 1.0f);
    // Without travel or distance the jump plays at its own pace.
    mfRate = mfTravel > kfMinLength && mfLeapDistance > kfMinLength ? mfLeapSpeed / mfLeapDistance * mfDuration : 1.0f;
    // The rate makes the stretched jump move at mfLeapSpeed. With a speed of 12, a distance of 6
    // and a duration of 1 second it is 2, so the 6 units take half a second. When sbScale is off,
    // the animation plays at its normal rate, though the distance is still stretched.
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhLeapAnim, kLeapPlayFlags, kLeapTransition, kfLeapJumpBlend,
                       0.0f, sbScale ? mfRate : 1.0f, 1.0f, kLeapTransitionFlags);
    return true;
}

// Reads the module's parameters first so that only the scales change. The scale stays on the
// physics module after the jump, so it has to be set back to 1; HandleAnimEnd and
// ExitLaunchedAttack both do that.
void LeapAttack::ApplyAnimScaling(float scale)
{
    const uint32_t module = Enemy().mauiPhysicModules[kLeapMoveByAnimModule];
    PSMoveByAnimationParams params;
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.linearScales = BUVector3(scale, HeightScale(scale), scale);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

bool LeapAttack::CanNavigate()
{
    // The next state counts as well, so navigation is refused as soon as an attack has been
    // requested.
    return GetCurrentState(0) == kStateCombat && GetNextState(0) == kStateCombat;
}

// --- Activation ------------------------------------------------------------------------------

void LeapAttack::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    // The present value is sent to the enemy as a byte that a receiver may overwrite. If nobody
    // does, the setting stays as it was.
    uint8_t frontOnly = mbFrontOnly ? 1 : 0;
    gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgFrontOnly, &frontOnly);
    mbFrontOnly = frontOnly != 0;
    // Saved before EnterAttackBuildUp forces the flag on. The end of the leap and Deactivate both
    // restore this value.
    mbSavedForceDontSync = enemy.GetForceDontSync();
    // A request to launch at once is used up here, so it skips the build-up for this activation
    // only.
    if ((enemy.mEnemyBank.muiStateFlags & kBankLaunchAtOnce) != 0) {
        enemy.mEnemyBank.muiStateFlags &= ~kBankLaunchAtOnce;
        DoAttack(false);
    } else if (muiPendingState == kNoState) {
        SetNextState(kStateAttackBuildUp, 0);
    } else {
        // A pending launch also needs its animation started, which setting the state alone would
        // not do. DoAttack then sets the state again and may choose combat when it cannot jump.
        // The pending state is cleared so the next activation begins with a build-up.
        SetNextState(muiPendingState, 0);
        if (muiPendingState == kStateLaunchedAttack)
            DoAttack(false);
        muiPendingState = kNoState;
    }
    mfWarningTimer = 0.0f;
}

void LeapAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    // The attack can be switched off in any phase, so everything it may have changed on the enemy
    // is put back here: invulnerability set by animation events, the sync settings and the hit
    // window. After a complete leap some of this repeats what HandleAnimEnd did.
    BaseEnemy& enemy = Enemy();
    enemy.SetInvulnerable(false, false);
    enemy.SetForceDontSync(mbSavedForceDontSync);
    enemy.mbSyncHold = 1;
    mbHitActive = false;
}

void LeapAttack::EndAttack(bool tauntOpportunity)
{
    BaseEnemy& enemy = Enemy();
    // Only the end of the landing passes true. An attack that is called off or refused gives no
    // opening for a taunt.
    if (tauntOpportunity && enemy.muiTauntBlock == 0)
        enemy.NotifyTauntOpportunity(kTauntOpportunityLeap);
    StartThinking();
    CompleteBehavior();
    SetNextState(kStateCombat, 0);
}

void LeapAttack::UpdateCombat(float) {}

void LeapAttack::ExitCombat(uint32_t) {}

// --- Build-up --------------------------------------------------------------------------------

void LeapAttack::EnterAttackBuildUp(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, kLeapContext);
    StopThinking();
    enemy.mbSyncHold = 0;
    // Synchronisation is held off from here until the leap animation ends, when HandleAnimEnd
    // restores the saved setting.
    enemy.SetForceDontSync(true);
    enemy.mCombatBank.mbDoingMeleeAttack = 1;
    const BXVector3 forward = enemy.mAIBank.mvAxisZ;
    // Sets the enemy upright along its present forward axis, so a tilt left over from earlier
    // movement does not carry into the jump.
    GLAPIGameObj::SetPos(enemy.mhSelf, nullptr, &kLeapUp, &forward, nullptr);
    // A negative dot product means the target is behind. Facing (0, 0, 1), an offset of (3, 0, -1)
    // gives -1 and ends the attack, whereas (3, 0, 1) gives 1 and goes on. A target exactly to the
    // side gives 0 and is still allowed.
    if (mbFrontOnly && (enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition) * forward < 0.0f) {
        EndAttack(false);
        return;
    }
    float scale = 1.0f;
    // Two straight lines meet at difficulty 0.5, where the rate is 1. Difficulty 0 gives
    // skfMinAnimScale, 0.25 lies halfway between that and 1, and 1 gives skfMaxAnimScale. Boss
    // fights keep 1 whatever the difficulty.
    if (PlayerData::smPlayerInfo.mbBossFight == 0) {
        const float d = DDT::smfDDTValue;
        scale = d <= kfLeapHalfDifficulty ? skfMinAnimScale + (1.0f - skfMinAnimScale) * 2.0f * d
                                          : 1.0f + (skfMaxAnimScale - 1.0f) * 2.0f * (d - kfLeapHalfDifficulty);
    }
    // A build-up without a time of its own plays at the difficulty's pace.
    const float rate = mfBuildUpTime > kfMinLength ? scale * LeapCueDuration(mhLeapBuildUpAnim) / mfBuildUpTime : scale;
    // With its own build-up time the animation is fitted to it: 1.2 seconds of animation in a
    // build-up time of 0.6 play at rate 2, times the difficulty scale. The end notification in the
    // play flags is what leads to DoAttack.
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhLeapBuildUpAnim, kLeapPlayFlags, kLeapTransition,
                       kfLeapBuildUpBlend, 0.0f, rate, 1.0f, kLeapTransitionFlags);
}

void LeapAttack::UpdateAttackBuildUp(float dt)
{
    LookAtTarget(dt, Enemy().mAIBank.mvTargetPosition);
}

// On the way into the jump the warning stays on, and UpdateLaunchedAttack ends it later. Any other
// way out has no such timer, so the target is told here.
void LeapAttack::ExitAttackBuildUp(uint32_t next)
{
    if (next != kStateLaunchedAttack)
        SendWarningOver(MeleeAttack::kMsgWarningOver);
}

void LeapAttack::LookAtTarget(float dt, const BXVector3& target)
{
    BaseEnemy& enemy = Enemy();
    // The target is moved to the enemy's own height, so the enemy turns only about the vertical
    // axis and does not tip towards a higher or lower target.
    const BXVector3 level(target.x, enemy.mAIBank.mvPosition.y, target.z);
    mLook.SetLookPos(level, kLeapUp);
    mLook.UpdateLook(dt, enemy.mhSelf, false, true);
}

void LeapAttack::SendWarningOver(uint32_t id)
{
    // The receiver writes its answer into the payload.
    uint8_t answer = 0;
    gpAPILogic->SendMessage(Target(), nullptr, id, &answer);
}

// --- In the air ------------------------------------------------------------------------------

void LeapAttack::EnterLaunchedAttack(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackLaunchActions);
    // Opens the window in which contacts do damage.
    mbHitActive = true;
    gpAPIPhysic->AddFlags(enemy.mhSelf, nullptr, kLeapPhysicFlag);
    mfWarningTimer = 0.0f;
    // In the air the enemy steers at the block's turn speed, which decides how well a target can
    // dodge sideways. ExitLaunchedAttack restores the ground speed.
    mLook.SetLookMaxSpeed(mfTurnSpeed, mfTurnSpeed);
    // Forgets the object hit by the previous leap, so this one can hit it again.
    mhHitList = kNoGameObjHandle;
    StartTingle();
}

void LeapAttack::UpdateLaunchedAttack(float dt)
{
    // Counts up to kfWarningTime and then sends the end of the warning once. FLT_MAX marks it as
    // sent: neither branch applies to that value. kMsgEndWarning sets the same mark to end the
    // warning early.
    if (mfWarningTimer < kfWarningTime) {
        mfWarningTimer += dt;
    } else if (mfWarningTimer < FLT_MAX) {
        mfWarningTimer = FLT_MAX;
        SendWarningOver(MeleeAttack::kMsgWarningOver);
    }
    // Aims slightly ahead of a moving target. Vertical speed is dropped and the lead is capped at
    // 1 unit: a velocity of (3, 5, 4) becomes (3, 0, 4), with length 5, and then (0.6, 0, 0.8).
    // Slower movement is used as it is.
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(Target(), nullptr, velocity);
    BXVector3 lead(velocity.x, 0.0f, velocity.z);
    if (lead * lead > 1.0f)
        lead = LeapWithLength(lead, 1.0f);
    LookAtTarget(dt, Enemy().mAIBank.mvTargetPosition + lead);
}

void LeapAttack::ExitLaunchedAttack(uint32_t)
{
    // Repeats the clean-up HandleAnimEnd does at the end of the leap, because a jump cut short
    // leaves this state without that call.
    StopTingle();
    mLook.SetLookMaxSpeed(kfLeapLookSpeed, kfLeapLookSpeed);
    MeleeAttack::WithdrawCamera();
    ApplyAnimScaling(1.0f);
}

void LeapAttack::StartTingle()
{
    // One effect at a time, and only when the hero is the target. Starting a second would
    // overwrite the handle needed to stop the first.
    if (muiTingle != kNoTingle || Target() != PlayerData::smPlayerInfo.mhHero)
        return;
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
}

void LeapAttack::StopTingle()
{
    if (muiTingle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(muiTingle);
    muiTingle = kNoTingle;
}

bool LeapAttack::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // An end without a cue is refused first, since it would otherwise match an animation that was
    // not found and holds the same empty handle.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = end->muiCue;
    if (ended == mhLeapBuildUpAnim) {
        DoAttack(false);
        return true;
    }
    if (ended == mhLeapAnim) {
        BaseEnemy& enemy = Enemy();
        enemy.SetForceDontSync(mbSavedForceDontSync);
        enemy.mbSyncHold = 1;
        StopTingle();
        ApplyAnimScaling(1.0f);
        // The landing is chained through the message and not played directly. The state remains
        // kStateLaunchedAttack during the landing, until EndAttack requests combat.
        end->muiNextCue = mhLeapLandAnim;
        // The hit window closes before the area hit, so contacts during the landing do nothing.
        mbHitActive = false;
        if (mbLandingAoe)
            DoAoe();
        return true;
    }
    if (ended == mhLeapLandAnim) {
        EndAttack(true);
        return true;
    }
    return false;
}

void LeapAttack::DoAoe()
{
    BaseEnemy& enemy = Enemy();
    BXMatrix4 body;
    gpAPIPhysic->GetPhysicTransform(enemy.mhSelf, nullptr, body);
    AoeDataIn request{};
    request.mCast.tag = kLeapAoeCastTag;
    request.mCast.size = sizeof(request.mCast);
    request.mCast.requester = enemy.mhSelf;
    // The area is centred on the physics body's position at landing, which can differ from the
    // target's position when the leap overshot.
    request.mCast.centre = body.GetTranslation();
    request.mCast.radius = kfLandingRadius;
    request.mCast.objectMask = kLandingMask;
    request.mCast.ignoredObject = kNoGameObjHandle;
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    HitDamageData damage;
    if (mpHitBlock != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitBlock));
    request.mHit.muiType = damage.type;
    // The minimum and maximum are the same number, so the landing has no damage spread.
    request.mHit.miMinDamage = damage.damage;
    request.mHit.miMaxDamage = damage.damage;
    request.mHit.muiHitFlags = kLandingHitKind;
    request.mHit.mhAttacker = enemy.mhSelf;
    request.mHit.mhSource = enemy.mhSelf;
    AoeManager::ExecuteAoe(request);
}

// --- Contacts and events ---------------------------------------------------------------------

bool LeapAttack::HandleCombatCollision(const PhysicPrimCollision_MsgData& collision, GameObjHandle object)
{
    // True means the contact is dealt with, including a repeated one that does no damage. False
    // leaves it unhandled, either because the window is closed or because the object cannot be
    // hit.
    if (!mbHitActive)
        return false;
    // Contacts can repeat while the bodies overlap. The latest object hit is remembered, so
    // touching it again is accepted without a second hit.
    if (object == mhHitList)
        return true;
    if ((GLAPIGameObj::GetGroupMask(object, nullptr) & HitData::kGroupCanBeHit) == 0)
        return false;
    LeapHit(object, BXVector3(collision.pointOnOther));
    return true;
}

void LeapAttack::LeapHit(GameObjHandle object, const BXVector3& point)
{
    BaseEnemy& enemy = Enemy();
    HitDamageData damage;
    if (mpHitBlock != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitBlock));
    HitData hit;
    // Copies the block's values first; the assignments below then replace some of them, so the
    // copy must not move after them.
    damage.CopyTo(hit);
    hit.setting3 = false;
    hit.code = 0;
    const bool heavy = mpParams != nullptr && mpParams->ReadField<uint32_t>(kParamsHeavyHit, 0) != 0;
    hit.flags = kHitFlags | (heavy ? kHitFlagHeavy : 0u) | (damage.setting3 ? kHitFlagMove : 0u);
    hit.attacker = enemy.mhSelf;
    hit.source = kNoGameObjHandle;
    hit.origin = point;
    BXVector3 objectPosition;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &objectPosition);
    // Points from the enemy to the object, so the hit pushes away from the attacker. If both share
    // a position, the direction becomes (0, 0, 1).
    BXVector3 direction = LeapWithLength(objectPosition - enemy.mAIBank.mvPosition, 1.0f);
    // A contact straight ahead is thrown aside, to the side it leans to.
    const float side = direction * enemy.mAIBank.mvAxisX;
    // The value is 0 for an object straight ahead and reaches 1 or -1 directly to the side, so a
    // small one means a frontal hit. Exactly 0 turns by the positive angle.
    if (side > -kfDeflectDot && side < kfDeflectDot)
        direction.RotateY(side >= 0.0f ? kfDeflectAngle : -kfDeflectAngle);
    hit.direction = direction;
    // Recorded before the hit is posted, so a contact raised in the course of the hit already
    // counts as a repeat.
    mhHitList = object;
    HitData::PostHit(object, hit);
}

void LeapAttack::BrushHero()
{
    // A brush matters only in some hero states; in the others the event is taken but does nothing.
    if ((PlayerData::smuiHeroStateFlags & kHeroStatesBrushed) == 0)
        return;
    BaseEnemy& enemy = Enemy();
    HitDamageData damage;
    if (mpHitBlock != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitBlock));
    HitData hit;
    hit.type = damage.type;
    hit.element = damage.element;
    hit.setting1 = damage.setting1;
    hit.setting2 = kfBrushScale;
    // The hit does no damage; it carries only the type, element and settings for the hero's
    // reaction.
    hit.damage = 0;
    hit.flags = 0;
    hit.attacker = enemy.mhSelf;
    hit.source = kNoGameObjHandle;
    hit.origin = enemy.mAIBank.mvPosition;
    hit.direction = BXVector3(0.0f, 0.0f, 0.0f);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // Counts as this leap's hit on the hero, so a contact with him straight afterwards does not
    // add the full damage.
    mhHitList = hero;
    HitData::PostHit(hero, hit);
}

bool LeapAttack::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return false;
    BaseEnemy& enemy = Enemy();
    // The animation itself decides when the enemy can be hurt. If the leap is broken off between
    // the two events, Deactivate lifts the invulnerability.
    switch (event->muiId) {
    case kEventBrush:
        BrushHero();
        return true;
    case kEventVulnerable:
        enemy.SetInvulnerable(false, true);
        return true;
    case kEventInvulnerable:
        enemy.SetInvulnerable(true, true);
        return true;
    default:
        return false;
    }
}

uint32_t LeapAttack::HandleMessage(uint32_t id, void* data)
{
    // Calling off sends the target two messages in a fixed order: first that the warning is over,
    // then that the attack was called off.
    if (id != MeleeAttack::kMsgCallOff)
        return AttackModule::HandleMessage(id, data);
    SendWarningOver(MeleeAttack::kMsgWarningOver);
    SendWarningOver(MeleeAttack::kMsgCalledOff);
    return 1;
}

uint32_t LeapAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    // Both states are read up front because the queries differ: contacts and kMsgIsAttacking go by
    // the current state, kMsgAttackPhase by the next one, which already shows a requested change.
    const uint32_t current = GetCurrentState(0);
    const uint32_t next = GetNextState(0);
    switch (id) {
    case PhysicPrimCollision_MsgData::kMsgId:
        // Contacts outside the jump are answered with 0 here and are not passed on to
        // AttackModule.
        if (current != kStateLaunchedAttack || data == nullptr)
            return 0;
        return HandleCombatCollision(*static_cast<const PhysicPrimCollision_MsgData*>(data),
                                     static_cast<const PhysicPrimCollision_MsgData*>(data)->otherObject)
                   ? 1
                   : 0;
    case GOGameObj::kMsgRedirected:
        return HandleRedirected(data);
    case MeleeAttack::kMsgHoming:
    case MeleeAttack::kMsgIgnoredA:
    case MeleeAttack::kMsgIgnoredB:
    case MeleeAttack::kMsgIgnoredC:
        // These messages are accepted without any effect, which keeps them from reaching
        // AttackModule.
        return 1;
    case TokenManager::kMsgOfferMeleeToken:
        return data != nullptr ? AnswerTokenOffer(static_cast<uint8_t*>(data)) : 0;
    case MeleeAttack::kMsgIsAttacking:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = current == kStateAttackBuildUp || current == kStateLaunchedAttack;
        return 1;
    case MeleeAttack::kMsgCollisionOn:
        if (data != nullptr) {
            const auto& entry = *static_cast<const MeleeAttack::ActiveCollision*>(data);
            SwitchCollisionOn(entry.mhObject, entry.muiPrimitive);
        }
        return 1;
    case MeleeAttack::kMsgEndWarning:
        // Marks the warning as sent, so UpdateLaunchedAttack does not send it again later in the
        // jump.
        mfWarningTimer = FLT_MAX;
        SendWarningOver(MeleeAttack::kMsgWarningOver);
        return 1;
    case kMsgEndAttack:
        EndAttack(false);
        return 1;
    case MeleeAttack::kMsgAttackPhase:
        if (data != nullptr)
            *static_cast<int32_t*>(data) = next == kStateAttackBuildUp    ? MeleeAttack::kPhaseBuildUp
                                           : next == kStateLaunchedAttack ? MeleeAttack::kPhaseLaunch
                                                                          : MeleeAttack::kPhaseNone;
        return 1;
    default:
        return AttackModule::HandleMessageWhenActive(id, data);
    }
}

// Unwraps a contact passed on from another object. The redirect's own handle is used as the object
// hit, not the one named in the contact. Other redirected messages, an empty payload or a contact
// outside the jump are answered with 0.
uint32_t LeapAttack::HandleRedirected(void* data)
{
    const auto* redirected = static_cast<const GOGameObj::RedirectedMessage*>(data);
    if (redirected == nullptr || redirected->id != PhysicPrimCollision_MsgData::kMsgId ||
        redirected->payload == nullptr || GetCurrentState(0) != kStateLaunchedAttack)
        return 0;
    return HandleCombatCollision(*static_cast<const PhysicPrimCollision_MsgData*>(redirected->payload),
                                 redirected->handle)
               ? 1
               : 0;
}

// The byte is written only on acceptance. When the module is not free, the caller's value stays as
// it was and 0 is returned.
uint32_t LeapAttack::AnswerTokenOffer(uint8_t* answer)
{
    if (!IsFreeForToken())
        return 0;
    *answer = 1;
    return 1;
}

void LeapAttack::SwitchCollisionOn(GameObjHandle object, uint32_t primitive)
{
    gpAPIPhysic->ColPrimFlagsAdd(object, nullptr, primitive, kLeapPrimFlagsHitting);
    // The flags depend on whom the enemy is after, so the primitive reacts to the hero only when
    // he is the target. The same flags go into the collision and the no-response sets: the contact
    // is reported without the bodies pushing each other.
    const uint32_t flags = Target() == PlayerData::smPlayerInfo.mhHero ? kLeapObjFlagsHero : kLeapObjFlagsOther;
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(object, nullptr, primitive, flags);
    gpAPIPhysic->ColPrimNoCRFlagsObjAdd(object, nullptr, primitive, flags);
}
