// The flight of one pod or missile of the prototype boss's missile module.
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MissileModule.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

using Projectile = ProtoBoss_MissileModule::Projectile;
using PhaseArgs = ProtoBoss_MissileModule::PhaseArgs;
using PresetArgs = ProtoBoss_MissileModule::PresetArgs;

namespace {

constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kCopyPlain = 0;
constexpr uint32_t kRenderAllCameras = 15;
// Limit for squared lengths; it equals the square of kfTinyLength, so both constants describe the
// same shortest usable vector.
constexpr float kfTinySquared = 1e-12f;
constexpr float kfTinyLength = 1e-6f;
constexpr float kfDegToRad = 0.017453292f;
constexpr float kfTwoPi = 6.2831855f;
// The spiral round the line of sight: three turns a second next to the
// target, slowing to none at distance 60.
constexpr float kfSpiralRateNear = 18.849556f;
// The rate lost per unit of distance, about 0.314 rad/s. At distance 20 the rate is 18.85 - 6.28 =
// 12.57 rad/s, two turns a second; at 60 the two terms cancel.
constexpr float kfSpiralRateSlope = 15.707963f * 0.02f;
constexpr float kfSpiralInner = 5.0f;
constexpr float kfSpiralRadiusScale = 0.5f;
constexpr float kfSpiralMaxRadius = 10.0f;
constexpr uint32_t kRayObjectMask = 2;
constexpr uint32_t kRayMapMask = 1;
constexpr uint32_t kPassThroughFlag = 0x8000;
constexpr uint32_t kWallFlag = 0x4;
// A map hit at this height or above counts as a wall whatever its surface flags say.
constexpr float kfWallHeight = 4.0f;
constexpr uint32_t kVehicleGroupId = 39;
constexpr float kfNearCamera = 30.0f;
// 50 degrees to either side of the camera's forward axis, so the cone is 100 degrees wide.
constexpr float kfFoVHalfAngle = 0.87266463f;
constexpr float kfCustomScatter = 20.0f;
// The vehicle search round the boss.
constexpr uint32_t kVehicleQueryFlags = 0x201102;
constexpr float kfVehicleSearchRadius = 150.0f;
// Cosine of the widest angle between the random search direction and a vehicle, about 53 degrees.
constexpr float kfVehicleMinDot = 0.6f;

BXVector3 UnitOf(const BXVector3& v)
{
    return MathUtil::UnitOrZero(v);
}

float Curve(ResourceHandle curve, float x)
{
    return gpAPICurve->GetYFromXAbs(curve, x);
}

// The pause is lifted in both cases, so a trail is governed by its enable switch alone and cannot
// stay frozen from an earlier flight.
void SetTrails(GameObjHandle object, bool enable)
{
    const uint32_t trails = gpAPI3dObj->MotionTrailGetCount(object, nullptr);
    for (uint32_t i = 0; i < trails; ++i) {
        gpAPI3dObj->MotionTrailSetEnable(object, nullptr, enable, i);
        gpAPI3dObj->MotionTrailSetPause(object, nullptr, false, i);
    }
}

ResourceHandle FindCurve(uint32_t name)
{
    // An unnamed curve skips the resource lookup and yields kNoResourceHandle, which the callers
    // test before reading a curve.
    return name == ProtoBoss_MissileModule::kNoName ? kNoResourceHandle
                                                    : gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name);
}

} // namespace

const ProtoBoss_MissileModule::SettingsArgs* Projectile::mpSettings = nullptr;
const BaseArgs* Projectile::mpPresets = nullptr;
const BaseArgs* Projectile::mpBossArgs = nullptr;
uint32_t Projectile::muiCustomTargetListSize = 0;
GameObjHandle Projectile::mhMissilesCustomTargetList[Projectile::kMaxCustomTargets] = {};
BXVector3 Projectile::mvBossPos;
BXVector3 Projectile::mvVantorPos;

float Projectile::CosFoVHalfAngle()
{
    // A function static, so the cosine is computed on the first call and reused.
    static const float kfCosFoVHalfAngle = std::cos(kfFoVHalfAngle);
    return kfCosFoVHalfAngle;
}

