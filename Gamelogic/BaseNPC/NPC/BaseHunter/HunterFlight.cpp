// The hunter's movement: where to be in front of the hero, which candidate
// positions are acceptable, the way there and the bounded move itself.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector.h"
#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Helper/localNode.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Height added to the hero's position before distance, visibility and spawn tests, so that the
// rays do not start or end exactly at the point of his frame.
constexpr float kfHeroSightLift = 1.0f;
constexpr float kfPredictionTime = 1.5f;
// The allowed height band scales with the engagement distance but has floors on both sides. At a
// distance of 40 the factor gives 14, so the floors of 20 below and 30 above apply. The factor
// takes over below the hero from a distance of about 57 and above him from about 86.
constexpr float kfHeightBandFactor = 0.35f;
constexpr float kfMinDepthBelow = 20.0f;
constexpr float kfMinRiseAbove = 30.0f;
constexpr float kfMinDistanceFactor = 0.8f;
constexpr float kfMaxDistanceFactor = 1.2f;
constexpr float kfNoLimit = 3.4028235e38f;
constexpr float kfTinyGroundSq = 1e-6f;
constexpr float kfTinyLength = 1e-6f;
constexpr float kfTinySq = 1e-12f;
// The cosine of 30 degrees, about 0.866. The dot product of two unit vectors is compared with it,
// so a larger product means a direction nearer the camera's axis and no arc cosine is needed.
const float kfCosCameraCone = std::cos(30.0f * 0.017453292f);

// Visibility rays: the filter words and the collision mask of the query.
constexpr uint32_t kVisibilityObjectMask = 65;
constexpr uint32_t kVisibilityEnvironmentMask = 1;
constexpr uint32_t kVisibilityCollisionMask = 20544;
// Movement rays.
constexpr uint32_t kMoveRayFilter = 15;
constexpr float kfMinMove = 0.001f;
constexpr float kfHitBackOff = 0.1f;
constexpr float kfMinPushAway = -5.0f;

// Moving.
constexpr float kfSlowAcceleration = 200.0f;
constexpr float kfFastAcceleration = 800.0f;
constexpr uint32_t kFastPathPoints = 3;
constexpr float kfWebRushApproachSpeed = 40.0f;
constexpr float kfSpeedLimitRise = 40.0f;
constexpr float kfEngagementBlend = 4.0f;
enum VariantCurve_e : uint32_t { CURVE_SPEED = 0, CURVE_OUT_OF_VIEW_SPEED = 1, CURVE_ENGAGEMENT = 2 };
constexpr uint32_t kMsgSeparation = 0xA5A7CBC5;
constexpr float kfSeparationRadius = 12.0f;
constexpr float kfRiseWhenHidden = 10.0f;
constexpr float kfFaceTargetBlend = 0.4f;
constexpr float kfHeroSightRadius = 1.0f;

// Up axis.
constexpr float kfUpTurnRate = 6.0f;
constexpr float kfPendulumFall = 10.0f;
constexpr float kfWebRushFall = 150.0f;
constexpr float kfWebRushBlendRate = 2.0f;
constexpr float kfWebRushDamping = 0.8f;
const BXVector3 kPendulumDamping(0.9f, 0.8f, 0.9f);

// Paths.
constexpr float kfGroundClearance = 3.0f;
constexpr float kfMapMargin = 3.0f;
constexpr float kfPathRise = 0.1f;
constexpr float kfPathReuseDistance = 6.0f;
constexpr unsigned int kPathCellsPerNode = 2;

// The flight to a slam point.
constexpr float kfSlamHeight = 3.5f;
constexpr float kfSlamSphereRadius = 3.0f;
constexpr float kfSlamApproach = 50.0f;
constexpr float kfSlamPenalty = 1000000.0f;
constexpr float kfSlamReach = 3.0f;

// The search in front of the hero.
constexpr float kfAnchorLift = 0.75f;
constexpr int kAnchorCellReach = 2;
constexpr float kfAnchorCellLift = 0.1f;
constexpr float kfAnchorHeightCost = 10.0f;
constexpr float kfSwingYaw = 0.17453292f;
constexpr float kfSwingPitch = 0.05235988f;
constexpr float kfSwingRateYaw = 2.0f;
constexpr float kfSwingRatePitch = 4.0f;
constexpr uint32_t kHeroFlagAirborne = 0x1;
constexpr uint32_t kHeroFlagsWall = 0x2080;
constexpr uint32_t kHeroFlagsNotWall = 0x8100;
constexpr float kfMinAnchorClearance = 6.0f;
constexpr float kfUpFlatten = 0.33f;
constexpr float kfAnchorFloor = 4.0f;
constexpr float kfMinAngleStep = 0.17453292f;
constexpr float kfAngleStepDistance = 3.0f;
constexpr float kfPi = 3.14159265f;
constexpr float kfCellDiagonal = 4.2426405f;
constexpr float kfFarEnoughSq = 0.01f;
constexpr float kfEarlyStopAngle = 1.2217305f;
constexpr float kfEarlyStopDistance = 50.0f;
constexpr float kfMaxKeepDistance = 50.0f;
constexpr float kfMinTargetHeight = 4.0f;
constexpr size_t kVariantOutOfViewLimit = 20;

// Street zones, hiding, fleeing, spawning, the trace.
constexpr unsigned int kZoneExploreDepth = 10;
constexpr float kfHideMinHeight = -10.0f;
constexpr float kfHideMaxDistance = 200.0f;
constexpr float kfHideLowest = 6.0f;
constexpr float kfHideHeightStep = 20.0f;
constexpr float kfHidePenalty = 1000000.0f;
constexpr float kfFleeMargin = 10.0f;
constexpr float kfFleeHeightLift = 15.0f;
constexpr float kfFleeLowest = 15.0f;
constexpr float kfFleeWeave = 3.0f;
constexpr float kfFleeWeaveRate = 2.0f;
constexpr float kfSpawnLift = 6.0f;
constexpr float kfSpawnDistance = 500.0f;
constexpr float kfSpawnOutOfViewCost = 1000.0f;
constexpr float kfTraceSpacing = 4.0f;

// Street following.
constexpr float kfTowardsHeroMargin = 5.0f;
constexpr float kfTowardsHeroCost = 10000.0f;
constexpr float kfRoadLeadIn = 20.0f;
constexpr uint32_t kMaxConnectionHops = 16;
constexpr float kfRoadSpeed = 40.0f;
constexpr float kfRoadSpeedWebRush = 20.0f;
constexpr float kfRoadHeight = 6.0f;
constexpr float kfRoadHeightWebRush = 3.5f;
constexpr float kfWeaveRate = 1.8849558f;
constexpr float kfWeaveSide = 4.0f;
constexpr float kfWeaveHeight = 3.0f;
constexpr float kfRoadTurnRate = 4.0f;
constexpr float kfPacingAfterRoads = -2.0f;

// Physics set-up.
constexpr unsigned int kAllFlags = 0xFFFFFFFFu;
constexpr unsigned int kRedirectorContext = 1;
constexpr uint32_t kRedirectorParamTag = 0x4E3F0017;
constexpr uint32_t kRedirectorActive = 2;
constexpr unsigned int kMainColPrimObjectFlags = 256;
constexpr uint32_t kBodyColPrim = 0x9774D8E4;
constexpr unsigned int kBodyColPrimObjectFlags = 0x600000;
constexpr unsigned int kOwnObjectFlags = 17154;
constexpr unsigned int kPartObjectFlags = 512;
constexpr unsigned int kDisableFlag = 0x4000;
constexpr unsigned int kPrimFlagOwn = 1;
constexpr unsigned int kCacheEnvFlag = 1;
constexpr size_t kVariantHeroSpeedLimit = 24;

// The frames here hold one axis in each row: 0 is the side axis, 1 up, 2 front and 3 the position.
BXVector3 Row(const BXMatrix4& frame, int row)
{
    return frame.GetRow(row);
}

// Squared and without height, so it has to be compared with squared limits, as the callers do.
float GroundDistanceSq(const BXVector3& a, const BXVector3& b)
{
    const float x = a.x - b.x;
    const float z = a.z - b.z;
    return x * x + z * z;
}

BXVector3 Ground(BXVector3 v)
{
    v.y = 0.0f;
    return v;
}

// v turned about the unit axis by angle (Rodrigues).
BXVector3 Rotated(const BXVector3& v, const BXVector3& axis, float angle)
{
    // The axis has to be of unit length or the result is scaled. Since the side axis is up ^
    // front, a positive quarter turn about up leaves cosine 0 and sine 1 and carries front onto
    // side.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + (axis ^ v) * s + axis * ((axis * v) * (1.0f - c));
}

// v without its part along the unit axis, normalised; v itself when nothing
// is left.
BXVector3 Flattened(const BXVector3& v, const BXVector3& axis)
{
    BXVector3 out = v - axis * (v * axis);
    // The fallback avoids dividing by a length near zero. A vector parallel to the axis comes back
    // unchanged and a zero vector stays zero, so a caller cannot rely on a unit result for such
    // input.
    return out.SquaredLength() > kfTinySq ? out / std::sqrt(out.SquaredLength()) : v;
}

// The zone's centre on the ground plane at the given height.
BXVector3 ZoneCentre(const WorldStreetsZone& zone, float height)
{
    // The zone centre is a two-dimensional point, and its y is the world's z.
    return BXVector3(zone.mCentre.x, height, zone.mCentre.y);
}

// Parameters t0 <= t1 where the segment a + t d meets the sphere; false
// when it misses it or has no length.
bool SegmentSphereRoots(const BXVector3& a, const BXVector3& d, const BXVector3& centre, float radius, float& t0,
                        float& t1)
{
    // Solves |a + t d - centre| = radius as a quadratic in t. For a at 0, d = 10 along x, a centre
    // at 5 and radius 3, qa is 100, qb is -100 and the discriminant 3600, which gives t0 = 0.2 and
    // t1 = 0.8.
    const BXVector3 f = a - centre;
    const float qa = d * d;
    if (qa <= kfTinySq)
        return false;
    const float qb = 2.0f * (f * d);
    const float disc = qb * qb - 4.0f * qa * (f * f - radius * radius);
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    // The roots belong to the endless line and may lie outside 0 to 1. Callers have to test each
    // one before taking it as a point of the segment.
    t0 = (-qb - root) / (2.0f * qa);
    t1 = (-qb + root) / (2.0f * qa);
    return true;
}

} // namespace

