// Where the swing hangs from: an anchor ahead of the hero at the height that
// puts the arc's lowest point on a reference altitude, taken from the
// altitude levels of the data or from the hero's fall speed, and lifted by
// probes over what the arc would hit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The stick outweighs the camera in the heading: with the camera along z and the stick along x the
// blend is (0.7, 0, 0.3) before it is normalized, about 67 degrees toward the stick. A stick
// pulled straight back gives 0.3 - 0.7 = -0.4, so the swing turns round.
constexpr float kfStickShare = 0.7f;
constexpr float kfCameraShare = 0.3f;
constexpr float kfStickThreshold = 0.1f;
constexpr float kfAnchorLift = 0.2f;
// The fall-speed altitude: t = (-vy - kfSlowFall) / kfFallSpeedRange.
constexpr float kfSlowFall = 2.0f;
constexpr float kfFallSpeedRange = 38.0f;
constexpr float kfNoCorridorSq = 0.01f;
constexpr uint32_t kProbeFilter = 0x21;
constexpr float kfFloorRayLength = 10.0f;
constexpr float kfFloorRayLift = 0.2f;
constexpr float kfFloorClearance = 0.25f;
// The hero more than this share of the rope above the arc's end: the
// altitude is chosen again.
constexpr float kfBottomRecomputeShare = 1.25f;
constexpr float kfArcNormalYLow = -0.3f;
constexpr float kfArcNormalYHigh = 0.3f;
constexpr uint32_t kArcObjectMask = 0x2000000;
constexpr float kfArcHitAboveHero = 0.5f;
constexpr uint32_t kAltitudeCountOffset = 2;
constexpr float skfVelResetThreshold = 5.0f;
constexpr float skfDefaultVel = 40.0f;
constexpr float kfDefaultVelY = -0.7f;
constexpr float kfTinySq = 1e-12f;

// The result has length 1 except for an almost vertical input, which comes back near zero instead
// of being divided by its tiny length.
BXVector3 Flat(const BXVector3& v)
{
    BXVector3 flat(v.x, 0.0f, v.z);
    if (flat.SquaredLength() > kfTinySq)
        flat.Normalize();
    return flat;
}

bool Hit(const PSRayIntersectionOut& out)
{
    return out.result != PSRayIntersectionOut::kResultNone;
}

} // namespace

// Gathers heading, position and velocity, lets the altitude and anchor steps solve the swing, and
// commits it on success. On false the swing helper and mfSwingFloor are untouched here, but
// mfRefAltitude may already have changed.
bool VantorWebSwing::ComputeSwingParams(bool recompute)
{
    BUVector3 holderAt(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &holderAt, nullptr);
    SwingPointDeterminationData det;
    det.direction = Flat(holderAt);
    PhysicUtil::GetPhysicPos(kSelf, nullptr, det.position);
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    det.velocity = velocity;
    // The altitude choice sees this adjusted velocity, not the real one: a straight fall at 10 is
    // read as a fall at 40, which GetFallSpeedAltitude turns into a full rope length below the
    // hero.
    AdjustVelToDefault(det.velocity, mSwingStartOri.GetAt());
    float magnitude = 0.0f;
    const BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (magnitude > kfStickThreshold)
        det.direction = Flat(det.direction * kfCameraShare + stick * kfStickShare);
    det.recompute = recompute ? 1 : 0;
    det.runChecks = 1;
    SwingPointData pt;
    // These two bound the recursion between ComputeAnchorPtPos and RecomputeAltitude: one new
    // choice, then the fall-speed altitude, then refusal. They must be reset before each solve.
    muRecomputesLeft = 1;
    mbAltitudeDefaulted = 0;
    bool found = false;
    // A forced altitude is taken as it is and leaves mfRefAltitude alone. A caller that asks for a
    // recompute passes over it and gets the usual choice.
    if (mfForcedRefAltitude == kfNoForcedAltitude) {
        pt.refAltitude = mfRefAltitude;
        const bool belowLowest = GetAltitudeCount() > 0 && GetAltitude(0) > mfRefAltitude;
        if (recompute || belowLowest || mfRefAltitude > det.position.y)
            found = ComputeRefAltitude(pt, det);
        else
            found = ComputeAnchorPtPos(pt, det);
    } else if (recompute) {
        found = ComputeRefAltitude(pt, det);
    } else {
        pt.refAltitude = mfForcedRefAltitude;
        found = ComputeAnchorPtPos(pt, det);
    }
    if (!found)
        return false;
    // The lift comes after the solve and the rope is not lengthened to match, so the arc bottoms
    // out 0.2 above the altitude the anchor was solved for.
    pt.anchor.y += kfAnchorLift;
    mSwingHelper.StartPendulum(pt.anchor);
    mSwingHelper.mfTargetLength = pt.ropeLength;
    // The floor includes what the probes added, while mfRefAltitude keeps the chosen level, so one
    // obstacle does not shift the level for the next swing.
    mfSwingFloor = pt.refAltitude;
    return true;
}

