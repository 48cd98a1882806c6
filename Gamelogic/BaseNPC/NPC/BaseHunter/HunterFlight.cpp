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
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfHeroSightLift = 1.0f;
constexpr float kfPredictionTime = 1.5f;
constexpr float kfHeightBandFactor = 0.35f;
constexpr float kfMinDepthBelow = 20.0f;
constexpr float kfMinRiseAbove = 30.0f;
constexpr float kfMinDistanceFactor = 0.8f;
constexpr float kfMaxDistanceFactor = 1.2f;
constexpr float kfNoLimit = 3.4028235e38f;
constexpr float kfTinyGroundSq = 1e-6f;
constexpr float kfTinyLength = 1e-6f;
constexpr float kfTinySq = 1e-12f;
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
constexpr size_t kVariantHeroSpeedLimit = 24;

BXVector3 Row(const BXMatrix4& frame, int row)
{
    return frame.GetRow(row);
}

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
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + (axis ^ v) * s + axis * ((axis * v) * (1.0f - c));
}

// v without its part along the unit axis, normalised; v itself when nothing
// is left.
BXVector3 Flattened(const BXVector3& v, const BXVector3& axis)
{
    BXVector3 out = v - axis * (v * axis);
    return out.SquaredLength() > kfTinySq ? out / std::sqrt(out.SquaredLength()) : v;
}

} // namespace

// --- Candidate positions ------------------------------------------------------------

void Hunter::SetupPositionCriteria(PosRejectionCriteria& c) const
{
    const BXVector3 hero = Row(smVNFrame, 3);
    const BXVector3 centre = Row(mFrame, 3);
    const float band = kfHeightBandFactor * mfEngagementDistance;
    c.mfDistance = std::sqrt((centre - hero).SquaredLength());
    c.mfMinHeight = hero.y + kfHeroSightLift - std::max(band, kfMinDepthBelow);
    c.mfMaxHeight = std::min(hero.y + kfHeroSightLift + std::max(band, kfMinRiseAbove), mfAltitudeLimit);
    c.mfMinDistance = kfMinDistanceFactor * mfEngagementDistance;
    c.mfMaxDistance = kfMaxDistanceFactor * mfEngagementDistance;
    c.mfMiddleDistance = (c.mfMinDistance + c.mfMaxDistance) * 0.5f;
    c.mfMinDistanceSq = c.mfMinDistance * c.mfMinDistance;
    c.mfMaxDistanceSq = c.mfMaxDistance * c.mfMaxDistance;
    c.mHunterPos = centre;
    c.mVNPos = hero + BXVector3(0.0f, kfHeroSightLift, 0.0f);
    c.mPredictedVNPos = c.mVNPos + Ground(smvVNLinearVelocity) * kfPredictionTime;
    c.mhCamera = smhCamera;
    c.mbCheckCameraCone = 0;
    c.mcRejectingRayResult = 1;
    c.mbCheckPath = 0;
}

