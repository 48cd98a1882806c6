/*
 * Turns an object or a matrix toward a look target at a limited angular speed. The setters store
 * the target as a position or an orientation. UpdateLook loads the current axes into mRight, mUp
 * and mAt, aims at the look position where needed, lets RunUpdate take one step in the chosen mode
 * and writes the result back. The returned angle is measured before the step, so the step that
 * lands still reports what it turned.
 */
#include "Gamelogic/Common/Helper/MoveHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Default speed ramp: 20 to 50 degrees, 5 to 180 degrees per second.
constexpr float kfDefaultZoneMin = 0.34906584f;
constexpr float kfDefaultZoneMax = 0.87266463f;
constexpr float kfDefaultSpeedMin = 0.08726646f;
constexpr float kfDefaultSpeedMax = 3.1415927f;
// Angles at or below this are reached.
constexpr float kfReached = 0.001f;
// The roll is left alone when up and wanted up are this close to parallel.
constexpr float kfRollParallel = 0.999f;
// Above this the look runs along the wanted up, which then cannot orient it.
constexpr float kfLookAlongUp = 0.98f;
// Quaternions this close to each other blend linearly.
constexpr float kfLinearBlend = 0.05f;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);
const BXVector3 kDefaultLook(0.0f, 0.0f, 1.0f);

bool IsExactlyWorldUp(const BXVector3& v)
{
    return v.x == 0.0f && v.y == 1.0f && v.z == 0.0f;
}

// v turned by step radians toward target about their common normal (fallback
// axis when they are opposite).
BXVector3 TurnToward(const BXVector3& v, const BXVector3& target, float step, const BXVector3& fallback)
{
    BXVector3 axis = v ^ target;
    if (axis.SquaredLength() <= skfSquaredLengthEpsilon)
        axis = fallback;
    axis.Normalize();
    const float c = std::cos(step);
    const float s = std::sin(step);
    // Rodrigues' rotation formula. With axis = v x target, axis x v points from v toward target,
    // so a positive step closes the angle.
    return v * c + (axis ^ v) * s + axis * ((axis * v) * (1.0f - c));
}