// --- Candidate positions ------------------------------------------------------------

void Hunter::SetupPositionCriteria(PosRejectionCriteria& c) const
{
    const BXVector3 hero = Row(smVNFrame, 3);
    const BXVector3 centre = Row(mFrame, 3);
    // With an engagement distance of 50 the band is 17.5, so the floors decide: heights run from
    // 20 below to 30 above the hero's sight point, and distances from 40 to 60. The two ray
    // switches are left alone here, and FindHidePos sets them itself before it tests a position.
    const float band = kfHeightBandFactor * mfEngagementDistance;
    c.mfDistance = std::sqrt((centre - hero).SquaredLength());
    c.mfMinHeight = hero.y + kfHeroSightLift - std::max(band, kfMinDepthBelow);
    // The altitude limit is applied last and wins over the band. If it lies below the minimum
    // height, no height passes and CheckPosValidity answers POS_RULE_HEIGHT for every point.
    c.mfMaxHeight = std::min(hero.y + kfHeroSightLift + std::max(band, kfMinRiseAbove), mfAltitudeLimit);
    c.mfMinDistance = kfMinDistanceFactor * mfEngagementDistance;
    c.mfMaxDistance = kfMaxDistanceFactor * mfEngagementDistance;
    c.mfMiddleDistance = (c.mfMinDistance + c.mfMaxDistance) * 0.5f;
    c.mfMinDistanceSq = c.mfMinDistance * c.mfMinDistance;
    c.mfMaxDistanceSq = c.mfMaxDistance * c.mfMaxDistance;
    c.mHunterPos = centre;
    c.mVNPos = hero + BXVector3(0.0f, kfHeroSightLift, 0.0f);
    // The prediction uses the ground velocity alone, so a jump or a fall does not shift it
    // vertically. A hero moving at 20 along the street is expected 30 further on.
    c.mPredictedVNPos = c.mVNPos + Ground(smvVNLinearVelocity) * kfPredictionTime;
    c.mhCamera = smhCamera;
    c.mbCheckCameraCone = 0;
    // The ray result that rejects a position: with 1 a blocked line to the hero rejects, so
    // accepted positions see him. FindHidePos turns it to 0 to ask for the opposite.
    c.mcRejectingRayResult = 1;
    c.mbCheckPath = 0;
}

// Returns the first rule that p breaks, or POS_VALID. The comparisons come before the rays, so a
// position that fails on height or distance costs no ray cast. p is the candidate and dir the
// direction tested against the camera's front axis.
uint32_t Hunter::CheckPosValidity(const BXVector3& p, const BXVector3& dir, const PosRejectionCriteria& c) const
{
    if (p.y < c.mfMinHeight || p.y > c.mfMaxHeight)
        return POS_RULE_HEIGHT;
    // The smaller of the two distances has to lie in the range. With limits of 40 and 60, a point
    // 70 from the hero and 50 from his predicted place passes, while one 70 and 35 away is too
    // near and fails.
    const float d = std::min(GroundDistanceSq(p, c.mVNPos), GroundDistanceSq(p, c.mPredictedVNPos));
    if (d < c.mfMinDistanceSq || d > c.mfMaxDistanceSq)
        return POS_RULE_DISTANCE;
    // A direction that shares any part with the camera's front axis is refused; one at a right
    // angle to it still passes. FindHidePos hands in the reversed camera axis, which gives a
    // negative product.
    if (dir * Row(smCameraFrame, 2) > 0.0f)
        return POS_RULE_FACING;
    if (c.mbCheckPath != 0) {
        const BXVector3 v = Ground(p - c.mHunterPos);
        const float lengthSq = v.SquaredLength();
        // A point straight above or below the hunter has no way along the ground, and dividing by
        // its length would blow up, so this rule lets it pass.
        if (lengthSq > kfTinyGroundSq) {
            const float t = std::clamp(((c.mVNPos - c.mHunterPos) * v) / lengthSq, 0.0f, 1.0f);
            const BXVector3 nearest = c.mHunterPos + v * t;
            if ((nearest - p).SquaredLength() <= c.mfMinDistanceSq)
                return POS_RULE_PATH;
        }
    }
    if (c.mbCheckCameraCone != 0) {
        BXVector3 toP = p - Row(smCameraFrame, 3);
        toP.TryNormalize();
        if (toP * Row(smCameraFrame, 2) < kfCosCameraCone)
            return POS_RULE_CAMERA_CONE;
    }
    BXVector3 hit;
    // Without a height map this rule is skipped and does not reject. The boolean result is
    // narrowed to 0 or 1 to match mcRejectingRayResult.
    if (c.mbCheckHeightMapRay != 0 && HasHeightMap() &&
        static_cast<int8_t>(smpHeightMapHelper->RayCast(p, c.mVNPos - p, hit)) == c.mcRejectingRayResult)
        return POS_RULE_HEIGHT_MAP_RAY;
    if (c.mbCheckVisibilityRay != 0 &&
        static_cast<int8_t>(VisibilityRayCast(p, c.mVNPos - p, hit, 0.0f)) == c.mcRejectingRayResult)
        return POS_RULE_VISIBILITY_RAY;
    return POS_VALID;
}

// True means that something blocks the way from the start along the vector, false that it is
// clear. hit is written in both cases: the contact point when blocked, otherwise the end of the
// ray.
bool Hunter::VisibilityRayCast(const BXVector3& from, const BXVector3& vector, BXVector3& hit, float radius) const
{
    // The sweep is shortened by the radius so that the front of the sphere, not its centre, ends
    // at the target. A vector of length 10 with radius 1 is swept over 9, that is nine tenths of
    // the vector.
    const float length = std::sqrt(vector.SquaredLength()) - radius;
    hit = from + vector;
    // A vector no longer than the radius leaves nothing to sweep and counts as clear. This also
    // keeps a zero vector out of the division below.
    if (length <= kfTinyLength)
        return false;
    PSRayIntersectionIn query;
    query.start = from;
    query.rayVector = vector * (length / (length + radius));
    query.radius = radius;
    query.objectMask = kVisibilityObjectMask;
    query.environmentMask = kVisibilityEnvironmentMask;
    query.objectDisableMask = kVisibilityCollisionMask;
    query.ignoredObject = mhSelf;
    PSRayIntersectionOut out;
    // The end is set again because the shortened ray stops before the full vector set earlier.
    hit = from + BXVector3(query.rayVector);
    if (gpAPIPhysic->RayIntersect(query, out) == 0 || out.result == PSRayIntersectionOut::kResultNone)
        return false;
    hit = BXVector3(out.point);
    return true;
}

float Hunter::SampleVariantCurve(uint32_t i, float x) const
{
    // A missing curve reads as 0. For the out-of-view curve this means that no speed is added to
    // the limit in ComputeFlyMove.
    BU_ASSERT(i < kVariantCurveCount, "hunter curve index past the variant's curves");
    const ResourceHandle curve = mahVariantCurves[i];
    return curve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXAbs(curve, x) : 0.0f;
}

// Without an engagement curve the distance stays where it is.
void Hunter::UpdateEngagementDistance(float dt)
{
    if (mahVariantCurves[CURVE_ENGAGEMENT] == kNoResourceHandle)
        return;
    // The curve is read at the damage taken so far, so the distance the hunter keeps follows the
    // course of the fight.
    const float wanted = SampleVariantCurve(CURVE_ENGAGEMENT, static_cast<float>(muiDamage));
    // Each frame closes a share of the gap. At 0.05 seconds the share is 0.2, so going from 60
    // towards 40 gives 56. The cap at 1 stops a frame longer than a quarter of a second from
    // overshooting.
    mfEngagementDistance += (wanted - mfEngagementDistance) * std::min(kfEngagementBlend * dt, 1.0f);
}

// --- Moving ---------------------------------------------------------------------------

bool Hunter::HasHeightMap()
{
    // Code that dereferences the helper has to ask this first, since the pointer may be null or
    // the map not yet initialised.
    return smpHeightMapHelper != nullptr && smpHeightMapHelper->IsInitialized();
}

float Hunter::HeightMapCellWidth() const
{
    if (!HasHeightMap())
        return 0.0f;
    // Measured between the first two columns; ComputeBestStartPos uses the same width along z and
    // so relies on square cells. The 0 returned without a map turns the sweep in
    // CheckMoveCollision into a plain ray.
    return smpHeightMapHelper->GetPos(1, 0).x - smpHeightMapHelper->GetPos(0, 0).x;
}