bool VantorWebSwing::ComputeRefAltitude(SwingPointData& pt, SwingPointDeterminationData& det)
{
    const float y = det.position.y;
    // The stored altitude is kept while the hero is between it and one rope length above it, so
    // chained swings share a low point. With altitude 20 and rope 20 it holds for heights from 20
    // to 40.
    if (det.recompute != 0 || y < mfRefAltitude || y > mfRefAltitude + GetRopeLength())
        mfRefAltitude = GetTargetAltitude(pt, det);
    pt.refAltitude = mfRefAltitude;
    return ComputeAnchorPtPos(pt, det);
}

bool VantorWebSwing::RecomputeAltitude(SwingPointData& pt, SwingPointDeterminationData& det)
{
    // Without this, ComputeRefAltitude could keep the very altitude that has just been rejected.
    det.recompute = 1;
    if (muRecomputesLeft > 0) {
        --muRecomputesLeft;
        return ComputeRefAltitude(pt, det);
    }
    if (mbAltitudeDefaulted != 0)
        return false;
    mbAltitudeDefaulted = 1;
    // This altitude is at most one rope length below the hero, within the 1.25 lengths that
    // CheckBottomCollisions accepts.
    mfRefAltitude = GetFallSpeedAltitude(det);
    pt.refAltitude = mfRefAltitude;
    return ComputeAnchorPtPos(pt, det);
}

float VantorWebSwing::GetFallSpeedAltitude(const SwingPointDeterminationData& det) const
{
    // At a vertical speed of -21, t is (21 - 2) / 38 = 0.5; a hero at 100 on a rope of 20 then
    // gets 90. Rising clamps to 0 and gives his own height.
    const float t = std::clamp((-det.velocity.y - kfSlowFall) / kfFallSpeedRange, 0.0f, 1.0f);
    return det.position.y - t * GetRopeLength();
}

float VantorWebSwing::GetTargetAltitude(SwingPointData&, const SwingPointDeterminationData& det)
{
    const float fallback = GetFallSpeedAltitude(det);
    const uint32_t n = GetAltitudeCount();
    const float y = det.position.y;
    const float length = GetRopeLength();
    // Below the lowest level, or more than a rope above the highest, no level suits the hero and
    // his fall speed decides.
    if (n == 0 || GetAltitude(0) > y || y > GetAltitude(n - 1) + length)
        return fallback;
    uint32_t level = n - 1;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const float low = GetAltitude(i);
        const float high = GetAltitude(i + 1);
        // The levels must ascend. A match implies high > low, so the division below cannot be by
        // zero; at or above the top level nothing matches and the last one stays.
        if (!(low <= y && y < high))
            continue;
        // Not far enough up toward the next level: the level below is taken.
        const float fraction = (y - low) / (high - low);
        level = fraction < ReadArg(kArgLevelDropFraction) && i > 0 ? i - 1 : i;
        break;
    }
    // Dropping a level can leave the hero out of the rope's reach. With levels 0, 20 and 60, a
    // rope of 20, a drop fraction of 0.25 and the hero at 24, the fraction 0.1 drops him to 0, and
    // 24 > 0 + 20 brings him back to 20.
    if (y > GetAltitude(level) + length && level + 1 < n)
        ++level;
    return GetAltitude(level);
}

