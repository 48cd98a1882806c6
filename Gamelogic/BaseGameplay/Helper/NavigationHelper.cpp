/*
 * Steers one body by rewriting its linear velocity on each walking or flying update, with mucState
 * choosing the branch. NavigateTo stores the goal and requests a path; UpdateMovement then walks
 * through Advance or flies through UpdateJump. Advance puts the wanted vector in mDesired, derives
 * mMoveDirection from it and turns that into a velocity, so those steps must keep their order. A
 * jump also needs two calls from outside: the posted start message and the anim ends, which move
 * mucJumpPhase on. Once Halt has set failed or arrived, updates do nothing until NavigateTo is
 * called again.
 */
#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The object's own animation tree.
constexpr float kfInfinity = HUGE_VALF;
// Stands for no destination and no jump target. StartJump checks that the jump target is valid
// before it uses it.
const BXVector3 kNowhere(kfInfinity, kfInfinity, kfInfinity);

// Largest 15-bit draw.
constexpr float kfDrawMax = 32767.0f;

// Anim timing: blend, walk start offset range, walk playback-speed range.
constexpr float kfDefaultTransition = 0.2f;
constexpr float kfDefaultStartMin = 0.0f;
constexpr float kfDefaultStartMax = 0.5f;
constexpr float kfDefaultSpeedMin = 0.95f;
constexpr float kfDefaultSpeedMax = 1.05f;

// Look control: zone 20 to 50 degrees, 5 to 180 degrees per second.
constexpr float kfLookZoneMin = 0.34906584f;
constexpr float kfLookZoneMax = 0.87266463f;
constexpr float kfLookSpeedMin = 0.08726646f;
constexpr float kfLookSpeedMax = 3.1415927f;

// Path following and avoidance queries.
constexpr float kfPathReach = 2.0f;
constexpr float kfPathSecondReach = 2.0f;
constexpr float kfAvoidanceHorizon = 2.0f;
constexpr float kfAvoidanceRadius = 2.5f;
constexpr float kfAvoidanceMargin = 0.05f;
constexpr float kfAvoidanceWeight = 0.5f;

// Squared lengths below which a vector counts as none.
constexpr float kfTinySq = 1e-6f;
// kfTinySq corresponds to a length of 0.001. This one corresponds to 0.000001, the same length
// that kfTinyLength gives for unsquared tests.
constexpr float kfZeroSq = 1e-12f;
constexpr float kfTinyLength = 1e-6f;

// Play requests: mode 1 loops, mode 16 reports its end.
constexpr uint32_t kModeLoop = AnimCueParams::kLoop;
constexpr uint32_t kModeNotifyEnd = AnimCueParams::kNotifyEnd;
constexpr uint32_t kModeTurn = 0;
constexpr uint8_t kTransitionBlend = 1;
constexpr uint8_t kTransitionBlendEnded = 2;
constexpr uint8_t kTransitionNone = 0;
constexpr uint32_t kPlayFlags = AnimCueParams::kDefaultTransitionFlags;
constexpr uint32_t kTurnFlags = 1;
constexpr float kfFullWeight = 1.0f;
constexpr float kfNormalSpeed = 1.0f;

BXVector3 OwnerPos()
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

BXVector3 LinearVelocity()
{
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    return velocity;
}

void SetLinearVelocity(const BXVector3& velocity)
{
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
}

// Both ends can come up: a draw of 0 gives low and 32767 gives high. With 0.95 and 1.05, a draw of
// 16384 gives about 1.0.
float Draw(float low, float high)
{
    return low + static_cast<float>(MathUtil::smRandGen.Rand()) * (high - low) / kfDrawMax;
}

} // namespace