void Projectile::Initialize(GameObjHandle objectTemplate)
{
    // The projectile gets its own copy of the template, which is then kept inactive and reused for
    // flight after flight.
    mhObject = objectTemplate == kNoGameObjHandle ? kNoGameObjHandle
                                                  : gpAPIGameObj->Copy(objectTemplate, nullptr, nullptr, kCopyPlain);
    gpAPI3dObj->SetCamVelocityMaskObj(mhObject, nullptr, true);
    const uint32_t trails = gpAPI3dObj->MotionTrailGetCount(mhObject, nullptr);
    for (uint32_t i = 0; i < trails; ++i) {
        gpAPI3dObj->MotionTrailSetEnable(mhObject, nullptr, false, i);
        gpAPI3dObj->MotionTrailSetPause(mhObject, nullptr, false, i);
    }
    muiLockFlag = 0;
    miLockFrames = kNoLock;
    gpAPIGameObj->Activate(mhObject, nullptr, kActivateOff);
    mSound.Stop();
}

void Projectile::Launch(const BXVector3& position, const BXVector3& direction, const GLArgArray<int>* phaseList)
{
    if (IsActive())
        return;
    // An assignment, not an OR: it drops the causes of the last flight together with the
    // keep-target and no-collision bits.
    muiFlags = kFlagActive;
    // The aim point has to exist before the first Update, which steers by it and measures the
    // distance to it.
    InitializeTargetPos();
    mfFlightTime = 0.0f;
    SetNextPhase(0, phaseList);
    // A list without a usable first phase ends the flight before it starts.
    if (!IsActive())
        return;
    // The flight starts at the drawn base speed. Without this it would begin with the speed left
    // over from the last flight and accelerate or brake from there.
    mfSpeed = mfBaseSpeed;
    mSound.UpdateVariable(mfSpeed);
    gpAPIGameObj->Activate(mhObject, nullptr, GLAPIGameObj::kActivateOn);
    // The pose is set before the trails are switched on, so they begin at the launch point and not
    // where the object last stopped.
    UpdateVisualPos(direction, position);
    SetTrails(mhObject, true);
    gpAPI3dObj->SetRenderCamMask(mhObject, nullptr, kRenderAllCameras);
    mSound.Start();
}

void Projectile::Deactivate()
{
    // Clears the active bit and no other, so the owner can still read the causes after the flight.
    muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagActive);
    SetTrails(mhObject, false);
    gpAPIGameObj->Activate(mhObject, nullptr, kActivateOff);
    mSound.Stop();
    // Ends any link to a parent object, so the next flight does not start attached to it.
    gpAPIGameObj->LeaveParent(mhObject, nullptr);
}

void Projectile::Finish(uint16_t cause)
{
    muiFlags = static_cast<uint16_t>(muiFlags | cause);
    Deactivate();
}

// --- Flight -----------------------------------------------------------------------------------

bool Projectile::Update(float dt)
{
    if (!IsActive())
        return false;
    BXVector3 forward;
    BXVector3 position;
    gpAPIGameObj->GetPos(mhObject, nullptr, nullptr, nullptr, &forward, &position);
    // Must come before the steering and the distance below, since both use mAimPoint and a moving
    // target changes it here.
    UpdateTargetPos(position, dt);

    BXVector3 desired = forward;
    switch (PhaseWord(PhaseArgs::kMode)) {
    case MODE_ORBIT:
        desired = MoveRotateAroundTarget(position, forward);
        break;
    case MODE_FIXED:
        // The direction is used as stored, without normalising. The arguments must hold a unit
        // vector, as its length would otherwise scale the step and distort the angle test in
        // ConstraintRotation.
        desired = BXVector3(PhaseFloat(PhaseArgs::kDirection), PhaseFloat(PhaseArgs::kDirection + 4),
                            PhaseFloat(PhaseArgs::kDirection + 8));
        break;
    case MODE_HOME:
        desired = UnitOf(mAimPoint - position);
        break;
    default:
        break;
    }
    // Measured before the move and before the two limits below, because the turn and speed curves
    // are read at this distance.
    mfDistance = (mAimPoint - position).Length();
    desired = ConstraintRotation(desired, dt);
    ConstraintSpeed(dt);

    // The step follows the limited heading, so a projectile that cannot turn fast enough flies a
    // curve and may overshoot its aim point.
    const BXVector3 step = desired * (mfSpeed * dt);
    if ((muiFlags & kFlagNoCollision) != 0)
        position = position + step;
    else
        CheckCollisions(position, step);
    // Also runs when the flight has just ended, which leaves the object at the place of the
    // explosion for whoever handles it.
    UpdateVisualPos(desired, position);
    mfFlightTime += dt;
    mfPhaseTime += dt;

    // A collision has already recorded its cause; returning here keeps kCauseExpired from being
    // added to it when the lifetime runs out in the same frame.
    if (!IsActive())
        return false;
    if (mfSpeed < PhaseFloat(PhaseArgs::kStallSpeed) || mfFlightTime >= PresetFloat(PresetArgs::kLifetime)) {
        Finish(kCauseExpired);
        return false;
    }
    const float duration = PhaseFloat(PhaseArgs::kDuration);
    // Either condition is enough. After the last entry the next index lies outside the list, and
    // SetNextPhase finishes the flight: with two entries, leaving index 1 asks for index 2 and
    // expires.
    if (mfDistance < PhaseFloat(PhaseArgs::kNextPhaseDistance) || (duration > 0.0f && mfPhaseTime >= duration))
        SetNextPhase(muiPhaseIndex + 1, nullptr);
    return IsActive();
}

