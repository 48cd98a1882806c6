// How the crawl gets onto a crawl spline from free crawling (a vent entry
// or a short generated intro spline) and how it leaves one at a vent end
// onto the wall above, into the wall idle.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Helper/WallCrawlSpline.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Byte of the crawl block holding the crawl's top speed.
constexpr uint32_t kuiBlockMaxSpeed = 12;
constexpr float kfHalf = 0.5f;
// A spline point is taken within 1.45 and strictly inside the ends.
constexpr float kfSplineReachSq = 2.1025f;
constexpr float kfSplineStartMin = 0.001f;
constexpr float kfSplineEndMax = 0.999f;
// Intro splines: none within 0.45 of the spline; a vertical spline's
// tangent; the side step and the check ray.
constexpr float kfIntroMinOffsetSq = 0.2025f;
// Reached by a unit tangent within about 18 degrees of vertical, up or down.
constexpr float kfVerticalTangentY = 0.95f;
constexpr float kfIntroMinSide = 0.75f;
constexpr float kfIntroRayRaiseShare = 0.25f;
constexpr float kfIntroRayLength = 2.0f;
constexpr uint32_t kuiIntroRaySurface = 4;
constexpr float kfIntroEndSide = 0.25f;
constexpr float kfIntroHandle = 2.0f;
constexpr uint32_t kuiIntroSamplesPerSegment = 4;
// The crawl gets 1.75 times the crawl time of the intro spline.
constexpr float kfIntroTimeShare = 1.75f;
// Leaving at a vent end: the ceiling ray, the hook probe and the outer
// wall's plane.
constexpr float kfCeilingRayRaise = 0.25f;
constexpr float kfCeilingRayLength = 2.0f;
constexpr uint32_t kuiExitSurface = 0xE25;
constexpr uint32_t kuiExitQuery = 2;
constexpr float kfExitOutLeg = 3.0f;
constexpr float kfExitUpMargin = 0.15f;
constexpr float kfExitSegmentRaise = 0.44f;
constexpr float kfExitSegmentLength = 10.0f;
constexpr float kfExitSide = 0.55f;
constexpr float kfExitDrop = 0.66f;
constexpr float kfExitBlend = 0.25f;
constexpr float kfParallelEpsilon = 1e-6f;

BXVector3 HeroPosition()
{
    BUVector3 pos;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

BXVector3 Normalized(const BXVector3& v)
{
    BXVector3 out = v;
    out.Normalize();
    return out;
}

} // namespace

// True if pos is within reach of the spline and its nearest point is not at an end. The outputs
// are partly filled on failure: offset is written once the spline passes the length check,
// nearStart only when pos is within reach.
bool VantorCrawl::IsSplinePosValid(GameObjHandle spline, const BXVector3& pos, BXVector3* offset, bool* nearStart) const
{
    if (spline == kNoGameObjHandle || gpAPIBSpline->GetLength(spline, nullptr) <= kfMinSplineLength)
        return false;
    BUVector3 nearest;
    const float t = gpAPIBSpline->GetNearestPoint(spline, nullptr, 0, pos, &nearest, nullptr);
    const BXVector3 d = pos - BXVector3(nearest);
    if (offset != nullptr)
        *offset = d;
    if (d.SquaredLength() > kfSplineReachSq)
        return false;
    if (nearStart != nullptr)
        *nearStart = t < kfHalf;
    // A position beyond an end has that end as its nearest point, so the margins turn it away.
    return t > kfSplineStartMin && t < kfSplineEndMax;
}

// Puts the hero on the closest spline if pos, or failing that otherPos, is valid on it. Returns
// true once the spline has been asked, without waiting for an outcome.
bool VantorCrawl::CheckCrawlOnClosestSpline(const BXVector3& pos, const BXVector3* otherPos)
{
    if (mhClosestSpline == kNoGameObjHandle || mSplineInputDir.IsValid())
        return false;
    if (!IsSplinePosValid(mhClosestSpline, pos, nullptr, nullptr) &&
        (otherPos == nullptr || !IsSplinePosValid(mhClosestSpline, *otherPos, nullptr, nullptr)))
        return false;
    const GameObjHandle spline = mhClosestSpline;
    // Comes before the start message: TriggerSplineIn does nothing once spline mode is on, and
    // StartSplineWallCrawl looks for the intro spline when it places the transition camera.
    TriggerSplineIn(spline, &pos);
    // The spline answers by starting the hero on it.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(spline, nullptr, kMsgStartSplineCrawl, nullptr);
    return true;
}