// A hit pulls the move back just short of the contact and bounces the
// velocity off the surface; while collisions are ignored (after a path
// that found no way) only a free move clears the flag.
void Hunter::CheckMoveCollision(const BXVector3& from, BXVector3& to)
{
    // The normal describes the latest move only. ComputeFlyMove reads it on the next frame before
    // calling here again, so a contact pushes the hunter for one more frame and is then forgotten
    // unless it is hit anew.
    mLastContactNormal = BXVector3();
    const BXVector3 move = to - from;
    // A move under a thousandth is cancelled outright, as its direction is too uncertain for a
    // sweep. It is not counted as a free move and leaves the ignore flag as it was.
    if (move.SquaredLength() < kfMinMove * kfMinMove) {
        to = from;
        return;
    }
    PSRayIntersectionIn query;
    query.start = from;
    query.rayVector = move;
    query.radius = HeightMapCellWidth() * 0.5f;
    query.objectMask = kMoveRayFilter;
    query.environmentMask = kMoveRayFilter;
    query.ignoredObject = mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(query, out) == 0 || out.result == PSRayIntersectionOut::kResultNone) {
        // This is the one place in the flight code that ends a spell of ignored collisions: the
        // hunter has travelled a whole move without touching anything.
        muiHunterFlags &= ~kFlagIgnoreCollisions;
        return;
    }
    const BXVector3 normal(out.normal);
    const bool finite = std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z);
    // These cases leave the move whole. A fraction of 0 means the sweep began in contact, and
    // pulling back from it would hold the hunter there for good. The negated comparison also
    // catches a fraction that is not a number.
    if ((muiHunterFlags & kFlagIgnoreCollisions) != 0 || !finite || !(out.fraction > 0.0f))
        return;
    // The back-off is a share of the move and not a distance. A move of 2 hit at 0.6 ends at 0.5,
    // which is 1 from the start, and a hit within the first tenth leaves the hunter where it was.
    to = from + move * std::max(out.fraction - kfHitBackOff, 0.0f);
    mLastContactNormal = normal;
    // Twice the speed into the surface mirrors the velocity, with a least push of 5. Coming in at
    // 10 the hunter leaves at 10; coming in at 1 the term is -2, the limit makes it -5, and it
    // leaves at 4.
    mFlightVelocity = mFlightVelocity - normal * std::min(2.0f * (normal * mFlightVelocity), kfMinPushAway);
}

// Steers one frame towards point. distanceLeft is the length of the whole remaining way and not
// the distance to point, so the hunter brakes for the goal and not at each corner. ComputeFlyPath
// stores that length in mfDistanceLeft and therefore has to run first. The new velocity gives a
// position, which is then checked for collisions before the axes are turned.
void Hunter::ComputeFlyMove(const BXVector3& point, const BXVector3& lookAt, float distanceLeft, float dt)
{
    // A frame without time would divide by zero in the speed below.
    if (dt <= 0.0f)
        return;
    // The limit drops to its target at once and climbs back slowly; a
    // variant without a speed curve keeps the limit it has.
    if (mahVariantCurves[CURVE_SPEED] != kNoResourceHandle) {
        const float limitTarget = SampleVariantCurve(CURVE_SPEED, distanceLeft) +
                                  SampleVariantCurve(CURVE_OUT_OF_VIEW_SPEED, mfOutOfViewTime);
        // With a limit of 30 and a frame of 0.1 seconds, a target of 50 gives 34, while a target
        // of 10 gives 10 at once.
        mfSpeedLimit = std::min(mfSpeedLimit + kfSpeedLimitRise * dt, limitTarget);
    }
    // A path of three or more points winds round buildings and needs the quicker changes of
    // direction; a shorter one or a free flight uses the gentle acceleration.
    const float acceleration = mHeightMapPath.GetCount() < kFastPathPoints ? kfSlowAcceleration : kfFastAcceleration;
    const GameObjHandle next = CurrentWebRushPoint();
    const bool approached = next != kNoGameObjHandle && smhCurrentVNWebRushTarget == next;
    // No faster than would cover the remaining way in this very frame, so the hunter does not fly
    // past its goal.
    float speed = std::min(mfSpeedLimit, distanceLeft / dt);
    // The speed from which the hunter can still stop in the distance left, the root of 2ad. With
    // an acceleration of 200 and 4 to go it is 40, and stopping from 40 at 200 takes exactly 4.
    speed = std::min(speed, acceleration * std::sqrt(std::max(distanceLeft, 0.0f) / (acceleration * 0.5f)));
    if (approached)
        speed = std::min(speed, kfWebRushApproachSpeed);
    const float currentSq = mFlightVelocity.SquaredLength();
    // Excess speed is cut at once. It is not subject to the acceleration limit, which applies to
    // the steering change that follows.
    if (currentSq > speed * speed)
        mFlightVelocity = mFlightVelocity * (speed / std::sqrt(currentSq));

    const BXVector3 centre = Row(mFrame, 3);
    BXVector3 direction = point - centre;
    direction.TryNormalize();
    // The change needed to reach the wanted velocity, shortened to what the acceleration allows.
    // At 200 and 0.05 seconds the velocity can change by 10 in a frame, in any direction, so
    // turning costs as much as braking.
    BXVector3 change = direction * speed - mFlightVelocity;
    const float maxChange = acceleration * dt;
    if (change.SquaredLength() > maxChange * maxChange)
        change = change * (maxChange / std::sqrt(change.SquaredLength()));
    mFlightVelocity = mFlightVelocity + change;
    const BXVector3 n = mLastContactNormal;
    // Uses the contact of the previous frame. Motion into the surface faster than 5 is just
    // cancelled; slower motion, or motion already leading away, gains 5 outwards, so -3 becomes 2.
    // Without a contact the normal is zero and nothing changes.
    mFlightVelocity = mFlightVelocity - n * std::min(n * mFlightVelocity, kfMinPushAway);

    BXVector3 position = centre + mFlightVelocity * dt;
    if (mhControl != kNoGameObjHandle) {
        // The message carries pointers to the new position and the velocity. It has to be sent
        // before CheckMoveCollision so that a position altered through them is still swept against
        // the world.
        SeparationData separation{mhSelf, &position, kfSeparationRadius, &mFlightVelocity};
        gpAPILogic->SendMessage(mhControl, nullptr, kMsgSeparation, &separation);
    }
    CheckMoveCollision(centre, position);
    // ComputeUp reads the centre from the frame, so the new position has to be stored before it is
    // called.
    mFrame.SetRow(3, position);
    ComputeUp(dt);

    BXVector3 up = Row(mFrame, 1);
    BXVector3 at = Row(mFrame, 2);
    if (approached) {
        BXVector3 blocked;
        // The sweep runs from the hero to the hunter. While something stands between them the
        // hunter climbs 10 a second until the hero can see what he is rushing at.
        if (VisibilityRayCast(Row(smVNFrame, 3), position - Row(smVNFrame, 3), blocked, kfHeroSightRadius))
            position.y += kfRiseWhenHidden * dt;
        BUVector3 targetAt;
        // The front axis follows that of the web-rush point and not the look-at position, closing
        // 0.4 of the difference at each call. SetPos makes the axes perpendicular and of unit
        // length again.
        GLAPIGameObj::GetPos(next, nullptr, nullptr, nullptr, &targetAt, nullptr);
        at = at + (BXVector3(targetAt) - at) * kfFaceTargetBlend;
    } else {
        BXVector3 toLook = lookAt - position;
        toLook.TryNormalize();
        // Blending the axes turns quickly at first and then eases in. The share is capped at 1, so
        // a long frame ends exactly on the look direction.
        at = at + (toLook - at) * std::min(mfTurnRate * dt, 1.0f);
    }
    SetPos(up, at, position);
}

// Up from a pendulum point hanging below the centre, so the hunter leans
// into its accelerations.
void Hunter::ComputeUp(float dt)
{
    // Changes only the up axis of the frame, which ComputeFlyMove reads back and passes to SetPos.
    // The stored low point itself is read here but not moved.
    const BXVector3 centre = Row(mFrame, 3);
    BXVector3 up;
    if ((muiHunterFlags & kFlagWebRushPhase) == 0) {
        if (VNWebRushMe() && CurrentWebRushPoint() != kNoGameObjHandle) {
            BUVector3 targetUp;
            GLAPIGameObj::GetPos(CurrentWebRushPoint(), nullptr, nullptr, &targetUp, nullptr, nullptr);
            const BXVector3 current = Row(mFrame, 1);
            // A hunter being rushed at takes over the up axis of its current point, so that its
            // body lines up with the point the hero is heading for. The pendulum's velocity is
            // left untouched meanwhile.
            up = current + (BXVector3(targetUp) - current) * std::min(kfUpTurnRate * dt, 1.0f);
        } else {
            // The damping is applied once per call and is stronger vertically, so sideways swings
            // last longer than bobbing.
            mLowPointVelocity =
                BXVector3(mLowPointVelocity.x * kPendulumDamping.x, mLowPointVelocity.y * kPendulumDamping.y,
                          mLowPointVelocity.z * kPendulumDamping.z);
            // The up axis points from the low point to the centre. The small drop added on each
            // frame draws the axis back towards the vertical.
            up = centre - (mLowPoint + mLowPointVelocity * dt + BXVector3(0.0f, -kfPendulumFall * dt, 0.0f));
        }
    } else {
        mfWebRushBlend = std::min(mfWebRushBlend + kfWebRushBlendRate * dt, 1.0f);
        mLowPointVelocity = mLowPointVelocity * kfWebRushDamping;
        const BXVector3 moved = mLowPoint + mLowPointVelocity * dt - BXVector3(0.0f, kfWebRushFall * dt * dt, 0.0f);
        BXVector3 forward = Ground(Row(mFrame, 2));
        forward.TryNormalize();
        // Takes the forward part out of the lean as the blend grows. At 1 the two forward parts
        // cancel and only the sideways lean remains; from 0 this takes half a second at a rate of
        // 2.
        up = centre - moved + forward * (mfWebRushBlend * ((moved - centre) * forward));
    }
    // If the low point falls on the centre there is no direction to take, and the previous up axis
    // stays.
    if (up.TryNormalize() > 0.0f)
        mFrame.SetRow(1, up);
}

