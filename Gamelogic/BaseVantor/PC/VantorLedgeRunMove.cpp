// VantorLedgeRun: the stick along the ledge, one step along the spline, and
// leaving the ledge at its ends or sideways.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorLedgeRun.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Ray filters: {query word, surface flags}.
constexpr uint32_t kGroundQuery = 66;
constexpr uint32_t kProbeQuery = 16;
constexpr uint32_t kSurfaceFlags = 0x21;
// The target point snaps to the ground found just under the spline.
constexpr float kfSnapLift = 0.2f;
constexpr float kfSnapLength = 0.22f;
constexpr float kfSnapRaise = 0.02f;
// Seconds of speed the facing looks ahead (0.65 at full run).
constexpr float kfLookAheadTime = 0.0928571f;
// Closer than this (squared) the look-ahead gives no facing.
constexpr float kfMinFacingSq = 0.0004f;
// Height smoothing towards the target: zones and speeds.
constexpr float kfHeightInner = 0.05f;
constexpr float kfHeightOuter = 0.2f;
constexpr float kfHeightInnerSpeed = 0.5f;
constexpr float kfHeightOuterSpeed = 8.0f;
// Turning: 400 deg/s up to 45 degrees off, 325 deg/s from 75 degrees.
constexpr float kfTurnInnerAngle = 0.7853982f;
constexpr float kfTurnOuterAngle = 1.3089969f;
constexpr float kfTurnInnerSpeed = 6.981317f;
constexpr float kfTurnOuterSpeed = 5.6723199f;
// Ends and detach: one step at full run plus a tenth, per second of dt.
constexpr float kfReachSpeed = 7.7f;
constexpr float kfProbeLift = 1.0f;
constexpr float kfEndRayBase = 1.0f;
constexpr float kfProbeStretch = 1.5f;
constexpr float kfEndRayRadius = 0.1f;
constexpr float kfDropRayDrop = 1.1f;
constexpr float kfLandingRayLength = 1.25f;
// The detach ramp fills in 0.75 s; the build-up reaches 1.0 in 0.3 s with a
// full ramp and the stick just under strong.
constexpr float kfDetachRampRate = 1.3333334f;
constexpr float kfDetachHoldRate = 5.0f;
constexpr float kfDetachBuildRate = 3.3333333f;
constexpr float kfDetachFull = 1.0f;
constexpr float kfStrongRange = 1.0f - VantorLedgeRun::kfStrongDot;

// The sign of a dot along the spline; 0 counts as backwards.
float DirectionSign(float dot)
{
    return dot > 0.0f ? 1.0f : -1.0f;
}

BXVector3 HeroPosition()
{
    return PlayerData::smHeroPos.GetRow(3);
}

BXVector3 HeroFront()
{
    return PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
}

bool Ray(const BXVector3& from, const BXVector3& ray, float radius, uint32_t query, PSRayIntersectionOut& out)
{
    return PhysicUtil::Raycast(from, ray, radius, query, kSurfaceFlags, kSelf, out, 0) !=
           PSRayIntersectionOut::kResultNone;
}

} // namespace

bool VantorLedgeRun::IsInputValid(const BXVector3& dir) const
{
    return mfAllowedDirection == 0.0f || mfAllowedDirection == DirectionSign(dir * mvTangent);
}

float VantorLedgeRun::ReadStick(BXVector3& dir, bool* outStrong, float* outCurve)
{
    float magnitude = 0.0f;
    dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    Vantor* hero = GetVantor();
    if (outCurve != nullptr)
        *outCurve = hero != nullptr ? hero->GetGroundMove().ConvertInputToWalkRunCurve(magnitude) : magnitude;
    if (outStrong != nullptr)
        *outStrong = false;
    return magnitude;
}

bool VantorLedgeRun::AcceptDot(float dot, float* outDot, bool* outStrong) const
{
    if (outDot != nullptr)
        *outDot = dot;
    if (mfAllowedDirection != 0.0f && DirectionSign(dot) != mfAllowedDirection)
        return false;
    if (outStrong != nullptr)
        *outStrong = std::fabs(dot) > kfStrongDot;
    return true;
}

