/*
 * Flies one shot: Initialize makes its object, Launch arms it, and Update then advances it by one
 * time step per call until it returns false. The engine object's transform is the store for
 * heading and position, so Update reads both from it and writes them back after the step. In
 * between it measures the target, picks a wanted direction by the phase's mode, limits turn and
 * speed, and tests the step for hits. Ending causes are left as bits in muiFlags. SetNextPhase
 * loads the speed, turn rate, target and curves that steering depends on, so it has to succeed
 * before a shot can move.
 */
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Projectile.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRayIntersectionVsGOIn.h"
#include "Engine/Physic/PSRayIntersectionVsGOOut.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/ProjectileDraw.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Phases = GLArgBlockArray<BaseArgs>;

// Turn rates and turn curves are in degrees per second in the data; they are multiplied by this
// before any sine or cosine.
constexpr float kDegree = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// Below this squared length a vector has no direction.
constexpr float kfTinySquared = 1e-12f;
// The plain-length counterpart of kfTinySquared: 1e-6 squared is 1e-12.
constexpr float kfTiny = 1e-6f;
// The wanted direction counts as opposite the heading from here on.
constexpr float kfOppositeDot = -0.999999f;
// Corkscrew: the spiral turns faster close to the aim, its radius grows
// with the distance to it.
constexpr float kfSpiralRate = 18.849556f;
// Taken off the spiral rate per unit of distance. 0.1 pi times 60 equals kfSpiralRate, so the
// spiral stands still at 60 units and turns the other way beyond that.
constexpr float kfSpiralRateByDistance = 0.1f * kPi;
// Up to this distance the radius is 0 and the shot flies straight at the aim. At 15 units it is
// (15 - 5) * 0.5 = 5, and from 25 units on it stays at the maximum of 10.
constexpr float kfSpiralStart = 5.0f;
constexpr float kfSpiralGrowth = 0.5f;
constexpr float kfSpiralMaxRadius = 10.0f;
// Fallback for name fields, so a missing field and a field holding this value both mean that
// nothing is named.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kNoSaved = 0;

// Returns a normalized copy, since TryNormalize works in place and the callers pass const or
// temporary vectors.
BXVector3 Unit(const BXVector3& v)
{
    BXVector3 out = v;
    out.TryNormalize();
    return out;
}

// The point of segment [start, start + step] nearest to point.
BXVector3 NearestOnStep(const BXVector3& start, const BXVector3& step, const BXVector3& point)
{
    // A squared length, which is what the projection divides by. With start (0,0,0), step (4,0,0)
    // and point (1,3,0), t is 4 / 16 = 0.25 and the result is (1,0,0). The clamp keeps points
    // before or past the step at its ends, and the early return avoids dividing by zero for a shot
    // that does not move.
    const float length = step.SquaredLength();
    if (length <= kfTinySquared)
        return start;
    const float t = std::clamp(((point - start) * step) / length, 0.0f, 1.0f);
    return start + step * t;
}

} // namespace

Projectile::Projectile() = default;

// Has to run before Launch, which places and shows the copy made here. If the copy fails, mhObject
// stays kNoGameObjHandle and the engine setup is skipped.
void Projectile::Initialize(GameObjHandle source, const Settings* settings)
{
    mpSettings = settings;
    mhObject = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (mhObject == kNoGameObjHandle)
        return;
    gpAPI3dObj->SetCamVelocityMaskObj(mhObject, nullptr, true);
    GLAPIGameObj::Activate(mhObject, nullptr, GLAPIGameObj::kActivateOn);
    // The copy is activated but hidden; kFlagActive alone tells whether a shot is in flight.
    SetVisible(false);
    muiFlags &= static_cast<uint16_t>(~kFlagActive);
}