// The frame from an up and a front axis, the other axes rebuilt as unit
// cross products; the centre is kept inside the height map, a margin in
// from its sides, and the object's origin sits below the centre.
void Hunter::SetPos(const BXVector3& up, const BXVector3& at, const BXVector3& wanted)
{
    BXVector3 centre = wanted;
    if (HasHeightMap()) {
        const HeightMapHelper& map = *smpHeightMapHelper;
        const float lowX = map.GetOriginX() + kfMapMargin;
        const float lowZ = map.GetOriginZ() + kfMapMargin;
        // The upper bound is never allowed below the lower one, because std::clamp needs ordered
        // bounds. On a map narrower than both margins the centre goes to the lower bound.
        centre.x = std::clamp(centre.x, lowX, std::max(map.GetOriginX() + map.GetExtentX() - kfMapMargin, lowX));
        centre.z = std::clamp(centre.z, lowZ, std::max(map.GetOriginZ() + map.GetExtentZ() - kfMapMargin, lowZ));
    }
    // When up and front are parallel no side axis exists. The method then leaves without placing
    // the object, so the wanted position is dropped as well.
    BXVector3 side = up ^ at;
    if (side.TryNormalize() <= 0.0f)
        return;
    // The front axis is rebuilt from side and up, so up is kept exactly and the given front only
    // decides the heading.
    BXVector3 front = side ^ up;
    front.TryNormalize();
    BXVector3 upAxis = up;
    upAxis.TryNormalize();
    mFrame.SetRow(0, side);
    mFrame.SetRow(1, upAxis);
    mFrame.SetRow(2, front);
    mFrame.SetRow(3, centre);
    const BUVector3 y = upAxis;
    const BUVector3 z = front;
    // mFrame keeps the centre of the hunter, while the engine is given the origin kfCentreHeight
    // below it along the up axis. Code that reads row 3 of the frame gets the centre and not the
    // object's position.
    const BUVector3 origin = centre - upAxis * kfCentreHeight;
    GLAPIGameObj::SetPos(kSelf, nullptr, &y, &z, &origin);
}

// --- Paths ----------------------------------------------------------------------------

void Hunter::ComputeBestStartPos(BXVector3& position) const
{
    // Snaps a position on the ground plane to a grid lying half a cell off the points GetPos
    // returns. With a width of 3 and the first point at 1.5, the grid starts at 0 and an x of 7
    // becomes 6. The height is left alone, and without a map nothing changes.
    const float width = HeightMapCellWidth();
    if (width <= 0.0f)
        return;
    const BXVector3 first = smpHeightMapHelper->GetPos(0, 0) - BXVector3(width, 0.0f, width) * 0.5f;
    position.x = first.x + std::round((position.x - first.x) / width) * width;
    position.z = first.z + std::round((position.z - first.z) / width) * width;
}

// Decides for the path search whether a node may be entered from its neighbour, and writes its
// height and costs if so. user points to the highest altitude allowed, or is null for no limit,
// and has to stay alive during the search.
bool Hunter::CanReachNodeFunction(localNode& from, localNode& to, const BXVector3& goal, float step, void* user)
{
    // The way never sinks below the height it has already reached, so climbing is paid for once.
    // From a height of 5 and a cost of 10, a terrain top of 12 and a step of 3 give height 12 and
    // cost 10 + 7 + 3 = 20.
    const float height = std::max(from.position.y, to.terrainTop);
    if (user != nullptr && height > *static_cast<const float*>(user))
        return false;
    const float g = from.g + std::fabs(height - from.position.y) + step;
    const BXVector3 at(to.position.x, height, to.position.z);
    const float h = std::sqrt((goal - at).SquaredLength());
    // A node without a parent has not been reached yet and its f means nothing, so the parent is
    // tested first. A node already reached is taken over only when the new way is truly cheaper.
    if (to.parent != nullptr && g + h >= to.f)
        return false;
    to.position = at;
    to.g = g;
    to.h = h;
    to.f = g + h;
    return true;
}

// The stored path still leads from near the hunter to near the goal; a
// last point the hunter has passed is dropped.
bool Hunter::ReuseHeightMapPath(const BXVector3& goal)
{
    // The points run from the goal at index 0 to the hunter's end at the last index. A path of one
    // point has no leg left to follow and is not reused.
    const uint32_t n = mHeightMapPath.GetCount();
    if (n <= 1 || GroundDistanceSq(mHeightMapPath[0], goal) > kfPathReuseDistance * kfPathReuseDistance)
        return false;
    const BXVector3 centre = Row(mFrame, 3);
    const float last = GroundDistanceSq(mHeightMapPath[n - 1], centre);
    const float before = GroundDistanceSq(mHeightMapPath[n - 2], centre);
    if (std::min(last, before) > kfPathReuseDistance * kfPathReuseDistance)
        return false;
    // The last but one point being nearer shows that the hunter is past the last one; keeping it
    // would send it back. A path of two points can shrink to one here, and ComputeFlyPath then
    // makes straight for the goal.
    if (before < last)
        mHeightMapPath.Erase(n - 1);
    return true;
}

// Straight to the goal over open sky; round the buildings over the height
// map; failing that from street zone to street zone.
BXVector3 Hunter::ComputeFlyPath(const BXVector3& target, bool allowZonePath)
{
    // Returns the next point to steer for, not the whole way. The methods that fly call it once a
    // frame and hand the result to ComputeFlyMove.
    const BXVector3 centre = Row(mFrame, 3);
    BXVector3 goal = target;
    goal.y = std::clamp(goal.y, kfGroundClearance, mfAltitudeLimit);
    if (!HasHeightMap()) {
        mfDistanceLeft = std::sqrt((goal - centre).SquaredLength());
        return goal;
    }
    BXVector3 start = centre;
    ComputeBestStartPos(start);
    // Both ends are lowered by the clearance, so the ray runs 3 below the real line of flight. If
    // it is clear, the hunter has that much room above the roofs.
    start.y -= kfGroundClearance;
    goal.y -= kfGroundClearance;
    BXVector3 hit;
    if (!smpHeightMapHelper->RayCast(start, goal - start, hit)) {
        mHeightMapPath.Clear();
        // Only the outer call may forget the zone path. The inner call at the end of this method
        // is flying along that path and would otherwise erase it as soon as its next zone came
        // into view.
        if (allowZonePath)
            muiZonePathCount = 0;
        goal.y += kfGroundClearance;
        mfDistanceLeft = std::sqrt((goal - centre).SquaredLength());
        return goal;
    }
    if (!ReuseHeightMapPath(goal)) {
        mHeightMapPath.Clear();
        float altitude = mfAltitudeLimit;
        // The altitude is handed to CanReachNodeFunction by address, so that nodes above the
        // hunter's limit are refused.
        smpHeightMapHelper->GetShortWay(start, goal, kPathCellsPerNode, kMaxHeightMapPath, mHeightMapPath,
                                        mfDistanceLeft, 0, &Hunter::CanReachNodeFunction, &altitude);
    }
    const uint32_t n = mHeightMapPath.GetCount();
    if (n >= 2) {
        // a is the point at the hunter's end and b the one after it.
        const BXVector3& a = mHeightMapPath[n - 1];
        const BXVector3& b = mHeightMapPath[n - 2];
        const float h = std::max(a.y, b.y) + kfGroundClearance;
        // Climbs over its own cell before crossing to the next, so it does not fly into a wall it
        // should pass over. With heights 10 and 18, h is 21: at 15 it rises towards 21.1 above a
        // and then goes to b. The extra 0.1 lets it really get past h.
        if (centre.y < h)
            return BXVector3(a.x, h + kfPathRise, a.z);
        return BXVector3(b.x, std::max(target.y, b.y + kfGroundClearance + kfPathRise), b.z);
    }
    if (n == 1)
        return goal;
    if (!allowZonePath) {
        // Neither a clear line nor a path exists even on the short way to the next zone.
        // Collisions are ignored until a move is free again, so the hunter cannot stay stuck.
        muiHunterFlags |= kFlagIgnoreCollisions;
        return goal;
    }
    // Undoes the lowering made for the ray, because the zone search and the second call expect the
    // real flight height.
    goal.y += kfGroundClearance;
    ComputeZonePath(centre, goal);
    // The path ends with the current zone, so the one to head for is the last but one. With three
    // zones that is index 1. An empty path leads to the nearest street position and a path of one
    // zone to the position found at the destination.
    BXVector3 next = muiZonePathCount == 0   ? mLastValidStreetPos
                     : muiZonePathCount == 1 ? mDestinationStreetPos
                                             : ZoneCentre(*mapZonePath[muiZonePathCount - 2], goal.y);
    next.y = goal.y;
    // The second call may not use zones, which limits the recursion to a single level.
    return ComputeFlyPath(next, false);
}

// --- In front of the hero -------------------------------------------------------------