// Chooses the way in, either the wall-to-vent state or an intro spline. Without pos the hero's own
// position is used.
void VantorCrawl::TriggerSplineIn(GameObjHandle spline, const BXVector3* pos)
{
    if (GetNextState(kExecutingSlot) == STATE_WALLTOVENT || mbSplineMode || spline == kNoGameObjHandle ||
        gpAPIBSpline->GetLength(spline, nullptr) <= kfMinSplineLength)
        return;
    const BXVector3 p = pos != nullptr ? *pos : HeroPosition();
    BUVector3 nearest;
    BUVector3 tangent;
    const float t = gpAPIBSpline->GetNearestPoint(spline, nullptr, 0, p, &nearest, &tangent);
    const bool vent = (t < kfHalf ? mSplineInfo.mbStartIsVent : mSplineInfo.mbEndIsVent) != 0;
    // The vent state needs a vent at the nearer end and a tangent that does not run like a floor
    // normal, and is ruled out for a hero in floor crawl on a floor. Other cases get an intro
    // spline.
    if (vent && !PhysicUtil::IsFloor(tangent, nullptr) &&
        (!mbFloorCrawlMode || !PhysicUtil::IsFloor(mSurfaceNormal, nullptr))) {
        SetNextState(STATE_WALLTOVENT, kExecutingSlot);
        return;
    }
    GenerateIntroSpline(mhClosestSpline, p - BXVector3(nearest));
}

// Builds a three-point spline from the hero's surface position past a probed surface point to the
// crawl spline. The previous intro spline is killed first, so each early return leaves none.
// offset serves only for the minimum distance test.
void VantorCrawl::GenerateIntroSpline(GameObjHandle spline, const BXVector3& offset)
{
    KillIntroSpline();
    if (offset.SquaredLength() < kfIntroMinOffsetSq || spline == kNoGameObjHandle ||
        gpAPIBSpline->GetLength(spline, nullptr) <= kfMinSplineLength)
        return;
    const BXVector3 s = mSurfacePos;
    BUVector3 nearest;
    BUVector3 tangentRaw;
    const float t = gpAPIBSpline->GetNearestPoint(spline, nullptr, 0, s, &nearest, &tangentRaw);
    const BXVector3 p = nearest;
    // Pointing from the nearer end into the spline.
    const BXVector3 tangent = t > kfHalf ? -BXVector3(tangentRaw) : BXVector3(tangentRaw);
    const BXVector3 d = p - s;
    BXVector3 up = BXVector3::sUnitY;
    BXVector3 side;
    // World up is useless beside a near-vertical spline, so the direction away from the surface
    // front takes its role. Otherwise side is made level, and flattening can leave it without
    // length, hence TryNormalize.
    if (std::fabs(tangent.y) > kfVerticalTangentY) {
        up = -mSurfaceFront;
        side = up ^ tangent;
    } else {
        side = Normalized(tangent ^ d);
        side.y = 0.0f;
        side.TryNormalize();
    }
    const BXVector3 n = s - p;
    const float h = n * up;
    // A start below the spline point, measured along up, gets no intro spline.
    if (h < 0.0f)
        return;
    float k = n * side;
    // Makes side point to the hero's side of the spline, so k is a plain distance from here on.
    if (k < 0.0f) {
        k = -k;
        side = -side;
    }
    // An offset of 0.3 is widened to 0.75, one of 1.2 is kept.
    const float w = std::max(kfIntroMinSide, k);
    PSRayIntersectionOut out;
    // The ray starts one tangent before the spline point and ends one beyond it, a quarter of the
    // hero's height up and w to his side. Without a surface there, the curve has nothing to go
    // round.
    if (PhysicUtil::Raycast(p + up * (kfIntroRayRaiseShare * h) - tangent + side * w, tangent * kfIntroRayLength, 0.0f,
                            0, kuiIntroRaySurface, kSelf, out, 0) == PSRayIntersectionOut::kResultNone)
        return;
    const BXVector3 hit = out.point;
    // Taking off d's part along the tangent draws the end back from the spline point to about the
    // hero's depth.
    const BXVector3 end = p + side * kfIntroEndSide - tangent * (d * tangent);
    const BSplinePoint points[3] = {BSplinePoint{s, s, s - up}, BSplinePoint{hit, hit + up, hit - up * kfIntroHandle},
                                    BSplinePoint{end, end - up * kfIntroHandle, end}};
    BSplineDefinition definition;
    definition.points = points;
    definition.pointCount = 3;
    definition.samplesPerSegment = kuiIntroSamplesPerSegment;
    mhIntroSpline = gpAPIBSpline->Create(definition);
    if (mhIntroSpline == kNoGameObjHandle)
        return;
    const float length = gpAPIBSpline->GetLength(mhIntroSpline, nullptr);
    const float maxSpeed = ReadParamFloat(mpParamBlock, kuiBlockMaxSpeed, 0.0f);
    // Both values are checked before the division, and the spline just created is killed so that
    // no intro runs without a time limit.
    if (length <= kfMinSplineLength || maxSpeed <= 0.0f) {
        KillIntroSpline();
        return;
    }
    // A length of 2 at speed 4 takes 0.5 s, so the hero gets 0.875 s before
    // UpdateIntroSplineFailCheck steps in.
    mfIntroSplineTime = length / maxSpeed * kfIntroTimeShare;
}