// Returns false when the design has no usable first phase; in that case the object has not been
// moved or shown. Clearing muiFlags drops the causes of the last flight and also any target lock.
bool Projectile::Launch(const BXVector3& position, const BXVector3& direction, const Design* design,
                        const PhaseList* phases)
{
    muiFlags = 0;
    mpDesign = design;
    mhHitObject = kNoGameObjHandle;
    if (design == nullptr || phases == nullptr || phases->GetCount(*design) == 0)
        return false;
    const uint32_t phaseCount = Phases::At(*design, Design::kPhases).GetCount(*design, Phase::kFieldsEnd);
    // The list holds numbers of phase records in the design, not the records themselves, so the
    // first number is checked against the design's record count.
    const int first = phases->Get(*design, 0);
    if (first < 0 || static_cast<uint32_t>(first) >= phaseCount)
        return false;
    // Must come before SetNextPhase: setting a new target there measures the distance from the
    // object's current position, which would otherwise still be where the last flight ended.
    UpdateVisualPos(direction, position);
    muiFlags |= kFlagActive;
    SetNextPhase(0, phases);
    if (!IsActive())
        return false;
    // Needs the base speed and curves that SetNextPhase has just loaded.
    mfSpeed = StartSpeed();
    mfFlightTime = 0.0f;
    SetVisible(true);
    GLAPIGameObj::Activate(mhObject, nullptr, GLAPIGameObj::kActivateOn);
    FireList(Settings::kLaunchActions);

    const float lifetime = GetLifetime();
    PSRayIntersectionIn ray;
    ray.start = position;
    // The ray covers the whole flight in a straight line at launch speed: 4 s at 50 units/s gives
    // 200 units. A hit 100 units away predicts an impact at 2 s.
    ray.rayVector = direction * (lifetime * mfSpeed);
    PSRayIntersectionOut hit{};
    // Without a hit the impact time equals the lifetime. Update tests expiry before impact, so
    // such a shot ends as expired.
    mfImpactTime = lifetime;
    if (gpAPIPhysic->RayIntersect(ray, hit) != 0 && mfSpeed > 0.0f)
        mfImpactTime = (BXVector3(hit.point) - position).Length() / mfSpeed;
    return true;
}

// The phase's drawn base speed plus two curve terms, each 0 when the phase names no curve. Launch
// takes it as the starting speed and ConstraintSpeed as the speed to approach.
float Projectile::StartSpeed() const
{
    return mfBaseSpeed + Curve(mhSpeedByDistance, mfDistance) + Curve(mhSpeedByClosing, mfClosingSpeed);
}

// Returns whether the shot is still flying. After false, the flags, the hit object and the
// object's position still describe how and where it ended.
bool Projectile::Update(float dt)
{
    if (!IsActive())
        return false;
    BXVector3 front, position;
    GLAPIGameObj::GetPos(mhObject, nullptr, nullptr, nullptr, &front, &position);
    UpdateHeroRadius(position);
    // Has to run before steering, which reads the target position, velocity and distance it
    // stores.
    UpdateTargetData(dt, position, front);

    // Starts as the current heading, so a mode that finds no usable direction leaves the shot
    // flying straight on.
    BXVector3 wanted = front;
    switch (PhaseWord(Phase::kMode, Phase::kModeKeep)) {
    case Phase::kModeOrbit:
        MoveRotateAroundTarget(wanted, position, front);
        break;
    case Phase::kModeFixed:
        wanted = PhaseVector(Phase::kDirection);
        break;
    case Phase::kModeHome:
        MoveToTarget(dt, wanted, position);
        break;
    default:
        break;
    }
    // Homing has computed its aim with the previous step's speed by now. Turning is limited first,
    // then speed, and the step uses both results.
    ConstraintRotation(dt, wanted, mfDistance);
    ConstraintSpeed(dt);

    const BXVector3 step = wanted * (mfSpeed * dt);
    // CheckCollisions overwrites position, while the blast test needs the whole segment that was
    // flown, so its start is kept.
    const BXVector3 start = position;
    if (CheckCollisions(position, step)) {
        // The shot stays where it ended: its explosion and hit start there.
        CheckVNInShockWaveRadius(start, step, position);
        GLAPIGameObj::SetPos(mhObject, nullptr, nullptr, nullptr, &position);
        return false;
    }
    UpdateVisualPos(wanted, position);
    mfFlightTime += dt;
    mfPhaseTime += dt;

    const float duration = PhaseField(Phase::kDuration, 0.0f);
    // The first matching cause wins: stall, expiry, impact, and then the phase change. The grace
    // time lets a shot that starts slowly speed up first.
    if (mfFlightTime > kfStallGrace && mfSpeed < PhaseField(Phase::kStallSpeed, 0.0f)) {
        muiFlags |= kFlagStalled;
        Deactivate();
    } else if (mfFlightTime >= GetLifetime()) {
        muiFlags |= kFlagExpired;
        Deactivate();
    } else if (mfFlightTime >= mfImpactTime) {
        muiFlags |= kFlagImpact;
        // A missing distance reads 0 and is never undercut, and a duration of 0 sets no time
        // limit, so a phase with neither lasts until the shot ends.
        Deactivate();
    } else if (mfDistance < PhaseField(Phase::kNextPhaseDistance, 0.0f) ||
               (duration > 0.0f && mfPhaseTime >= duration)) {
        // Stepping past the last list entry ends the shot as expired inside SetNextPhase, which is
        // why the result is read from IsActive afterwards.
        SetNextPhase(muiPhaseIndex + 1, mpPhaseList);
    }
    return IsActive();
}