// Type 4 follows its target object: the intercept point at the current
// speed, spiralling round the line of sight.
void Projectile::UpdateTargetPos(const BXVector3& position, float dt)
{
    mfTargetSpeed = 0.0f;
    if (muiTargetType != TARGET_OBJECT)
        return;
    // Starts from the last known point. If the target is gone, GetTargetPos leaves it unchanged,
    // the velocity comes out as zero and the projectile goes on to where the target was.
    BXVector3 point = mTargetObjectPoint;
    GetTargetPos(point);
    // The target's velocity from its movement since the last frame: 0.5 units in 0.1 s gives 5
    // units per second. A zero time step gives zero velocity instead of a division by zero.
    const BXVector3 velocity = dt > 0.0f ? (point - mTargetObjectPoint) * (1.0f / dt) : BXVector3();
    mTargetObjectPoint = point;
    mfTargetSpeed = velocity.Length();
    mAimPoint = point;
    // The lead uses the speed of the previous frame, because ConstraintSpeed runs later in Update.
    PhysicUtil::ComputeAimPos(mAimPoint, velocity, position, mfSpeed);

    BXVector3 line = mAimPoint - position;
    const float distance = line.Length();
    line = UnitOf(line);
    // A vector square to the line of sight. When the line is nearly vertical its cross product
    // with the Y axis vanishes, so the X axis is used instead.
    BXVector3 normal = line ^ BXVector3::sUnitY;
    if (normal.SquaredLength() < kfTinySquared)
        normal = line ^ BXVector3::sUnitX;
    BXVector3 spoke = line ^ normal;
    // If projectile and aim point coincide there is no line of sight and the spoke is zero; the Z
    // axis stands in so that the rotation has a vector to work on.
    spoke = spoke.Length() <= kfTinyLength ? BXVector3::sUnitZ : UnitOf(spoke);
    mfSpiralAngle += (kfSpiralRateNear - kfSpiralRateSlope * distance) * dt;
    if (mfSpiralAngle > kfTwoPi)
        mfSpiralAngle -= kfTwoPi;
    // The spiral narrows toward the target: radius 10 from distance 25 outward, 5 at distance 15,
    // and 0 within distance 5, where the projectile heads straight for the intercept point.
    float radius = (distance - kfSpiralInner) * kfSpiralRadiusScale;
    radius = radius < 0.0f ? 0.0f : (radius > kfSpiralMaxRadius ? kfSpiralMaxRadius : radius);
    // The spoke is square to the line, so turning it round the line sweeps a circle in the plane
    // facing the projectile.
    spoke.Rotate(line, mfSpiralAngle);
    mAimPoint = mAimPoint + spoke * radius;
}

void Projectile::GetTargetPos(BXVector3& point) const
{
    if (mhTarget == kNoGameObjHandle || mpPhase == nullptr)
        return;
    BXVector3 x;
    BXVector3 y;
    BXVector3 z;
    BXVector3 origin;
    if (muiTargetBone == kOwnFrame)
        gpAPIGameObj->GetPos(mhTarget, nullptr, &x, &y, &z, &origin);
    else
        gpAPI3dObj->BoneGetWorldPos(mhTarget, nullptr, muiTargetBone, &x, &y, &z, &origin);
    // The offset is applied along the axes of the target or its bone, so a point beside the target
    // stays on the same side when it turns.
    point = origin + x * PhaseFloat(PhaseArgs::kTargetOffset) + y * PhaseFloat(PhaseArgs::kTargetOffset + 4) +
            z * PhaseFloat(PhaseArgs::kTargetOffset + 8);
    const float lowest = PhaseFloat(PhaseArgs::kLowestHeight);
    if (point.y < lowest)
        point.y = lowest;
}