// Tests whether the vent end ahead has a wall above it and, if so, starts the wall idle there. The
// wall idle is not touched until the geometry checks have passed.
bool VantorCrawl::CheckCrawlSplineToWallIdle()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || (mbTowardsEnd ? mSplineInfo.mbEndIsVent : mSplineInfo.mbStartIsVent) == 0)
        return false;
    PSRayIntersectionOut ceiling;
    if (PhysicUtil::Raycast(mSurfacePos + BXVector3::sUnitY * kfCeilingRayRaise, BXVector3::sUnitY * kfCeilingRayLength,
                            0.0f, 0, kuiExitSurface, kSelf, ceiling, 0) == PSRayIntersectionOut::kResultNone)
        return false;
    // Out of the vent, up past its top, back against the outer wall.
    const BXVector3 upLeg(0.0f, 2.0f * ceiling.fraction + kfExitUpMargin, 0.0f);
    const BXVector3 backLeg = mSurfaceFront * -kfExitOutLeg;
    HookRayIn in;
    in.muiSurfaceFilter = kuiExitSurface;
    in.muiSecondFilter = kuiExitQuery;
    in.mStart = mSurfacePos;
    in.mFirstLeg = mSurfaceFront * kfExitOutLeg;
    in.mpSecondLeg = &upLeg;
    in.mpThirdLeg = &backLeg;
    PSRayIntersectionOut wall;
    // Only a hit on the third leg is the outer wall; one on the first two means the way out or up
    // is blocked.
    if (CheckHookRayCollision(in, wall) != HOOK_THIRD)
        return false;
    const BXVector3 normal = wall.normal;
    const BXVector3 from = mSurfacePos + BXVector3::sUnitY * kfExitSegmentRaise;
    const BXVector3 segment = mSurfaceFront * kfExitSegmentLength;
    const float across = segment * normal;
    if (std::fabs(across) <= kfParallelEpsilon)
        return false;
    // Where the segment crosses the wall's plane, as a share of its length: a plane 2 units ahead
    // on the 10-unit segment gives 0.2. Outside 0 to 1 the plane is behind the hero or too far
    // off.
    const float f = ((BXVector3(wall.point) - from) * normal) / across;
    if (f < 0.0f || f > 1.0f)
        return false;
    BXMatrix3 ori;
    const BXVector3 right = Normalized(mSurfaceFront ^ BXVector3::sUnitY);
    // Row 1 takes the surface normal's place as in the crawl's own frame: the direction out of the
    // vent is the wall's outward side, and for a level front row 2 points straight up.
    ori.SetRow(0, right);
    ori.SetRow(1, mSurfaceFront);
    ori.SetRow(2, right ^ mSurfaceFront);
    BXVector3 x = from + segment * f - right * kfExitSide;
    // With the earlier raise of 0.44 this ends 0.22 below the surface position when the front is
    // level.
    x.y -= kfExitDrop;
    VantorWallIdle& idle = hero->GetWallIdle();
    idle.SetTransitionAnim(mauiCues[ANIM_SPLINE_TO_WALLIDLE]);
    idle.SetEntryKind(VantorWallIdle::kEntryKindDefault);
    idle.SetTransitionBlend(kfExitBlend);
    idle.SetTransitionCamera(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kVentExitCameraName));
    idle.SetFromCrawlSpline(true);
    return idle.ForceWallIdle(x, ori, true, nullptr, false, false, false);
}

// Tells the spline which way the hero was heading when he left it for the wall idle.
void VantorCrawl::OnCrawlSplineToWallIdleTransitionEnd()
{
    uint8_t towardsEnd = mbTowardsEnd ? 1 : 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mSplineInfo.mhSpline, nullptr, WallCrawlSpline::kMsgWallIdleDone, &towardsEnd);
}