// kFlagHeroInside remembers the side of the radius, so the enter and leave lists fire once per
// crossing and not on each step.
void Projectile::UpdateHeroRadius(const BXVector3& position)
{
    const float radius = mpSettings != nullptr ? mpSettings->ReadField<float>(Settings::kHeroRadius, 0.0f) : 0.0f;
    const float d = (smvVantorPos - position).Length();
    const bool inside = (muiFlags & kFlagHeroInside) != 0;
    if (d > radius && inside) {
        FireList(Settings::kHeroLeaveActions);
        muiFlags &= static_cast<uint16_t>(~kFlagHeroInside);
    } else if (d <= radius && !inside) {
        FireList(Settings::kHeroEnterActions);
        muiFlags |= kFlagHeroInside;
    }
}

void Projectile::UpdateTargetData(float dt, const BXVector3& position, const BXVector3& front)
{
    // Velocity comes from the difference to the previous position, so the previous one may be
    // replaced only after that. A target moving 2 units in 0.1 s gives 20 units/s; a dt of 0 gives
    // no velocity instead of a division by zero.
    mTargetPos = GetTargetPos();
    mfDistance = (mTargetPos - position).Length();
    mTargetVelocity = dt > 0.0f ? (mTargetPos - mPreviousTargetPos) / dt : BXVector3();
    // The target's velocity along the shot's heading: positive when it moves the way the shot
    // flies, negative when it comes against it.
    mfClosingSpeed = mTargetVelocity * front;
    mPreviousTargetPos = mTargetPos;
}

// Inside the orbit the shot flies straight away from the target; outside it
// heads for the tangent point on the side it already turns to.
void Projectile::MoveRotateAroundTarget(BXVector3& wanted, const BXVector3& position, const BXVector3& front) const
{
    const BXVector3 v = position - mTargetPos;
    const float lengthSquared = v.SquaredLength();
    if (lengthSquared < kfTinySquared)
        return;
    const float r2 = mfOrbitRadius * mfOrbitRadius;
    if (lengthSquared < r2) {
        wanted = Unit(v);
        return;
    }
    // With radius 6 and distance 10 the ratio is 0.36. The tangent point lies 3.6 along v and 10 *
    // sqrt(0.36 * 0.64) = 4.8 to the side, which is 6 from the target. The ratio cannot exceed 1
    // here, so the root stays real.
    const float ratio = r2 / lengthSquared;
    // v turned a quarter about the y axis. It has v's full length when shot and target are at the
    // same height.
    const BXVector3 w(-v.z, 0.0f, v.x);
    const float side = front * w > 0.0f ? 1.0f : -1.0f;
    const BXVector3 tangent = mTargetPos + v * ratio + w * (side * std::sqrt(ratio * (1.0f - ratio)));
    const BXVector3 toTangent = tangent - position;
    // Exactly on the orbit the tangent point is the shot's own position, and the heading is kept.
    if (toTangent.SquaredLength() >= kfTinySquared)
        wanted = Unit(toTangent);
}

