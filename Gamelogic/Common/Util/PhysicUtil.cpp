/*
 * Solves small motion problems (leading a moving target, ballistic launches, limiting
 * acceleration, judging slopes) and wraps calls to the engine's physics API. The solvers are plain
 * vector arithmetic. The wrappers go through gpAPIPhysic, which must be set by then, and mostly
 * fill a parameter record and hand it over in one call. Both collision primitive setters check the
 * object first and then share ApplyColPrimData. Nothing is remembered here between calls.
 */
#include "Gamelogic/Common/Util/PhysicUtil.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Quadratic and axis terms below these count as zero.
constexpr float kfAimEpsilon = 1e-6f;
constexpr float kfAxisEpsilon = 1e-6f;
constexpr float kfDiscriminantEpsilon = 1e-6f;
constexpr float kfFlightEpsilon = 1e-6f;
// With unit vectors these limits are cosines: a floor tilts less than about 53 degrees from up,
// and a ceiling faces within about 40 degrees of straight down. Anything between is neither.
constexpr float kfFloorLimit = 0.6f;
constexpr float kfCeilingLimit = -0.77f;

// Without an up vector, the world Y axis is up. A given one should have unit length, or the limits
// above shift with its size.
float SurfaceDot(const BXVector3& normal, const BXVector3* up)
{
    return up != nullptr ? normal * *up : normal.y;
}

} // namespace

void PhysicUtil::GetGravity(BXVector3* out)
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    *out = params.gravity;
}

