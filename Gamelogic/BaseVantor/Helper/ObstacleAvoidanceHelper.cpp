/*
 * Classifies what lies ahead of a position with a chain of casts, where the result of one decides
 * whether the next is needed. AnalyseForObstacle begins with two forward rays: without a near hit
 * it may hand over to AnalyseForDrop, and with one it goes on to a height sweep and then a landing
 * ray. The only thing carried along is the result, whose mfDistance from the forward rays places
 * the later casts. Both dir and side are scaled directly by distances, so they have to be unit
 * vectors for the settings to hold.
 */
#include "Gamelogic/BaseVantor/Helper/ObstacleAvoidanceHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint8_t kAnalyseDrops = 1;
constexpr uint8_t kUseThinObstacleRule = 1;
constexpr float kfProbeHeight = 1.0f;
constexpr float kfClearance = 1.0f;
constexpr float kfDetectionDistance = 2.5f;
constexpr float kfLandingReach = 0.9f;
constexpr float kfSideOffset = 0.25f;
constexpr float kfMargin = 0.25f;
constexpr float kfDropDepth = 1.0f;
constexpr uint32_t kEnvMask = 1;
constexpr uint32_t kObjMask = 0x8000;
constexpr uint32_t kDisableMask = 2;
constexpr uint32_t kEnvExclusionMask = 0x4000;

// The height test: a sweep that looks only at solid objects and ignores the
// surfaces that let the hero through.
constexpr uint32_t kHeightTestFlags = PSRayIntersectionIn::kFlagSurfacePointWithinSegment;
constexpr uint32_t kHeightTestObjMask = 2;
constexpr uint32_t kHeightTestObjExclusion = 0x10000;
constexpr uint32_t kHeightTestEnvExclusion = 0x200000;
// The landing ray must hit within this fraction of its length.
constexpr float kfLandingHitFraction = 0.5f;
constexpr float kfLandingOffsetScale = 1.5f;

// The ray's masks from the probe settings.
PSRayIntersectionIn MakeRay(const ObstacleAvoidanceHelper::ObstacleDetectionData& data, const BXVector3& start,
                            const BXVector3& vector)
{
    PSRayIntersectionIn ray;
    ray.start = start;
    ray.rayVector = vector;
    ray.environmentMask = data.muiEnvMask;
    ray.objectMask = data.muiObjMask;
    ray.objectDisableMask = data.muiDisableMask;
    ray.environmentExclusionMask = data.muiEnvExclusionMask;
    ray.ignoredObject = PSRayIntersectionIn::kCallingObject;
    return ray;
}

bool Cast(const PSRayIntersectionIn& ray, PSRayIntersectionOut& out)
{
    // Without the physics interface a cast counts as a miss, like a ray that finds nothing.
    if (gpAPIPhysic == nullptr)
        return false;
    // Clears what an earlier cast left, since AnalyseForObstacle uses one output for both the
    // height sweep and the landing ray.
    out.result = PSRayIntersectionOut::kResultNone;
    return gpAPIPhysic->RayIntersect(ray, out) != 0 && out.result != PSRayIntersectionOut::kResultNone;
}

BXVector3 Up(float height)
{
    return BXVector3(0.0f, height, 0.0f);
}

bool IsOpenable(uint8_t kind)
{
    return kind == ObstacleAvoidanceHelper::OBSTACLE_BOTH_SIDES ||
           kind == ObstacleAvoidanceHelper::OBSTACLE_MINUS_SIDE || kind == ObstacleAvoidanceHelper::OBSTACLE_PLUS_SIDE;
}

// Kinds 5, 6 and 7 map onto 8, 9 and 10.
constexpr uint8_t kOpenKindOffset =
    ObstacleAvoidanceHelper::OBSTACLE_BOTH_SIDES_OPEN - ObstacleAvoidanceHelper::OBSTACLE_BOTH_SIDES;

} // namespace