// Steers at a led target point, optionally swirled around the line to it, then flattened into a
// plane. The order matters: the plane has to come last so that the spiral cannot push the aim out
// of it.
void Projectile::MoveToTarget(float dt, BXVector3& wanted, const BXVector3& position)
{
    BXVector3 aim = mTargetPos;
    PhysicUtil::ComputeAimPos(aim, mTargetVelocity, position, mfSpeed);
    const BXVector3 line = aim - position;
    const float distance = line.Length();
    if ((muiFlags & kFlagCorkscrew) != 0 && distance > kfTiny) {
        const BXVector3 axis = line / distance;
        BXVector3 perpendicular = axis ^ BXVector3::sUnitY;
        // A vertical line has no cross product with the y axis, so the x axis stands in.
        if (perpendicular.SquaredLength() < kfTinySquared)
            perpendicular = axis ^ BXVector3::sUnitX;
        perpendicular.TryNormalize();
        mfSpiralAngle += (kfSpiralRate - kfSpiralRateByDistance * distance) * dt;
        if (mfSpiralAngle > kTwoPi)
            mfSpiralAngle -= kTwoPi;
        const float radius = std::clamp((distance - kfSpiralStart) * kfSpiralGrowth, 0.0f, kfSpiralMaxRadius);
        perpendicular.Rotate(axis, mfSpiralAngle);
        aim = aim + perpendicular * radius;
    }
    if (mPlaneNormal.SquaredLength() > kfTinySquared) {
        const BXVector3 offset = aim - position;
        // Removes the part of the offset along the normal, which keeps the aim in the plane
        // through the shot. The normal must have unit length for this; a zero normal turns the
        // limit off.
        const float along = offset * mPlaneNormal;
        if (std::fabs(along) > kfTiny)
            aim = aim - mPlaneNormal * along;
    }
    const BXVector3 toAim = aim - position;
    if (toAim.SquaredLength() >= kfTinySquared)
        wanted = Unit(toAim);
}

// Turns the heading toward the wanted direction by at most the turn rate.
// A wanted direction opposite the heading (within rounding) turns toward the
// object's side axis: the perpendicular part would have no direction.
void Projectile::ConstraintRotation(float dt, BXVector3& wanted, float distance) const
{
    BXVector3 side, front;
    GLAPIGameObj::GetPos(mhObject, nullptr, &side, nullptr, &front, nullptr);
    float rate = mfTurnRate;
    rate += kDegree * Curve(mhTurnByDistance, distance);
    if (mhTurnByHeight != kNoResourceHandle)
        rate += kDegree * Curve(mhTurnByHeight, GetPosition().y);
    const float angle = rate * dt;
    const float c = std::cos(angle);
    // The cosine of the angle to turn, provided both vectors have unit length.
    const float d = wanted * front;
    const BXVector3 perpendicular = wanted - front * d;
    if (d <= kfOppositeDot || perpendicular.SquaredLength() <= kfTinySquared) {
        // Already aligned: wanted is kept as it is, since the remaining turn is too small to have
        // a direction.
        if (d > 0.0f)
            return;
        wanted = side * std::sin(angle) + front * c;
        return;
    }
    // A larger cosine is a smaller angle, so c > d means the wanted direction is out of reach. At
    // 90 degrees/s and 1/30 s the limit is 3 degrees; a target 30 degrees off gives c = 0.9986 and
    // d = 0.866, and the heading turns by 3 degrees. Otherwise wanted is reached in full.
    if (c > d)
        wanted = Unit(perpendicular) * std::sqrt(std::max(0.0f, 1.0f - c * c)) + front * c;
}

// Moves the speed toward StartSpeed without passing it: from 40 toward 60 with acceleration 100
// and dt 0.05 it becomes 45. A missing rate reads 0 and holds the speed in that direction.
void Projectile::ConstraintSpeed(float dt)
{
    const float target = StartSpeed();
    if (target > mfSpeed)
        mfSpeed = std::min(target, mfSpeed + PhaseField(Phase::kAcceleration, 0.0f) * dt);
    else
        mfSpeed = std::max(target, mfSpeed - PhaseField(Phase::kDeceleration, 0.0f) * dt);
}