void Hunter::FindBestFlyPos()
{
    // Works out mTargetPos afresh on each call. The direction found is kept in mReferenceDirection
    // as the start of the next search, so the hunter stays on its side of the hero and does not
    // jump between equally good places.
    if (!HasHeightMap())
        return;
    HeightMapHelper& map = *smpHeightMapHelper;
    const float e = std::max(mfEngagementDistance, kfTinyLength);
    BXVector3 anchor = Row(smVNFrame, 3) + Row(smVNFrame, 1) * kfAnchorLift;
    const int column = map.GetX(anchor.x);
    const int row = map.GetY(anchor.z);
    // The hero's point lies below the terrain height of its cell, so rays from it would hit at
    // once. The search covers five by five cells round it for a better starting point.
    if (map.GetHeight(column, row) > anchor.y) {
        float best = kfNoLimit;
        BXVector3 chosen = anchor;
        for (int dz = -kAnchorCellReach; dz <= kAnchorCellReach; ++dz) {
            for (int dx = -kAnchorCellReach; dx <= kAnchorCellReach; ++dx) {
                const BXVector3 q = map.GetPos(column + dx, row + dz);
                const float h = std::max(q.y + kfAnchorCellLift, anchor.y);
                // A change of height weighs ten times as much as distance along the ground: rising
                // by 2 costs as much as moving 20 sideways.
                const float cost =
                    kfAnchorHeightCost * std::fabs(anchor.y - h) + std::sqrt(GroundDistanceSq(anchor, q));
                if (cost < best) {
                    best = cost;
                    chosen = BXVector3(q.x, h, q.z);
                }
            }
        }
        anchor = chosen;
    }

    const float index = static_cast<float>(muiHunterIndex);
    // The index shifts the phase, so hunters do not sway in step. The yaw swings by 10 degrees and
    // the pitch by 3 around each hunter's own camera offsets.
    const float s1 = std::sin(index + kfSwingRateYaw * mfTotalTime);
    const float s2 = std::sin(index + kfSwingRatePitch * mfTotalTime);
    BXVector3 side = Row(smCameraFrame, 0);
    BXVector3 U = Row(smCameraFrame, 1);
    BXVector3 F = Row(smCameraFrame, 2);
    const float yaw = smfCameraRotationY[muiHunterIndex] + kfSwingYaw * s1;
    const float pitch = smfCameraRotationX[muiHunterIndex] + kfSwingPitch * s2;
    // The yaw has to come first and turns about the unchanged up axis. The pitch then uses the
    // side axis already turned, which keeps the three axes perpendicular.
    side = Rotated(side, U, yaw);
    F = Rotated(F, U, yaw);
    U = Rotated(U, side, pitch);
    F = Rotated(F, side, pitch);

    const uint32_t heroFlags = PlayerData::smuiHeroStateFlags;
    const bool wall = (heroFlags & kHeroFlagsWall) != 0 && (heroFlags & kHeroFlagsNotWall) == 0;
    BXVector3 terrain;
    map.RayCast(anchor, BXVector3(0.0f, -kfMinAnchorClearance, 0.0f), terrain);
    const float clearance = anchor.y - terrain.y;
    if (wall) {
        // At a wall the search turns in the plane of the wall. Its start is moved one cell
        // outwards along the hero's up axis to keep the rays from beginning in the wall.
        U = Row(smVNFrame, 1);
        F = Flattened(F, U);
        anchor = anchor + U * HeightMapCellWidth();
    } else {
        bool constrained = false;
        if ((heroFlags & kHeroFlagAirborne) != 0 || clearance < kfMinAnchorClearance) {
            // In the air or close to the ground the search plane is level; a tilted one would lead
            // some directions into the street.
            U = BXVector3(0.0f, 1.0f, 0.0f);
            constrained = true;
        } else {
            BXVector3 flat = Ground(U) * kfUpFlatten;
            U = BXVector3(flat.x, std::sqrt(std::max(1.0f - std::sqrt(flat.SquaredLength()), 0.0f)), flat.z);
            if (anchor.y - kfAnchorFloor < e) {
                // A circle of radius e in a plane tilted by an angle dips e times its sine below
                // the anchor, so r is the largest sine that keeps it above 4. For an anchor at 34
                // and e = 50, r is 0.6 and the up axis needs at least 0.8 in y; the dip of 30 then
                // ends exactly at 4.
                const float r = (anchor.y - kfAnchorFloor) / e;
                const float raised = std::sqrt(std::max(1.0f - r * r, 0.0f));
                if (U.y < raised) {
                    U.y = raised;
                    constrained = true;
                    BXVector3 h = Ground(U);
                    if (h.SquaredLength() > kfTinySq)
                        h.SetLength(r);
                    U = BXVector3(h.x, raised, h.z);
                }
            }
        }
        F = Flattened(F, U);
        // The plane was forced, so the kept direction may stick out of it. It is laid back in,
        // since the turns below are made about U.
        if (constrained)
            mReferenceDirection = Flattened(mReferenceDirection, U);
    }
    // Without a variant, or without the field, the limit is so large that its test does not fire.
    // Past either limit the kept direction is given up for the camera's front axis, which brings
    // the hunter back into view.
    const float outOfViewLimit =
        mpVariant != nullptr ? mpVariant->ReadField<float>(kVariantOutOfViewLimit, kfNoLimit) : kfNoLimit;
    const float speedLimit =
        mpVariant != nullptr ? mpVariant->ReadField<float>(kVariantHeroSpeedLimit, kfNoLimit) : kfNoLimit;
    // A hunter right above the hero has no direction of its own to start
    // from: every turn of a zero direction would stay zero.
    if (wall || mfOutOfViewTime > outOfViewLimit || smfVNLinearSpeed > speedLimit ||
        mReferenceDirection.SquaredLength() <= kfTinySq)
        mReferenceDirection = F;

    // The step covers about 3 along the circle but is at least 10 degrees. At a distance of 10 it
    // is 0.3 radians; from about 17 on the least step applies.
    const float step = std::max(kfAngleStepDistance / e, kfMinAngleStep);
    const float reach = e + kfCellDiagonal;
    BXVector3 best = anchor + mReferenceDirection * (e - kfGroundClearance);
    BXVector3 bestDirection = mReferenceDirection;
    float bestSq = -1.0f;
    for (int i = 0;; ++i) {
        // The angles fan out from the kept direction: 0, +1, -1, +2, -2 steps and so on, up to
        // half a turn. The first good one is therefore the smallest change of place.
        const float magnitude = static_cast<float>((i + 1) / 2) * step;
        if (magnitude >= kfPi)
            break;
        const float angle = (i % 2) == 1 ? magnitude : -magnitude;
        const BXVector3 direction = Rotated(mReferenceDirection, U, angle);
        BXVector3 hit;
        // Nothing in the way over the full reach, which goes a little beyond the wanted distance,
        // so this direction is taken and the search ends.
        if (!map.RayCast(anchor, direction * reach, hit)) {
            best = anchor + direction * (e - kfGroundClearance) + BXVector3(0.0f, kfGroundClearance, 0.0f);
            bestDirection = direction;
            break;
        }
        const float distanceSq = (hit - anchor).SquaredLength();
        // A later direction has to be clearly farther to win, so near ties keep the one closer to
        // the kept direction. The start value of -1 lets the first hit in.
        if (distanceSq > bestSq + kfFarEnoughSq) {
            bestSq = distanceSq;
            // The target is pulled back from the wall that was hit and raised by the clearance
            // that ComputeFlyPath takes off again for its ray.
            best = hit - direction * kfCellDiagonal + BXVector3(0.0f, kfGroundClearance, 0.0f);
            bestDirection = direction;
        }
        // Within 70 degrees of the kept direction, more than 50 of free way is good enough.
        // Farther round the search goes on, since such a large change of side should be worth it.
        if (magnitude < kfEarlyStopAngle && bestSq > kfEarlyStopDistance * kfEarlyStopDistance)
            break;
    }
    mReferenceDirection = bestDirection;
    const float keep = std::min(e, kfMaxKeepDistance);
    BXVector3 offset = best - anchor;
    if (offset.SquaredLength() < keep * keep) {
        const float ground = std::sqrt(GroundDistanceSq(best, anchor));
        // When buildings force the target too near, the missing distance is made up in height.
        // With 50 to keep and 30 along the ground the target goes 40 above the anchor.
        best.y = anchor.y + std::sqrt(std::max(keep * keep - ground * ground, 0.0f));
    }
    best.y = std::max(best.y, kfMinTargetHeight);
    mTargetPos = best;
}

void Hunter::EnterFlyInFrontVN(uint32_t)
{
    EnterFlight(STATE_FLY_IN_FRONT_VN, 0);
    PlayArgAnimation(kArgFrontFlyAnim);
    // The first search starts on the side of the hero where the hunter already is. Straight above
    // him this direction is zero, and FindBestFlyPos replaces it.
    BXVector3 direction = Ground(Row(mFrame, 3) - Row(smVNFrame, 3));
    direction.TryNormalize();
    mReferenceDirection = direction;
}

// Without a height map the hunter holds where it is.
void Hunter::UpdateFlyInFrontVN(float dt)
{
    mfStateTime += dt;
    if (!HasHeightMap())
        return;
    FindBestFlyPos();
    const BXVector3 point = ComputeFlyPath(mTargetPos, true);
    // Looks at a point halfway between its way and the hero, so it turns partly into its flight
    // while still facing him.
    const BXVector3 lookAt = (point + Row(smVNFrame, 3)) * 0.5f;
    ComputeFlyMove(point, lookAt, mfDistanceLeft, dt);
    PlayArgAnimation(kArgHoverAnim);
}

void Hunter::ExitFlyInFrontVN(uint32_t)
{
    ExitFlight(STATE_FLY_IN_FRONT_VN, 0);
}

// --- Street zones around the hero -----------------------------------------------------

bool Hunter::AddZone(WorldStreetsZone* zone, void*)
{
    // Called back for each zone the exploration reaches. A zone already listed only has its parent
    // refreshed, which keeps the zone and parent pairs that FindFleePos uses as street segments.
    // The result is true once the list is full.
    for (uint32_t i = 0; i < smuiWorldStreetsZoneCount; ++i) {
        if (smWorldStreetsZones[i].mpZone == zone) {
            smWorldStreetsZones[i].mpParent = zone->mpParent;
            return false;
        }
    }
    BU_ASSERT(smuiWorldStreetsZoneCount < kMaxListedZones, "hunter zone list overrun");
    smWorldStreetsZones[smuiWorldStreetsZoneCount++] = {zone, zone->mpParent};
    return smuiWorldStreetsZoneCount == kMaxListedZones;
}

void Hunter::UpdateHeroZone()
{
    WorldStreetsZone* zone =
        WaypointManager::GetNearestZoneFromPoint(Row(smVNFrame, 3), smpHeroZone, &smvLastValidHeroPos);
    // The list is rebuilt when the hero changes zone, or when it is still empty although he is in
    // one.
    if (zone == smpHeroZone && (zone == nullptr || smuiWorldStreetsZoneCount != 0))
        return;
    smpHeroZone = zone;
    // The count has to be reset before exploring, because AddZone appends to the list.
    smuiWorldStreetsZoneCount = 0;
    WaypointManager::ExploreWSZone(zone, kZoneExploreDepth, &Hunter::AddZone, nullptr);
}

// --- Hiding, fleeing, spawning --------------------------------------------------------

// rule 4's nearest approach of the way from the hunter to p.
namespace {
float NearestApproachSq(const BXVector3& p, const Hunter::PosRejectionCriteria& c)
{
    const BXVector3 v = Ground(p - c.mHunterPos);
    const float lengthSq = v.SquaredLength();
    // With no ground way to measure, the answer is so large that no caller's distance test applies
    // a penalty.
    if (lengthSq <= kfTinyGroundSq)
        return kfNoLimit;
    const float t = std::clamp(((c.mVNPos - c.mHunterPos) * v) / lengthSq, 0.0f, 1.0f);
    return (c.mHunterPos + v * t - p).SquaredLength();
}
} // namespace