bool VantorWebSwing::ComputeAnchorPtPos(SwingPointData& pt, SwingPointDeterminationData& det)
{
    const float length = GetRopeLength();
    pt.anchor = det.position;
    const float h = std::max(det.position.y - pt.refAltitude, 0.0f);
    // With a rope of 20 and h = 8 this is 400 - 144 = 256: the anchor goes 16 ahead and 12 above
    // the hero, which is 20 away. It turns negative once h exceeds two rope lengths, where no such
    // anchor exists.
    const float squared = length * length - (length - h) * (length - h);
    if (squared < 0.0f)
        return RecomputeAltitude(pt, det);
    // The hero, h above the arc's lowest point, lies on the rope's circle;
    // the anchor lies ahead so that he swings down and forward.
    pt.anchor = pt.anchor + det.direction * std::sqrt(squared);
    pt.anchor.y = pt.refAltitude + length;
    if (det.runChecks != 0)
        CheckSwingCorridor(pt, det);
    pt.ropeLength = length;
    if (det.runChecks != 0)
        return CheckBottomCollisions(pt, det);
    return true;
}

// The anchor is pulled back horizontally to the first obstacle between the
// hero and it; its height stays.
void VantorWebSwing::CheckSwingCorridor(SwingPointData& pt, SwingPointDeterminationData& det)
{
    BXVector3 corridor = pt.anchor - det.position;
    corridor.y = 0.0f;
    if (corridor.SquaredLength() < kfNoCorridorSq)
        return;
    PSRayIntersectionOut out;
    PhysicUtil::Raycast(det.position, corridor, 0.0f, kProbeFilter, kProbeFilter, kSelf, out, 0);
    if (!Hit(out))
        return;
    // The rope length is not shortened to match, so the hero may start closer to the anchor than
    // the rope is long.
    pt.anchor.x = out.point.x;
    pt.anchor.z = out.point.z;
}

// A probe perpendicular to the rope, in the swing plane, pointing down and
// forward: what it meets above the altitude lifts the altitude.
void VantorWebSwing::CheckFloorHeight(SwingPointData& pt, SwingPointDeterminationData& det)
{
    const BXVector3 side(det.direction.z, 0.0f, -det.direction.x);
    // Heading along z with the anchor 12 up and 16 ahead, this gives (0, -16, 12), so the probe
    // reaches 8 down and 6 ahead.
    BXVector3 ray = side ^ (pt.anchor - det.position);
    if (ray.SquaredLength() < kfTinySq)
        return;
    ray.Normalize();
    ray = ray * kfFloorRayLength;
    PSRayIntersectionOut out;
    PhysicUtil::Raycast(det.position + BXVector3(0.0f, kfFloorRayLift, 0.0f), ray, 0.0f, kProbeFilter, kProbeFilter,
                        kSelf, out, 0);
    // Raises the altitude alone; the anchor already placed does not move here.
    if (Hit(out) && out.point.y > pt.refAltitude)
        pt.refAltitude = out.point.y + kfFloorClearance;
}