// True when the step ends the shot; position then holds where it ended.
bool Projectile::CheckCollisions(BXVector3& position, const BXVector3& step)
{
    // Tested before the ray, so coming near the target counts as hitting it even when the step
    // touches nothing.
    if (CheckNearTargetExplosion(position, step)) {
        mhHitObject = mhTarget;
    } else {
        PSRayIntersectionVsGOIn ray;
        ray.start = position;
        ray.rayVector = step;
        PSRayIntersectionVsGOOut hit;
        if (gpAPIPhysic->RayIntersectVsGameObject(mhTarget, nullptr, ray, hit) == 0) {
            position = position + step;
            return false;
        }
        // Striking something other than the target out of view ends the shot without kFlagCollided
        // or a hit object, so the blast test is skipped too. The limit of -1 switches off
        // IsInCamera's heading condition.
        if (hit.object != mhTarget && !IsInCamera(-1.0f)) {
            Deactivate();
            return true;
        }
        mhHitObject = hit.object;
        position = BXVector3(hit.point);
    }
    muiFlags |= kFlagCollided;
    Deactivate();
    return true;
}

bool Projectile::CheckNearTargetExplosion(BXVector3& position, const BXVector3& step) const
{
    const float radius = DesignField(Design::kNearTargetRadius, 0.0f);
    if ((muiFlags & kFlagNoNearTarget) != 0 || radius <= kfTiny)
        return false;
    // Measures from the whole step, not its end, so a fast shot cannot jump over the radius
    // between two updates.
    const BXVector3 nearest = NearestOnStep(position, step, mTargetPos);
    if ((nearest - mTargetPos).SquaredLength() > radius * radius)
        return false;
    position = nearest;
    return true;
}

void Projectile::CheckVNInShockWaveRadius(const BXVector3& start, const BXVector3& step, BXVector3& position)
{
    // Deactivate has already run for a collided shot. Calling it again below does not fire the
    // leave list twice, because the first call cleared kFlagHeroInside.
    if ((muiFlags & kFlagCollided) == 0)
        return;
    const BXVector3 nearest = NearestOnStep(start, step, smvVantorPos);
    const float radius = DesignField(Design::kBlastRadius, 0.0f);
    if ((nearest - smvVantorPos).SquaredLength() > radius * radius)
        return;
    position = nearest;
    muiFlags |= kFlagBlast;
    Deactivate();
}

// Loads the phase at a place in the list: with a list of 2, 0, index 0 selects record 2 of the
// design. A null list keeps the current one. An index or number out of range ends the shot as
// expired.
void Projectile::SetNextPhase(uint32_t index, const PhaseList* phases)
{
    if (phases != nullptr)
        mpPhaseList = phases;
    muiPhaseIndex = index;
    const int number = mpPhaseList != nullptr && mpDesign != nullptr ? mpPhaseList->Get(*mpDesign, index, -1) : -1;
    const Phases& list = mpDesign != nullptr ? Phases::At(*mpDesign, Design::kPhases) : Phases::At(BaseArgs{}, 0);
    const uint32_t count = mpDesign != nullptr ? list.GetCount(*mpDesign, Phase::kFieldsEnd) : 0;
    if (number < 0 || static_cast<uint32_t>(number) >= count) {
        muiFlags |= kFlagExpired;
        Deactivate();
        return;
    }
    // Must be set before the draws below, because PhaseField and PhaseWord read from it.
    mpPhase = static_cast<const Phase*>(list.Get(static_cast<unsigned>(number)));
    // Draws come from the generator shared with the rest of the game, so adding or reordering them
    // changes the values that follow.
    mfSpiralAngle = ProjectileDraw::Unit() * kTwoPi;
    mfBaseSpeed = ProjectileDraw::Range(PhaseField(Phase::kSpeedMin, 0.0f), PhaseField(Phase::kSpeedMax, 0.0f));
    mfTurnRate = ProjectileDraw::Range(PhaseField(Phase::kTurnMin, 0.0f), PhaseField(Phase::kTurnMax, 0.0f)) * kDegree;
    // Drawn in orbit mode alone; other modes leave the radius of an earlier phase in place.
    if (PhaseWord(Phase::kMode, Phase::kModeKeep) == Phase::kModeOrbit)
        mfOrbitRadius = ProjectileDraw::Range(PhaseField(Phase::kOrbitMin, 0.0f), PhaseField(Phase::kOrbitMax, 0.0f));
    mfPhaseTime = 0.0f;

    GameObjHandle target = kNoGameObjHandle;
    // The camera takes precedence over a named object. With neither, the target is none and
    // GetTargetPos goes on returning the last known point.
    if (PhaseWord(Phase::kTargetIsCamera, 0) != 0) {
        target = gpAPICamera->GetRenderCam(0);
    } else {
        const uint32_t name = PhaseWord(Phase::kTarget, kNoName);
        target = name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name) : kNoGameObjHandle;
    }
    uint32_t bone = kOwnFrame;
    const uint32_t boneName = PhaseWord(Phase::kTargetBone, kNoName);
    if (target != kNoGameObjHandle && boneName != kNoName)
        bone = GLAPI3dObj::FindBoneIndexFromCRC(target, nullptr, boneName);
    SetTarget(target, bone, false);

    const auto curve = [this](uint32_t offset) {
        const uint32_t name = PhaseWord(offset, kNoName);
        return name != kNoName ? GLAPIResource::FindResourceFromCRC(CM_RESOURCE_CURVE, name) : kNoResourceHandle;
    };
    mhSpeedByDistance = curve(Phase::kSpeedByDistance);
    mhSpeedByClosing = curve(Phase::kSpeedByClosing);
    mhTurnByDistance = curve(Phase::kTurnByDistance);
    mhTurnByHeight = curve(Phase::kTurnByHeight);
}