// Keeps the present target as long as it still hides the hunter, so it does not wander between
// hiding places. When neither it nor a zone will do, the result is false and mTargetPos is
// unchanged.
bool Hunter::FindHidePos()
{
    PosRejectionCriteria c;
    SetupPositionCriteria(c);
    // Turns the ray test round: a clear line to the hero now rejects the position and a blocked
    // one is wanted.
    c.mcRejectingRayResult = 0;
    c.mbCheckHeightMapRay = 0;
    c.mbCheckVisibilityRay = 1;
    c.mfMinHeight = kfHideMinHeight;
    c.mfMaxDistance = kfHideMaxDistance;
    c.mfMaxDistanceSq = kfHideMaxDistance * kfHideMaxDistance;
    c.mbCheckCameraCone = 0;
    c.mbCheckPath = 0;
    const BXVector3 direction = -Row(smCameraFrame, 2);
    if (CheckPosValidity(mTargetPos, direction, c) == POS_VALID)
        return true;
    const BXVector3 centre = Row(mFrame, 3);
    // The highest height tried is the hero's own, held between 6 and the altitude limit. The inner
    // maximum keeps the bounds of the clamp in order even if that limit is below 6.
    const float top = std::clamp(Row(smVNFrame, 3).y, kfHideLowest, std::max(mfAltitudeLimit, kfHideLowest));
    float best = kfNoLimit;
    bool found = false;
    for (uint32_t i = 0; i < smuiWorldStreetsZoneCount; ++i) {
        const WorldStreetsZone* zone = smWorldStreetsZones[i].mpZone;
        if (zone->mpManualNode != nullptr)
            continue;
        const BXVector3 candidate = ZoneCentre(*zone, top);
        float penalty = 0.0f;
        // The penalty equals the square of 1000, so a place carrying it is chosen only if no place
        // without it lies within that distance.
        if (!gpAPICamera->IsSphereInFrustum(smhCamera, nullptr, candidate, kfViewSphereRadius) ||
            NearestApproachSq(candidate, c) <= c.mfMinDistanceSq)
            penalty = kfHidePenalty;
        // The top height is always tried, then lower ones while above the
        // lowest.
        for (float h = top; h == top || h > kfHideLowest; h -= kfHideHeightStep) {
            // With the hero at 50 the heights tried are 50, 30 and 10; the next would be below the
            // lowest and ends the loop.
            const BXVector3 p = ZoneCentre(*zone, h);
            const float cost = (p - centre).SquaredLength() + penalty;
            if (cost > best)
                break;
            if (CheckPosValidity(p, direction, c) == POS_VALID) {
                best = cost;
                mTargetPos = p;
                found = true;
                break;
            }
        }
    }
    return found;
}

// The crossing of the street segments between listed zones with a circle
// around the hero that points most along the hunter's side of him.
bool Hunter::FindFleePos()
{
    const BXVector3 hero = Row(smVNFrame, 3);
    const float radius = mfEngagementDistance + kfFleeMargin;
    // The fallback when no segment crosses the circle: the centre of the hunter's zone, or its own
    // place if it has none. The result is true in this case too.
    BXVector3 best = mpCurrentZone != nullptr ? ZoneCentre(*mpCurrentZone, 0.0f) : Row(mFrame, 3);
    float bestScore = -kfNoLimit;
    for (uint32_t i = 1; i < smuiWorldStreetsZoneCount; ++i) {
        const WorldStreetsZone* zone = smWorldStreetsZones[i].mpZone;
        const WorldStreetsZone* parent = smWorldStreetsZones[i].mpParent;
        // Ends of streets with a single neighbour are left out, so the hunter does not flee into a
        // dead end.
        if (parent == nullptr || zone->mucNeighbourCount <= 1 || parent->mucNeighbourCount <= 1)
            continue;
        const BXVector3 d = ZoneCentre(*parent, 0.0f) - ZoneCentre(*zone, 0.0f);
        float t0 = 0.0f;
        float t1 = 0.0f;
        if (!SegmentSphereRoots(ZoneCentre(*zone, 0.0f), d, Ground(hero), radius, t0, t1))
            continue;
        // Each segment may cross the circle twice, and only crossings between its two zone centres
        // count.
        for (float t : {t0, t1}) {
            if (t < 0.0f || t > 1.0f)
                continue;
            const BXVector3 point = ZoneCentre(*zone, 0.0f) + d * t;
            BXVector3 out = Ground(point - hero);
            out.TryNormalize();
            const float score = out * mHeroDirection;
            if (score > bestScore) {
                bestScore = score;
                best = point;
            }
        }
    }
    // Half the hero's height plus 15, but at least 15. A hero at 5 gives 15, and one at 45 gives
    // 30.
    best.y = std::max((hero.y + kfFleeHeightLift) * 0.5f, kfFleeLowest);
    mTargetPos = best;
    return true;
}

// Out of sight about 500 from the hero, behind a building; none found
// leaves the hunter at the origin.
bool Hunter::FindSpawnPos()
{
    BXVector3 chosen;
    bool found = false;
    float best = kfNoLimit;
    const BXVector3 hero = Row(smVNFrame, 3) + BXVector3(0.0f, kfHeroSightLift, 0.0f);
    for (uint32_t i = 0; i < smuiWorldStreetsZoneCount && HasHeightMap(); ++i) {
        const WorldStreetsZone* zone = smWorldStreetsZones[i].mpZone;
        if (zone->mpManualNode != nullptr)
            continue;
        BXVector3 candidate = ZoneCentre(*zone, 0.0f);
        candidate.y = smpHeightMapHelper->GetHeight(smpHeightMapHelper->GetX(candidate.x),
                                                    smpHeightMapHelper->GetY(candidate.z)) +
                      kfSpawnLift;
        BXVector3 hit;
        // The ray has to be stopped by the terrain; a candidate with a clear line to the hero is
        // passed over.
        if (!smpHeightMapHelper->RayCast(candidate, hero - candidate, hit))
            continue;
        // The cost is how far the distance misses 500. A zone 460 away in the camera's view costs
        // 40, while one at exactly 500 outside it costs 1000.
        float cost = std::fabs(std::sqrt((hero - candidate).SquaredLength()) - kfSpawnDistance);
        if (!gpAPICamera->IsSphereInFrustum(smhCamera, nullptr, candidate, kfViewSphereRadius))
            cost += kfSpawnOutOfViewCost;
        if (cost <= best) {
            best = cost;
            chosen = candidate;
            found = true;
        }
    }
    SetPos(Row(mFrame, 1), Row(mFrame, 2), chosen);
    return found;
}

// --- Zone path ------------------------------------------------------------------------

void Hunter::ComputeZonePath(const BXVector3& from, const BXVector3& to)
{
    // Both lookups also store the nearest street positions, which ComputeFlyPath heads for when
    // the path is empty or has one zone.
    mpCurrentZone = WaypointManager::GetNearestZoneFromPoint(from, mpCurrentZone, &mLastValidStreetPos);
    mpDestinationZone = WaypointManager::GetNearestZoneFromPoint(to, mpDestinationZone, &mDestinationStreetPos);
    if (mpCurrentZone == nullptr || mpDestinationZone == nullptr) {
        muiZonePathCount = 0;
        mfZonePathLength = 0.0f;
        return;
    }
    // The path runs from the goal (first) back to the start (last).
    if (muiZonePathCount > 1 && mapZonePath[muiZonePathCount - 2] == mpCurrentZone)
        --muiZonePathCount;
    const bool empty = muiZonePathCount == 0;
    // A new search is made only if the path no longer joins the two zones. With goal D, a path D,
    // B, C and the hunter now in B, the last entry is dropped above and the rest stays valid.
    const bool stale = (empty && mpCurrentZone != mpDestinationZone) ||
                       (!empty && mapZonePath[0] != mpDestinationZone) ||
                       (!empty && mapZonePath[muiZonePathCount - 1] != mpCurrentZone);
    if (!stale)
        return;
    muiZonePathCount = WaypointManager::GetZonePath(mpCurrentZone, mpDestinationZone, kMaxZonePath, mapZonePath);
    mfZonePathLength = muiZonePathCount != 0 ? mpDestinationZone->mfPathCost : 0.0f;
}

// --- Trace ----------------------------------------------------------------------------

// The object the hero's web rush follows: samples at least 4 apart.
void Hunter::UpdateTrace()
{
    const GameObjHandle followed = (muiHunterFlags & kFlagWebRushPhase) != 0 ? mhControl
                                   : muiWebRushPointCount != 0               ? mahWebRushPoints[0]
                                                                             : kNoGameObjHandle;
    if (followed == kNoGameObjHandle)
        return;
    BUVector3 position;
    GLAPIGameObj::GetPos(followed, nullptr, nullptr, nullptr, nullptr, &position);
    // Adding the length before subtracting keeps the unsigned index from wrapping below zero at
    // slot 0.
    const uint32_t previous = (muiTraceIndex + kTraceLength - 1) % kTraceLength;
    if ((BXVector3(position) - maTrace[previous]).SquaredLength() > kfTraceSpacing * kfTraceSpacing)
        muiTraceIndex = (muiTraceIndex + 1) % kTraceLength;
    // The newest slot follows the object until it is far enough from the sample before it; then
    // the ring moves on and overwrites the oldest.
    maTrace[muiTraceIndex] = position;
}

BXVector3 Hunter::GetPosOnTrace(const BXVector3& centre, float radius) const
{
    // Goes from the newest sample back and stops before the pair that would join the oldest to the
    // newest. The first crossing found is thus the latest place where the trace left the sphere.
    for (uint32_t k = 0; k + 1 < kTraceLength; ++k) {
        const BXVector3& a = maTrace[(muiTraceIndex + kTraceLength - k) % kTraceLength];
        const BXVector3& b = maTrace[(muiTraceIndex + kTraceLength - k - 1) % kTraceLength];
        const BXVector3 d = b - a;
        float t0 = 0.0f;
        float t1 = 0.0f;
        if (!SegmentSphereRoots(a, d, centre, radius, t0, t1))
            continue;
        // t0 lies nearer the newer sample and is tried first.
        if (t0 >= 0.0f && t0 <= 1.0f)
            return a + d * t0;
        if (t1 >= 0.0f && t1 <= 1.0f)
            return a + d * t1;
    }
    // Without a crossing the centre itself is returned. GetSafeWebRushBackFrame then has no
    // direction to turn to and leaves its upright frame unturned.
    return centre;
}