// Onto the horizontal circle round the target, then round it in the way the
// projectile already turns; straight out when inside the circle.
BXVector3 Projectile::MoveRotateAroundTarget(const BXVector3& position, const BXVector3& forward) const
{
    // With no target the circle is drawn round the last stored point.
    BXVector3 target = mTargetObjectPoint;
    GetTargetPos(target);
    const BXVector3 away = position - target;
    const float squared = away.SquaredLength();
    // At the centre no direction leads outward, so the heading is kept.
    if (squared < kfTinySquared)
        return forward;
    const float radius = mfOrbitRadius;
    if (squared < radius * radius)
        return UnitOf(away);
    // Builds the point where a line from the projectile touches the circle. With radius 3 at
    // distance 5, k = 9 / 25 = 0.36 and the root is sqrt(0.64 * 0.36) = 0.48, so the point lies
    // 1.8 along and 2.4 across: exactly 3 from the centre. The inside test above keeps k at 1 or
    // less, so the root is real.
    const float k = radius * radius / squared;
    const BXVector3 across(-away.z, 0.0f, away.x);
    // Picks the tangent on the side the projectile already flies toward, which avoids a reversal
    // when it joins the circle.
    const float side = forward * across > 0.0f ? 1.0f : -1.0f;
    const BXVector3 tangent = target + away * k + across * (side * std::sqrt((1.0f - k) * k));
    return UnitOf(tangent - position);
}

BXVector3 Projectile::ConstraintRotation(const BXVector3& desired, float dt) const
{
    BXVector3 side;
    BXVector3 forward;
    gpAPIGameObj->GetPos(mhObject, nullptr, &side, nullptr, &forward, nullptr);
    float rate = mfTurnRate;
    // The curve gives degrees per second on top of the rate drawn for the phase.
    if (mhTurnByDistanceCurve != kNoResourceHandle)
        rate += Curve(mhTurnByDistanceCurve, mfDistance) * kfDegToRad;
    // Cosine and sine of the largest turn allowed in this frame. At 2 rad/s and 0.05 s that is 0.1
    // rad, so c is about 0.995 and s about 0.0998.
    const float c = std::cos(rate * dt);
    // The floor at zero guards the root against a tiny negative value from rounding.
    const float s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
    const float e = desired * forward;
    // Exactly opposite directions define no plane to turn in, so the turn goes toward the object's
    // side axis.
    if (e == -1.0f)
        return side * s + forward * c;
    // A larger cosine means a smaller angle: the wanted heading is within reach this frame and is
    // taken as it is, without overshooting.
    if (e >= c)
        return desired;
    // What remains of the wanted direction after removing its part along forward. Normalised and
    // mixed with s and c, it gives a heading turned by exactly the allowed angle in the plane of
    // both directions.
    BXVector3 across = desired - forward * e;
    if (across.SquaredLength() > kfTinySquared)
        across = UnitOf(across);
    return across * s + forward * c;
}

void Projectile::ConstraintSpeed(float dt)
{
    float wanted = mfBaseSpeed;
    if (mhSpeedByDistanceCurve != kNoResourceHandle)
        wanted += Curve(mhSpeedByDistanceCurve, mfDistance);
    if (mhSpeedByTargetSpeedCurve != kNoResourceHandle)
        wanted += Curve(mhSpeedByTargetSpeedCurve, mfTargetSpeed);
    // The change is capped by the gap, so the speed lands on the wanted value instead of swinging
    // round it. From 20 toward 21 with acceleration 30 and a step of 0.05 s, 1.5 would be allowed
    // but 1 is added.
    if (wanted > mfSpeed)
        mfSpeed += std::fmin(wanted - mfSpeed, PhaseFloat(PhaseArgs::kAcceleration) * dt);
    else
        mfSpeed -= std::fmin(mfSpeed - wanted, PhaseFloat(PhaseArgs::kDeceleration) * dt);
    mSound.UpdateVariable(mfSpeed);
}

