/*
 * Moves an enemy to its combat slot, or to a point set by MoveToPos, and keeps it turned towards
 * its target. Each update first handles the cases that stop movement, then a turn on the spot,
 * then decides whether a new path is needed; after that it sets mode and speed, lets the
 * navigation helper move the body and picks the animation from the resulting velocity. SetParams
 * has to run before Init, because Init divides by the turn rate it reads. The flag
 * mbMoveToPosRequested decides whether the slot or the requested point is followed.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Parameter block fields.
constexpr uint32_t kParamRepathDistance = 12;
// How far the wanted destination may move away from the one being walked to before a new path is
// requested.
constexpr uint32_t kParamDestinationDrift = 16;
constexpr uint32_t kParamTurnRate = 24;
// An enemy walks within this distance of its target, or within kParamWalkRadius of its
// destination, and otherwise runs.
constexpr uint32_t kParamTargetWalkRadius = 28;
constexpr uint32_t kParamWalkRadius = 32;
constexpr uint32_t kParamSpeedCurve = 36;
constexpr uint32_t kParamWalkAcceleration = 40;
constexpr uint32_t kParamRunAcceleration = 44;
constexpr uint32_t kParamDefaultSpeed = 56;

// Look and turn settings of the helper.
constexpr float kfLookZoneMin = 1.5707964f;
constexpr float kfLookZoneMax = 3.1415927f;
constexpr float kfLookSpeedMin = 6.2831855f;
constexpr float kfLookSpeedMax = 9.424778f;
constexpr float kfDirectionTurnRate = 12.566371f;
// Squared, so the radius is 2.
constexpr float kfNearGoalSq = 4.0f;

// Avoidance steering runs one second in every five.
constexpr float kfAvoidanceCycle = 5.0f;
constexpr float kfAvoidanceOn = 4.0f;
constexpr float kfDrawRange = 32768.0f;

// Turning round: facing within this cosine completes it; a new one waits
// for this long after the last; the clock restarts here after a completed one.
constexpr float kfTurnDoneCosine = 0.97f;
constexpr float kfTurnInterval = 1.0f;
constexpr float kfTurnClockAfterTurn = 0.5f;
// Destinations further than this (squared) are none: no turning round.
constexpr float kfFarAwaySq = 1e8f;
constexpr float kfTinyLength = 1e-6f;
// Beyond this share of the walk radius a walking enemy runs.
constexpr float kfRunMargin = 1.2f;
// Within this angle of the facing the forward animation plays.
constexpr float kfForwardAngle = 0.78539819f;

// The starting values are what the caller gets if GetPos writes nothing: the origin, facing along
// +Z.
BXVector3 OwnerPosition(BXVector3* forward)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &at, &position);
    if (forward != nullptr)
        *forward = at;
    return position;
}

BXVector3 LinearVelocity()
{
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    return velocity;
}

float Squared(float value)
{
    return value * value;
}

// Height is left out, so an enemy directly above or below its goal counts as being there.
float HorizontalDistanceSq(const BXVector3& a, const BXVector3& b)
{
    return Squared(a.x - b.x) + Squared(a.z - b.z);
}

} // namespace

EnemyHumanNavigationModule::EnemyHumanNavigationModule(PathfindingModule& pathfinding, VelocityObstacleAvoidance&)
    : BaseEnemyNavigationModule(1, 1), mvDestination(FLT_MAX, FLT_MAX, FLT_MAX)
{
    mNavigation.mpPathfinding = &pathfinding;
    SetStateFn(kStateNavigation, static_cast<StepFn>(&EnemyHumanNavigationModule::UpdateNavigation),
               static_cast<TransitionFn>(&EnemyHumanNavigationModule::EnterNavigation), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // Starts each enemy at a random point of the cycle, so that a group created together does not
    // steer in step. A draw of 16384 gives 5 * 16384 / 32768 = 2.5.
    mfAvoidanceClock = kfAvoidanceCycle * static_cast<float>(MathUtil::smRandGen.Rand()) / kfDrawRange;
    muiSpeedTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, 0);
}

void EnemyHumanNavigationModule::Init(const BaseArgs& anims, unsigned int count)
{
    MoveHelper& look = mNavigation.mMoveHelper;
    look.SetLookZone(kfLookZoneMin, kfLookZoneMax);
    look.SetLookMaxSpeed(kfLookSpeedMin, kfLookSpeedMax);
    mNavigation.mfTurnRate = kfDirectionTurnRate;
    mNavigation.mfNearRadiusSq = kfNearGoalSq;
    SetAnimCue(kAnimCue);

    uint32_t* helper = mNavigation.mauiAnims;
    EnemyNavigationAnims::ForEach(anims, count, [&](uint32_t kind, ResourceHandle anim) {
        switch (kind) {
        case EnemyNavigationAnims::KIND_FORWARD:
            // Kept separately because PickMovementAnim overwrites the helper's walk slot, and
            // needs this copy to put the forward animation back.
            mhForwardAnim = anim;
            helper[NavigationHelper::ANIM_WALK] = anim;
            break;
        case EnemyNavigationAnims::KIND_FINISHED:
            helper[NavigationHelper::ANIM_STOP] = anim;
            break;
        case EnemyNavigationAnims::KIND_SIDE_NEGATIVE:
            mhSideAnimNegative = anim;
            break;
        case EnemyNavigationAnims::KIND_SIDE_POSITIVE:
            mhSideAnimPositive = anim;
            break;
        case EnemyNavigationAnims::KIND_TURN_FIRST:
            helper[NavigationHelper::ANIM_TURN_NEGATIVE] = anim;
            break;
        case EnemyNavigationAnims::KIND_TURN_SECOND:
            helper[NavigationHelper::ANIM_TURN_POSITIVE] = anim;
            break;
        default:
            // Jump kinds fill consecutive helper slots: KIND_JUMP_FIRST + 2 lands in
            // ANIM_JUMP_UP_START + 2. Both lists must therefore keep the same order.
            if (kind >= EnemyNavigationAnims::KIND_JUMP_FIRST && kind <= EnemyNavigationAnims::KIND_JUMP_LAST)
                helper[NavigationHelper::ANIM_JUMP_UP_START + kind - EnemyNavigationAnims::KIND_JUMP_FIRST] = anim;
            break;
        }
    });

    // The duration of a turn is the animation's length divided by its playing rate: 1.2 at a rate
    // of 1.5 gives 0.8. It is taken from the negative turn and used for both directions. If it
    // stays 0, UpdateNavigation drops a turn at the update after it began.
    mfTurnDuration = 0.0f;
    const uint32_t turn = helper[NavigationHelper::ANIM_TURN_NEGATIVE];
    const ResourceHandle first = turn != NavigationHelper::kNoAnim ? AnimUtil::GetCueFirstAnim(turn) : kNoResourceHandle;
    if (first != kNoResourceHandle && gpAPIAnimation != nullptr && mfTurnRate > 0.0f)
        mfTurnDuration = gpAPIAnimation->AnimationGetDuration(first) / mfTurnRate;
    mNavigation.mbAnimsEnabled = true;
}

void EnemyHumanNavigationModule::SetParams(const BaseArgs& params)
{
    // A block of another type changes nothing, so earlier settings stay in force.
    if (params.muiTypeId != kParamsType)
        return;
    // Distances are stored squared, 3 as 9, so that they can be compared with squared lengths
    // without taking a root.
    mfRepathDistanceSq = Squared(params.ReadField<float>(kParamRepathDistance, 0.0f));
    mfDestinationDriftSq = Squared(params.ReadField<float>(kParamDestinationDrift, 0.0f));
    mfTurnRate = params.ReadField<float>(kParamTurnRate, 0.0f);
    mfTargetWalkRadiusSq = Squared(params.ReadField<float>(kParamTargetWalkRadius, 0.0f));
    mfWalkRadiusSq = Squared(params.ReadField<float>(kParamWalkRadius, 0.0f));
    const uint32_t curve = params.ReadField<uint32_t>(kParamSpeedCurve, BaseEnemy::kNoName);
    // Without a curve, SetMovementSpeed uses the default speed at any distance.
    mhSpeedCurve = curve != BaseEnemy::kNoName && gpAPIResource != nullptr
                       ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, curve)
                       : kNoResourceHandle;
    mfWalkAcceleration = params.ReadField<float>(kParamWalkAcceleration, 0.0f);
    mfRunAcceleration = params.ReadField<float>(kParamRunAcceleration, 0.0f);
    mfDefaultSpeed = params.ReadField<float>(kParamDefaultSpeed, 0.0f);
}

// A failed path counts as stopped too; UpdateNavigation tests for failure separately where the
// difference matters.
bool EnemyHumanNavigationModule::HelperStopped() const
{
    const uint8_t state = mNavigation.mucState;
    return state == NavigationHelper::STATE_IDLE || state == NavigationHelper::STATE_FAILED ||
           state == NavigationHelper::STATE_ARRIVED;
}

bool EnemyHumanNavigationModule::IsDoneMoving()
{
    return HelperStopped();
}

void EnemyHumanNavigationModule::MoveToPos(const BXVector3& position)
{
    // While this is set, UpdateNavigation no longer follows the combat slot. The point is also
    // kept in mvDestination, so that the path can be requested again after a turn on the spot.
    mbMoveToPosRequested = true;
    mNavigation.NavigateTo(position);
    mvDestination = position;
}

// The navigation helper plays animations through its own copy, so both have to be replaced
// together.
void EnemyHumanNavigationModule::SwitchAnimHelper(AnimTreeHelper helper)
{
    mAnimHelper = helper;
    mNavigation.mAnimTree = helper;
}

void EnemyHumanNavigationModule::SetAnimCue(unsigned int cue)
{
    mNavigation.mauiAnims[NavigationHelper::ANIM_MAIN_LAYER] = cue;
    mNavigation.mauiAnims[NavigationHelper::ANIM_SECOND_LAYER] = NavigationHelper::kNoAnim;
}

uint32_t EnemyHumanNavigationModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgHoldMovement:
        mbHeld = true;
        // UpdateNavigation returns early while the module is held, so the body has to be stopped
        // here or it would keep its last velocity.
        StopVelocity();
        return BaseEnemyNavigationModule::HandleMessage(id, data);
    case kMsgReleaseMovement:
        mbHeld = false;
        return 0;
    case kMsgSlowDown: {
        const auto* slow = static_cast<const SlowDown_MsgData*>(data);
        // Written as a negated comparison so that a NaN duration is refused along with zero and
        // negative ones.
        if (slow == nullptr || !(slow->mfDuration > 0.0f))
            return 1;
        Enemy().mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagSlowed;
        // A new slow-down replaces a running one and does not add to it: a factor of 0.5 followed
        // by 0.8 leaves 0.8, for the full new duration.
        GLAPIGameObj::TimerReset(muiSpeedTimer);
        GLAPIGameObj::TimerSetInterval(muiSpeedTimer, slow->mfDuration);
        GLAPIGameObj::TimerStart(muiSpeedTimer);
        mfSpeedFactor = slow->mfFactor;
        return 1;
    }
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer == nullptr || timer->handle != muiSpeedTimer)
            return BaseEnemyNavigationModule::HandleMessage(id, data);
        BaseEnemy& enemy = Enemy();
        mfSpeedFactor = 1.0f;
        enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagSlowed;
        EnemyWebStun& webStun = enemy.mWebStun;
        // The web level is cleared only when the stun module has no running state, so a stun in
        // progress keeps its level.
        if (webStun.GetCurrentState(0) == kNoState)
            webStun.mfWebLevel = 0.0f;
        timer->reply = GOTimer::kReplyStop;
        return 1;
    }
    default:
        return BaseEnemyNavigationModule::HandleMessage(id, data);
    }
}

uint32_t EnemyHumanNavigationModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == NavigationHelper::kMsgStartJump) {
        // The brain is switched off before the helper starts the jump. UpdateNavigation notes the
        // pause while the jump runs and switches the brain on again after it.
        JumpTurnBrainOff();
        return mNavigation.HandleMessageWhenActive(id, data);
    }
    if (id == kMsgAnimEnd)
        return mNavigation.HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
    return BaseEnemyNavigationModule::HandleMessageWhenActive(id, data);
}

void EnemyHumanNavigationModule::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyNavigationModule::Activate(data);
    mNavigation.mAnimTree = mAnimHelper;
    // Any path left from before is dropped, since EnterNavigation requests a new one.
    mNavigation.Stop();
    mbBrainPausedForJump = false;
    SetNextState(kStateNavigation, 0);
}

void EnemyHumanNavigationModule::Deactivate(LogicModuleDisabled_MsgData& data)
{
    mNavigation.Stop();
    mbBrainPausedForJump = false;
    BaseEnemyNavigationModule::Deactivate(data);
}

// With no slot the result has an x of FLT_MAX. Its square overflows to infinity and fails the
// kfFarAwaySq test, so no turn is started on the way to such a point. If a combat zone is set, a
// point outside it is replaced by the fallback.
BXVector3 EnemyHumanNavigationModule::ComputeDestination() const
{
    const CombatSlot* slot = Enemy().mEnemyBank.mpCombatSlot;
    BXVector3 destination = slot != nullptr ? slot->mvPosition : BXVector3(FLT_MAX, 0.0f, 0.0f);
    if (mhCombatZone != kNoGameObjHandle && gpAPIZone != nullptr &&
        !gpAPIZone->IsPointInZone(mhCombatZone, nullptr, destination))
        destination = mvZoneFallback;
    return destination;
}

void EnemyHumanNavigationModule::EnterNavigation(uint32_t)
{
    mNavigation.NavigateTo(ComputeDestination());
    // Starting at the full interval allows a turn as early as the first update.
    mfTurnClock = kfTurnInterval;
    mbVelocityOwned = true;
    mbTurning = false;
}

void EnemyHumanNavigationModule::StopVelocity()
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
}

void EnemyHumanNavigationModule::LookAt(const BXVector3& point)
{
    mNavigation.mMoveHelper.SetLookPos(point, BXVector3::sUnitY);
}

void EnemyHumanNavigationModule::UpdateNavigation(float dt)
{
    BaseEnemy& enemy = Enemy();
    // Set before the test for a hold, so the helper's look target stays current while the enemy is
    // held.
    mNavigation.mucLookMode = NavigationHelper::LOOK_OBJECT;
    mNavigation.mhLookAtObject = enemy.mAIBank.mhTarget;
    if (mbHeld)
        return;
    mfTurnClock += dt;

    // The combat module's attack layer runs attack modules only.
    auto* attack = static_cast<AttackModule*>(enemy.mCombat.GetNextModule(EnemyCombatModule::kLayerAttack));
    // An attack that does not allow navigation takes over the body, which also cancels a turn in
    // progress.
    if (attack != nullptr && !attack->CanNavigate()) {
        mbTurning = false;
        mNavigation.Stop();
        // The velocity is zeroed only on the first such update; doing it each time would wipe out
        // any motion the attack gives the body.
        if (mbVelocityOwned) {
            mbVelocityOwned = false;
            StopVelocity();
        }
        return;
    }

    mfAvoidanceClock += dt;
    mbVelocityOwned = true;
    if (mfAvoidanceClock > kfAvoidanceCycle) {
        mfAvoidanceClock = 0.0f;
        mNavigation.mbAvoidanceEnabled = false;
    } else if (mfAvoidanceClock > kfAvoidanceOn) {
        mNavigation.mbAvoidanceEnabled = true;
    }

    const BXVector3 wanted = ComputeDestination();
    BXVector3 forward;
    const BXVector3 position = OwnerPosition(&forward);
    const BXVector3 target = enemy.mAIBank.mvTargetPosition;
    // Measured from the destination the helper is heading for and not from the enemy, so it shows
    // how far the goal has moved.
    const BXVector3 drift = mNavigation.mDestination - wanted;
    const float driftSq = drift * drift;
    const BXVector3 heading = HelperStopped() ? target : mNavigation.mDestination;

    if (mbTurning) {
        // Time limit for a turn that does not reach the wanted facing. Normal movement resumes
        // with the next update.
        if (mfTurnClock >= mfTurnDuration) {
            mbTurning = false;
            return;
        }
        BXVector3 toTarget = target - position;
        const float length = std::sqrt(toTarget * toTarget);
        toTarget = length < kfTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : toTarget * (1.0f / length);
        // For unit vectors 0.97 is an angle of about 14 degrees. The direction to the target
        // includes height, so a target far above or below is harder to match.
        if (toTarget * forward > kfTurnDoneCosine) {
            mbTurning = false;
            // Half of the interval is credited, so the next turn can start after 0.5 and not after
            // 1.0.
            mfTurnClock = kfTurnClockAfterTurn;
            if (HelperStopped())
                LookAt(target);
            else if (mbMoveToPosRequested)
                MoveToPos(mvDestination);
            else
                mNavigation.NavigateTo(wanted);
        }
        return;
    }
    // A negative product means the target is more than 90 degrees off the facing, that is, behind
    // the enemy. Jumps, far-away destinations and a turn made too recently rule the turn out.
    if (!mNavigation.IsJumping() && heading * heading < kfFarAwaySq && mfTurnClock >= kfTurnInterval &&
        (target - position) * forward < 0.0f) {
        StopVelocity();
        mbTurning = true;
        mfTurnClock = 0.0f;
        mNavigation.Rotate180(target, mfTurnRate);
        LookAt(target);
        return;
    }

    bool navigated = false;
    // Two reasons for a new path: the goal has moved too far, or the helper is near its goal or
    // has stopped while the enemy is still too far from the wanted point. The second leaves out a
    // failed path, which would otherwise be requested again at each update; a goal that moves far
    // enough still brings a new attempt.
    if (!mbMoveToPosRequested && driftSq >= mfDestinationDriftSq) {
        mNavigation.NavigateTo(wanted);
        navigated = true;
    } else if ((mNavigation.mbNearDestination || HelperStopped()) && !mbMoveToPosRequested &&
               mNavigation.mucState != NavigationHelper::STATE_FAILED &&
               HorizontalDistanceSq(position, wanted) >= mfRepathDistanceSq) {
        mNavigation.NavigateTo(wanted);
        navigated = true;
    }
    if (!navigated && HelperStopped())
        LookAt(target);
    // A point requested by MoveToPos must survive here, because speed and mode are worked out from
    // it.
    if (!mbMoveToPosRequested)
        mvDestination = wanted;

    // Mode and speed come before UpdateMovement so that this step already uses them.
    ChooseNavigationMode(position, mvDestination, target);
    SetMovementSpeed(position, mvDestination);
    mNavigation.UpdateMovement(dt);
    if (!mNavigation.mbPaused && !mNavigation.IsJumping())
        mNavigation.mMoveHelper.UpdateLook(dt, kSelf, false, false);

    // The flag turns the state of the jump into single switches: the brain goes off once when it
    // begins and on once when it ends.
    if (mNavigation.IsJumping() && !mbBrainPausedForJump) {
        JumpTurnBrainOff();
        mbBrainPausedForJump = true;
    } else if (!mNavigation.IsJumping() && mbBrainPausedForJump) {
        JumpTurnBrainOn();
        mbBrainPausedForJump = false;
    }
    PickMovementAnim(dt);
}

// Compares the facing with the actual velocity, so an enemy that moves sideways while watching its
// target steps to the side. Up to 45 degrees gives the forward animation; beyond that the sign
// decides, so 150 degrees gives the positive side and -60 the negative one. Backward movement
// therefore uses a side animation too.
void EnemyHumanNavigationModule::PickMovementAnim(float dt)
{
    BXVector3 forward;
    OwnerPosition(&forward);
    const float angle = MathUtil::GetHorizontalAngle(forward, LinearVelocity());
    ResourceHandle anim = mhSideAnimNegative;
    if (std::fabs(angle) <= kfForwardAngle)
        anim = mhForwardAnim;
    else if (angle > 0.0f)
        anim = mhSideAnimPositive;
    mNavigation.mauiAnims[NavigationHelper::ANIM_WALK] = anim;
    mNavigation.PlayMovementInProgressAnim(dt);
}

void EnemyHumanNavigationModule::ApplyMode(NavigationMode_e mode, float acceleration)
{
    mucNavigationMode = mode;
    // A negative acceleration leaves the helper's present value in place.
    if (!(acceleration < 0.0f))
        mNavigation.mfAcceleration = acceleration;
}

void EnemyHumanNavigationModule::ChooseNavigationMode(const BXVector3& position, const BXVector3& destination,
                                                      const BXVector3& target)
{
    const float horizontalSq = HorizontalDistanceSq(position, destination);
    const BXVector3 toTarget = target - position;
    // The distance to the destination ignores height, while the one to the target includes it.
    const bool near = horizontalSq <= mfWalkRadiusSq || toTarget * toTarget <= mfTargetWalkRadiusSq;
    if (near) {
        // The mode is applied only when it changes, so the acceleration is not written again at
        // each update.
        if (mucNavigationMode != MODE_WALK)
            ApplyMode(MODE_WALK, mfWalkAcceleration);
        return;
    }
    // The margin scales the squared radius: a walk radius of 5 gives 1.2 * 25 = 30, which is a
    // distance of about 5.5.
    if (horizontalSq > kfRunMargin * mfWalkRadiusSq) {
        if (mucNavigationMode != MODE_RUN)
            ApplyMode(MODE_RUN, mfRunAcceleration);
        return;
    }
    // Between the two limits a walking enemy also changes to running, while any other mode is
    // kept.
    if (mucNavigationMode == MODE_WALK)
        ApplyMode(MODE_RUN, mfRunAcceleration);
}

void EnemyHumanNavigationModule::SetMovementSpeed(const BXVector3& position, const BXVector3& destination)
{
    float speed = mfDefaultSpeed;
    // The curve is read at the real distance, so the root is needed here.
    if (mhSpeedCurve != kNoResourceHandle && gpAPICurve != nullptr)
        speed = gpAPICurve->GetYFromXAbs(mhSpeedCurve, std::sqrt(HorizontalDistanceSq(position, destination)));
    // The factor is 1 again once the slow-down timer has fired. With a speed of 4 and a factor of
    // 0.5 the helper aims for 2.
    mNavigation.mfWantedSpeed = speed * mfSpeedFactor;
}