uint32_t Hunter::CheckPosValidity(const BXVector3& p, const BXVector3& dir, const PosRejectionCriteria& c) const
{
    if (p.y < c.mfMinHeight || p.y > c.mfMaxHeight)
        return POS_RULE_HEIGHT;
    const float d = std::min(GroundDistanceSq(p, c.mVNPos), GroundDistanceSq(p, c.mPredictedVNPos));
    if (d < c.mfMinDistanceSq || d > c.mfMaxDistanceSq)
        return POS_RULE_DISTANCE;
    if (dir * Row(smCameraFrame, 2) > 0.0f)
        return POS_RULE_FACING;
    if (c.mbCheckPath != 0) {
        const BXVector3 v = Ground(p - c.mHunterPos);
        const float lengthSq = v.SquaredLength();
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
    if (c.mbCheckHeightMapRay != 0 && smpHeightMapHelper != nullptr &&
        static_cast<int8_t>(smpHeightMapHelper->RayCast(p, c.mVNPos - p, hit)) == c.mcRejectingRayResult)
        return POS_RULE_HEIGHT_MAP_RAY;
    if (c.mbCheckVisibilityRay != 0 &&
        static_cast<int8_t>(VisibilityRayCast(p, c.mVNPos - p, hit, 0.0f)) == c.mcRejectingRayResult)
        return POS_RULE_VISIBILITY_RAY;
    return POS_VALID;
}

bool Hunter::VisibilityRayCast(const BXVector3& from, const BXVector3& vector, BXVector3& hit, float radius) const
{
    const float length = std::sqrt(vector.SquaredLength()) - radius;
    hit = from + vector;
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
    hit = from + BXVector3(query.rayVector);
    if (gpAPIPhysic->RayIntersect(query, out) == 0 || out.result == PSRayIntersectionOut::kResultNone)
        return false;
    hit = BXVector3(out.point);
    return true;
}

float Hunter::SampleVariantCurve(uint32_t i, float x) const
{
    BU_ASSERT(i < kVariantCurveCount, "hunter curve index past the variant's curves");
    const ResourceHandle curve = mahVariantCurves[i];
    return curve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXAbs(curve, x) : 0.0f;
}

// Without an engagement curve the distance stays where it is.
void Hunter::UpdateEngagementDistance(float dt)
{
    if (mahVariantCurves[CURVE_ENGAGEMENT] == kNoResourceHandle)
        return;
    const float wanted = SampleVariantCurve(CURVE_ENGAGEMENT, static_cast<float>(muiDamage));
    mfEngagementDistance += (wanted - mfEngagementDistance) * std::min(kfEngagementBlend * dt, 1.0f);
}

// --- Moving ---------------------------------------------------------------------------

float Hunter::HeightMapCellWidth() const
{
    if (smpHeightMapHelper == nullptr)
        return 0.0f;
    return smpHeightMapHelper->GetPos(1, 0).x - smpHeightMapHelper->GetPos(0, 0).x;
}

// A hit pulls the move back just short of the contact and bounces the
// velocity off the surface; while collisions are ignored (after a path
// that found no way) only a free move clears the flag.
void Hunter::CheckMoveCollision(const BXVector3& from, BXVector3& to)
{
    mLastContactNormal = BXVector3();
    const BXVector3 move = to - from;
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
        muiHunterFlags &= ~kFlagIgnoreCollisions;
        return;
    }
    const BXVector3 normal(out.normal);
    const bool finite = std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z);
    if ((muiHunterFlags & kFlagIgnoreCollisions) != 0 || !finite || !(out.fraction > 0.0f))
        return;
    to = from + move * std::max(out.fraction - kfHitBackOff, 0.0f);
    mLastContactNormal = normal;
    mFlightVelocity = mFlightVelocity - normal * std::min(2.0f * (normal * mFlightVelocity), kfMinPushAway);
}