// --- Hiding and fleeing states --------------------------------------------------------

void Hunter::EnterFlight(uint32_t state, uint32_t flag)
{
    // Shared start of the flight states. The flag marks the state for other code and is 0 for a
    // state that has none; ExitFlight has to be given the same state and flag.
    mfStateTime = 0.0f;
    FireStateActions(state, kStateBlockEnter);
    SetNextState(STATE_SFX_FLY, SLOT_SOUND);
    muiHunterFlags |= flag;
}

void Hunter::ExitFlight(uint32_t state, uint32_t flag)
{
    muiHunterFlags &= ~flag;
    FireStateActions(state, kStateBlockExit);
}

// Flies towards the target facing away from the hero.
void Hunter::FlyAwayFromHero(const BXVector3& target, float dt)
{
    const BXVector3 point = ComputeFlyPath(target, true);
    const BXVector3 centre = Row(mFrame, 3);
    // The look-at point mirrors the hero through the hunter's centre: with the hero at 0 and the
    // hunter at 10 it lies at 20.
    ComputeFlyMove(point, centre + (centre - Row(smVNFrame, 3)), mfDistanceLeft, dt);
}

void Hunter::EnterFlyToHidePos(uint32_t)
{
    EnterFlight(STATE_FLY_TO_HIDE_POS, kFlagToHidePos);
    PlayArgAnimation(kArgHideFlyAnim);
}

void Hunter::UpdateFlyToHidePos(float dt)
{
    mfStateTime += dt;
    if (!HasHeightMap())
        return;
    // The result is not needed: when nothing is found the previous target stays and the hunter
    // flies on towards it.
    FindHidePos();
    FlyAwayFromHero(mTargetPos, dt);
}

void Hunter::ExitFlyToHidePos(uint32_t)
{
    ExitFlight(STATE_FLY_TO_HIDE_POS, kFlagToHidePos);
}

void Hunter::EnterFlyToFleePos(uint32_t)
{
    EnterFlight(STATE_FLY_TO_FLEE_POS, kFlagToFleePos);
    PlayArgAnimation(kArgHideFlyAnim);
}

void Hunter::UpdateFlyToFleePos(float dt)
{
    mfStateTime += dt;
    if (!HasHeightMap())
        return;
    FindFleePos();
    // Sways up to 3 to either side along its own side axis, one full swing in a little over three
    // seconds.
    FlyAwayFromHero(mTargetPos + Row(mFrame, 0) * (kfFleeWeave * std::sin(kfFleeWeaveRate * mfStateTime)), dt);
}

void Hunter::ExitFlyToFleePos(uint32_t)
{
    ExitFlight(STATE_FLY_TO_FLEE_POS, kFlagToFleePos);
}

// --- Flying to a slam point -----------------------------------------------------------

// The slam point is the centre of a listed street zone: the nearest one the
// camera sees with the hunter's way to it clear of the hero and, during the
// ordinary fight, one the hero cannot see.
void Hunter::EnterFlyToShockWave(uint32_t)
{
    FireStateActions(STATE_FLY_TO_SHOCK_WAVE, kStateBlockEnter);
    mfStateTime = 0.0f;
    SetNextState(STATE_SFX_FLY, SLOT_SOUND);
    PlayArgAnimation(kArgFrontFlyAnim);
    PosRejectionCriteria c;
    SetupPositionCriteria(c);
    const bool fighting = GetCurrentState(SLOT_FIGHT) == STATE_FIGHT_CAT_AND_MOUSE;
    const BXVector3 hero = Row(smVNFrame, 3);
    float bestCost = kfNoLimit;
    // If no zone is listed, the slam point is the hunter's own place and the first update goes
    // straight on to the shock wave.
    mSlamPoint = Row(mFrame, 3);
    for (uint32_t i = 0; i < smuiWorldStreetsZoneCount; ++i) {
        const WorldStreetsZone* zone = smWorldStreetsZones[i].mpZone;
        if (zone == nullptr || zone->mpManualNode != nullptr)
            continue;
        const BXVector3 point = ZoneCentre(*zone, kfSlamHeight);
        float cost = (point - Row(mFrame, 3)).SquaredLength();
        const bool seen = gpAPICamera->IsSphereInFrustum(smhCamera, nullptr, point, kfSlamSphereRadius);
        // Penalties add up and rank the zones before distance does: one without a penalty beats a
        // penalised one as long as it is within 1000 of the hunter.
        if (!seen || NearestApproachSq(point, c) <= kfSlamApproach * kfSlamApproach)
            cost += kfSlamPenalty;
        BXVector3 blocked;
        // A clear line from the hero to the point is penalised during the ordinary fight, so a
        // covered place is preferred but not required.
        if (fighting && !VisibilityRayCast(hero, point - hero, blocked, 0.0f))
            cost += kfSlamPenalty;
        if (cost < bestCost) {
            bestCost = cost;
            mSlamPoint = point;
        }
    }
}

void Hunter::UpdateFlyToShockWave(float dt)
{
    mfStateTime += dt;
    if (!HasHeightMap())
        return;
    const BXVector3 point = ComputeFlyPath(mSlamPoint, true);
    ComputeFlyMove(point, (point + Row(smVNFrame, 3)) * 0.5f, mfDistanceLeft, dt);
    // Measured in all three axes after the move, so the hunter also has to have come down to the
    // slam height.
    if ((mSlamPoint - Row(mFrame, 3)).SquaredLength() < kfSlamReach * kfSlamReach)
        SetNextState(STATE_SHOCK_WAVE, SLOT_MOVE);
}

void Hunter::ExitFlyToShockWave(uint32_t)
{
    FireStateActions(STATE_FLY_TO_SHOCK_WAVE, kStateBlockExit);
}

// --- Following the streets ------------------------------------------------------------

void Hunter::TakeCarConnection(CarWaypointConnection* connection)
{
    // The connection and its curve have to change together, since positions are read from the
    // curve and lengths from the connection. Null leaves the old curve in place.
    mpCarConnection = connection;
    if (connection != nullptr)
        mCarConnectionBezier = connection->GetCubicBezierConnection();
}

// The car connection of a zone near the hero closest to the hunter,
// avoiding those that lie towards the hero.
void Hunter::GetNearestCarWaypointConnection()
{
    // A connection already held is kept together with its parameter. States that want a new choice
    // clear the pointer when they end.
    if (mpCarConnection != nullptr)
        return;
    const BXVector3 centre = Row(mFrame, 3);
    BXVector3 away = Ground(centre - Row(smVNFrame, 3));
    away.TryNormalize();
    float best = kfNoLimit;
    for (uint32_t i = 0; i < smuiWorldStreetsZoneCount; ++i) {
        const WorldStreetsZone* zone = smWorldStreetsZones[i].mpZone;
        if (zone->mucNeighbourCount <= 1)
            continue;
        float t = 0.0f;
        BXVector3 point;
        WaypointConnection* connection = zone->GetNearestWaypointConnection(centre, t, point);
        if (connection == nullptr)
            continue;
        float cost = (point - centre).SquaredLength();
        // A point more than 5 towards the hero pays 10000, the square of 100. One 30 away on his
        // side costs 10900 and loses to one 100 away on the far side at 10000.
        if ((point - centre) * away < -kfTowardsHeroMargin)
            cost += kfTowardsHeroCost;
        if (cost < best) {
            best = cost;
            TakeCarConnection(static_cast<CarWaypointConnection*>(connection));
            mfCarConnectionT = t;
        }
    }
    if (mpCarConnection == nullptr)
        return;
    const BXVector3 tangent = mCarConnectionBezier.GetTangent(mfCarConnectionT);
    // The lane's direction would lead towards the hero, so the hunter travels it backwards.
    if ((centre - Row(smVNFrame, 3)) * tangent < 0.0f)
        muiHunterFlags |= kFlagAgainstTraffic;
    else
        muiHunterFlags &= ~kFlagAgainstTraffic;
    BXVector3 position, along;
    // Only the parameter moved by this call matters: the hunter starts 20 further along the road.
    // The position and tangent are not used.
    ComputeOnSplineNextPos(kfRoadLeadIn, true, position, along);
}

namespace {
BXVector3 GroundDirection(const CubicBezierHelper& curve)
{
    BXVector3 direction = Ground(curve.mP3 - curve.mP0);
    direction.TryNormalize();
    return direction;
}

float AxisScore(const WaypointConnection* connection, const BXVector3& axis)
{
    // The absolute value makes a lane count the same whichever way it runs, as the hunter can
    // follow it in both directions.
    return std::fabs(GroundDirection(connection->GetCubicBezierConnection()) * axis);
}
} // namespace