// The avoidance phase starts at a random value, so helpers created together tend to run their
// avoidance queries on different updates.
NavigationHelper::NavigationHelper()
    : mAnimTree(AnimTreeHelper::kOwnTree, kSelf), mfTransitionTime(kfDefaultTransition), mfStartOffsetMin(kfDefaultStartMin),
      mfStartOffsetMax(kfDefaultStartMax), mfPlaySpeedMin(kfDefaultSpeedMin), mfPlaySpeedMax(kfDefaultSpeedMax),
      muiAvoidancePhase(MathUtil::smRandGen.Rand() % kAvoidancePhases), mLookAtPoint(FLT_MAX, FLT_MAX, FLT_MAX),
      mDestination(kNowhere), mJumpTarget(kNowhere)
{
    // Until the owner fills in the main layer, HasAnims is false and PlayAnim returns early, so
    // the helper can move a body without any animation.
    std::fill(std::begin(mauiAnims), std::end(mauiAnims), kNoAnim);
    mMoveHelper.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mMoveHelper.SetLookAxis(BXVector3::sUnitY);
    mMoveHelper.SetLookZone(kfLookZoneMin, kfLookZoneMax);
    mMoveHelper.SetLookMaxSpeed(kfLookSpeedMin, kfLookSpeedMax);
}

// A call during a jump is dropped, not queued, so the caller has to ask again after landing. The
// walk anim starts here even when the path is still pending.
void NavigationHelper::NavigateTo(const BXVector3& destination)
{
    if (mucState == STATE_JUMPING)
        return;
    mbNavigating = true;
    mDestination = destination;
    mucState = STATE_MOVING;
    mbNearDestination = false;
    mJumpTarget = kNowhere;
    // With a pathfinding module the walk waits until UpdateMovement sees the path being followed.
    // Without one the state stays at moving and the next update heads straight for the
    // destination.
    if (mpPathfinding != nullptr) {
        mpPathfinding->RequestPath(OwnerPos(), destination);
        mucState = STATE_WAITING;
    }
    ComputeLookAtDirection();
    PlayMovementInProgressAnim(0.0f);
}

// Failed and arrived are resting states: mbNavigating stays true in them, so the state test is
// what keeps a finished walk from starting again. Pausing also freezes the jump timer, because
// UpdateJump is reached only from here.
void NavigationHelper::UpdateMovement(float dt)
{
    if (mbPaused || !mbNavigating || mucState == STATE_FAILED || mucState == STATE_ARRIVED)
        return;
    const BXVector3 position = OwnerPos();
    // A jump ignores the path state and the arrival test until it has ended, so the path cannot
    // pull the body off its flight.
    if (mucState == STATE_JUMPING) {
        UpdateJump(dt, position);
        return;
    }
    if (mpPathfinding == nullptr) {
        Advance(dt, position, mDestination);
        return;
    }
    switch (mpPathfinding->mucPathState) {
    case PathfindingModule::PATHSTATE_FOLLOWING:
        AdvanceWithPathfinding(dt, position);
        break;
    case PathfindingModule::PATHSTATE_QUEUED:
        mucState = STATE_WAITING;
        break;
    case PathfindingModule::PATHSTATE_NO_PATH:
        Halt(STATE_FAILED);
        break;
    default:
        break;
    }
}

// Ends a walk but keeps mDestination and mbNavigating as they are; Stop is what clears those. The
// zero velocity includes the vertical part.
void NavigationHelper::Halt(uint8_t state)
{
    mucState = state;
    PlayMovementFinishedAnim();
    SetLinearVelocity(BXVector3::sZero);
}