bool VantorLedgeRun::GetInput(BXVector3& dir, float* outDot, bool* outStrong, float* outCurve, float)
{
    if (ReadStick(dir, outStrong, outCurve) < kfNoStick)
        return false;
    return AcceptDot(dir * mvTangent, outDot, outStrong);
}

bool VantorLedgeRun::UpdateInputAndSpline(BXVector3& dir, GameObjHandle& spline, BXVector3& tangent, float* outDot,
                                          bool* outStrong, float* outCurve, float)
{
    if (ReadStick(dir, outStrong, outCurve) < kfNoStick)
        return false;
    // A crossing or adjoining ledge whose direction fits the stick better
    // takes over.
    BXVector3 otherTangent;
    float otherParam = 0.0f;
    const GameObjHandle other = LedgeRunManager::GetSpline(HeroPosition(), nullptr, kfSwitchRadius, 0, nullptr,
                                                           &otherTangent, &otherParam, spline);
    float dot = dir * tangent;
    if (other != kNoGameObjHandle && std::fabs(dir * otherTangent) > std::fabs(dot)) {
        tangent = otherTangent;
        spline = other;
        mfDistance = otherParam * SplineLength(other);
        dot = dir * otherTangent;
    }
    return AcceptDot(dot, outDot, outStrong);
}

float VantorLedgeRun::UpdateDisplacement(float dt, const float* imposedSpeed, bool turn)
{
    const GameObjHandle startSpline = mhSpline;
    const float startDistance = mfDistance;
    const bool afterSkid = mbSkidRequested;
    float magnitude = 0.0f;
    const BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (mvBlockNormal.IsValid() && magnitude > kfNoStick && stick * mvBlockNormal < 0.0f) {
        // Pushing into a wall: stop, and only the way back counts.
        mfAllowedDirection = -DirectionSign(stick * mvTangent);
        SetNextState(STATE_IDLE, kExecutingSlot);
        return 0.0f;
    }
    BXVector3 front = HeroFront();
    const BXVector3 pos = HeroPosition();
    float speed = 0.0f;
    float dot = 1.0f;
    if (imposedSpeed != nullptr) {
        speed = *imposedSpeed;
        if (std::fabs(speed) <= kfNoMove)
            return 0.0f;
    } else {
        mbSkidRequested = false;
        BXVector3 dir;
        bool strong = false;
        float curve = 0.0f;
        const bool valid = UpdateInputAndSpline(dir, mhSpline, mvTangent, &dot, &strong, &curve, dt);
        bool stopped = false;
        if (UpdateDetach(dt, curve, !(valid && !strong), &stopped) || stopped)
            return 0.0f;
        if (!(valid && strong)) {
            mfAllowedDirection = 0.0f;
            SetNextState(STATE_IDLE, kExecutingSlot);
            return 0.0f;
        }
        float target = kfWalkSpeed + kfRunRange * curve;
        if (dot < 0.0f)
            target = -target;
        speed = std::fabs(mfSpeed) > std::fabs(target)
                    ? MathUtil::DoZoneInterpolation(dt, mfSpeed, target, kfWalkSpeed, kfRunSpeed, kfSlowDownSpeed,
                                                    kfSlowDownFarSpeed)
                    : target;
    }
    // The length of the spline walked now, after a possible switch.
    const float length = SplineLength(mhSpline);
    const float distance = std::clamp(mfDistance + speed * dt, 0.0f, length);
    BUVector3 point;
    BUVector3 tangent = mvTangent;
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, distance, &point, &tangent, &mSplineCursor);
    mvTangent = tangent;
    BUVector3 ahead = point;
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, std::clamp(distance + speed * kfLookAheadTime, 0.0f, length),
                                   &ahead, nullptr, &mSplineCursor);
    BXVector3 target = point;
    PSRayIntersectionOut hit;
    if (Ray(target + BXVector3(0.0f, kfSnapLift, 0.0f), BXVector3(0.0f, -kfSnapLength, 0.0f), 0.0f, kGroundQuery,
            hit))
        target = hit.point;
    target.y += kfSnapRaise;
    BXVector3 facing = BXVector3(ahead) - target;
    if (facing.SquaredLength() < kfMinFacingSq)
        facing = speed < 0.0f ? -mvTangent : mvTangent;
    else
        facing.Normalize();
    if (imposedSpeed == nullptr && !afterSkid && facing * front < 0.0f && mhSpline == startSpline) {
        // The way ahead lies behind the hero: he skids round.
        mbSkidRequested = true;
        SetNextState(STATE_SKID, kExecutingSlot);
        return 0.0f;
    }
    target.y = MathUtil::DoZoneInterpolation(dt, pos.y, target.y, kfHeightInner, kfHeightOuter, kfHeightInnerSpeed,
                                             kfHeightOuterSpeed);
    if (turn)
        front = MathUtil::DoZoneAngleInterpolation(dt, front, facing, kfTurnInnerAngle, kfTurnOuterAngle,
                                                   kfTurnInnerSpeed, kfTurnOuterSpeed);
    if (imposedSpeed == nullptr)
        mfSpeed = speed;
    mfDistance = distance;
    SetFollowTarget(target, turn ? front : BXVector3::sZero);
    const float moved = std::fabs(startDistance - mfDistance);
    if (moved < kfNoMove && imposedSpeed == nullptr) {
        // Held at an end of the spline: stop, the way back allowed.
        mfAllowedDirection = -DirectionSign(dot);
        SetNextState(STATE_IDLE, kExecutingSlot);
    }
    return moved;
}

