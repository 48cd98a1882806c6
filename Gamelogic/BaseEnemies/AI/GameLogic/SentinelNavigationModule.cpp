/*
 * Moves an enemy that walks to its combat position and flies there when it is far away. Walking
 * leads to a planning state that looks for a flight line, then to take-off, hovering, landing and
 * back to walking. Two helpers do the moving, one on foot and one in the air, and they share one
 * animation helper. Take-off and landing have no update step: the end message of their animation
 * starts the next state. Holding or an attack that forbids navigation stops the walk and ends a
 * flight, and a slow-down scales both speeds until its timer fires.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/SentinelNavigationModule.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Animation kinds only the sentinel reads.
constexpr uint32_t kSentinelKindFlyerMoving = 60;
constexpr uint32_t kSentinelKindLanding = 82;
constexpr uint32_t kSentinelKindTakeOff = 105;

// Look and turn settings of both helpers.
constexpr float kfSentinelLookZoneMin = 2.5307274f;
constexpr float kfSentinelLookZoneMax = 6.2831855f;
constexpr float kfSentinelLookSpeedMin = 3.1415927f;
constexpr float kfSentinelLookSpeedMax = 4.712389f;
// A squared distance: a goal counts as near from 2 units on.
constexpr float kfSentinelNearGoalSq = 4.0f;
constexpr float kfSentinelWalkerTurnRate = 12.566371f;
// The flyer turns in effect at once.
constexpr float kfSentinelFlyerTurnRate = 174.51547f;

// Turning round: facing within this cosine completes it; a new one waits
// this long after the last; the clock restarts here after a completed one.
constexpr float kfSentinelTurnDoneCosine = 0.95f;
// The turn clock counts seconds since the last turn began, and a new turn needs at least this much
// on it.
constexpr float kfSentinelTurnInterval = 1.0f;
constexpr float kfSentinelTurnClockAfterTurn = 0.5f;
// Also squared, so a destination up to 10000 units from the world origin passes. The far-off point
// that GetWantedCombatPos gives without a slot does not, and no turn is started for it.
constexpr float kfSentinelFarAwaySq = 1e8f;
constexpr float kfSentinelTinyLength = 1e-6f;
// 45 degrees: movement within this angle of the facing uses the forward walk, anything wider a
// side walk.
constexpr float kfSentinelForwardAngle = 0.78539819f;
// Walking to the start of a long path segment goes at twice the speed.
constexpr float kfSentinelToSegmentSpeed = 2.0f;
// The nav mesh under an overshoot point is searched from this high above.
constexpr float kfSentinelNavMeshSearchUp = 2.0f;
constexpr uint32_t kSentinelRayEnvironmentMask = 0x4001;
// Take-off and landing play record.
constexpr float kfSentinelTakeOffBlend = 0.2f;
constexpr uint8_t kSentinelTakeOffTransition = 1;
constexpr uint32_t kSentinelTakeOffTransitionFlags = 3;

float SentinelSquared(float value)
{
    return value * value;
}

// Ignores height, so a goal straight above or below counts as distance 0.
float SentinelHorizontalDistance(const BXVector3& a, const BXVector3& b)
{
    return std::sqrt(SentinelSquared(a.x - b.x) + SentinelSquared(a.z - b.z));
}

// Tells whether ComputeHoverPoint has written a point, since its caller fills the vectors with
// infinity beforehand.
bool SentinelIsFinite(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void SentinelSetupHelperLook(NavigationHelper& helper)
{
    helper.mMoveHelper.SetLookZone(kfSentinelLookZoneMin, kfSentinelLookZoneMax);
    helper.mMoveHelper.SetLookMaxSpeed(kfSentinelLookSpeedMin, kfSentinelLookSpeedMax);
    helper.mfNearRadiusSq = kfSentinelNearGoalSq;
}

} // namespace

// Registers the five states and creates the timer that ends a slow-down. Take-off and landing get
// no step function, so nothing but a message or an outside request moves them on.
SentinelNavigationModule::SentinelNavigationModule(PathfindingModule& pathfinding, VelocityObstacleAvoidance&)
    : BaseEnemyNavigationModule(STATE_COUNT, 1), mPathModule(pathfinding)
{
    mWalker.mpPathfinding = &pathfinding;
    SetStateFn(STATE_WALKING, static_cast<StepFn>(&SentinelNavigationModule::UpdateWalking),
               static_cast<TransitionFn>(&SentinelNavigationModule::EnterWalking),
               static_cast<TransitionFn>(&SentinelNavigationModule::ExitWalking), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_MOVE_TO_HOVER, static_cast<StepFn>(&SentinelNavigationModule::UpdateMoveToHover),
               static_cast<TransitionFn>(&SentinelNavigationModule::EnterMoveToHover),
               static_cast<TransitionFn>(&SentinelNavigationModule::ExitMoveToHover), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TAKING_OFF, nullptr, static_cast<TransitionFn>(&SentinelNavigationModule::EnterTakingOff),
               static_cast<TransitionFn>(&SentinelNavigationModule::ExitTakingOff), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HOVERING, static_cast<StepFn>(&SentinelNavigationModule::UpdateHovering),
               static_cast<TransitionFn>(&SentinelNavigationModule::EnterHovering),
               static_cast<TransitionFn>(&SentinelNavigationModule::ExitHovering), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LANDING, nullptr, static_cast<TransitionFn>(&SentinelNavigationModule::EnterLanding),
               static_cast<TransitionFn>(&SentinelNavigationModule::ExitLanding), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    muiSpeedTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, 0);
}

// Resets the speeds, sets up both helpers and sorts the animations into their slots. It reads
// mfHoverAcceleration and mfTurnRate, which SetParams fills in, so SetParams has to run first for
// them to count in the turn duration.
void SentinelNavigationModule::Init(const BaseArgs& anims, unsigned int count)
{
    mfWalkSpeed = kfDefaultWalkSpeed;
    mfHoverSpeed = kfDefaultHoverSpeed;
    mfSpeedFactor = 1.0f;
    mvHoverPoint = BXVector3(0.0f, 0.0f, 0.0f);

    SentinelSetupHelperLook(mWalker);
    mWalker.mfTurnRate = kfSentinelWalkerTurnRate;
    mWalker.mucLookMode = NavigationHelper::LOOK_OBJECT;
    mWalker.mhLookAtObject = Enemy().mAIBank.mhTarget;
    SentinelSetupHelperLook(mFlyer);
    // A negative acceleration means none was given and leaves the helper's own value in place.
    if (!(mfHoverAcceleration < 0.0f))
        mFlyer.mfAcceleration = mfHoverAcceleration;
    mFlyer.mfWantedSpeed = kfDefaultHoverSpeed;
    mFlyer.mfTurnRate = kfSentinelFlyerTurnRate;
    SetAnimCue(kAnimCue);

    uint32_t* walker = mWalker.mauiAnims;
    EnemyNavigationAnims::ForEach(anims, count, [&](uint32_t kind, ResourceHandle anim) {
        switch (kind) {
        case EnemyNavigationAnims::KIND_FINISHED:
            walker[NavigationHelper::ANIM_STOP] = anim;
            break;
        case kSentinelKindFlyerMoving:
            mFlyer.mauiAnims[NavigationHelper::ANIM_WALK] = anim;
            mFlyer.mbAnimsEnabled = true;
            break;
        case kSentinelKindLanding:
            mhLandingAnim = anim;
            break;
        case EnemyNavigationAnims::KIND_WALK:
            // Kept apart from the walker's slot because PickWalkingAnim overwrites that slot with
            // side walks and needs the forward walk to return to.
            mhForwardAnim = anim;
            walker[NavigationHelper::ANIM_WALK] = anim;
            mWalker.mbAnimsEnabled = true;
            break;
        case kSentinelKindTakeOff:
            mhTakeOffAnim = anim;
            break;
        case EnemyNavigationAnims::KIND_SIDE_NEGATIVE:
            mhSideAnimNegative = anim;
            break;
        case EnemyNavigationAnims::KIND_SIDE_POSITIVE:
            mhSideAnimPositive = anim;
            break;
        case EnemyNavigationAnims::KIND_TURN_FIRST:
            walker[NavigationHelper::ANIM_TURN_NEGATIVE] = anim;
            break;
        case EnemyNavigationAnims::KIND_TURN_SECOND:
            walker[NavigationHelper::ANIM_TURN_POSITIVE] = anim;
            break;
        default:
            // Jump animations go into consecutive slots by their distance from the first kind, so
            // both enums must list them in the same order: the third jump kind lands two slots
            // after ANIM_JUMP_UP_START.
            if (kind >= EnemyNavigationAnims::KIND_JUMP_FIRST && kind <= EnemyNavigationAnims::KIND_JUMP_LAST)
                walker[NavigationHelper::ANIM_JUMP_UP_START + kind - EnemyNavigationAnims::KIND_JUMP_FIRST] = anim;
            break;
        }
    });

    // Time after which a turn is given up: a clip of 1.5 s at turn rate 1.5 gives 1 s. Only the
    // negative side's clip is measured and stands for both. Without a clip or a rate it stays 0,
    // and a turn ends on the next update.
    mfTurnDuration = 0.0f;
    const uint32_t turn = walker[NavigationHelper::ANIM_TURN_NEGATIVE];
    const ResourceHandle first =
        turn != NavigationHelper::kNoAnim ? AnimUtil::GetCueFirstAnim(turn) : kNoResourceHandle;
    if (first != kNoResourceHandle && gpAPIAnimation != nullptr && mfTurnRate > 0.0f)
        mfTurnDuration = gpAPIAnimation->AnimationGetDuration(first) / mfTurnRate;

    // FLT_MAX marks a radius that was not filled in. If it is still there after the call, the
    // default overshoot radius is used.
    CombatSlotManager::CombatCircleRadius radius{1, FLT_MAX};
    CombatSlotManager::GetCirclesRadius(radius);
    mfOvershootRadius = radius.mfRadius == FLT_MAX ? kfDefaultOvershootRadius : radius.mfRadius;
}

// Takes over the tuning record if its type matches and otherwise changes nothing. Fields the
// record lacks read as 0.
void SentinelNavigationModule::SetParams(const BaseArgs& params)
{
    if (params.muiTypeId != kParamsType)
        return;
    // Distances are stored squared because they are compared with squared lengths, which spares
    // the square roots: 5 units become 25.
    mfRepathDistanceSq = SentinelSquared(params.ReadField<float>(kParamRepathDistance, 0.0f));
    mfDestinationDriftSq = SentinelSquared(params.ReadField<float>(kParamDestinationDrift, 0.0f));
    mfTurnRate = params.ReadField<float>(kParamTurnRate, 0.0f);
    mfTakeOffDistanceSq = SentinelSquared(params.ReadField<float>(kParamTakeOffDistance, 0.0f));
    mfHoverAcceleration = params.ReadField<float>(kParamHoverAcceleration, 0.0f);
    mfWalkAcceleration = params.ReadField<float>(kParamWalkAcceleration, 0.0f);
    mfMinFlightSegment = params.ReadField<float>(kParamMinFlightSegment, 0.0f);
    // Looks a curve up by its name. An unnamed or unknown curve gives kNoResourceHandle, and the
    // speed methods then keep their last speed.
    const auto curve = [&](uint32_t field) {
        const uint32_t name = params.ReadField<uint32_t>(field, BaseEnemy::kNoName);
        return name != BaseEnemy::kNoName && gpAPIResource != nullptr
                   ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name)
                   : kNoResourceHandle;
    };
    mhWalkSpeedCurve = curve(kParamWalkSpeedCurve);
    mhHoverSpeedCurve = curve(kParamHoverSpeedCurve);
    // The sound block lies the field's distance past the field; one that
    // does not fit the record is ignored.
    const uint32_t sound = kParamHoverSound + params.ReadField<uint16_t>(kParamHoverSound, 0);
    if (params.Covers(sound, kSoundVariable + sizeof(uint32_t))) {
        const auto* block = reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(&params) + sound);
        mHoverSound.SetSFXData(block->ReadField<uint32_t>(kSoundStart, VariableSFX::kNone),
                               block->ReadField<uint32_t>(kSoundStop, VariableSFX::kNone),
                               block->ReadField<uint32_t>(kSoundBone, VariableSFX::kNone),
                               block->ReadField<uint32_t>(kSoundVariable, VariableSFX::kNone), Enemy().mhSelf);
    }
    // Only the address is kept, and UpdateWalking reads the hover switch through it on later
    // updates. The record must therefore stay alive as long as the module uses it.
    mpParams = &params;
}

// Failed counts as stopped as well as idle and arrived. Callers that must not retry a failed path
// have to test for that state themselves.
bool SentinelNavigationModule::Stopped(const NavigationHelper& helper)
{
    const uint8_t state = helper.mucState;
    return state == NavigationHelper::STATE_IDLE || state == NavigationHelper::STATE_FAILED ||
           state == NavigationHelper::STATE_ARRIVED;
}

// Both helpers are asked, since either one may be carrying the enemy.
bool SentinelNavigationModule::IsDoneMoving()
{
    return Stopped(mWalker) && Stopped(mFlyer);
}

void SentinelNavigationModule::MoveToPos(const BXVector3& position)
{
    mWalker.NavigateTo(position);
    SetNextState(STATE_WALKING, 0);
    mvDestination = position;
}

// The module and both helpers each hold their own copy, so all three are replaced together.
// Otherwise walking and take-off could play on different trees.
void SentinelNavigationModule::SwitchAnimHelper(AnimTreeHelper helper)
{
    mAnimHelper = helper;
    mWalker.mAnimTree = helper;
    mFlyer.mAnimTree = helper;
}

// Points both helpers at the cue and clears their second layer. PlayOwnAnim uses the remembered
// cue for take-off and landing.
void SentinelNavigationModule::SetAnimCue(unsigned int cue)
{
    for (NavigationHelper* helper : {&mWalker, &mFlyer}) {
        helper->mauiAnims[NavigationHelper::ANIM_MAIN_LAYER] = cue;
        helper->mauiAnims[NavigationHelper::ANIM_SECOND_LAYER] = NavigationHelper::kNoAnim;
    }
    muiAnimCue = cue;
}

void SentinelNavigationModule::StopVelocity()
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
}

void SentinelNavigationModule::FireActions(uint32_t offset) const
{
    ManagerMessaging::FireActionList(Enemy().mParams.Get(EnemyParamsHelper::SLOT_ACTIONS_TYPED_A), offset);
}

// Plays take-off or landing and asks for a message at the end. HandleMessageWhenActive uses that
// message to change state; without the notify flag the enemy would remain in a state that has no
// update of its own.
void SentinelNavigationModule::PlayOwnAnim(ResourceHandle anim)
{
    mAnimHelper.Play(muiAnimCue, anim, AnimCueParams::kNotifyEnd, kSentinelTakeOffTransition, kfSentinelTakeOffBlend,
                     0.0f, 1.0f, 1.0f, kSentinelTakeOffTransitionFlags);
}

// The main tree runs only while the enemy is not hovering, and the combat bank carries the same
// fact for other readers. EnterTakingOff sets it and ExitLanding clears it, so take-off and
// landing count as hovering too.
void SentinelNavigationModule::SetHovering(bool hovering)
{
    BaseEnemy& enemy = Enemy();
    enemy.mMainTree.Activate(!hovering);
    enemy.mCombatBank.mbIsHovering = hovering ? 1 : 0;
}

// Sends the flyer to the goal and makes it look at that same point, unlike the walker, which
// watches the target object.
void SentinelNavigationModule::FlyTo(const BXVector3& goal)
{
    mFlyer.NavigateTo(goal);
    mFlyer.mucLookMode = NavigationHelper::LOOK_POINT;
    mFlyer.mLookAtPoint = goal;
}

// True only when there is an attack module and it refuses navigation; no attack means free
// movement.
bool SentinelNavigationModule::AttackForbidsNavigation() const
{
    auto* attack = static_cast<AttackModule*>(Enemy().mCombat.GetNextModule(EnemyCombatModule::kLayerAttack));
    return attack != nullptr && !attack->CanNavigate();
}

// Handles the messages for holding, the take-off animation, slowing down and the timer that ends
// it. Everything else goes to the base class.
uint32_t SentinelNavigationModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgHoldMovement:
        // The flag is what the update methods look at. The speed is cleared here as well, so that
        // the enemy stops at once and not with the next update.
        mbHeld = true;
        StopVelocity();
        return BaseEnemyNavigationModule::HandleMessage(id, data);
    case kMsgReleaseMovement:
        mbHeld = false;
        return 0;
    // EnterTakingOff posts this message to the enemy itself; the animation and its start actions
    // run when it arrives.
    case kMsgPlayTakeOff:
        PlayOwnAnim(mhTakeOffAnim);
        FireActions(kActionsTakeOffStart);
        return 1;
    case kMsgSlowDown: {
        const auto* slow = static_cast<const SlowDown_MsgData*>(data);
        // A missing record or a duration that is not above zero changes nothing, but the message
        // still counts as handled.
        if (slow == nullptr || !(slow->mfDuration > 0.0f))
            return 1;
        Enemy().mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagSlowed;
        // The timer is reset before it is started, so a second slow-down replaces the first: its
        // factor applies and its full duration runs from now.
        GLAPIGameObj::TimerReset(muiSpeedTimer);
        GLAPIGameObj::TimerSetInterval(muiSpeedTimer, slow->mfDuration);
        GLAPIGameObj::TimerStart(muiSpeedTimer);
        mfSpeedFactor = slow->mfFactor;
        return 1;
    }
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        // Other timers of this object are passed on, as only the slow-down timer belongs here.
        if (timer == nullptr || timer->handle != muiSpeedTimer)
            return BaseEnemyNavigationModule::HandleMessage(id, data);
        BaseEnemy& enemy = Enemy();
        mfSpeedFactor = 1.0f;
        enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagSlowed;
        // The web level is cleared only if no web stun is under way, so a running stun keeps its
        // level.
        if (enemy.mWebStun.GetCurrentState(0) == kNoState)
            enemy.mWebStun.mfWebLevel = 0.0f;
        // The reply tells the timer to stop, since one firing ends the slow-down.
        timer->reply = GOTimer::kReplyStop;
        return 1;
    }
    default:
        return BaseEnemyNavigationModule::HandleMessage(id, data);
    }
}

// Turns animation ends into state changes and offers the other messages to the walker first. A
// return of 1 from the walker means it has dealt with the message, and the base class does not see
// it.
uint32_t SentinelNavigationModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == NavigationHelper::kMsgStartJump) {
        JumpTurnBrainOff();
        mWalker.HandleMessageWhenActive(id, data);
        return 1;
    }
    if (id == kMsgAnimEnd) {
        // During take-off and landing an animation end belongs to this module and leads to
        // hovering or walking. In the other states it is the walker's, for instance after a turn
        // or a jump.
        const uint32_t state = GetCurrentState(0);
        if (state == STATE_TAKING_OFF) {
            SetNextState(STATE_HOVERING, 0);
            return 1;
        }
        if (state == STATE_LANDING) {
            SetNextState(STATE_WALKING, 0);
            return 1;
        }
        return mWalker.HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
    }
    if (mWalker.HandleMessageWhenActive(id, data) == 1)
        return 1;
    return BaseEnemyNavigationModule::HandleMessageWhenActive(id, data);
}

// Starts afresh on foot: both helpers are stopped, get the current animation helper again and the
// walker looks at the present target, which may have changed since Init.
void SentinelNavigationModule::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyNavigationModule::Activate(data);
    mWalker.Stop();
    mFlyer.Stop();
    mWalker.mAnimTree = mAnimHelper;
    mFlyer.mAnimTree = mAnimHelper;
    mWalker.mucLookMode = NavigationHelper::LOOK_OBJECT;
    mWalker.mhLookAtObject = Enemy().mAIBank.mhTarget;
    SetNextState(STATE_WALKING, 0);
}

void SentinelNavigationModule::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // Both helpers are stopped regardless of the state, so neither keeps a goal from before.
    mWalker.Stop();
    mFlyer.Stop();
    // The state left: exit handlers have run, so a pending request or the
    // last state entered tells where the module stood.
    uint32_t state = GetNextState(0);
    if (state >= STATE_COUNT)
        state = muiLastState;
    BU_ASSERT(state < STATE_COUNT, "the module always stands in one of its five states");
    if (state == STATE_WALKING || state == STATE_MOVE_TO_HOVER || state == STATE_HOVERING)
        SetHovering(false);
    BaseEnemyNavigationModule::Deactivate(data);
}

// The combat slot's position, or a point at FLT_MAX when no slot is held. If a combat zone is set,
// a destination outside it is replaced by the zone's fallback point, and that covers the missing
// slot too.
BXVector3 SentinelNavigationModule::GetWantedCombatPos() const
{
    const CombatSlot* slot = Enemy().mEnemyBank.mpCombatSlot;
    BXVector3 destination = slot != nullptr ? slot->mvPosition : BXVector3(FLT_MAX, 0.0f, 0.0f);
    if (mhCombatZone != kNoGameObjHandle && gpAPIZone != nullptr &&
        !gpAPIZone->IsPointInZone(mhCombatZone, nullptr, destination))
        destination = mvZoneFallback;
    return destination;
}

// Sets the walker's speed from the curve over horizontal distance. mfWalkSpeed keeps the plain
// curve value, so the factors do not pile up from one call to the next: 4 from the curve, slowed
// by 0.5 and multiplied by 2, gives 4.
void SentinelNavigationModule::ComputeWalkSpeed(const BXVector3& from, const BXVector3& to, float multiplier)
{
    if (!(mfWalkAcceleration * multiplier < 0.0f))
        mWalker.mfAcceleration = mfWalkAcceleration * multiplier;
    // A curve that was not found keeps the last speed.
    if (mhWalkSpeedCurve != kNoResourceHandle && gpAPICurve != nullptr)
        mfWalkSpeed = gpAPICurve->GetYFromXAbs(mhWalkSpeedCurve, SentinelHorizontalDistance(from, to));
    mWalker.mfWantedSpeed = mfWalkSpeed * mfSpeedFactor * multiplier;
}

// The flying counterpart of ComputeWalkSpeed, without a multiplier. The slow-down factor is
// applied to the helper's speed only and mfHoverSpeed stays unscaled.
void SentinelNavigationModule::ComputeHoverSpeed()
{
    if (!(mfHoverAcceleration < 0.0f))
        mFlyer.mfAcceleration = mfHoverAcceleration;
    if (mhHoverSpeedCurve != kNoResourceHandle && gpAPICurve != nullptr)
        mfHoverSpeed = gpAPICurve->GetYFromXAbs(mhHoverSpeedCurve,
                                                SentinelHorizontalDistance(Enemy().mAIBank.mvPosition, mvHoverPoint));
    mFlyer.mfWantedSpeed = mfHoverSpeed * mfSpeedFactor;
}

void SentinelNavigationModule::EnterWalking(uint32_t)
{
    muiLastState = STATE_WALKING;
    // Starting at the full interval lets a turn begin right away if the target is behind the
    // enemy.
    mfTurnClock = kfSentinelTurnInterval;
    mWalker.NavigateTo(GetWantedCombatPos());
    mbVelocityOwned = true;
}

void SentinelNavigationModule::ExitWalking(uint32_t)
{
    mWalker.Stop();
}

// One step on foot, with the checks in order of weight: being held, taking off, a turn under way,
// starting a turn, and then walking. The earlier ones return, so a turn is not disturbed by a new
// path.
void SentinelNavigationModule::UpdateWalking(float dt)
{
    BaseEnemy& enemy = Enemy();
    mWalker.mucLookMode = NavigationHelper::LOOK_OBJECT;
    mWalker.mhLookAtObject = enemy.mAIBank.mhTarget;
    mfTurnClock += dt;
    if (mbHeld || AttackForbidsNavigation()) {
        mWalker.Stop();
        // The velocity is cleared once, on the first update of a hold. After that it is left
        // alone, so that an attack can move the enemy by itself.
        if (mbVelocityOwned) {
            mbVelocityOwned = false;
            StopVelocity();
        }
        return;
    }
    mbVelocityOwned = true;
    const BXVector3 wanted = GetWantedCombatPos();
    const BXVector3 position = enemy.mAIBank.mvPosition;
    const BXVector3 forward = enemy.mAIBank.mvAxisZ;
    const BXVector3 target = enemy.mAIBank.mvTargetPosition;
    // Where the walker is heading now. The drift to the wanted position tells whether that goal is
    // out of date.
    const BXVector3 current = mWalker.mDestination;
    const BXVector3 drift = current - wanted;
    const float driftSq = drift * drift;

    const BXVector3 away = wanted - position;
    // Flying has to be enabled in the record and the goal far enough away. With a take-off
    // distance of 15 the limit is 225, and a goal 12 and 9 units off on two axes just reaches it.
    if (mpParams != nullptr && mpParams->ReadField<uint32_t>(kParamHoverEnabled, 0) != 0 &&
        away * away >= mfTakeOffDistanceSq) {
        SetNextState(STATE_MOVE_TO_HOVER, 0);
        return;
    }

    BXVector3 toTarget = target - position;
    toTarget.y = 0.0f;
    const float length = std::sqrt(toTarget * toTarget);
    // A target straight above or below has no horizontal direction, and dividing by its length
    // would fail, so the world Z axis stands in.
    const BXVector3 unit = length > kfSentinelTinyLength ? toTarget * (1.0f / length) : BXVector3(0.0f, 0.0f, 1.0f);
    // The cosine between facing and target: 1 is straight ahead, 0 is sideways and below 0 the
    // target is behind.
    const float facing = unit * forward;

    if (mbTurning) {
        // Time is up: the turn is dropped even if the enemy does not face the target yet, and the
        // next update walks on.
        if (mfTurnDuration <= mfTurnClock) {
            mbTurning = false;
            return;
        }
        // A cosine of 0.95 is about 18 degrees. The clock goes to 0.5, so another turn can start
        // 0.5 s later and not after the full second.
        if (facing > kfSentinelTurnDoneCosine) {
            mbTurning = false;
            mfTurnClock = kfSentinelTurnClockAfterTurn;
            // A walker that still has somewhere to go needs its path again after the turn; one
            // that stands only keeps looking at the target.
            if (Stopped(mWalker))
                mWalker.mMoveHelper.SetLookPos(target, BXVector3::sUnitY);
            else
                mWalker.NavigateTo(wanted);
        }
        return;
    }
    // Turns round only if the destination is a real place, the last turn is long enough ago and
    // the target is behind. The velocity is cleared, so the enemy turns on the spot.
    if (current * current < kfSentinelFarAwaySq && mfTurnClock >= kfSentinelTurnInterval && facing < 0.0f) {
        mbTurning = true;
        mfTurnClock = 0.0f;
        mWalker.Rotate180(target, mfTurnRate);
        mWalker.mMoveHelper.SetLookPos(target, BXVector3::sUnitY);
        StopVelocity();
        return;
    }

    bool navigated = false;
    // A goal that has moved too far gets a new path at once.
    if (driftSq >= mfDestinationDriftSq) {
        mWalker.NavigateTo(wanted);
        navigated = true;
    } else if ((mWalker.mbNearDestination || Stopped(mWalker)) && mWalker.mucState != NavigationHelper::STATE_FAILED &&
               SentinelSquared(position.x - wanted.x) + SentinelSquared(position.z - wanted.z) >= mfRepathDistanceSq) {
        mWalker.NavigateTo(wanted);
        navigated = true;
    }
    // Standing still, the enemy goes on facing the target.
    if (!navigated && Stopped(mWalker))
        mWalker.mMoveHelper.SetLookPos(target, BXVector3::sUnitY);

    mvDestination = wanted;
    // The speed is set before the movement step so that this update already uses it.
    ComputeWalkSpeed(position, mvDestination, 1.0f);
    mWalker.UpdateMovement(dt);
    if (!mWalker.mbPaused && !mWalker.IsJumping())
        mWalker.mMoveHelper.UpdateLook(dt, kSelf, false, false);
    // The flag remembers that the brain was switched off, so each switch happens once at the start
    // and once at the end of a jump.
    if (mWalker.IsJumping() && !mbBrainPausedForJump) {
        JumpTurnBrainOff();
        mbBrainPausedForJump = true;
    } else if (!mWalker.IsJumping() && mbBrainPausedForJump) {
        JumpTurnBrainOn();
        mbBrainPausedForJump = false;
    }
    PickWalkingAnim(dt);
}

// Chooses the walk by the angle between facing and actual velocity, as the enemy looks at its
// target while it walks elsewhere. An angle of 0.5 plays the forward walk, 1.6 the positive side
// and -1.6 the negative side.
void SentinelNavigationModule::PickWalkingAnim(float dt)
{
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    const float angle = MathUtil::GetHorizontalAngle(Enemy().mAIBank.mvAxisZ, BXVector3(velocity));
    ResourceHandle anim = mhSideAnimNegative;
    if (std::fabs(angle) <= kfSentinelForwardAngle)
        anim = mhForwardAnim;
    else if (angle > 0.0f)
        anim = mhSideAnimPositive;
    mWalker.mauiAnims[NavigationHelper::ANIM_WALK] = anim;
    mWalker.mbAnimsEnabled = true;
    mWalker.PlayMovementInProgressAnim(dt);
}

// May move the goal to a point diagonally in front of the target, then tests the way there.
// Returns true if the straight line is blocked, which makes the caller ask for a path; goal keeps
// its new value either way.
bool SentinelNavigationModule::ComputeOverShootPoint(BXVector3& goal)
{
    BaseEnemy& enemy = Enemy();
    const BXVector3 position = enemy.mAIBank.mvPosition;
    const GameObjHandle target = enemy.mAIBank.mhTarget;
    BXVector3 side;
    BXVector3 at;
    BXVector3 origin;
    // The hero's position comes from the shared player data, other targets are asked for theirs.
    // Both branches end with the target's right axis, forward axis and origin.
    if (target == PlayerData::smPlayerInfo.mhHero) {
        const BXMatrix4 hero = PlayerData::smHeroPos;
        side = hero.GetRow(BXMatrix3::kRightRow);
        at = hero.GetRow(BXMatrix3::kAtRow);
        origin = hero.GetTranslation();
    } else {
        BUVector3 x(1.0f, 0.0f, 0.0f);
        BUVector3 z(0.0f, 0.0f, 1.0f);
        BUVector3 p(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(target, nullptr, &x, nullptr, &z, &p);
        side = x;
        at = z;
        origin = p;
    }

    // Only if target and goal lie in the same general direction from the enemy does the flight
    // lead past the target.
    if ((origin - position) * (goal - position) > 0.0f) {
        // Picks the front diagonal on the enemy's own side of the target: front right if the enemy
        // stands to the right, front left otherwise. With a radius of 5 the point lies about 3.54
        // along each axis.
        BXVector3 offset = side * (position - origin) > 0.0f ? at + side : at - side;
        const float length = std::sqrt(offset * offset);
        offset = length > kfSentinelTinyLength ? offset * (mfOvershootRadius / length)
                                               : BXVector3(0.0f, 0.0f, mfOvershootRadius);
        BXVector3 candidate = origin + offset;
        // Takes the goal's height, since the offset follows the target's axes and could tilt.
        candidate.y = goal.y;
        Enums::PathfindingMovementType_e type = Enums::PATHFINDINGMOVEMENTTYPE_0;
        // The new point counts only if there is nav mesh below it and its movement type is neither
        // of the two excluded ones. Otherwise the original goal stays.
        if (PathfindingManager::GetNavMeshMovementTypeUnderPoint(candidate, type, kfSentinelNavMeshSearchUp) &&
            type != Enums::PATHFINDINGMOVEMENTTYPE_7 && type != Enums::PATHFINDINGMOVEMENTTYPE_8)
            goal = candidate;
    }

    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn ray;
    // The ray starts at the goal's height, not the enemy's, and runs level, so it tests the line
    // at flight height. The enemy itself is ignored.
    ray.start = BUVector3(position.x, goal.y, position.z);
    ray.rayVector = BUVector3(goal.x - position.x, 0.0f, goal.z - position.z);
    ray.radius = 0.0f;
    ray.environmentMask = kSentinelRayEnvironmentMask;
    ray.ignoredObject = enemy.mhSelf;
    PSRayIntersectionOut hit;
    return gpAPIPhysic->RayIntersect(ray, hit) != 0;
}

// Finds the part of the path worth flying. True means the flight can start here; false with start
// filled in means walk to start first; false with start untouched means there is no such part.
bool SentinelNavigationModule::ComputeHoverPoint(BXVector3& start, BXVector3& end) const
{
    const GameObjHandle spline = mPathModule.mhSpline;
    if (gpAPIBSpline == nullptr || spline == kNoGameObjHandle)
        return false;
    const unsigned int count = gpAPIBSpline->GetNodeCount(spline, nullptr);
    // A path needs two nodes to have a segment.
    if (count < 2)
        return false;
    const auto node = [&](unsigned int index) {
        BUVector3 p(0.0f, 0.0f, 0.0f);
        gpAPIBSpline->GetNodePosition(spline, nullptr, index, p, nullptr, nullptr);
        return BXVector3(p);
    };
    // A path of one segment is taken whole, whatever its length.
    if (count == 2) {
        start = node(0);
        end = node(1);
        return true;
    }
    // Node positions are shares of the spline, so their difference times the length gives the
    // distance: nodes at 0.25 and 0.75 on a length of 40 are 20 apart.
    const float length = gpAPIBSpline->GetLength(spline, nullptr);
    for (unsigned int i = 1; i < count; ++i) {
        const float segment = (gpAPIBSpline->GetNodePosInSpline(spline, nullptr, i) -
                               gpAPIBSpline->GetNodePosInSpline(spline, nullptr, i - 1)) *
                              length;
        if (segment > mfMinFlightSegment) {
            start = node(i - 1);
            end = node(i);
            // The first segment begins where the path does, so take-off can follow at once. A
            // later one has to be reached on foot.
            return i == 1;
        }
    }
    return false;
}

// Decides between flying straight to the goal and asking for a path first.
void SentinelNavigationModule::EnterMoveToHover(uint32_t)
{
    muiLastState = STATE_MOVE_TO_HOVER;
    BaseEnemy& enemy = Enemy();
    const BXVector3 position = enemy.mAIBank.mvPosition;
    BXVector3 goal = GetWantedCombatPos();
    // A great height difference asks for a path without further tests. ComputeOverShootPoint then
    // does not run, so the goal is moved only for a direct flight or a blocked one.
    if (std::fabs(goal.y - position.y) > kfMaxDirectHeight || ComputeOverShootPoint(goal)) {
        mbPathRequestPending = true;
        mPathModule.RequestPath(position, goal);
        mbVelocityOwned = true;
        return;
    }
    SetNextState(STATE_TAKING_OFF, 0);
    // The flyer gets its goal before the take-off ends, because UpdateHovering lands as soon as it
    // finds the flyer stopped.
    FlyTo(goal);
}

// Waits for the path asked for on entry, then either takes off or walks to where the flight
// begins.
void SentinelNavigationModule::UpdateMoveToHover(float dt)
{
    if (AttackForbidsNavigation() || mbHeld) {
        mWalker.Stop();
        if (mbVelocityOwned) {
            mbVelocityOwned = false;
            StopVelocity();
        }
    } else {
        mbVelocityOwned = true;
    }

    if (mbPathRequestPending) {
        const uint8_t state = mPathModule.mucPathState;
        // Without a path there is nothing to fly along, and the enemy goes back to walking.
        if (state == PathfindingModule::PATHSTATE_NO_PATH) {
            SetNextState(STATE_WALKING, 0);
        } else if (state == PathfindingModule::PATHSTATE_FOLLOWING) {
            mbPathRequestPending = false;
            // Infinity marks a point that has not been set; the check further down depends on it.
            BXVector3 start(INFINITY, INFINITY, INFINITY);
            BXVector3 end(INFINITY, INFINITY, INFINITY);
            if (ComputeHoverPoint(start, end)) {
                mvHoverPoint = end;
                SetNextState(STATE_TAKING_OFF, 0);
                // The flight goes to the end of the chosen segment, and mvHoverPoint keeps that
                // point for the hover speed curve.
                FlyTo(end);
            } else if (SentinelIsFinite(start)) {
                // A long segment exists further along, so the enemy hurries to its start at twice
                // the speed and decides again on arrival.
                mWalker.NavigateTo(start);
                ComputeWalkSpeed(Enemy().mAIBank.mvPosition, start, kfSentinelToSegmentSpeed);
            } else {
                mWalker.NavigateTo(GetWantedCombatPos());
            }
        }
        return;
    }

    mWalker.UpdateMovement(dt);
    if (!mWalker.mbPaused && !mWalker.IsJumping())
        mWalker.mMoveHelper.UpdateLook(dt, kSelf, false, false);
    // Arrived: decide again from here.
    if (Stopped(mWalker) && gpAPILogic != nullptr)
        gpAPILogic->ForceStateTransition();
}

// Takes back the doubled speed and acceleration of the walk to a segment, which would otherwise
// carry over into the next walk.
void SentinelNavigationModule::ExitMoveToHover(uint32_t)
{
    if (!(mfWalkAcceleration < 0.0f))
        mWalker.mfAcceleration = mfWalkAcceleration;
    mWalker.mfWantedSpeed = mfWalkSpeed * mfSpeedFactor;
}

// The animation is started by a posted message and not directly from here, while the hovering flag
// is set at once.
void SentinelNavigationModule::EnterTakingOff(uint32_t)
{
    muiLastState = STATE_TAKING_OFF;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPlayTakeOff, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    SetHovering(true);
}

void SentinelNavigationModule::ExitTakingOff(uint32_t)
{
    FireActions(kActionsTakeOffEnd);
}

// Switches gravity off for the flight and keeps the old value for ExitHovering. All parameters are
// read first, so that the others are written back unchanged.
void SentinelNavigationModule::EnterHovering(uint32_t)
{
    muiLastState = STATE_HOVERING;
    mHoverSound.Start();
    BU_ASSERT(!mbGravitySaved, "hovering is entered once before it is left");
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        mvSavedGravity = BXVector3(params.gravity);
        mbGravitySaved = true;
        params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    }
    FireActions(kActionsHoverStart);
}

void SentinelNavigationModule::UpdateHovering(float dt)
{
    // The sound's variable is 1 at normal speed and 0 while slowed.
    mHoverSound.UpdateVariable(mfSpeedFactor >= 1.0f ? 1.0f : 0.0f);
    // A hold, a forbidding attack, a nearby goal or a stopped flyer all end the flight. The
    // landing is requested before any further movement is made.
    if (mbHeld || AttackForbidsNavigation() || mFlyer.mbNearDestination || Stopped(mFlyer)) {
        SetNextState(STATE_LANDING, 0);
        return;
    }
    ComputeHoverSpeed();
    mFlyer.UpdateMovement(dt);
    if (!mFlyer.mbPaused && !mFlyer.IsJumping())
        mFlyer.mMoveHelper.UpdateLook(dt, kSelf, false, false);
}

// Undoes EnterHovering. The parameters are read again and only gravity is replaced, so other
// changes made during the flight survive.
void SentinelNavigationModule::ExitHovering(uint32_t)
{
    mHoverSound.Stop();
    mFlyer.Stop();
    if (gpAPIPhysic != nullptr) {
        BU_ASSERT(mbGravitySaved, "the gravity hovering took is given back");
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity = mvSavedGravity;
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    }
    mbGravitySaved = false;
    FireActions(kActionsHoverEnd);
}

// Stops the enemy in the air and plays the landing, whose end message leads back to walking.
void SentinelNavigationModule::EnterLanding(uint32_t)
{
    muiLastState = STATE_LANDING;
    PlayOwnAnim(mhLandingAnim);
    StopVelocity();
    FireActions(kActionsLandingStart);
}

// The hovering flag is cleared only here, after the landing has finished, which lets the main tree
// run again.
void SentinelNavigationModule::ExitLanding(uint32_t)
{
    FireActions(kActionsLandingEnd);
    SetHovering(false);
}