void NavigationHelper::AdvanceWithPathfinding(float dt, const BXVector3& position)
{
    BXVector3 next;
    switch (mpPathfinding->PathAdvance(&next, false, false, kfPathReach, kfPathSecondReach, false)) {
    case PathfindingModule::PATHADVANCE_FOLLOW:
        if (next.SquaredLength() > kfTinySq)
            Advance(dt, position, next);
        break;
    // If Advance has already come within the near radius, mbNearDestination is set and the first
    // end report is enough to finish.
    case PathfindingModule::PATHADVANCE_END:
        // The path may end short of the destination: the second report ends the walk.
        if (!mbNearDestination)
            mbNearDestination = true;
        else
            Halt(STATE_ARRIVED);
        break;
    case PathfindingModule::PATHADVANCE_FAILED:
        Halt(STATE_FAILED);
        break;
    case PathfindingModule::PATHADVANCE_SPECIAL_LINK:
        // The jump does not start here. The target is stored and a message posted, and
        // HandleMessageWhenActive calls StartJump only if the state is still jumping when that
        // message arrives. Until then the start phase makes UpdateJump do nothing.
        mJumpTarget = mpPathfinding->mSpecialDestination;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgStartJump, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        mucJumpPhase = JUMPPHASE_START;
        mucState = STATE_JUMPING;
        break;
    default:
        break;
    }
}

// Moving 1.5 units in 1.25 seconds gives a speed of 1.2. A result of 0 makes Advance skip the
// avoidance query and the change of playback speed.
float NavigationHelper::WalkAnimSpeed() const
{
    const ResourceHandle walk = mauiAnims[ANIM_WALK];
    if (walk == kNoAnim)
        return 0.0f;
    const ResourceHandle anim = AnimUtil::GetCueFirstAnim(walk);
    if (anim == kNoResourceHandle)
        return 0.0f;
    BUVector3 moved(0.0f, 0.0f, 0.0f);
    BUVector4 turned(0.0f, 0.0f, 0.0f, 1.0f);
    if (!gpAPIAnimation->AnimationGetMoveBoneFinalPosition(anim, &moved, &turned))
        return 0.0f;
    const float duration = gpAPIAnimation->AnimationGetDuration(anim);
    if (duration <= 0.0f)
        return 0.0f;
    return std::sqrt(BXVector3(moved).SquaredLength()) / duration;
}

// One walking step. Arrival is measured to mDestination, not to the target, which may be just the
// next path point. Height is ignored, so a body directly above or below the destination counts as
// arrived.
void NavigationHelper::Advance(float dt, const BXVector3& position, const BXVector3& target)
{
    const float dx = mDestination.x - position.x;
    const float dz = mDestination.z - position.z;
    const float distanceSq = dx * dx + dz * dz;
    // The flag stays set if the body is pushed away again; NavigateTo clears it for the next walk.
    if (distanceSq < mfNearRadiusSq)
        mbNearDestination = true;
    // The limit 0.25 is a squared distance, so the walk ends within 0.5 units.
    if (distanceSq < kfArrivedDistanceSq) {
        Halt(STATE_ARRIVED);
        return;
    }
    // This also ends the waiting state once a requested path is being followed.
    mucState = STATE_MOVING;
    const float currentSpeed = std::sqrt(LinearVelocity().SquaredLength());

    if (mpAvoidance == nullptr || !mbAvoidanceEnabled) {
        UpdateMoveDirection(dt, position, target);
        ComputeLookAtDirection();
        PlayMovementInProgressAnim(dt);
        UpdateVelocity(dt, currentSpeed, mfWantedSpeed);
        return;
    }

    // Avoidance runs on one update in four; in between the agent keeps
    // steering along its last desired vector.
    muiAvoidancePhase = (muiAvoidancePhase + 1) % kAvoidancePhases;
    BXVector3 steering = mDesired.IsValid() ? position + mDesired : target;
    // A wanted speed of zero or less means the walk anim sets the pace, so the speed is then
    // measured from that anim, or is 0 when anims are off.
    const bool animDriven = !(mfWantedSpeed > 0.0f);
    float speed = !animDriven ? mfWantedSpeed : (mbAnimsEnabled ? WalkAnimSpeed() : 0.0f);

    if (muiAvoidancePhase == 0 && speed > kfTinyLength) {
        BXVector3 desired = target - position;
        // With the target at the body's own position there is no direction to scale, so this
        // update leaves direction and velocity unchanged.
        if (desired.SquaredLength() <= kfZeroSq)
            return;
        // Scaling the offset to the walking speed turns it into the velocity the avoidance query
        // expects as its preference.
        desired.SetLength(speed);
        BXVector2 answer;
        // The answer is a vector on the ground plane: its y is the world z. The height part comes
        // from the desired velocity, and when no answer is found the desired velocity is used as
        // it stands.
        if (mpAvoidance->GetOptimalVelocity(desired, answer, kfAvoidanceHorizon, kfAvoidanceRadius, speed,
                                            kfAvoidanceMargin, false, kNoGameObjHandle, kfAvoidanceWeight))
            mAvoidanceVelocity = BXVector3(answer.x, desired.y, answer.y);
        else
            mAvoidanceVelocity = desired;
        // Adding the position makes UpdateMoveDirection store exactly this velocity in mDesired,
        // which is what the following updates without a query steer by.
        steering = position + mAvoidanceVelocity;
        const float avoidanceSpeed = std::sqrt(mAvoidanceVelocity.SquaredLength());
        if (!animDriven) {
            speed = avoidanceSpeed;
        } else if (mbAnimsEnabled && mauiAnims[ANIM_MAIN_LAYER] != kNoAnim) {
            const float walkSpeed = WalkAnimSpeed();
            // Playback is scaled so that the anim covers ground at the avoidance speed: 0.9
            // against a walk speed of 1.2 plays at 0.75. The test also keeps the division from
            // using zero.
            if (walkSpeed > 0.0f) {
                AnimCueGetParams cue = mAnimTree.GetCueQuery();
                cue.muiNameCRC = mauiAnims[ANIM_MAIN_LAYER];
                gpAPIAnimation->AnimCueSetSpeed(mAnimTree.GetObject(), nullptr, cue, avoidanceSpeed / walkSpeed);
            }
        }
    }
    // UpdateMoveDirection has to come first, because the look control reads mDesired and
    // UpdateVelocity reads mMoveDirection.
    UpdateMoveDirection(dt, position, steering);
    ComputeLookAtDirection();
    PlayMovementInProgressAnim(dt);
    UpdateVelocity(dt, currentSpeed, speed);
}