// While the target is locked, calls have no effect, including those from a phase change. The lock
// ends when the flag is cleared through ClearFlags or by the next Launch.
void Projectile::SetTarget(GameObjHandle target, uint32_t bone, bool lock)
{
    if ((muiFlags & kFlagTargetLocked) != 0)
        return;
    if (target != mhTarget) {
        mhTarget = target;
        // Target and bone are stored first because GetTargetPos reads both.
        muiTargetBone = bone;
        mTargetPos = GetTargetPos();
        // Makes both positions equal, so the change of target does not appear as a huge velocity
        // in the next update.
        mPreviousTargetPos = mTargetPos;
        mfDistance = (mTargetPos - GetPosition()).Length();
        mTargetVelocity = BXVector3();
        mfClosingSpeed = 0.0f;
    }
    muiTargetBone = bone;
    muiFlags = lock ? (muiFlags | kFlagTargetLocked) : (muiFlags & static_cast<uint16_t>(~kFlagTargetLocked));
}

BXVector3 Projectile::GetTargetPos() const
{
    if (mhTarget == kNoGameObjHandle)
        return mTargetPos;
    BXVector3 right, up, at, position;
    if (muiTargetBone == kOwnFrame)
        GLAPIGameObj::GetPos(mhTarget, nullptr, &right, &up, &at, &position);
    else
        GLAPI3dObj::BoneGetWorldPos(mhTarget, nullptr, muiTargetBone, &right, &up, &at, &position);
    // The offset is in the target's own axes and turns with it.
    const BXVector3 offset = PhaseVector(Phase::kTargetOffset);
    BXVector3 point = position + right * offset.x + up * offset.y + at * offset.z;
    // The phase's floor for the aim height. Its fallback is the point's own height, so a phase
    // without the field changes nothing.
    point.y = std::max(point.y, PhaseField(Phase::kLowestHeight, point.y));
    return point;
}

// Ends the flight but sets no cause; callers add that bit themselves. The leave list fires here
// for a hero still inside, so each enter is matched by a leave.
void Projectile::Deactivate()
{
    muiFlags &= static_cast<uint16_t>(~kFlagActive);
    if ((muiFlags & kFlagHeroInside) != 0) {
        FireList(Settings::kHeroLeaveActions);
        muiFlags &= static_cast<uint16_t>(~kFlagHeroInside);
    }
    if (mhObject == kNoGameObjHandle)
        return;
    SetVisible(false);
    GLAPIGameObj::LeaveParent(mhObject, nullptr);
    GLAPIGameObj::Activate(mhObject, nullptr, 0);
}

// True when the shot is inside the view cone or the camera is within its blast radius, provided it
// flies toward the camera closely enough. A limit of 0.5 accepts headings within 60 degrees of
// straight at the camera.
bool Projectile::IsInCamera(float limit) const
{
    const GameObjHandle camera = gpAPICamera->GetRenderCam(0);
    BXVector3 view, cameraPos, front, position;
    GLAPIGameObj::GetPos(camera, nullptr, nullptr, nullptr, &view, &cameraPos);
    GLAPIGameObj::GetPos(mhObject, nullptr, nullptr, nullptr, &front, &position);
    const BXVector3 toShot = position - cameraPos;
    const float distanceSquared = toShot.SquaredLength();
    if (distanceSquared <= kfTinySquared)
        return true;
    const BXVector3 direction = toShot / std::sqrt(distanceSquared);
    if (direction * front > -limit)
        return false;
    if (direction * view >= kfCosFoVHalfAngle)
        return true;
    const float blast = DesignField(Design::kBlastRadius, 0.0f);
    return distanceSquared <= blast * blast;
}