void Projectile::CheckCollisions(BXVector3& position, const BXVector3& step)
{
    PSRayIntersectionIn ray;
    ray.start = position;
    ray.rayVector = step;
    ray.radius = 0.0f;
    ray.flags = 0;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayMapMask;
    // The ray ignores the object this logic runs on; otherwise a projectile leaving a launcher
    // could hit its own boss.
    ray.ignoredObject = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    // The pass-through flag counts for map hits alone; a hit on an object stops the projectile
    // whatever its flags.
    const bool passes =
        hit.result == PSRayIntersectionOut::kResultNone ||
        (hit.result == PSRayIntersectionOut::kResultEnvironment && (hit.collisionFlags & kPassThroughFlag) != 0);
    if (passes) {
        position = position + step;
        return;
    }
    // On a hit the position is not advanced, so the projectile explodes at the start of the step
    // unless the hero test moves it. That test is reached after a hit and not on a free step, and
    // it can add the hero bit to the cause recorded here.
    CollisionExplode(hit);
    CheckVNCollision(position, step);
}

// Causes are recorded only for what the camera may see.
void Projectile::CollisionExplode(const PSRayIntersectionOut& hit)
{
    // A cosine of -1 in effect turns off the facing test in IsInCamera and leaves its
    // near-distance and view-cone tests. Out of view no cause is recorded here and a vehicle gets
    // no message, but the projectile is still deactivated below.
    if (IsInCamera(-1.0f)) {
        if (hit.result == PSRayIntersectionOut::kResultEnvironment) {
            const bool wall = hit.point.y >= kfWallHeight || (hit.collisionFlags & kWallFlag) != 0;
            muiFlags = static_cast<uint16_t>(muiFlags | (wall ? kCauseWall : kCauseGround));
        } else if (gpAPIGameObj->GetGroupId(hit.object, nullptr) == kVehicleGroupId) {
            muiFlags = static_cast<uint16_t>(muiFlags | kCauseVehicle);
            // The flight ends before the message is posted, so the projectile is already inactive
            // when the vehicle reacts.
            Deactivate();
            gpAPILogic->PostMessage(hit.object, nullptr, ProtoBoss_MissileModule::kMsgExplode, nullptr, 0,
                                    ENGINE_STATE_CURRENT_PHASE);
        } else {
            // Objects outside the vehicle group have no cause of their own and are reported like
            // an expired flight.
            muiFlags = static_cast<uint16_t>(muiFlags | kCauseExpired);
        }
    }
    Deactivate();
}

void Projectile::CheckVNCollision(BXVector3& position, const BXVector3& step)
{
    // Finds the point of this frame's step that is nearest to the hero, so a fast projectile is
    // judged along its whole path and not just at its ends. With start 0, step 4 and the hero at 3
    // on one axis, t = 12 / 16 = 0.75 and the nearest point is 3.
    BXVector3 nearest = position;
    const float squared = step.SquaredLength();
    // A step of almost no length would divide by nearly zero; the start position is then used as
    // the nearest point.
    if (squared >= kfTinySquared) {
        float t = ((mvVantorPos - position) * step) / squared;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        nearest = position + step * t;
    }
    if ((mvVantorPos - nearest).Length() >= PresetFloat(PresetArgs::kBlastRadius))
        return;
    // The position is passed by reference, so Update places the object here, at the point closest
    // to the hero.
    position = nearest;
    Finish(kCauseHero);
}

void Projectile::UpdateVisualPos(const BXVector3& direction, const BXVector3& position) const
{
    // The object needs a side axis square to its heading. A heading along the X axis gives no
    // cross product with X, so Y is used there.
    BXVector3 side = BXVector3::sUnitX ^ direction;
    if (side.SquaredLength() <= kfTinySquared)
        side = BXVector3::sUnitY ^ direction;
    side = UnitOf(side);
    gpAPIGameObj->SetPosAt(mhObject, nullptr, &side, &direction, &position);
}

// --- Phases and targets -----------------------------------------------------------------------

uint32_t Projectile::PhaseCount()
{
    if (mpPresets == nullptr || mpBossArgs == nullptr)
        return 0;
    return GLArgBlockArray<BaseArgs>::At(*mpPresets, PresetArgs::kPhases).GetCount(*mpBossArgs, PhaseArgs::kSize);
}