void NavigationHelper::UpdateMoveDirection(float dt, const BXVector3& position, const BXVector3& target)
{
    mDesired = target - position;
    if (mucLookMode == LOOK_DESIRED) {
        // The look control turns the body toward the desired vector; the velocity follows the body.
        BUVector3 front(0.0f, 0.0f, 1.0f);
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, &front, nullptr);
        mMoveDirection = front;
        return;
    }
    // The turn is limited to mfTurnRate times dt. At the default rate and 60 updates a second that
    // is about 12 degrees, so a 90 degree change takes seven limited steps and an eighth that
    // closes the last 6 degrees.
    if (mMoveDirection.IsValid() && mMoveDirection.SquaredLength() > kfTinySq) {
        const float angle = MathUtil::WrapAngle(MathUtil::GetHorizontalAngle(mMoveDirection, mDesired));
        const float step = mfTurnRate * dt;
        if (std::fabs(angle) > step) {
            // The horizontal angle is negative toward a positive turn about +Y: turn toward the desired vector.
            mMoveDirection.Rotate(BXVector3::sUnitY, angle <= 0.0f ? step : -step);
            return;
        }
    }
    // Reached when the rest of the turn fits in one step or there was no usable direction yet. The
    // length is copied too, but UpdateVelocity rescales it, so only the direction matters.
    mMoveDirection = mDesired;
}