// The continuation of the current lane, of the lanes beside it or, turning
// round, of the other direction's lanes, that runs most along the axis.
CarWaypointConnection* Hunter::GetBestConnectionInAxis(const BXVector3& axis)
{
    BU_ASSERT(mpCarConnection != nullptr, "street following without a connection");
    const bool against = (muiHunterFlags & kFlagAgainstTraffic) != 0;
    WaypointConnection* winner = nullptr;
    bool fromOpposite = false;
    float best = -1.0f;
    const auto consider = [&](const CarWaypointConnection* lane, bool opposite) {
        // Travelling with a lane continues through its exits, against it through its entries. The
        // opposite lanes run the other way, so for them the choice is reversed while the hunter's
        // own heading stays the same.
        const bool exiting = opposite ? against : !against;
        WaypointConnection* candidate = exiting ? lane->GetBestInAxisExitingConnection(axis, false)
                                                : lane->GetBestInAxisEnteringConnection(axis, false);
        if (candidate == nullptr)
            return;
        const float score = AxisScore(candidate, axis);
        // The strict comparison keeps the first of equal candidates, and the current lane is
        // considered before its neighbours and the opposite side.
        if (score > best) {
            best = score;
            winner = candidate;
            fromOpposite = opposite;
        }
    };
    const auto considerRoad = [&](const CarWaypointConnection* lane, bool opposite) {
        if (lane == nullptr)
            return;
        consider(lane, opposite);
        // The walk ends at a missing neighbour or on coming back to the starting lane, which would
        // otherwise loop forever.
        for (const CarWaypointConnection* l = lane->GetLeftConnection(); l != nullptr && l != lane;
             l = l->GetLeftConnection())
            consider(l, opposite);
        for (const CarWaypointConnection* r = lane->GetRightConnection(); r != nullptr && r != lane;
             r = r->GetRightConnection())
            consider(r, opposite);
    };
    considerRoad(mpCarConnection, false);
    considerRoad(mpCarConnection->GetOppositeLaneConnection(), true);
    // On an opposite lane the same heading means the other sense of travel, so the flag flips.
    // With no continuation at all, flipping it turns the hunter round on its present connection.
    if (winner == nullptr || fromOpposite)
        muiHunterFlags ^= kFlagAgainstTraffic;
    return winner != nullptr ? static_cast<CarWaypointConnection*>(winner) : mpCarConnection;
}

// Moves the curve parameter by distance along the travel direction,
// continuing onto the next connections past either end.
void Hunter::ComputeOnSplineNextPos(float distance, bool exact, BXVector3& position, BXVector3& tangent)
{
    // Without a road the hunter's own place and front are returned, so the outputs are set in
    // every case.
    if (mpCarConnection == nullptr) {
        position = Row(mFrame, 3);
        tangent = Row(mFrame, 2);
        return;
    }
    float length = std::max(mpCarConnection->mfLength, kfTinyLength);
    bool against = (muiHunterFlags & kFlagAgainstTraffic) != 0;
    // s is the distance along the connection from its start. At parameter 0.9 on a length of 50 it
    // is 45; 10 more gives 55, which is 5 beyond the end and is carried over to the next
    // connection.
    float s = mfCarConnectionT * length + (against ? -distance : distance);
    for (uint32_t step = 0; (s > length || s < 0.0f) && step < kMaxConnectionHops; ++step) {
        const float beyond = s > length ? s - length : -s;
        CarWaypointConnection* next = nullptr;
        // Random turns are taken only when the caller does not ask for an exact way. If none is
        // offered, the straightest continuation is used.
        if (!exact) {
            WaypointConnection* random = against ? mpCarConnection->GetRandomEnteringConnection(true)
                                                 : mpCarConnection->GetRandomExitingConnection(true);
            next = static_cast<CarWaypointConnection*>(random);
        }
        if (next == nullptr)
            next = GetBestConnectionInAxis(GroundDirection(mCarConnectionBezier) * (against ? -1.0f : 1.0f));
        TakeCarConnection(next);
        length = std::max(mpCarConnection->mfLength, kfTinyLength);
        // Read again because GetBestConnectionInAxis may have turned the direction of travel.
        against = (muiHunterFlags & kFlagAgainstTraffic) != 0;
        s = against ? length - beyond : beyond;
    }
    // The hop limit can end the loop with s still outside a very short connection, so it is held
    // within the length before dividing.
    s = std::clamp(s, 0.0f, length);
    mfCarConnectionT = s / length;
    mCarConnectionBezier.GetPosAndTangent(mfCarConnectionT, position, tangent);
    if (against)
        tangent = -tangent;
}

void Hunter::EnterFlyFollowRoads(uint32_t)
{
    // The hunter is unavailable and reported busy for as long as it follows the roads;
    // ExitFlyFollowRoads takes both back.
    EnterFlight(STATE_FLY_FOLLOW_ROADS, kFlagUnavailable);
    mpCurrentZone = smpHeroZone;
    mpDestinationZone = smpHeroZone;
    GetNearestCarWaypointConnection();
    NotifyBusy(1);
    PlayArgAnimation(kArgRoadAnim);
}

void Hunter::UpdateFlyFollowRoads(float dt)
{
    mfStateTime += dt;
    if (!HasHeightMap())
        return;
    const bool webRush = (muiHunterFlags & kFlagWebRushPhase) != 0;
    // The slow speed of 20 applies in the web-rush phase once the hero is no longer rushing at
    // this hunter; otherwise it is 40.
    const float speed = webRush && (muiHunterFlags & kFlagVNWebRushMe) == 0 ? kfRoadSpeedWebRush : kfRoadSpeed;
    const bool exact = !webRush || (muiHunterFlags & (kFlagWebRushOvertime | kFlagExactStreets)) != 0;
    BXVector3 position, tangent;
    ComputeOnSplineNextPos(speed * dt, exact, position, tangent);
    position.y += webRush ? kfRoadHeightWebRush : kfRoadHeight;
    if (!exact) {
        const BXVector3 up(0.0f, 1.0f, 0.0f);
        BXVector3 side = up ^ tangent;
        side.TryNormalize();
        // One swing takes about 3.3 seconds and goes 4 to either side. The absolute value lets the
        // height only rise, so in the web-rush phase it stays between 3.5 and 6.5 above the road.
        const float wave = std::sin(kfWeaveRate * mfStateTime);
        position = position + side * (kfWeaveSide * wave) + up * std::fabs(kfWeaveHeight * wave);
    }
    const BXVector3 point = ComputeFlyPath(position, true);
    // The turn rate is only ever lowered here, so a slower one set elsewhere is respected.
    mfTurnRate = std::min(mfTurnRate, kfRoadTurnRate);
    ComputeFlyMove(point, point, mfDistanceLeft, dt);
}

void Hunter::ExitFlyFollowRoads(uint32_t next)
{
    NotifyBusy(0);
    // The crash goes on along the same road, and EnterStreetCrash looks for a new one only if the
    // connection is gone.
    if (next != STATE_STREET_CRASH)
        mpCarConnection = nullptr;
    // UpdateAttackSequence holds fire while the pacing is negative, so the guns stay silent for 2
    // seconds of fighting after the road flight.
    mfFightPacing = kfPacingAfterRoads;
    ExitFlight(STATE_FLY_FOLLOW_ROADS, kFlagUnavailable);
}

// --- Physics set-up -------------------------------------------------------------------

namespace {
// The hunter flies by its own moves: no gravity and no damping.
void ClearFlightTerms(GameObjHandle object)
{
    PSPhysicParams params;
    // The parameters are read first so that the ones not named here, such as friction, keep their
    // values.
    gpAPIPhysic->GetPhysicParams(object, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    params.linearDamping = 0.0f;
    params.angularDamping = 0.0f;
    gpAPIPhysic->SetPhysicParams(object, nullptr, params);
}

void ClearCollisionFlags(GameObjHandle object, unsigned int primitive)
{
    gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(object, nullptr, primitive, kAllFlags);
    gpAPIPhysic->ColPrimCollisionFlagsObjRemove(object, nullptr, primitive, kAllFlags);
}
} // namespace

void Hunter::InitializePhysic()
{
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    const unsigned int main = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, Arg(kArgMainColPrim));
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, static_cast<PSBody::ActivationState>(0));
    gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
    const unsigned int module = gpAPIPhysic->ModuleCreate(kSelf, nullptr, PSMODULE_REDIRECTOR);
    gpAPIPhysic->ModuleSetContext(module, kRedirectorContext);
    PSRedirectorParams redirector;
    redirector.tag = kRedirectorParamTag;
    redirector.activeFlags = kRedirectorActive;
    gpAPIPhysic->ModuleSetParams(module, &redirector);
    ClearFlightTerms(kSelf);
    // Sets the flags of all primitives, so the settings for the main and shield primitives have to
    // come after it.
    InitializeColPrim(kSelf, true);
    // An index not below the count means that the primitive was not found.
    if (main < count) {
        ClearCollisionFlags(kSelf, main);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, main, kMainColPrimObjectFlags);
    }
    const unsigned int shield = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, kCrashShieldColPrim);
    if (shield < count)
        ClearCollisionFlags(kSelf, shield);
}

void Hunter::InitializeColPrim(GameObjHandle object, bool own)
{
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(object, nullptr);
    const unsigned int body = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, kBodyColPrim);
    for (unsigned int i = 0; i < count; ++i) {
        // Everything is cleared before the new flags are added, so the result does not depend on
        // what the object was set up with.
        ClearCollisionFlags(object, i);
        if (object == mhSelf && i == body) {
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(object, nullptr, i, kBodyColPrimObjectFlags);
            continue;
        }
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(object, nullptr, i, own ? kOwnObjectFlags : kPartObjectFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(object, nullptr, i, kAllFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(object, nullptr, i, kDisableFlag);
        if (own)
            gpAPIPhysic->ColPrimFlagsAdd(object, nullptr, i, kPrimFlagOwn);
        else
            gpAPIPhysic->ColPrimFlagsRemove(object, nullptr, i, kPrimFlagOwn);
    }
}

// The shared cache object probes the environment round the hunters.
void Hunter::InitializeCacheProbe()
{
    const uint32_t name = Arg(kArgPhysicCache);
    // The handle is shared by the hunters. Without a name, or with no object of that name, it
    // stays empty and there is nothing to set up.
    smhPhysicCache = name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name) : kNoGameObjHandle;
    if (smhPhysicCache == kNoGameObjHandle)
        return;
    gpAPIPhysic->SetMass(smhPhysicCache, nullptr, 0.0f);
    ClearFlightTerms(smhPhysicCache);
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(smhPhysicCache, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        gpAPIPhysic->ColPrimFlagsAdd(smhPhysicCache, nullptr, i, kPrimFlagOwn);
        // The probe meets the environment but no objects, so it cannot push or be pushed by the
        // hunters it is used for.
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(smhPhysicCache, nullptr, i, kCacheEnvFlag);
        gpAPIPhysic->ColPrimCollisionFlagsObjRemove(smhPhysicCache, nullptr, i, kAllFlags);
    }
}