void Hunter::ComputeFlyMove(const BXVector3& point, const BXVector3& lookAt, float distanceLeft, float dt)
{
    if (dt <= 0.0f)
        return;
    // The limit drops to its target at once and climbs back slowly; a
    // variant without a speed curve keeps the limit it has.
    if (mahVariantCurves[CURVE_SPEED] != kNoResourceHandle) {
        const float limitTarget = SampleVariantCurve(CURVE_SPEED, distanceLeft) +
                                  SampleVariantCurve(CURVE_OUT_OF_VIEW_SPEED, mfOutOfViewTime);
        mfSpeedLimit = std::min(mfSpeedLimit + kfSpeedLimitRise * dt, limitTarget);
    }
    const float acceleration = muiHeightMapPathCount < kFastPathPoints ? kfSlowAcceleration : kfFastAcceleration;
    const GameObjHandle next =
        muiWebRushHits < muiWebRushPointCount ? mahWebRushPoints[muiWebRushHits] : kNoGameObjHandle;
    const bool approached = next != kNoGameObjHandle && smhCurrentVNWebRushTarget == next;
    float speed = std::min(mfSpeedLimit, distanceLeft / dt);
    speed = std::min(speed, acceleration * std::sqrt(std::max(distanceLeft, 0.0f) / (acceleration * 0.5f)));
    if (approached)
        speed = std::min(speed, kfWebRushApproachSpeed);
    const float currentSq = mFlightVelocity.SquaredLength();
    if (currentSq > speed * speed)
        mFlightVelocity = mFlightVelocity * (speed / std::sqrt(currentSq));

    const BXVector3 centre = Row(mFrame, 3);
    BXVector3 direction = point - centre;
    direction.TryNormalize();
    BXVector3 change = direction * speed - mFlightVelocity;
    const float maxChange = acceleration * dt;
    if (change.SquaredLength() > maxChange * maxChange)
        change = change * (maxChange / std::sqrt(change.SquaredLength()));
    mFlightVelocity = mFlightVelocity + change;
    const BXVector3 n = mLastContactNormal;
    mFlightVelocity = mFlightVelocity - n * std::min(n * mFlightVelocity, kfMinPushAway);

    BXVector3 position = centre + mFlightVelocity * dt;
    if (mhControl != kNoGameObjHandle) {
        SeparationData separation{mhSelf, &position, kfSeparationRadius, &mFlightVelocity};
        gpAPILogic->SendMessage(mhControl, nullptr, kMsgSeparation, &separation);
    }
    CheckMoveCollision(centre, position);
    mFrame.SetRow(3, position);
    ComputeUp(dt);

    BXVector3 up = Row(mFrame, 1);
    BXVector3 at = Row(mFrame, 2);
    if (approached) {
        BXVector3 blocked;
        if (VisibilityRayCast(Row(smVNFrame, 3), position - Row(smVNFrame, 3), blocked, kfHeroSightRadius))
            position.y += kfRiseWhenHidden * dt;
        BUVector3 targetAt;
        GLAPIGameObj::GetPos(next, nullptr, nullptr, nullptr, &targetAt, nullptr);
        at = at + (BXVector3(targetAt) - at) * kfFaceTargetBlend;
    } else {
        BXVector3 toLook = lookAt - position;
        toLook.TryNormalize();
        at = at + (toLook - at) * std::min(mfTurnRate * dt, 1.0f);
    }
    PlaceFrame(up, at, position);
}

// Up from a pendulum point hanging below the centre, so the hunter leans
// into its accelerations.
void Hunter::ComputeUp(float dt)
{
    const BXVector3 centre = Row(mFrame, 3);
    BXVector3 up;
    if ((muiHunterFlags & kFlagWebRushPhase) == 0) {
        if ((muiHunterFlags & kFlagVNWebRushMe) != 0 && muiWebRushHits < muiWebRushPointCount) {
            BUVector3 targetUp;
            GLAPIGameObj::GetPos(mahWebRushPoints[muiWebRushHits], nullptr, nullptr, &targetUp, nullptr, nullptr);
            const BXVector3 current = Row(mFrame, 1);
            up = current + (BXVector3(targetUp) - current) * std::min(kfUpTurnRate * dt, 1.0f);
        } else {
            mLowPointVelocity = BXVector3(mLowPointVelocity.x * kPendulumDamping.x,
                                          mLowPointVelocity.y * kPendulumDamping.y,
                                          mLowPointVelocity.z * kPendulumDamping.z);
            up = centre - (mLowPoint + mLowPointVelocity * dt + BXVector3(0.0f, -kfPendulumFall * dt, 0.0f));
        }
    } else {
        mfWebRushBlend = std::min(mfWebRushBlend + kfWebRushBlendRate * dt, 1.0f);
        mLowPointVelocity = mLowPointVelocity * kfWebRushDamping;
        const BXVector3 moved =
            mLowPoint + mLowPointVelocity * dt - BXVector3(0.0f, kfWebRushFall * dt * dt, 0.0f);
        BXVector3 forward = Ground(Row(mFrame, 2));
        forward.TryNormalize();
        up = centre - moved + forward * (mfWebRushBlend * ((moved - centre) * forward));
    }
    if (up.TryNormalize() > 0.0f)
        mFrame.SetRow(1, up);
}