void NavigationHelper::UpdateVelocity(float dt, float currentSpeed, float wantedSpeed)
{
    if (!mMoveDirection.IsValid() || mMoveDirection.SquaredLength() <= kfZeroSq)
        return;
    // Limiting the step to the remaining difference keeps the speed from swinging past the wanted
    // one, whether speeding up or slowing down.
    const float step = std::min(mfAcceleration * dt, std::fabs(wantedSpeed - currentSpeed));
    // From rest with acceleration 3, dt 0.1 and wanted speed 2, the step is 0.3 but the minimum
    // lifts the result to 0.8; the next update gives 1.1. Slowing down has no such minimum, so the
    // speed can reach zero.
    const float speed =
        currentSpeed < wantedSpeed ? std::max(currentSpeed + step, kfMinAcceleratedSpeed) : currentSpeed - step;
    BXVector3 velocity(mMoveDirection.x, 0.0f, mMoveDirection.z);
    // A direction that is almost vertical has no horizontal part to scale, so world +Z takes its
    // place.
    if (std::sqrt(velocity.SquaredLength()) < kfTinyLength)
        velocity = BXVector3(0.0f, 0.0f, speed);
    else
        velocity.SetLength(speed);
    // The body keeps its own vertical speed, so walking does not cancel a fall.
    velocity.y = LinearVelocity().y;
    SetLinearVelocity(velocity);
}

// Hands the current look target to mMoveHelper on each walking step, so a moving object is
// followed. When mDesired is too short to give a direction, nothing is set and the earlier look
// target stays.
void NavigationHelper::ComputeLookAtDirection()
{
    switch (mucLookMode) {
    case LOOK_DESIRED:
        if (mDesired.IsValid() && mDesired.SquaredLength() > kfTinySq) {
            BXMatrix3 look;
            look.FromUpAndWantedAt(BXVector3::sUnitY, mDesired);
            mMoveHelper.SetLookOri(look);
        }
        break;
    case LOOK_POINT:
        mMoveHelper.SetLookPos(mLookAtPoint, BXVector3::sUnitY);
        break;
    case LOOK_OBJECT: {
        BUVector3 position(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->GetPos(mhLookAtObject, nullptr, nullptr, nullptr, nullptr, &position);
        mMoveHelper.SetLookPos(position, BXVector3::sUnitY);
        break;
    }
    default:
        break;
    }
}

void NavigationHelper::PlayMovementInProgressAnim(float)
{
    if (!HasAnims())
        return;
    // Both draws happen before the check for a walk already playing, so each call uses up two
    // numbers of the shared generator. Moving them below the check would change what later users
    // of that generator draw.
    const float start = Draw(mfStartOffsetMin, mfStartOffsetMax);
    const float speed = Draw(mfPlaySpeedMin, mfPlaySpeedMax);
    const ResourceHandle walk = mauiAnims[ANIM_WALK];
    // Advance calls this on each step; without this check the walk would restart every time and
    // never get past its beginning.
    if (mAnimTree.GetPlaying(mauiAnims[ANIM_MAIN_LAYER]) == walk)
        return;
    PlayAnim(walk, kModeLoop, kTransitionBlend, mfTransitionTime, start, speed, kfFullWeight, kPlayFlags);
}

void NavigationHelper::PlayMovementFinishedAnim()
{
    if (!HasAnims())
        return;
    const ResourceHandle stop = mauiAnims[ANIM_STOP];
    if (mAnimTree.GetPlaying(mauiAnims[ANIM_MAIN_LAYER]) == stop)
        return;
    PlayAnim(stop, kModeLoop, kTransitionBlend, mfTransitionTime, 0.0f, kfNormalSpeed, kfFullWeight, kPlayFlags);
}

// Plays on the main layer and keeps the second layer in step with it. Walk and stop have partner
// anims there; for anything else, or when the partner is not set, the second layer is stopped.
void NavigationHelper::PlayAnim(ResourceHandle anim, uint32_t mode, uint8_t transition, float blend, float start,
                                float speed, float weight, uint32_t flags)
{
    const uint32_t main = mauiAnims[ANIM_MAIN_LAYER];
    if (main == kNoAnim || anim == kNoAnim)
        return;
    mAnimTree.Play(main, anim, mode, transition, blend, start, speed, weight, flags);
    const uint32_t second = mauiAnims[ANIM_SECOND_LAYER];
    if (second == kNoAnim)
        return;
    uint32_t partner = kNoAnim;
    if (anim == mauiAnims[ANIM_WALK])
        partner = mauiAnims[ANIM_WALK_SECOND];
    else if (anim == mauiAnims[ANIM_STOP])
        partner = mauiAnims[ANIM_STOP_SECOND];
    if (partner != kNoAnim) {
        // The partner gets the same blend, start offset and speed as the main anim so that the two
        // layers stay aligned, but it loops whatever the mode.
        mAnimTree.Play(second, partner, kModeLoop, transition, blend, start, speed, weight, flags);
        return;
    }
    // Without this stop, the partner of an earlier walk would go on playing under a turn.
    AnimCueGetParams cue = mAnimTree.GetCueQuery();
    cue.muiNameCRC = second;
    gpAPIAnimation->AnimCueStop(mAnimTree.GetObject(), nullptr, cue);
}

void NavigationHelper::Rotate180(const BXVector3& target, float speed)
{
    if (!HasAnims())
        return;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, &right, nullptr, nullptr, &position);
    // The sign of the dot product with the right axis tells the side. With right (1, 0, 0), the
    // owner at the origin and the target at (-2, 0, 3) it is -2, so the negative turn plays. A
    // target exactly ahead or behind gives 0 and takes the positive turn.
    const bool negativeSide = BXVector3(right) * (target - BXVector3(position)) < 0.0f;
    const ResourceHandle turn = mauiAnims[negativeSide ? ANIM_TURN_NEGATIVE : ANIM_TURN_POSITIVE];
    PlayAnim(turn, kModeTurn, kTransitionNone, 0.0f, 0.0f, speed, kfFullWeight, kTurnFlags);
}