// Kept as a cosine to compare with the y of a floor normal, so flatter floors give larger values:
// 20 degrees is about 0.94.
const float ObstacleAvoidanceHelper::skfMaxFloorAngleForDrop = std::cos(20.0f * skfDegToRad);
const float ObstacleAvoidanceHelper::skfMaxFloorAngleForAvoidance = std::cos(10.0f * skfDegToRad);

ObstacleAvoidanceHelper::ObstacleDetectionData::ObstacleDetectionData()
    : mbAnalyseDrops(kAnalyseDrops), mbUseThinObstacleRule(kUseThinObstacleRule), mfProbeHeight(kfProbeHeight),
      mfClearance(kfClearance), mfDetectionDistance(kfDetectionDistance), mfLandingReach(kfLandingReach),
      mfSideOffset(kfSideOffset), mfMargin(kfMargin), mfDropDepth(kfDropDepth), muiEnvMask(kEnvMask),
      muiObjMask(kObjMask), muiDisableMask(kDisableMask), muiEnvExclusionMask(kEnvExclusionMask)
{}

// Once there is a near hit, the later casts settle the kind: a sweep hit means too high, a high
// landing hit means a top to vault onto, a low landing hit keeps the side kind, and a landing miss
// gives an open kind or none.
void ObstacleAvoidanceHelper::AnalyseForObstacle(const ObstacleDetectionData& data, const BXVector3& pos,
                                                 const BXVector3& dir, const BXVector3& side,
                                                 ObstacleDetectionResult& result, bool classifyOpen, bool debugDraw)
{
    // A reused result must not keep its old distance, because the rays below only ever lower it
    // from FLT_MAX.
    result = ObstacleDetectionResult();
    result.mPosition = pos;
    result.mDirection = dir;

    // Two forward rays, one on each side; the minus side is tested second
    // so that its kind wins when both are close enough.
    const float length = data.mfDetectionDistance + 2.0f * data.mfMargin;
    // With the default settings the rays start 0.75 above pos and 0.25 to each side, and run 2.5 +
    // 0.5 = 3 long.
    const BXVector3 raise = Up(data.mfProbeHeight - data.mfMargin);
    const BXVector3 starts[2] = {pos + side * data.mfSideOffset + raise, pos - side * data.mfSideOffset + raise};
    const uint8_t kinds[2] = {OBSTACLE_PLUS_SIDE, OBSTACLE_MINUS_SIDE};
    uint32_t hits = 0;
    BXVector3 lastNormal;
    for (uint32_t i = 0; i < 2; ++i) {
        PSRayIntersectionOut out;
        if (!Cast(MakeRay(data, starts[i], dir * length), out))
            continue;
        ++hits;
        lastNormal = out.normal;
        const float distance = out.fraction * length;
        result.mfDistance = std::min(result.mfDistance, distance);
        // A hit in the extra length sets no kind, but it has already been counted and has lowered
        // mfDistance.
        if (distance > data.mfDetectionDistance)
            continue;
        result.mucKind = kinds[i];
        // A second near hit replaces the object of the first, while mbFlagged stays set once
        // either has set it.
        FillAdditionnalContactInfo(data, out, result);
    }
    // One near hit is enough when both rays hit: distances of 2.4 and 2.8 give both sides, whereas
    // 2.8 and 2.9 leave the kind at none.
    if (hits == 2 && result.mucKind != OBSTACLE_NONE)
        result.mucKind = OBSTACLE_BOTH_SIDES;

    if (result.mucKind == OBSTACLE_NONE) {
        if (data.mbAnalyseDrops)
            AnalyseForDrop(data, pos, dir, result, debugDraw);
        return;
    }
    // The normal is that of the last ray to hit, so the minus side's when both did. A wall square
    // to dir gives an angle of 0.
    result.mfAngle = MathUtil::Get3DVectorAngle(lastNormal, -dir);

    // Anything above the obstacle within reach makes it too high; a thin
    // flagged obstacle is measured from itself only.
    const bool thin = data.mbUseThinObstacleRule && result.mbFlagged == 1;
    // For an obstacle at 1.2 the default reach is 1.2 + 1.0 + 0.9 = 3.1, but only 1.45 under the
    // thin rule.
    const float reach =
        thin ? result.mfDistance + data.mfMargin : result.mfDistance + data.mfClearance + data.mfLandingReach;
    // By default the sweep's centre runs 1.5 above pos with a radius of 0.25, so its underside
    // passes at 1.25.
    PSRayIntersectionIn height =
        MakeRay(data, pos + Up(data.mfProbeHeight + data.mfSideOffset + data.mfMargin), dir * reach);
    height.radius = data.mfSideOffset;
    height.flags = kHeightTestFlags;
    // The object mask replaces the one from the settings, while the environment exclusion is added
    // to theirs.
    height.objectMask = kHeightTestObjMask;
    height.objectExclusionMask = kHeightTestObjExclusion;
    height.environmentExclusionMask = data.muiEnvExclusionMask | kHeightTestEnvExclusion;
    PSRayIntersectionOut out;
    if (Cast(height, out)) {
        result.mucKind = OBSTACLE_TOO_HIGH;
        return;
    }

    // A top to land on just beyond the obstacle.
    const BXVector3 landingStart = pos + dir * (result.mfDistance + kfLandingOffsetScale * data.mfClearance) +
                                   Up(data.mfProbeHeight + data.mfMargin);
    if (Cast(MakeRay(data, landingStart, Up(-2.0f * data.mfProbeHeight)), out)) {
        // By default the ray starts 1.25 above pos and is 2 long, so half of it ends at 0.25: a
        // surface at least that high is a top, and a lower one keeps the side kind.
        if (out.fraction <= kfLandingHitFraction)
            result.mucKind = OBSTACLE_VAULT_ONTO;
        return;
    }
    if (!IsOpenable(result.mucKind))
        return;
    // There is no ground beyond the obstacle. Kind 6 becomes 6 + 3 = 9 when open kinds are wanted;
    // otherwise the kind is none, though the distance, angle and object stay filled in.
    result.mucKind =
        classifyOpen ? static_cast<uint8_t>(result.mucKind + kOpenKindOffset) : static_cast<uint8_t>(OBSTACLE_NONE);
}