// The frame from an up and a front axis, the other axes rebuilt as unit
// cross products; the object's origin sits below the centre.
void Hunter::PlaceFrame(const BXVector3& up, const BXVector3& at, const BXVector3& centre)
{
    BXVector3 side = up ^ at;
    if (side.TryNormalize() <= 0.0f)
        return;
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
    const BUVector3 origin = centre - upAxis * kfCentreHeight;
    GLAPIGameObj::SetPos(kSelf, nullptr, &y, &z, &origin);
}

// --- Paths ----------------------------------------------------------------------------

void Hunter::ComputeBestStartPos(BXVector3& position) const
{
    const float width = HeightMapCellWidth();
    if (smpHeightMapHelper == nullptr || width <= 0.0f)
        return;
    const BXVector3 first = smpHeightMapHelper->GetPos(0, 0) - BXVector3(width, 0.0f, width) * 0.5f;
    position.x = first.x + std::round((position.x - first.x) / width) * width;
    position.z = first.z + std::round((position.z - first.z) / width) * width;
}

// Open sky between the hunter and the goal: fly straight there. A blocked
// line keeps the goal too until the way-finding round the buildings lands.
BXVector3 Hunter::ComputeFlyPath(const BXVector3& target, bool)
{
    BXVector3 goal = target;
    goal.y = std::clamp(goal.y, kfGroundClearance, mfAltitudeLimit);
    const BXVector3 centre = Row(mFrame, 3);
    mfDistanceLeft = std::sqrt((goal - centre).SquaredLength());
    muiHeightMapPathCount = 0;
    return goal;
}

// --- In front of the hero -------------------------------------------------------------