// Also sets the heading and position that the next Update reads back, so it is more than a visual
// step.
void Projectile::UpdateVisualPos(const BXVector3& direction, const BXVector3& position) const
{
    BXVector3 side = BXVector3::sUnitX ^ direction;
    // A direction along the x axis has no cross product with it, so the y axis is used.
    if (side.SquaredLength() < kfTinySquared)
        side = BXVector3::sUnitY ^ direction;
    side.TryNormalize();
    GLAPIGameObj::SetPosAt(mhObject, nullptr, &side, &direction, &position);
}

void Projectile::SetVisible(bool visible) const
{
    const uint32_t trails = gpAPI3dObj->MotionTrailGetCount(mhObject, nullptr);
    for (uint32_t i = 0; i < trails; ++i) {
        // Trails stay enabled even when hidden; pausing is what stops them.
        gpAPI3dObj->MotionTrailSetEnable(mhObject, nullptr, true, i);
        gpAPI3dObj->MotionTrailSetPause(mhObject, nullptr, !visible, i);
    }
    gpAPI3dObj->SetRenderCamMask(mhObject, nullptr, visible ? kRenderAllCameras : kRenderNone);
}

void Projectile::ExpireSoon()
{
    // Moves the flight clock forward instead of ending the shot at once. With a lifetime of 8 and
    // a draw of 0.5, 1.05 s remain and the clock reads 6.95.
    if (IsActive())
        mfFlightTime = GetLifetime() - (kfExpireMin + kfExpireSpread * ProjectileDraw::Unit());
}

BXVector3 Projectile::GetMuzzlePos()
{
    BXVector3 up, position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, nullptr, &position);
    return position + up * kfMuzzleHeight;
}

BXVector3 Projectile::GetHeroAimPos()
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    BXVector3 position;
    const uint32_t index = GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kHeroAimBone);
    if (index == GLAPI3dObj::kNoBone)
        GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, nullptr, &position);
    else
        GLAPI3dObj::BoneGetWorldPos(hero, nullptr, index, nullptr, nullptr, nullptr, &position);
    return position;
}

BXVector3 Projectile::GetPosition() const
{
    BXVector3 position;
    GLAPIGameObj::GetPos(mhObject, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

float Projectile::GetLifetime() const
{
    return DesignField(Design::kLifetime, 0.0f);
}

// Takes the offset of an action list within the settings record and fires it with the shot's
// object as context.
void Projectile::FireList(uint32_t offset) const
{
    if (mpSettings == nullptr)
        return;
    ActionContext context(mhObject, kNoSaved);
    TriggerHelper::Fire(mpSettings, offset, &context);
}

// A missing curve gives 0, so callers can add the result without checking.
float Projectile::Curve(ResourceHandle curve, float x) const
{
    return curve != kNoResourceHandle ? gpAPICurve->GetYFromXAbs(curve, x) : 0.0f;
}

// The fallback also covers a shot that has not been given a design yet.
float Projectile::DesignField(uint32_t offset, float fallback) const
{
    return mpDesign != nullptr ? mpDesign->ReadField<float>(offset, fallback) : fallback;
}

float Projectile::PhaseField(uint32_t offset, float fallback) const
{
    return mpPhase != nullptr ? mpPhase->ReadField<float>(offset, fallback) : fallback;
}

uint32_t Projectile::PhaseWord(uint32_t offset, uint32_t fallback) const
{
    return mpPhase != nullptr ? mpPhase->ReadField<uint32_t>(offset, fallback) : fallback;
}

BXVector3 Projectile::PhaseVector(uint32_t offset) const
{
    // Three floats stored 4 bytes apart; a missing component reads 0.
    return BXVector3(PhaseField(offset, 0.0f), PhaseField(offset + 4, 0.0f), PhaseField(offset + 8, 0.0f));
}