uint32_t NavigationHelper::HandleMessageWhenActive(uint32_t id, void*)
{
    if (id != kMsgStartJump)
        return 0;
    // The jump may have been cancelled by Stop between posting and arrival. The message still
    // counts as handled, but nothing starts.
    if (mucState == STATE_JUMPING)
        StartJump(OwnerPos());
    return 1;
}

void NavigationHelper::PlayJumpAnim(ResourceHandle anim, const BXVector3& position, const BXVector3& facing)
{
    BXVector3 at(facing.x, 0.0f, facing.z);
    // A jump straight up or down has no horizontal direction to face, so the owner keeps its
    // present front.
    if (at.SquaredLength() <= kfTinySq) {
        BUVector3 front(0.0f, 0.0f, 1.0f);
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, &front, nullptr);
        at = front;
    }
    BXMatrix3 orientation;
    orientation.FromUpAndWantedAt(BXVector3::sUnitY, at);
    // The notice of the end is essential: HandleAnimEnd relies on it to leave the start and
    // landing phases.
    AnimCuePlay play(anim, kModeNotifyEnd, kTransitionBlendEnded, mfTransitionTime, 0.0f, kfNormalSpeed, kfFullWeight,
                     kPlayFlags);
    play.muiBone = mAnimTree.muiPlayValue;
    mAnimTree.PlayAndMove(mauiAnims[ANIM_MAIN_LAYER], play, position, orientation, false, nullptr, 0);
}

void NavigationHelper::StartJump(const BXVector3& position)
{
    if (!mJumpTarget.IsValid())
        return;
    mfJumpTimer = 0.0f;
    SetLinearVelocity(BXVector3::sZero);
    // A target at the same height counts as a jump up. The choice selects the start, loop and
    // landing anims and the vertical rule in UpdateJump.
    mucJumpDirection = position.y > mJumpTarget.y ? JUMP_DOWN : JUMP_UP;
    const ResourceHandle start = mauiAnims[mucJumpDirection == JUMP_DOWN ? ANIM_JUMP_DOWN_START : ANIM_JUMP_UP_START];
    // Without a start anim no end will come to lift it off: it is airborne at once.
    if (!HasAnims() || start == kNoAnim) {
        mucJumpPhase = JUMPPHASE_AIRBORNE;
        return;
    }
    PlayJumpAnim(start, position, mJumpTarget - position);
}