void Hunter::FindBestFlyPos()
{
    if (smpHeightMapHelper == nullptr)
        return;
    HeightMapHelper& map = *smpHeightMapHelper;
    const float e = std::max(mfEngagementDistance, kfTinyLength);
    BXVector3 anchor = Row(smVNFrame, 3) + Row(smVNFrame, 1) * kfAnchorLift;
    const int column = map.GetX(anchor.x);
    const int row = map.GetY(anchor.z);
    if (map.GetHeight(column, row) > anchor.y) {
        float best = kfNoLimit;
        BXVector3 chosen = anchor;
        for (int dz = -kAnchorCellReach; dz <= kAnchorCellReach; ++dz) {
            for (int dx = -kAnchorCellReach; dx <= kAnchorCellReach; ++dx) {
                const BXVector3 q = map.GetPos(column + dx, row + dz);
                const float h = std::max(q.y + kfAnchorCellLift, anchor.y);
                const float cost = kfAnchorHeightCost * std::fabs(anchor.y - h) + std::sqrt(GroundDistanceSq(anchor, q));
                if (cost < best) {
                    best = cost;
                    chosen = BXVector3(q.x, h, q.z);
                }
            }
        }
        anchor = chosen;
    }

    const float index = static_cast<float>(muiHunterIndex);
    const float s1 = std::sin(index + kfSwingRateYaw * mfTotalTime);
    const float s2 = std::sin(index + kfSwingRatePitch * mfTotalTime);
    BXVector3 side = Row(smCameraFrame, 0);
    BXVector3 U = Row(smCameraFrame, 1);
    BXVector3 F = Row(smCameraFrame, 2);
    const float yaw = smfCameraRotationY[muiHunterIndex] + kfSwingYaw * s1;
    const float pitch = smfCameraRotationX[muiHunterIndex] + kfSwingPitch * s2;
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
        U = Row(smVNFrame, 1);
        F = Flattened(F, U);
        anchor = anchor + U * HeightMapCellWidth();
    } else {
        bool constrained = false;
        if ((heroFlags & kHeroFlagAirborne) != 0 || clearance < kfMinAnchorClearance) {
            U = BXVector3(0.0f, 1.0f, 0.0f);
            constrained = true;
        } else {
            BXVector3 flat = Ground(U) * kfUpFlatten;
            U = BXVector3(flat.x, std::sqrt(std::max(1.0f - std::sqrt(flat.SquaredLength()), 0.0f)), flat.z);
            if (anchor.y - kfAnchorFloor < e) {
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
        if (constrained)
            mReferenceDirection = Flattened(mReferenceDirection, U);
    }
    const float outOfViewLimit = mpVariant != nullptr ? mpVariant->ReadField<float>(kVariantOutOfViewLimit, kfNoLimit)
                                                      : kfNoLimit;
    const float speedLimit = mpVariant != nullptr ? mpVariant->ReadField<float>(kVariantHeroSpeedLimit, kfNoLimit)
                                                  : kfNoLimit;
    if (wall || mfOutOfViewTime > outOfViewLimit || smfVNLinearSpeed > speedLimit)
        mReferenceDirection = F;

    const float step = std::max(kfAngleStepDistance / e, kfMinAngleStep);
    const float reach = e + kfCellDiagonal;
    BXVector3 best = anchor + mReferenceDirection * (e - kfGroundClearance);
    BXVector3 bestDirection = mReferenceDirection;
    float bestSq = -1.0f;
    for (int i = 0;; ++i) {
        const float magnitude = static_cast<float>((i + 1) / 2) * step;
        if (magnitude >= kfPi)
            break;
        const float angle = (i % 2) == 1 ? magnitude : -magnitude;
        const BXVector3 direction = Rotated(mReferenceDirection, U, angle);
        BXVector3 hit;
        if (!map.RayCast(anchor, direction * reach, hit)) {
            best = anchor + direction * (e - kfGroundClearance) + BXVector3(0.0f, kfGroundClearance, 0.0f);
            bestDirection = direction;
            break;
        }
        const float distanceSq = (hit - anchor).SquaredLength();
        if (distanceSq > bestSq + kfFarEnoughSq) {
            bestSq = distanceSq;
            best = hit - direction * kfCellDiagonal + BXVector3(0.0f, kfGroundClearance, 0.0f);
            bestDirection = direction;
        }
        if (magnitude < kfEarlyStopAngle && bestSq > kfEarlyStopDistance * kfEarlyStopDistance)
            break;
    }
    mReferenceDirection = bestDirection;
    const float keep = std::min(e, kfMaxKeepDistance);
    BXVector3 offset = best - anchor;
    if (offset.SquaredLength() < keep * keep) {
        const float ground = std::sqrt(GroundDistanceSq(best, anchor));
        best.y = anchor.y + std::sqrt(std::max(keep * keep - ground * ground, 0.0f));
    }
    best.y = std::max(best.y, kfMinTargetHeight);
    mTargetPos = best;
}

void Hunter::EnterFlyInFrontVN(uint32_t)
{
    mfStateTime = 0.0f;
    FireStateActions(STATE_FLY_IN_FRONT_VN, kStateBlockEnter);
    SetNextState(STATE_SFX_FLY, SLOT_SOUND);
    BXVector3 direction = Ground(Row(mFrame, 3) - Row(smVNFrame, 3));
    direction.TryNormalize();
    mReferenceDirection = direction;
}

// Without a height map the hunter holds where it is.
void Hunter::UpdateFlyInFrontVN(float dt)
{
    mfStateTime += dt;
    if (smpHeightMapHelper == nullptr)
        return;
    FindBestFlyPos();
    const BXVector3 point = ComputeFlyPath(mTargetPos, true);
    const BXVector3 lookAt = (point + Row(smVNFrame, 3)) * 0.5f;
    ComputeFlyMove(point, lookAt, mfDistanceLeft, dt);
}

void Hunter::ExitFlyInFrontVN(uint32_t)
{
    FireStateActions(STATE_FLY_IN_FRONT_VN, kStateBlockExit);
}