bool VantorWebSwing::CheckBottomCollisions(SwingPointData& pt, SwingPointDeterminationData& det)
{
    CheckFloorHeight(pt, det);
    const float length = GetRopeLength();
    const float releaseAngle = ReadAngle(kAngleReleaseAngle) * skfDegToRad;
    // The end is level with the arc's lowest point and ahead of it: a release angle of 45 degrees
    // puts it one rope length forward.
    const BXVector3 end =
        pt.anchor + BXVector3(0.0f, -length, 0.0f) + det.direction * (std::tan(releaseAngle) * length);
    // With a rope of 20 the limit is 25 above the end.
    if (det.position.y > end.y + kfBottomRecomputeShare * (pt.anchor.y - end.y))
        return RecomputeAltitude(pt, det);
    TestArcCircleCollisionInputData arc;
    arc.centre = pt.anchor;
    arc.pointA = det.position;
    arc.pointB = end;
    arc.radius = length;
    arc.envMask = kProbeFilter;
    arc.envExclusionMask = 0;
    arc.normalYLow = kfArcNormalYLow;
    arc.normalYHigh = kfArcNormalYHigh;
    arc.objectMask = kArcObjectMask;
    arc.objectDisableMask = 0;
    float distance = 0.0f;
    BUVector3 point(0.0f, 0.0f, 0.0f);
    if (!gpAPIPhysic->TestArcCircleCollision_Deprecated(arc, distance, point))
        return true;
    // Hits under the altitude, or more than 0.5 above the hero, do not change the swing.
    if (point.y < pt.refAltitude || point.y > det.position.y + kfArcHitAboveHero)
        return true;
    pt.refAltitude = std::max(point.y + kfFloorClearance, pt.refAltitude);
    // The second pass places the anchor for the lifted altitude without probing again, which ends
    // the recursion.
    det.runChecks = 0;
    return ComputeAnchorPtPos(pt, det);
}

// Below 5 the heading is replaced by the flat front with a downward slope, giving about 33 forward
// and 23 down. From 5 up to 40 the direction stays and the speed becomes 40; faster velocities
// pass unchanged.
void VantorWebSwing::AdjustVelToDefault(BXVector3& velocity, const BXVector3& front)
{
    const float speed = velocity.Length();
    if (speed < skfVelResetThreshold) {
        velocity = BXVector3(front.x, 0.0f, front.z);
        if (velocity.SquaredLength() > kfTinySq)
            velocity.Normalize();
        velocity.y = kfDefaultVelY;
        if (velocity.SquaredLength() > kfTinySq)
            velocity = velocity * (skfDefaultVel / velocity.Length());
        return;
    }
    if (speed < skfDefaultVel)
        velocity = velocity * (skfDefaultVel / speed);
}

// The altitude levels: a {u16 self-relative offset, u16 count} header and
// that many f32 levels, all inside the block.
uint32_t VantorWebSwing::GetAltitudeCount() const
{
    if (mpAltitudeParams == nullptr || !mpAltitudeParams->Covers(kAltitudeLevels, 2 * sizeof(uint16_t)))
        return 0;
    const auto* header = reinterpret_cast<const uint8_t*>(mpAltitudeParams) + kAltitudeLevels;
    uint16_t offset = 0;
    uint16_t count = 0;
    std::memcpy(&offset, header, sizeof(offset));
    std::memcpy(&count, header + kAltitudeCountOffset, sizeof(count));
    // The offset counts from the header, not from the block's start. A block too short for its
    // declared levels counts as having none.
    if (!mpAltitudeParams->Covers(size_t{kAltitudeLevels} + offset, size_t{count} * sizeof(float)))
        return 0;
    return count;
}

// Does no checking of its own: i must be below GetAltitudeCount(), which also establishes that the
// block exists.
float VantorWebSwing::GetAltitude(uint32_t i) const
{
    const uint8_t* header = reinterpret_cast<const uint8_t*>(mpAltitudeParams) + kAltitudeLevels;
    uint16_t offset = 0;
    std::memcpy(&offset, header, sizeof(offset));
    float level = 0.0f;
    std::memcpy(&level, header + offset + size_t{i} * sizeof(float), sizeof(level));
    return level;
}