// Moves the jump on when its anims end. The end of the start anim lifts the body off and hands
// back the loop anim through the message data; the end of the landing anim returns to walking.
// Ends in other phases change nothing.
uint32_t NavigationHelper::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (mucState != STATE_JUMPING || data == nullptr)
        return 0;
    if (mucJumpPhase == JUMPPHASE_START) {
        mucJumpPhase = JUMPPHASE_AIRBORNE;
        data->muiNextCue = mauiAnims[mucJumpDirection == JUMP_DOWN ? ANIM_JUMP_DOWN_LOOP : ANIM_JUMP_UP_LOOP];
        data->muiFlags = kModeLoop;
    } else if (mucJumpPhase == JUMPPHASE_LANDING) {
        mucJumpPhase = JUMPPHASE_DONE;
        mucJumpDirection = JUMP_NONE;
        mucState = STATE_MOVING;
    }
    return 0;
}

// Flies straight at the target, aiming afresh from the current position on each update. The flight
// ends within 0.75 units of the target, the root of 0.5625, or after one second, so a blocked body
// cannot hang in the air.
void NavigationHelper::UpdateJump(float dt, const BXVector3& position)
{
    if (mucJumpPhase != JUMPPHASE_AIRBORNE)
        return;
    mfJumpTimer += dt;
    const BXVector3 toTarget = mJumpTarget - position;
    if (toTarget.SquaredLength() < kfJumpEndDistanceSq || mfJumpTimer > kfJumpMaxTime) {
        EndJump(position);
        return;
    }
    // The vertical minimum applies before scaling, so it shapes the direction and is no final
    // speed. An offset of (3, 1, 4) going up becomes (3, 6, 4), about 7.81 long, and scales to
    // roughly (3.84, 7.68, 5.12).
    BXVector3 velocity = toTarget;
    if (mucJumpDirection == JUMP_UP && toTarget.y > 0.0f)
        velocity.y = std::max(velocity.y, kfJumpMinVerticalSpeed);
    else if (mucJumpDirection == JUMP_DOWN && toTarget.y < 0.0f)
        velocity.y = std::min(velocity.y, -kfJumpMinVerticalSpeed);
    if (std::sqrt(toTarget.SquaredLength()) < kfTinyLength)
        velocity = BXVector3(0.0f, 0.0f, kfJumpSpeed);
    else
        velocity.SetLength(kfJumpSpeed);
    SetLinearVelocity(velocity);
}

void NavigationHelper::EndJump(const BXVector3& position)
{
    mfJumpTimer = 0.0f;
    // The landing anim must be picked before the branch below resets the jump direction.
    const ResourceHandle land = mauiAnims[mucJumpDirection == JUMP_DOWN ? ANIM_JUMP_DOWN_LAND : ANIM_JUMP_UP_LAND];
    SetLinearVelocity(BXVector3::sZero);
    // Without a landing anim no end will come to finish it: walking resumes at once.
    if (!HasAnims() || land == kNoAnim) {
        mucJumpPhase = JUMPPHASE_DONE;
        mucJumpDirection = JUMP_NONE;
        mucState = STATE_MOVING;
        return;
    }
    // The landing is played at the jump target, not where the flight stopped, and faces the
    // destination. The state stays at jumping until HandleAnimEnd sees this anim end.
    PlayJumpAnim(land, mJumpTarget, mDestination - position);
    mucJumpPhase = JUMPPHASE_LANDING;
}

// Clears the goal and state only; unlike Halt it neither stops the body nor plays the stop anim.
// It also works in mid-jump: the leftover jump phase does no harm, as it is read only in the
// jumping state.
void NavigationHelper::Stop()
{
    mMoveDirection = BXVector3::sZero;
    mDesired = BXVector3::sZero;
    mDestination = kNowhere;
    mJumpTarget = kNowhere;
    mucState = STATE_IDLE;
    mbNavigating = false;
    mStopVector = BXVector3::sZero;
}