float Dot(const BXQuaternion& a, const BXQuaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace

MoveHelper::MoveHelper()
    : mLookDirection(kDefaultLook),
      mWantedUp(kWorldUp),
      mTarget(0.0f, 0.0f, 0.0f, 0.0f),
      mafLookZone{kfDefaultZoneMin, kfDefaultZoneMax},
      mafLookSpeed{kfDefaultSpeedMin, kfDefaultSpeedMax},
      mPreviousUp(kWorldUp)
{}

void MoveHelper::SetLookPos(const BXVector3& position, const BXVector3& up)
{
    mbLookIsOrientation = false;
    mLookPosition = position;
    mWantedUp = up;
    // LOOKUPDATE_NONE leaves the axes alone, so a tilted up would have no effect; the rotate mode
    // also rolls toward it.
    if (meLookUpdate == LOOKUPDATE_NONE && !IsExactlyWorldUp(up))
        meLookUpdate = LOOKUPDATE_ROTATE;
    mbLookDirty = true;
}

void MoveHelper::SetLookAt(const BXVector3& direction, const BXVector3& up)
{
    mbLookIsOrientation = true;
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(direction, up);
    mLookDirection = frame.GetAt();
    mWantedUp = frame.GetUp();
    if (meLookUpdate == LOOKUPDATE_NONE && !IsExactlyWorldUp(up))
        meLookUpdate = LOOKUPDATE_ROTATE;
    mbLookDirty = true;
}

void MoveHelper::SetLookOri(const BXMatrix3& m)
{
    mbLookIsOrientation = true;
    mLookDirection = m.GetAt();
    mWantedUp = m.GetUp();
    mbLookDirty = true;
}

void MoveHelper::SetLookUpdate(LookUpdateType_e type)
{
    // Tests the stored up, which SetLookAt and SetLookOri take from a frame, so a pitched look is
    // enough to turn NONE into ROTATE here.
    meLookUpdate = (type == LOOKUPDATE_NONE && mWantedUp.y != 1.0f) ? LOOKUPDATE_ROTATE : type;
    mbLookDirty = true;
}

void MoveHelper::SetLookZone(float a, float b)
{
    // Sorted, since GetRotateSpeed expects the lower bound first. With equal bounds its ramp
    // branch, which divides by their difference, is not reached.
    mafLookZone[0] = std::min(a, b);
    mafLookZone[1] = std::max(a, b);
}

void MoveHelper::SetLookMaxSpeed(float a, float b)
{
    mafLookSpeed[0] = std::min(a, b);
    mafLookSpeed[1] = std::max(a, b);
}

void MoveHelper::SetLookAxis(const BXVector3& axis)
{
    mLookAxis = axis;
    mLookAxis.Normalize();
}

void MoveHelper::SetTurnLock(bool enable, uint8_t direction)
{
    mbTurnLock = enable;
    // UpdateAxisLookAt reads 0 as negative steps about the look axis and 1 as positive ones.
    muiTurnLockDirection = direction;
}

void MoveHelper::GetLookOri(BXMatrix3& m) const
{
    m.FromAtAndWantedUp(mLookDirection, mWantedUp);
}

void MoveHelper::LoadFrame(const BXMatrix3& m)
{
    mRight = m.GetRight();
    mUp = m.GetUp();
    mAt = m.GetAt();
}

BXMatrix3 MoveHelper::WorkingFrame() const
{
    BXMatrix3 m;
    m.SetRow(0, mRight);
    m.SetRow(1, mUp);
    m.SetRow(2, mAt);
    return m;
}

// The look direction toward the look position; (0, 0, 1) when the position
// is within minDistance (0: only when it is the same point).
void MoveHelper::AimAtLookPosition(const BXVector3& position, float minDistance)
{
    mbLookDirty = false;
    const BXVector3 toLook = mLookPosition - position;
    const float length = std::sqrt(toLook.SquaredLength());
    // Even with minDistance 0 the test catches a length of 0, which the division could not take.
    mLookDirection = (length <= minDistance) ? kDefaultLook : toLook / length;
    if (meLookUpdate == LOOKUPDATE_QUATERNION)
        FixQuaternion();
}

float MoveHelper::RunUpdate(float dt)
{
    // A position target gets its quaternion in AimAtLookPosition instead.
    if (mbLookIsOrientation && mbLookDirty && meLookUpdate == LOOKUPDATE_QUATERNION)
        FixQuaternion();
    switch (meLookUpdate) {
    case LOOKUPDATE_ROTATE:
        return UpdateRotateLookAt(dt);
    case LOOKUPDATE_QUATERNION:
        return UpdateQuaternionLookAt(dt);
    case LOOKUPDATE_AXIS:
        return UpdateAxisLookAt(dt);
    default:
        return 0.0f;
    }
}

float MoveHelper::UpdateLook(float dt, GameObjHandle object, bool local, bool safe)
{
    BXVector3 position;
    if (local)
        GLAPIGameObj::GetLocalPos(object, nullptr, &mRight, &mUp, &mAt, &position);
    else
        GLAPIGameObj::GetPos(object, nullptr, &mRight, &mUp, &mAt, &position);
    const bool moved = position.x != mLastPosition.x || position.y != mLastPosition.y || position.z != mLastPosition.z;
    if (!mbLookIsOrientation && (moved || mbLookDirty))
        AimAtLookPosition(position, 0.0f);
    const float left = RunUpdate(dt);
    if (safe)
        GLAPIGameObj::SafeSetPos(object, nullptr, &mUp, &mAt, nullptr);
    else
        GLAPIGameObj::SetPos(object, nullptr, &mUp, &mAt, nullptr);
    // FixQuaternion falls back on this up when the look runs along the wanted up.
    mPreviousUp = mUp;
    mLastPosition = position;
    return left;
}

float MoveHelper::UpdateLook(float dt, BXMatrix3& orientation, const BXVector3* position)
{
    LoadFrame(orientation);
    if (!mbLookIsOrientation && position != nullptr)
        AimAtLookPosition(*position, skfLengthEpsilon);
    const float left = RunUpdate(dt);
    orientation = WorkingFrame();
    mPreviousUp = mUp;
    if (position != nullptr)
        mLastPosition = *position;
    return left;
}

// Jumps to the target in one call, whatever the update mode, and leaves the working axes and
// mPreviousUp as they were.
void MoveHelper::TeleportLook(GameObjHandle object, bool local)
{
    BXVector3 position;
    if (local)
        GLAPIGameObj::GetLocalPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    else
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    const BXVector3 direction = mbLookIsOrientation ? mLookDirection : mLookPosition - position;
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(direction, mWantedUp);
    const BXVector3 up = frame.GetUp();
    const BXVector3 at = frame.GetAt();
    GLAPIGameObj::SetPos(object, nullptr, &up, &at, nullptr);
}

// Gives the signed step for this call in radians, not a speed. With the default ramp, 35 degrees
// is halfway between 20 and 50, so the speed is 5 + 175 / 2 = 92.5 degrees per second, and a dt of
// 0.1 gives 9.25 degrees.
float MoveHelper::GetRotateSpeed(float dt, float angle) const
{
    const float a = std::fabs(angle);
    float speed;
    if (a < mafLookZone[0])
        speed = mafLookSpeed[0];
    else if (a < mafLookZone[1])
        speed = mafLookSpeed[0] + (mafLookSpeed[1] - mafLookSpeed[0]) * (a - mafLookZone[0]) /
                                      (mafLookZone[1] - mafLookZone[0]);
    else
        speed = mafLookSpeed[1];
    // Limited to the angle left, so the turn cannot overshoot. The last step then equals angle
    // exactly, which UpdateRotateLookAt tests for.
    return std::copysign(std::min(speed * dt, a), angle);
}

// Works in two stages: at swings toward the look direction, then up rolls about the new at toward
// the wanted up. Each stage has its own speed-limited step, and their angles are added for the
// result.
float MoveHelper::UpdateRotateLookAt(float dt)
{
    float turned = 0.0f;
    const float theta = MathUtil::Get3DVectorAngle(mLookDirection, mAt);
    if (std::fabs(theta) > kfReached) {
        const float step = GetRotateSpeed(dt, theta);
        BXMatrix3 frame;
        if (step == theta)
            frame.FromAtAndWantedUp(mLookDirection, mUp);
        else
            frame.FromAtAndWantedUp(TurnToward(mAt, mLookDirection, step, mUp), mUp);
        LoadFrame(frame);
        turned = theta;
    }
    if (std::fabs(mUp * mWantedUp) < kfRollParallel) {
        BXVector3 side = mAt ^ mWantedUp;
        side.Normalize();
        // The wanted up without its part along at. Since side is a unit vector perpendicular to
        // at, this has unit length too.
        const BXVector3 targetUp = side ^ mAt;
        const float phi = MathUtil::Get3DVectorAngle(mUp, targetUp);
        if (std::fabs(phi) > kfReached) {
            const float step = GetRotateSpeed(dt, phi);
            mUp = (step == phi) ? targetUp : TurnToward(mUp, targetUp, step, mAt);
            turned += phi;
        }
    }
    return turned;
}

void MoveHelper::FixQuaternion()
{
    // A cosine of 0.98 is about 11 degrees. That close to the wanted up the roll is poorly
    // defined, so the up left by the last update is used.
    const BXVector3& up = (mLookDirection * mWantedUp > kfLookAlongUp) ? mPreviousUp : mWantedUp;
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(mLookDirection, up);
    mTarget.FromRotationMatrix(frame);
    mTarget.Normalize();
}

float MoveHelper::UpdateQuaternionLookAt(float dt)
{
    BXQuaternion current;
    current.FromRotationMatrix(WorkingFrame());
    float d = Dot(current, mTarget);
    // q and -q are the same rotation; taking the one nearer the target makes the blend go the
    // short way round.
    if (d < 0.0f) {
        current = -current;
        d = -d;
    }
    // The angle between quaternions is half the rotation left: a 90 degree turn gives 45 here, and
    // the speed ramp and the returned value use this half angle. The clamp keeps rounding from
    // pushing acos out of its domain.
    const float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    if (std::fabs(theta) < kfReached)
        return 0.0f;
    const float t = GetRotateSpeed(dt, theta) / theta;
    float w0 = 1.0f - t;
    float w1 = t;
    // From about 18 degrees up the blend is spherical. Below that the linear weights stay, since
    // sinOmega nears 0 there.
    if (1.0f - d >= kfLinearBlend) {
        const float sinOmega = std::sin(theta);
        w0 = std::sin((1.0f - t) * theta) / sinOmega;
        w1 = std::sin(t * theta) / sinOmega;
    }
    const BXQuaternion blended = current * w0 + mTarget * w1;
    BXMatrix4 rotation;
    blended.ToRotationMatrix(rotation);
    BXMatrix3 frame;
    rotation.GetRotation(frame);
    LoadFrame(frame);
    return theta;
}

float MoveHelper::UpdateAxisLookAt(float dt)
{
    const BXVector3& axis = mLookAxis;
    // (axis x v) x axis drops the part of v along the unit axis, which leaves both vectors in the
    // plane of the turn.
    const BXVector3 lookFlat = (axis ^ mLookDirection) ^ axis;
    const BXVector3 atFlat = (axis ^ mAt) ^ axis;
    const float side = atFlat * (axis ^ mLookDirection);
    float theta = MathUtil::Get3DVectorAngle(lookFlat, atFlat);
    const bool lockedNegative = mbTurnLock && muiTurnLockDirection == 0;
    const bool lockedPositive = mbTurnLock && muiTurnLockDirection == 1;
    // When the short way runs against the lock, the long way is taken: with direction 0 and side
    // positive, 90 degrees become 270, covered in negative steps.
    if ((lockedNegative && side > 0.0f) || (lockedPositive && side < 0.0f))
        theta = skfTwoPi - theta;
    // Under the lock the turn always goes the locked way.
    const bool negative = mbTurnLock ? lockedNegative : side < 0.0f;
    const float step = std::min(GetRotateSpeed(dt, theta), theta) * (negative ? -1.0f : 1.0f);
    BXVector3 turned = mAt;
    turned.Rotate(axis, step);
    BXMatrix3 frame;
    // Turning about the axis keeps the slope of at to it, so the object comes round to the target
    // without pitching toward it.
    frame.FromAtAndWantedUp(turned, mUp);
    LoadFrame(frame);
    // The step above is made even below kfReached, which here only decides when 0 is reported.
    return theta >= kfReached ? theta : 0.0f;
}