void Projectile::SetNextPhase(uint32_t index, const GLArgArray<int>* list)
{
    if (list != nullptr)
        mpPhaseList = list;
    muiPhaseIndex = index;
    // A missing list and an index past its end both become -1, so they end the flight through the
    // same branch as a bad phase number.
    const int32_t number = mpPhaseList != nullptr && index < mpPhaseList->GetCount() ? mpPhaseList->Get(index) : -1;
    if (number < 0 || static_cast<uint32_t>(number) >= PhaseCount()) {
        Finish(kCauseExpired);
        return;
    }
    mfSpiralAngle = 0.0f;
    mfPhaseTime = 0.0f;
    // Must be set before the reads below: PhaseFloat, PhaseWord and GetTargetPos all take their
    // values from mpPhase.
    mpPhase = GLArgBlockArray<BaseArgs>::At(*mpPresets, PresetArgs::kPhases).Get(static_cast<uint32_t>(number));
    RandGen& random = MathUtil::smRandGen;
    // Speed and turn rate are drawn per projectile and phase, so missiles launched together with
    // the same phase list drift apart.
    mfBaseSpeed = random.Randf(PhaseFloat(PhaseArgs::kSpeedLow), PhaseFloat(PhaseArgs::kSpeedHigh));
    mfTurnRate = random.Randf(PhaseFloat(PhaseArgs::kTurnLow), PhaseFloat(PhaseArgs::kTurnHigh)) * kfDegToRad;
    if (PhaseWord(PhaseArgs::kMode) == MODE_ORBIT)
        mfOrbitRadius = random.Randf(PhaseFloat(PhaseArgs::kOrbitRadiusLow), PhaseFloat(PhaseArgs::kOrbitRadiusHigh));

    GameObjHandle target = kNoGameObjHandle;
    const uint32_t targetName = PhaseWord(PhaseArgs::kTarget);
    // The camera takes precedence over a named target; with neither, the phase has no target
    // object.
    if (PhaseWord(PhaseArgs::kTargetIsCamera) != 0)
        target = gpAPICamera->GetRenderCam(0);
    else if (targetName != ProtoBoss_MissileModule::kNoName)
        target = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, targetName);
    uint32_t bone = kOwnFrame;
    const uint32_t boneName = PhaseWord(PhaseArgs::kTargetBone);
    if (target != kNoGameObjHandle && boneName != ProtoBoss_MissileModule::kNoName)
        bone = gpAPI3dObj->FindBoneIndexFromCRC(target, nullptr, boneName);
    // Guards the target and its bone and nothing else; speed, turn rate and curves still change
    // with the phase.
    if ((muiFlags & kFlagKeepTarget) == 0) {
        const bool changed = target != mhTarget;
        mhTarget = target;
        muiTargetBone = bone;
        // A new target gets its point stored at once. Otherwise the next Update would take the gap
        // between the old and the new target for one frame's movement and compute a huge velocity
        // and lead.
        if (changed)
            GetTargetPos(mTargetObjectPoint);
    }
    mhSpeedByDistanceCurve = FindCurve(PhaseWord(PhaseArgs::kSpeedByDistanceCurve));
    mhSpeedByTargetSpeedCurve = FindCurve(PhaseWord(PhaseArgs::kSpeedByTargetSpeedCurve));
    mhTurnByDistanceCurve = FindCurve(PhaseWord(PhaseArgs::kTurnByDistanceCurve));
}

// Types 0 and 1 have no point of their own and go on as type 3; a vehicle
// search that finds nothing goes on as type 2.
void Projectile::InitializeTargetPos()
{
    // Such a projectile gets its aim point from UpdateTargetPos in each frame, so nothing is
    // chosen here.
    if (muiTargetType == TARGET_OBJECT)
        return;
    RandGen& random = MathUtil::smRandGen;
    if (muiTargetType <= TARGET_VEHICLE && muiTargetType != TARGET_CUSTOM) {
        BXVector3 centre;
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &centre);
        const GameObjHandle vehicle = FindClosestVehiculeToPosition(centre);
        if (vehicle != kNoGameObjHandle) {
            // The vehicle's position is taken once; the projectile does not follow it if it drives
            // on.
            gpAPIGameObj->GetPos(vehicle, nullptr, nullptr, nullptr, nullptr, &mAimPoint);
            return;
        }
    }
    // Without listed targets the missiles scatter round the hero instead.
    BXVector3 base = mvVantorPos;
    if (muiCustomTargetListSize != 0) {
        const uint32_t index = random.Rand() % muiCustomTargetListSize;
        gpAPIGameObj->GetPos(mhMissilesCustomTargetList[index], nullptr, nullptr, nullptr, nullptr, &base);
    }
    // The scatter covers a square of 40 by 40 units round the base point, at the height of that
    // point.
    const float dx = random.Randf(-kfCustomScatter, kfCustomScatter);
    const float dz = random.Randf(-kfCustomScatter, kfCustomScatter);
    mAimPoint = base + BXVector3(dx, 0.0f, dz);
}