bool VantorLedgeRun::UpdateDetach(float dt, float amount, bool hold, bool* outStopped)
{
    const float reach = kfReachSpeed * dt;
    const float length = SplineLength(mhSpline);
    const float distance = mfDistance;
    if (outStopped != nullptr)
        *outStopped = false;
    const BXVector3 front = HeroFront();
    const BXVector3 raised = HeroPosition() + BXVector3(0.0f, kfProbeLift, 0.0f);
    PSRayIntersectionOut hit;
    if (distance < reach || distance >= length - reach) {
        const float half = length * 0.5f;
        const float along = mvTangent * front;
        if ((distance < half && along < 0.0f) || (distance >= half && along > 0.0f)) {
            // Facing off the near end: a wall stops him, else he runs off.
            if (Ray(raised, front * (kfEndRayBase + kfProbeStretch * reach), kfEndRayRadius, kProbeQuery, hit)) {
                mfAllowedDirection = DirectionSign(BXVector3(hit.normal) * mvTangent);
                SetNextState(STATE_IDLE, kExecutingSlot);
                if (outStopped != nullptr)
                    *outStopped = true;
                return false;
            }
            LeaveToGroundMove();
            return true;
        }
    }
    mfDetachRamp = std::min(1.0f, mfDetachRamp + dt * kfDetachRampRate);
    const float across = std::fabs(amount);
    if (hold) {
        mfDetachTime =
            std::max(0.0f, mfDetachTime - kfDetachHoldRate * mfDetachRamp * (across - kfStrongDot) / kfStrongRange * dt);
        return false;
    }
    mfDetachTime += kfDetachBuildRate * mfDetachRamp * (across / kfStrongDot) * dt;
    if (mfDetachTime < kfDetachFull)
        return false;
    // Stepping off sideways: only with ground just ahead at foot level; a
    // drop when there is ground a step further out, else he walks off.
    const float stretch = kfProbeStretch * reach;
    if (!Ray(raised, BXVector3(stretch * front.x, stretch * front.y - kfDropRayDrop, stretch * front.z), 0.0f,
             kProbeQuery, hit))
        return true;
    if (!Ray(raised + front, BXVector3(0.0f, -kfLandingRayLength, 0.0f), 0.0f, kProbeQuery, hit)) {
        LeaveToGroundMove();
        return true;
    }
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return true;
    float magnitude = 0.0f;
    const BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    // Without the drop's animations he walks off instead.
    if (!hero->GetObstacleAvoidance().Drop(magnitude > kfNoStick ? &stick : nullptr))
        LeaveToGroundMove();
    return true;
}