void ObstacleAvoidanceHelper::AnalyseForDrop(const ObstacleDetectionData& data, const BXVector3& pos,
                                             const BXVector3& dir, ObstacleDetectionResult& result, bool)
{
    const BXVector3 start = pos + dir * data.mfDetectionDistance + Up(data.mfDropDepth - data.mfMargin);
    const float length = 2.0f * data.mfDropDepth;
    PSRayIntersectionOut out;
    if (!Cast(MakeRay(data, start, Up(-length)), out)) {
        result.mucKind = OBSTACLE_DROP_INTO_VOID;
        return;
    }
    const float depth = out.fraction * length;
    // By default the ray runs from 0.75 above pos to 1.25 below it, and the depth must exceed 1.5,
    // so a drop is a floor more than 0.75 below pos. A higher or steeper floor leaves the kind
    // unchanged.
    if (depth > 2.0f * (data.mfDropDepth - data.mfMargin) && out.normal.y >= skfMaxFloorAngleForDrop) {
        result.mucKind = OBSTACLE_DROP;
        result.mfDistance = data.mfDetectionDistance * out.fraction;
    }
}

void ObstacleAvoidanceHelper::FillAdditionnalContactInfo(const ObstacleDetectionData&, PSRayIntersectionOut& hit,
                                                         ObstacleDetectionResult& result)
{
    result.mhHitObject = hit.object;
    if (hit.object == PSRayIntersectionOut::kNoObject || gpAPILogic == nullptr)
        return;
    if (GLAPIGameObj::GetGroupId(hit.object, nullptr) != kFlaggableGroupId)
        return;
    uint8_t solid = 0;
    // An object that leaves the byte at 0 gets flagged, which lets the thin rule shorten the
    // height sweep.
    gpAPILogic->SendMessage(hit.object, nullptr, kMsgIsSolidObstacle, &solid);
    if (solid == 0)
        result.mbFlagged = 1;
}