GameObjHandle Projectile::FindClosestVehiculeToPosition(const BXVector3& centre)
{
    // A random horizontal direction narrows the search, so repeated calls spread over the vehicles
    // round the centre instead of returning the nearest one each time.
    BXVector3 wanted = BXVector3::sUnitX;
    wanted.Rotate(BXVector3::sUnitY, MathUtil::smRandGen.Randf(0.0f, kfTwoPi));
    GetObjParams query;
    query.muiFlags = kVehicleQueryFlags;
    query.mfPointX = centre.x;
    query.mfPointY = centre.y;
    query.mfPointZ = centre.z;
    query.mfRadius = kfVehicleSearchRadius;
    query.muiGroupId = kVehicleGroupId;
    query.muiSourceObject = ProtoBoss_MissileModule::kNoName;
    GameObjHandle best = kNoGameObjHandle;
    float bestSquared = 0.0f;
    // The first pass starts the query and later passes continue it with the same parameters; the
    // first empty handle ends the loop.
    for (GameObjHandle handle = GOGameObjMgrBC::kHandleQueryFirst;; handle = GOGameObjMgrBC::kHandleQueryNext) {
        const GameObjHandle found = gpAPIGameObj->GetGameObj(handle, &query);
        if (found == kNoGameObjHandle)
            break;
        BXVector3 position;
        gpAPIGameObj->GetPos(found, nullptr, nullptr, nullptr, nullptr, &position);
        const BXVector3 offset = position - centre;
        const float squared = offset.SquaredLength();
        // A vehicle exactly at the centre has no direction, its unit vector is zero, and it is
        // skipped because 0 is below the limit.
        if (UnitOf(offset) * wanted < kfVehicleMinDot)
            continue;
        // The strict comparison keeps the first vehicle found when two are equally far away.
        if (best == kNoGameObjHandle || squared < bestSquared) {
            best = found;
            bestSquared = squared;
        }
    }
    return best;
}

bool Projectile::IsInCamera(float cosine) const
{
    BXVector3 forward;
    BXVector3 position;
    gpAPIGameObj->GetPos(mhObject, nullptr, nullptr, nullptr, &forward, &position);
    const GameObjHandle camera = gpAPICamera->GetRenderCam(0);
    BXVector3 cameraForward;
    BXVector3 cameraPos;
    gpAPIGameObj->GetPos(camera, nullptr, nullptr, nullptr, &cameraForward, &cameraPos);
    const BXVector3 offset = position - cameraPos;
    // Close to the camera the projectile counts as seen from any side, even behind the view.
    if (offset.Length() < kfNearCamera)
        return true;
    const BXVector3 view = UnitOf(offset);
    // The view vector runs from the camera to the projectile, so a dot product of -1 means it
    // flies straight at the camera. A cosine of 0.5 accepts headings up to 60 degrees from that.
    if (view * forward > -cosine)
        return false;
    return view * cameraForward >= CosFoVHalfAngle();
}

float Projectile::PhaseFloat(size_t offset) const
{
    return mpPhase != nullptr ? mpPhase->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t Projectile::PhaseWord(size_t offset) const
{
    // Without a phase the result is kNoName, which reads as "no target", "no bone" and "no curve",
    // and as a mode outside the list, so the heading is kept.
    return mpPhase != nullptr ? mpPhase->ReadField<uint32_t>(offset, ProtoBoss_MissileModule::kNoName)
                              : ProtoBoss_MissileModule::kNoName;
}

float Projectile::PresetFloat(size_t offset)
{
    // Without presets the value is 0. A lifetime of 0 ends a flight on its first Update, and a
    // blast radius of 0 rules out a hero hit.
    return mpPresets != nullptr ? mpPresets->ReadField<float>(offset, 0.0f) : 0.0f;
}