void PhysicUtil::SetGravity(float x, float y, float z)
{
    // The current parameters are read first so that writing the record back changes gravity alone.
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(x, y, z);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

// Takes the transform's translation as the centre of mass and steps back by the local centre,
// turned into world axes, to reach the object's origin. Unrotated, a local centre of (0, 1, 0) and
// a translation at height 5 give height 4.
void PhysicUtil::GetPhysicPos(GameObjHandle object, GetObjParams* params, BXVector3& out)
{
    BUVector3 local(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetCenterOfMassLocal(object, params, local);
    BXMatrix4 transform;
    gpAPIPhysic->GetPhysicTransform(object, params, transform);
    const BXVector3 turned =
        transform.GetRow(0) * local.x + transform.GetRow(1) * local.y + transform.GetRow(2) * local.z;
    out = transform.GetTranslation() - turned;
}

// Finds the time t at which a shot of the given speed meets the target, from |d + v t| = speed * t
// squared into a quadratic. A resting target 10 away and speed 5 give a = -25, b = 0, c = 100,
// with roots 2 and -2, so t is 2. On success target is moved to the meeting point; on failure it
// is left alone and skfMaxFloat is returned.
float PhysicUtil::ComputeAimPos(BXVector3& target, const BXVector3& targetVelocity, const BXVector3& shooter,
                                float speed)
{
    const BXVector3 d = target - shooter;
    const float a = targetVelocity.SquaredLength() - speed * speed;
    const float b = 2.0f * (d * targetVelocity);
    const float c = d.SquaredLength();
    const float discriminant = b * b - 4.0f * a * c;
    // Equal speeds bring a to zero, which the roots below divide by, so that case is reported as
    // no hit.
    if (std::fabs(a) < kfAimEpsilon || discriminant < 0.0f)
        return skfMaxFloat;
    const float root = std::sqrt(discriminant);
    const float t1 = (-b - root) / (2.0f * a);
    const float t2 = (-b + root) / (2.0f * a);
    // A faster shot makes a negative, which swaps the order of t1 and t2, so they are sorted
    // before the earliest positive one is picked.
    const float smaller = std::min(t1, t2);
    const float larger = std::max(t1, t2);
    const float t = smaller > 0.0f ? smaller : larger;
    if (!(t > 0.0f))
        return skfMaxFloat;
    target = target + targetVelocity * t;
    return t;
}

// Builds a launch velocity whose arc peaks extraHeight above the higher end. With gravity -10,
// level ends 20 apart and 5 extra, vy is 10, the flight lasts 1 up and 1 down, and the horizontal
// speed is 10. The return value is the time to the peak, here 1, not the whole flight time of 2.
float PhysicUtil::GetImpulseVelToPos(BXVector3& out, const BXVector3& from, const BXVector3& to, float gravity,
                                     float extraHeight)
{
    out = BXVector3::sZero;
    // Without gravity pulling down there is no ballistic solution.
    if (!(gravity < 0.0f))
        return 0.0f;
    const float extra = std::max(extraHeight, 0.0f);
    const float rise = std::max(to.y - from.y, 0.0f);
    const float apex = std::max(from.y, to.y) + extra;
    const float vy = std::sqrt(-2.0f * gravity * (rise + extra));
    // Fall time from the peak plus climb time. The peak is never below to.y and gravity is
    // negative, so the root's argument is not negative and subtracting the second term adds time.
    const float flightTime = std::sqrt(2.0f * (to.y - apex) / gravity) - vy / gravity;
    BXVector3 horizontal(to.x - from.x, 0.0f, to.z - from.z);
    const float length = std::sqrt(horizontal.SquaredLength());
    // A target straight above or below has no horizontal direction to normalise, so out keeps only
    // its vertical part.
    if (length > kfFlightEpsilon && flightTime > kfFlightEpsilon)
        out = horizontal * (1.0f / length) * (length / flightTime);
    out.y = vy;
    return -vy / gravity;
}

// Assumes constant acceleration, so the distance is the mean of start and arrival velocity times
// time; velocity is the one wanted on arrival. Covering 10 in 2 seconds and arriving at rest takes
// an impulse of 10 and an acceleration of -5. The time must not be zero.
void PhysicUtil::GetImpulseAndAccelToReachDestWithVelInTime(const BXVector3& from, const BXVector3& to,
                                                            const BXVector3& velocity, float time,
                                                            BXVector3& impulse, BXVector3& acceleration)
{
    impulse = (to - from) * (2.0f / time) - velocity;
    acceleration = (velocity - impulse) * (1.0f / time);
}

// Scales acceleration so that one step of dt ends at maxSpeed instead of beyond it. With an axis,
// only motion along its positive direction is limited; without one, the total speed is.
void PhysicUtil::ClampAccelerationWithVelocity(BXVector3& acceleration, const BXVector3& velocity, float maxSpeed,
                                               float dt, const BXVector3* axis, bool whole)
{
    // A zero step (an object whose time is stopped) would divide by zero.
    if (!(dt > 0.0f) || acceleration.SquaredLength() <= skfSquaredLengthEpsilon)
        return;
    if (axis != nullptr) {
        const float l = acceleration * *axis;
        if (std::fabs(l) < kfAxisEpsilon)
            return;
        const float m = velocity * *axis;
        if (!(m + l * dt > maxSpeed))
            return;
        // For a limit of 10, m = 8, l = 4 and dt = 1, f is 0.5 and the component drops to 2. If m
        // is already 12, f is -0.5 and the component -2 brakes back to 10. Unless whole is set,
        // only the part along the axis changes, which needs a unit axis.
        const float f = (maxSpeed - m) / (l * dt);
        if (whole)
            acceleration = acceleration * f;
        else
            acceleration = acceleration + *axis * ((f - 1.0f) * l);
        return;
    }
    const float maxSq = maxSpeed * maxSpeed;
    // Unlike the axis case, a velocity already over the limit leaves the acceleration untouched.
    if (velocity.SquaredLength() > maxSq || (velocity + acceleration * dt).SquaredLength() <= maxSq)
        return;
    // |V + A dt f| = vmax: (|A dt|^2) f^2 + 2 (V . A dt) f + |V|^2 - vmax^2 = 0.
    const BXVector3 step = acceleration * dt;
    const float a = step.SquaredLength();
    const float b = 2.0f * (velocity * step);
    const float c = velocity.SquaredLength() - maxSq;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < kfDiscriminantEpsilon) {
        acceleration = velocity * (-1.0f / dt);
        return;
    }
    // Since c is not positive here, the root with the plus sign is the one that is not negative.
    // Velocity (3, 0, 0), step (0, 8, 0) and limit 5 give a = 64, b = 0, c = -16 and a factor of
    // 0.5, ending at (3, 4, 0).
    acceleration = acceleration * ((-b + std::sqrt(discriminant)) / (2.0f * a));
}

void PhysicUtil::SetFollowPositionParams(unsigned int module, const BXVector3& position, const BXVector3* offset)
{
    // Starts from a default record, not the module's current one, so fields not set below go out
    // with their defaults.
    PSFollowPositionParams record;
    record.target = position;
    record.direction = offset != nullptr ? *offset : BXVector3::sZero;
    gpAPIPhysic->ModuleSetParams(module, &record);
}

void PhysicUtil::SetMoveByAnimationParams(unsigned int module, bool enable, const BXVector3* translation,
                                          const BXVector3* rotation, unsigned int flags)
{
    PSMoveByAnimationParams record;
    gpAPIPhysic->ModuleGetParams(module, &record);
    // The flags replace the mode bits just read instead of joining them, and enable overrules an
    // enabled bit passed in flags.
    record.modeFlags = enable ? (flags | PSMoveByAnimationParams::kModeEnabled)
                              : (flags & ~PSMoveByAnimationParams::kModeEnabled);
    if (translation != nullptr)
        record.linearOffset = *translation;
    // The rotation argument is stored as per-axis scales, and giving it also turns on scaling in
    // object axes.
    if (rotation != nullptr) {
        record.linearScales = *rotation;
        record.modeFlags |= PSMoveByAnimationParams::kModeScaleInObjectAxes;
    }
    gpAPIPhysic->ModuleSetParams(module, &record);
}

void PhysicUtil::SetMoveByAnimResidualVelocity(unsigned int module, const BXVector3* first, const BXVector3* second)
{
    PSMoveByAnimationParams record;
    gpAPIPhysic->ModuleGetParams(module, &record);
    // A null argument keeps the velocity that was just read from the module.
    if (first != nullptr)
        record.directLinearVelocity = *first;
    if (second != nullptr)
        record.directAngularVelocity = *second;
    gpAPIPhysic->ModuleSetParams(module, &record);
}

// Checks neither the object nor the primitive index; both callers below do so first.
void PhysicUtil::ApplyColPrimData(GameObjHandle object, GetObjParams* params, unsigned int primitive,
                                  const SetAllObjColPrimData& data)
{
    using Setter = void (*)(GameObjHandle, GetObjParams*, unsigned int, unsigned int);
    struct Change {
        Setter setter;
        uint32_t flags;
    };
    // Removals of each pair come first, so that a word given in both ends set.
    const Change changes[] = {
        {gpAPIPhysic->ColPrimCollisionFlagsObjRemove, data.collisionFlagsObjRemove},
        {gpAPIPhysic->ColPrimCollisionFlagsEnvRemove, data.collisionFlagsEnvRemove},
        {gpAPIPhysic->ColPrimCollisionFlagsObjAdd, data.collisionFlagsObjAdd},
        {gpAPIPhysic->ColPrimCollisionFlagsEnvAdd, data.collisionFlagsEnvAdd},
        {gpAPIPhysic->ColPrimFlagsRemove, data.primFlagsRemove},
        {gpAPIPhysic->ColPrimFlagsAdd, data.primFlagsAdd},
        {gpAPIPhysic->ColPrimNoCRFlagsObjRemove, data.noCRFlagsObjRemove},
        {gpAPIPhysic->ColPrimNoCRFlagsEnvRemove, data.noCRFlagsEnvRemove},
        {gpAPIPhysic->ColPrimNoCRFlagsObjAdd, data.noCRFlagsObjAdd},
        {gpAPIPhysic->ColPrimNoCRFlagsEnvAdd, data.noCRFlagsEnvAdd},
        {gpAPIPhysic->ColPrimDisableCollisionFlagsRemove, data.disableCollisionFlagsRemove},
        {gpAPIPhysic->ColPrimDisableCollisionFlagsAdd, data.disableCollisionFlagsAdd},
    };
    for (const Change& change : changes) {
        // A zero word would change nothing, so its engine call is skipped.
        if (change.flags != 0)
            change.setter(object, params, primitive, change.flags);
    }
}

void PhysicUtil::SetObjColPrim(GameObjHandle object, GetObjParams* params, unsigned int primitive,
                               const SetAllObjColPrimData* data)
{
    if (data == nullptr || !GLAPIGameObj::HasPhysic(object, params))
        return;
    // An index past the object's primitives is ignored silently.
    if (primitive < gpAPIPhysic->ColPrimGetNb(object, params))
        ApplyColPrimData(object, params, primitive, *data);
}

void PhysicUtil::SetAllObjColPrim(GameObjHandle object, GetObjParams* params, const SetAllObjColPrimData* data)
{
    if (data == nullptr || !GLAPIGameObj::HasPhysic(object, params))
        return;
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(object, params);
    for (unsigned int primitive = 0; primitive < count; ++primitive)
        ApplyColPrimData(object, params, primitive, *data);
}

unsigned int PhysicUtil::Raycast(const BXVector3& from, const BXVector3& ray, float radius, unsigned int objectMask,
                                 unsigned int environmentMask, GameObjHandle object, PSRayIntersectionOut& out,
                                 unsigned int flags)
{
    PSRayIntersectionIn request;
    request.start = from;
    request.rayVector = ray;
    request.radius = radius;
    request.objectMask = objectMask;
    request.environmentMask = environmentMask;
    request.flags = flags;
    // Turns kSelf into the running object's actual handle before it goes into the request. The
    // same object is both requester and ignored object, so the ray does not report the one casting
    // it.
    const GameObjHandle owner = object == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : object;
    request.ignoredObject = owner;
    request.requester = owner;
    return gpAPIPhysic->RayIntersect(request, out);
}

bool PhysicUtil::IsFloor(const BXVector3& normal, const BXVector3* up)
{
    return SurfaceDot(normal, up) > kfFloorLimit;
}

bool PhysicUtil::IsCeiling(const BXVector3& normal, const BXVector3* up)
{
    return SurfaceDot(normal, up) < kfCeilingLimit;
}
