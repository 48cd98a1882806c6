// The end of a crawlable surface: a hook-shaped probe looks over the edge
// and decides whether the hero climbs down to the floor, up onto a roof,
// vaults over a low edge, hands over to the ledge run or the wall idle, or
// keeps crawling; the target points of those climbs.
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The hook's rays ignore the hero by this primitive-kind word.
constexpr uint32_t kuiHookRayKind = 2;
// The third leg is cast a second time this much lower when the first try hits nothing.
constexpr float kfHookThirdLegDrop = 1.5f;
// The crawl point is not offered to the spline just followed from a
// surface steeper than this towards a floor.
constexpr float kfSplineOfferMaxNormalY = 0.95f;

// The probe: from 0.2 above the surface (0.45 landing), 1.5 along, 1.2
// over the edge and back 2.25 (1.125 going down).
constexpr float kfStickMinMagnitude = 0.1f;
constexpr float kfHookStartRaise = 0.2f;
constexpr float kfHookStartRaiseLanding = 0.45f;
// Surfaces whose normal has a y below this are probed as walls, the rest as floors whose edge lies
// straight down.
constexpr float kfWallNormalMaxY = 0.9f;
constexpr float kfHookFirstLeg = 1.5f;
constexpr float kfHookSecondLeg = 1.2f;
constexpr float kfHookThirdLeg = 2.25f;
constexpr float kfHookThirdLegDown = 1.125f;
constexpr float kfHookFallbackAlong = 0.25f;
constexpr uint32_t kuiHookSurfaceFilter = 0x800221;
constexpr uint32_t kuiHookSurfaceFilterMoving = 0x1100000;
constexpr uint32_t kuiHookQueryFilter = 2;
constexpr float kfLedgeProbeSink = 0.25f;

// Surface flags of the hit.
constexpr uint32_t kuiSurfaceCrawlable = 0x800;
constexpr uint32_t kuiSurfaceGrabbable = 0xC04;
constexpr uint32_t kuiSurfaceVaultOver = 0x800000;
constexpr uint32_t kuiSurfaceNoWalkOff = 0x1000;
constexpr uint32_t kuiSurfaceWalkable = 0x800021;
constexpr uint32_t kuiSurfaceWalkableMoving = 0x1900021;
// The wall idle faces up when the wall and the edge are this parallel.
constexpr float kfParallelCos = 0.8f;

// Clearance of a floor reached over a wall top: a sphere of 1.0 from 1.1
// above the hit, 2 along the second leg.
constexpr float kfTopClearRaise = 1.1f;
constexpr float kfTopClearLength = 2.0f;
constexpr float kfTopClearRadius = 1.0f;
constexpr uint32_t kuiTopClearFlags = 0x40;
constexpr uint32_t kuiTopClearQuery = 0x42;
constexpr uint32_t kuiTopClearSurface = 0x1221;
// Below this angle the two up vectors are nearly parallel, their cross product is close to zero
// and gives no usable rotation axis.
constexpr float kfFrameTurnMin = 0.01f;

// Ledge runs within 0.5 of the edge take over; a vault-over edge offers its
// top, raised by 1.125.
constexpr float kfLedgeRadius = 0.5f;
constexpr float kfVaultEdgeLedgeRaise = 1.125f;
constexpr uint32_t kuiLedgeFlagsWide = LedgeRunManager::kFlagRejectAbove;
// A vault into a wall idle lands this far out from the wall.
constexpr float kfWallIdleLandingOut = 0.597f;
// Clearance of the landing: a sphere of 0.25 from 0.3 above, 1.5 up.
constexpr float kfLandingClearFloorOut = 0.5f;
constexpr float kfLandingClearRaise = 0.3f;
constexpr float kfLandingClearLength = 1.5f;
constexpr float kfLandingClearRadius = 0.25f;
constexpr uint32_t kuiLandingClearQuery = 0x201;
constexpr uint32_t kuiLandingClearSurface = 0x221;

// Targets: the top of a vault found 1.5 up the surface, 1.875 down; the
// landing behind the radius and 0.6 (0.2 indoors).
constexpr float kfVaultTopAlong = 1.5f;
constexpr float kfVaultTopSink = 0.09f;
constexpr float kfVaultDownLength = 1.875f;
constexpr uint32_t kuiVaultTopSurface = 0x800001;
constexpr float kfVaultLandingRaise = 0.1f;
constexpr float kfVaultLandingBack = 0.6f;
constexpr float kfVaultLandingBackIndoors = 0.2f;
constexpr uint32_t kuiIndoorsContext = 1;
constexpr uint32_t kuiLandingQuery = 0x10;
constexpr uint32_t kuiLandingSurface = 1;
constexpr float kfTargetSearchLength = 2.0f;
constexpr float kfOverEdge = 0.25f;
constexpr float kfRoofDropRaise = 1.0f;
constexpr float kfRoofDropLength = 3.9f;
constexpr uint32_t kuiRoofDropSurface = 0x21;

// Wall-idle transition objects.
constexpr float kfObjProbeSink = 0.5f;
constexpr float kfObjNearRadius = 0.9f;
constexpr float kfObjWallIdleRadius = 1.9f;
constexpr float kfObjTargetOut = 0.5f;
constexpr float kfObjRayOut = 2.0f;
constexpr float kfObjRayDrop = 1.125f;
constexpr float kfObjRayLength = 2.5f;
constexpr uint32_t kuiObjRaySurface = 0xC05;

// Sends one ray, or a sphere if radius is above 0, and reports whether anything was hit. The hero
// himself is the ignored object; out describes the hit.
bool Cast(const BXVector3& start, const BXVector3& ray, float radius, uint32_t flags, uint32_t query,
          uint32_t surface, uint32_t kind, PSRayIntersectionOut& out)
{
    PSRayIntersectionIn in;
    in.start = start;
    in.rayVector = ray;
    in.radius = radius;
    in.flags = flags;
    in.objectMask = query;
    in.environmentMask = surface;
    in.objectDisableMask = kind;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    in.ignoredObject = self;
    in.requester = self;
    return gpAPIPhysic->RayIntersect(in, out) != PSRayIntersectionOut::kResultNone;
}

BXVector3 Normalized(const BXVector3& v)
{
    BXVector3 out = v;
    out.TryNormalize();
    return out;
}

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

BXMatrix3 Upright(const BXVector3& facing)
{
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3::sUnitY, facing);
    return ori;
}

} // namespace

// Casts the legs in order and returns at the first hit, so the result names the leg that out
// belongs to. The second and third legs start where the leg before them ended, and a null leg ends
// the probe with HOOK_NONE. The fallback has a start of its own and needs both of its pointers.
uint32_t VantorCrawl::CheckHookRayCollision(const HookRayIn& in, PSRayIntersectionOut& out) const
{
    if (Cast(in.mStart, in.mFirstLeg, 0.0f, 0, in.muiSecondFilter, in.muiSurfaceFilter, kuiHookRayKind, out))
        return HOOK_FIRST;
    if (in.mpSecondLeg == nullptr)
        return HOOK_NONE;
    const BXVector3 second = in.mStart + in.mFirstLeg;
    if (Cast(second, *in.mpSecondLeg, 0.0f, 0, in.muiSecondFilter, in.muiSurfaceFilter, kuiHookRayKind, out))
        return HOOK_SECOND;
    if (in.mpThirdLeg == nullptr)
        return HOOK_NONE;
    const BXVector3 third = second + *in.mpSecondLeg;
    if (Cast(third, *in.mpThirdLeg, 0.0f, 0, in.muiSecondFilter, in.muiSurfaceFilter, kuiHookRayKind, out) ||
        Cast(third - BXVector3::sUnitY * kfHookThirdLegDrop, *in.mpThirdLeg, 0.0f, 0, in.muiSecondFilter,
             in.muiSurfaceFilter, kuiHookRayKind, out))
        return HOOK_THIRD;
    if (in.mpFallbackLeg == nullptr || in.mpFallbackStart == nullptr)
        return HOOK_NONE;
    if (Cast(*in.mpFallbackStart, *in.mpFallbackLeg, 0.0f, 0, in.muiSecondFilter, in.muiSurfaceFilter,
             kuiHookRayKind, out))
        return HOOK_FALLBACK;
    return HOOK_NONE;
}

bool VantorCrawl::OfferSurfacePosToSpline() const
{
    // Not the spline just followed, back onto it in floor crawl, past an end
    // that is no vent, or from a floor.
    if (mhClosestSpline != mSplineInfo.mhSpline)
        return true;
    const bool ventAhead = (mbTowardsEnd ? mSplineInfo.mbEndIsVent : mSplineInfo.mbStartIsVent) != 0;
    // A wall with normal y 0 or a ceiling with -1 passes the last test, a level floor with 1 does
    // not.
    return !mbFloorCrawlMode && ventAhead && mSurfaceNormal.y <= kfSplineOfferMaxNormalY;
}

// True means that a transition was started, by a new state, a module change or the spline check;
// false means the crawl goes on. The cheap refusals come first, then the ledge run, the hook
// probe, the spline, and finally the surface rules that lead to SetNextWallToWalkState.
bool VantorCrawl::CheckWallToWalk(float)
{
    Vantor* hero = GetVantor();
    // On a crawlable surface the probe is needed just when a spline is near; ceilings are left out
    // altogether.
    if (hero == nullptr || (!mbNotCrawlable && mhClosestSpline == kNoGameObjHandle) || IsCeiling())
        return false;
    float x = 0.0f;
    float y = 0.0f;
    if (GetAnalogInput(x, y) < kfStickMinMagnitude)
        return false;
    const uint32_t state = CurrentState();
    const bool moving = state == STATE_WALLMOVE;
    const BXVector3 n = mSurfaceNormal;
    const BXVector3 start = n * (state == STATE_AIRTOWALL ? kfHookStartRaiseLanding : kfHookStartRaise) + mSurfacePos;
    BXVector3 h = BXVector3::sUnitY;
    BXVector3 u = Horizontal(mSurfaceFront);
    // For a wall, h points horizontally away from it and u is the front without its share along h,
    // so the first leg runs beside the wall and neither into it nor off it. For a floor, h stays
    // straight up and u is level.
    if (n.y < kfWallNormalMaxY) {
        h = Normalized(Horizontal(n));
        u = mSurfaceFront - h * (mSurfaceFront * h);
    }
    // Crawling up a wall with normal (0, 0, 1) from the origin, the probe starts at (0, 0, 0.2),
    // rises to (0, 1.5, 0.2), crosses the edge to (0, 1.5, -1.0) and drops to (0, -0.75, -1.0).
    // The fallback runs from (0, 0.25, -1.0) back to (0, 0.25, 0.2).
    const BXVector3 firstLeg = u * kfHookFirstLeg;
    const BXVector3 secondLeg = h * -kfHookSecondLeg;
    const BXVector3 thirdLeg = u * -(mSurfaceFront.y <= 0.0f ? kfHookThirdLegDown : kfHookThirdLeg);
    const BXVector3 fallbackStart = start - h * kfHookSecondLeg + u * kfHookFallbackAlong;
    const BXVector3 fallbackLeg = h * kfHookSecondLeg;
    HookRayIn in;
    in.muiSurfaceFilter = kuiHookSurfaceFilter | (moving ? kuiHookSurfaceFilterMoving : 0);
    in.muiSecondFilter = kuiHookQueryFilter;
    in.mStart = start;
    in.mFirstLeg = firstLeg;
    in.mpSecondLeg = &secondLeg;
    in.mpThirdLeg = &thirdLeg;
    in.mpFallbackLeg = &fallbackLeg;
    in.mpFallbackStart = &fallbackStart;

    // Comes before the hook because a ledge run takes over whatever the rays would find. The point
    // lies at the end of the first leg, 0.25 behind the surface plane: (0, 1.5, -0.05) in the
    // example above.
    if (mSurfaceFront.y > 0.0f && mbNotCrawlable &&
        CheckCrawlToLedgeRun(start + firstLeg - n * kfLedgeProbeSink, mauiCues[ANIM_TO_LEDGE], true))
        return true;
    PSRayIntersectionOut out;
    const uint32_t type = CheckHookRayCollision(in, out);
    const uint32_t flags = out.collisionFlags;
    if (type == HOOK_NONE)
        return false;
    if (CheckCrawlOnClosestSpline(out.point, OfferSurfacePosToSpline() ? &mSurfacePos : nullptr))
        return true;
    // Another crawlable surface ahead is no edge to leave by, so the crawl simply carries on.
    if (!mbNotCrawlable || (flags & kuiSurfaceCrawlable) != 0)
        return false;
    const BXVector3 hitNormal = out.normal;
    const bool floorHit = PhysicUtil::IsFloor(hitNormal, nullptr);
    if (type == HOOK_FALLBACK) {
        // The absolute value lets opposite normals count as parallel, as when the fallback meets
        // the back of the same wall with a product of -1. At a right angle the product is 0 and
        // the wall idle takes the crawl normal as its up hint.
        const bool parallel = std::fabs(hitNormal * n) >= kfParallelCos;
        BXMatrix3 wallOri;
        wallOri.FromUpAndWantedAt(hitNormal, parallel ? BXVector3::sUnitY : n);
        hero->GetWallIdle().SetWallOri(wallOri);
    } else if ((flags & kuiSurfaceGrabbable) != 0 && (type != HOOK_SECOND || (flags & kuiSurfaceVaultOver) == 0)) {
        // On a grabbable hit a wall-idle object takes over at once. Without one, just a floor
        // found by the third leg is accepted, and only if the space above it is free.
        if (CheckCrawlWallIdleTransitionObj()) {
            TriggerCrawlWallIdleTransition(n);
            return true;
        }
        if (!floorHit || type != HOOK_THIRD)
            return false;
        PSRayIntersectionOut clear;
        if (Cast(BXVector3(out.point) + BXVector3::sUnitY * kfTopClearRaise,
                 Normalized(secondLeg) * kfTopClearLength, kfTopClearRadius, kuiTopClearFlags, kuiTopClearQuery,
                 kuiTopClearSurface, 0, clear))
            return false;
    }
    if ((flags & kuiSurfaceNoWalkOff) != 0 || (flags & (moving ? kuiSurfaceWalkableMoving : kuiSurfaceWalkable)) == 0)
        return false;
    // The front once the display frame stands on the surface ahead.
    BXVector3 front = mDisplayOri.GetAt();
    // Turns the display front by the angle between its up axis and the sampled normal ahead, so
    // the test below judges the direction the hero is about to take, not the one he has now.
    const BXVector3 up = mDisplayOri.GetUp();
    const float angle = MathUtil::Get3DVectorAngle(up, mFrontSampleNormal);
    if (angle > kfFrameTurnMin)
        front.Rotate(Normalized(mFrontSampleNormal ^ up), angle);
    // Going up, a hit on the second leg needs the vault-over flag or a floor, and the other legs
    // pass. Going level or down, the fallback or a floor is required.
    const bool goesOn = front.y > 0.0f
                            ? type != HOOK_SECOND || (flags & kuiSurfaceVaultOver) != 0 || floorHit
                            : type == HOOK_FALLBACK || floorHit;
    if (!goesOn)
        return false;
    return SetNextWallToWalkState(type, out, firstLeg, start + firstLeg, secondLeg);
}

// Turns the leg that hit into a state. The first leg leads to the floor, the second and third to a
// vault or a roof, the fallback to a vault into the wall idle. The target, orientation, landing
// and vault kind are written along the way, so after a false they may have changed although no
// state was set.
bool VantorCrawl::SetNextWallToWalkState(uint32_t type, const PSRayIntersectionOut& hit, const BXVector3& firstLeg,
                                         const BXVector3& corner, const BXVector3& secondLeg)
{
    const BXVector3 n = mSurfaceNormal;
    const BXVector3 hitPos = hit.point;
    const BXVector3 d = hitPos - mSurfacePos;
    const BXVector3 surfacePoint = mSurfacePos - n * kfSurfaceOffset;
    // Reset first, because a kind left from an earlier vault would otherwise steer the tests
    // below.
    mucVaultKind = kVaultPlain;
    uint32_t next = STATE_WALLTOVAULTOVER;
    if (type == HOOK_SECOND && (hit.collisionFlags & kuiSurfaceVaultOver) != 0) {
        const BXVector3 top = hitPos - n * kfLedgeProbeSink + BXVector3::sUnitY * kfVaultEdgeLedgeRaise;
        if (CheckCrawlToLedgeRun(top, mauiCues[ANIM_TO_LEDGE_EDGE], true))
            return true;
        if (!FindNextWallToWalkPos(STATE_WALLTOVAULTOVER, hitPos, hitPos, true))
            return false;
        mucVaultKind = kVaultOverEdge;
    } else if (type == HOOK_SECOND || type == HOOK_THIRD) {
        // A hit below the crawl point means a vault over the top, one at the same height or above
        // means a roof. From y 2.2, a hit at 3.0 gives 0.8 and the roof, a hit at 1.0 gives -1.2
        // and the vault.
        next = d.y < 0.0f ? STATE_WALLTOVAULTOVER : STATE_WALLTOROOF;
        if (!FindNextWallToWalkPos(next, surfacePoint, hitPos, true))
            return false;
    } else if (type == HOOK_FALLBACK) {
        // If an object is found, the call has already filled in target, landing and vault kind, so
        // the search inside this branch is needed only without one.
        if (!CheckCrawlWallIdleTransitionObj()) {
            if (!FindNextWallToWalkPos(STATE_WALLTOVAULTOVER, surfacePoint, hitPos, false)) {
                TryKeepInput(hit.normal, firstLeg, corner, secondLeg);
                return false;
            }
            if (mSurfaceFront.y <= 0.0f)
                return false;
            if (CheckCrawlToLedgeRun(mTransitionTarget - n * kfLedgeProbeSink, mauiCues[ANIM_TO_LEDGE], false))
                return true;
            mVaultLandingPos = mVaultLandingPos + BXVector3(hit.normal) * kfWallIdleLandingOut;
            mucVaultKind = kVaultIntoWallIdle;
        }
    } else {
        mTransitionTarget = hitPos;
        next = STATE_WALLTOFLOOR;
    }
    // Down to the floor the hero turns his back to the wall.
    mTransitionOri = Upright(next == STATE_WALLTOFLOOR ? n : -n);
    // A vault into the wall idle starts without the clearance test that the other transitions go
    // through below.
    if (next == STATE_WALLTOVAULTOVER && mucVaultKind == kVaultIntoWallIdle) {
        SetNextState(next, kExecutingSlot);
        return true;
    }
    // The spot to be tested depends on the state: 0.5 out from the wall for the floor, the target
    // itself for a roof, and the landing behind the wall for a vault.
    BXVector3 landing = mVaultLandingPos;
    if (next == STATE_WALLTOFLOOR)
        landing = mTransitionTarget + n * kfLandingClearFloorOut;
    else if (next == STATE_WALLTOROOF)
        landing = mTransitionTarget;
    PSRayIntersectionOut clear;
    // The sphere of 0.25 travels from 0.3 to 1.8 above the landing, so it checks the space from
    // 0.05 to 2.05. Starting higher than its radius keeps it from touching a level floor
    // underfoot.
    if (Cast(landing + BXVector3::sUnitY * kfLandingClearRaise, BXVector3::sUnitY * kfLandingClearLength,
             kfLandingClearRadius, 0, kuiLandingClearQuery, kuiLandingClearSurface, 0, clear))
        return false;
    SetNextState(next, kExecutingSlot);
    return true;
}

// Finds the point where the crawl direction reaches the height of the top and stores it in
// mTransitionTarget. For a vault it first looks for the wall top and the landing; for a roof the
// hook's hit gives the height. With vault false the hook's hit serves as the landing.
bool VantorCrawl::FindNextWallToWalkPos(uint32_t type, const BXVector3& from, const BXVector3& hookHit, bool vault)
{
    const BXVector3 n = mSurfaceNormal;
    // The steepest way up along the surface, which on a vertical wall is straight up.
    const BXVector3 up = Normalized(BXVector3::sUnitY - n * n.y);
    BXVector3 plane = hookHit;
    PSRayIntersectionOut out;
    if (type == STATE_WALLTOVAULTOVER) {
        // Starts slightly behind the surface plane so that the ray comes down on the wall's top
        // and not along its face. On a vertical wall it covers heights from 1.5 above from to
        // 0.375 below it.
        if (!Cast(from + up * kfVaultTopAlong - n * kfVaultTopSink, BXVector3::sUnitY * -kfVaultDownLength, 0.0f, 0,
                  0, kuiVaultTopSurface, 0, out))
            return false;
        plane = out.point;
        if (vault) {
            const float back = PlayerData::smPlayerInfo.muiPlayerContext == kuiIndoorsContext
                                   ? kfVaultLandingBackIndoors
                                   : kfVaultLandingBack;
            // The landing is searched behind the wall, at the hero's own x dimension plus the
            // margin. With a dimension of 0.4 and a margin of 0.6 the ray falls 1.0 behind the top
            // point.
            const BXVector3 start = plane + BXVector3::sUnitY * kfVaultLandingRaise - n * (mColPrimDim.x + back);
            if (!Cast(start, BXVector3::sUnitY * -kfVaultDownLength, 0.0f, 0, kuiLandingQuery, kuiLandingSurface, 0,
                      out))
                return false;
            mVaultLandingPos = out.point;
        } else {
            mVaultLandingPos = hookHit;
        }
    }
    const BXVector3 hn = Normalized(Horizontal(n));
    BXVector3 dir = mSurfaceFront;
    // On an overhang the front also leans along the horizontal normal; that share is removed so
    // the segment does not drift away from the edge.
    if (n.y < 0.0f)
        dir = dir - hn * (dir * hn);
    BXVector3 segStart = mSurfacePos;
    // A roof climb measures from the depth of the front probe; the shift runs along hn alone and
    // leaves height and sideways position as they were.
    if (type == STATE_WALLTOROOF && mFrontProbePos.IsValid())
        segStart = segStart + hn * ((mFrontProbePos - segStart) * hn);
    const BXVector3 segment = dir * kfTargetSearchLength;
    // A level segment never reaches another height, and the division below needs a y other than
    // zero.
    if (segment.y == 0.0f)
        return false;
    // Share of the 2.0 segment needed to reach the top. From y 2.0 straight up to a top at 3.5, f
    // is 1.5 / 2.0 = 0.75. Values outside 0 to 1 mean the top lies behind or too far ahead, and
    // the negated test rejects NaN as well.
    const float f = (plane.y - segStart.y) / segment.y;
    if (!(f >= 0.0f && f <= 1.0f))
        return false;
    mTransitionTarget = segStart + segment * f;
    const BXVector3 w(-n.x, 0.0f, -n.z);
    if (type == STATE_WALLTOVAULTOVER) {
        // On a vertical wall w has length 1, so this brings the target to the depth of the wall
        // top while its sideways position stays.
        mTransitionTarget = mTransitionTarget + w * (w * (plane - mTransitionTarget));
        return true;
    }
    mTransitionTarget = mTransitionTarget + w * kfOverEdge;
    // Puts the target on the roof itself. If the ray finds nothing, the computed point just over
    // the edge is kept and the call still succeeds.
    if (type == STATE_WALLTOROOF &&
        Cast(mTransitionTarget + BXVector3::sUnitY * kfRoofDropRaise, BXVector3::sUnitY * -kfRoofDropLength, 0.0f,
             0, kuiLandingQuery, kuiRoofDropSurface, 0, out))
        mTransitionTarget = out.point;
    return true;
}

// Hands the hero to the ledge run if a spline lies within 0.5 of the point. The entry cue and
// spline are set before the module change is requested, so they are in place when the ledge run
// takes over. A dying hero is refused.
bool VantorCrawl::CheckCrawlToLedgeRun(const BXVector3& point, ResourceHandle cue, bool wide)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->IsDeathCurrentOrNext())
        return false;
    const GameObjHandle spline = LedgeRunManager::GetSpline(point, nullptr, kfLedgeRadius,
                                                            wide ? kuiLedgeFlagsWide : 0, nullptr, nullptr, nullptr,
                                                            kNoGameObjHandle);
    if (spline == kNoGameObjHandle)
        return false;
    hero->GetLedgeRun().SetCrawlEntry(cue, spline);
    hero->SafeSetNextMainModule(&hero->GetLedgeRun());
    return true;
}

bool VantorCrawl::CheckCrawlWallIdleTransitionObj()
{
    if (!mFrontProbePos.IsValid())
        return false;
    const float frontY = mSurfaceFront.y;
    BXVector3 probe = mFrontProbePos;
    // The steeper the climb, the less the probe is lowered: a front y of 1 gives 0, 0.4 gives 0.6
    // * 0.5 = 0.3, and level or downward gives the full 0.5.
    probe.y -= frontY <= 0.0f ? kfObjProbeSink : (1.0f - frontY) * kfObjProbeSink;
    // A ceiling's normal is close to vertical and yields no horizontal direction, so the reversed
    // front stands in for it.
    const BXVector3 facing = IsCeiling() ? -mSurfaceFront : mSurfaceNormal;
    return CheckCrawlWallIdleTransitionObj(probe, kfObjNearRadius, mSurfacePos, facing);
}

// Looks for a transition object near pos and then for the wall to lean on behind it. True means
// target, landing and vault kind are ready for use. If the ray finds no wall, the object and
// target have already been overwritten.
bool VantorCrawl::CheckCrawlWallIdleTransitionObj(const BXVector3& pos, float radius, const BXVector3& from,
                                                  const BXVector3& facing)
{
    BXVector3 nearest;
    const GameObjHandle obj = CrawlWallIdleTransitionManager::GetObj(pos, nullptr, radius, 0, &nearest);
    if (obj == kNoGameObjHandle)
        return false;
    mhWallIdleTransitionObj = obj;
    const BXVector3 w(-facing.x, 0.0f, -facing.z);
    // Takes the object's nearest point, moves it to the depth of from and then 0.5 along w. With
    // facing (0, 0, 1), nearest (1, 3, -0.8) and from at z 0, the depth becomes 0 and the target
    // (1, 3, -0.5).
    mTransitionTarget = nearest + w * (w * (from - nearest)) + w * kfObjTargetOut;
    PSRayIntersectionOut out;
    // Cast from the far side: it starts 2.0 along w and 1.125 below the nearest point and comes
    // back 2.5, so it meets the side of the wall that faces away from the crawl.
    if (!Cast(nearest + w * kfObjRayOut - BXVector3::sUnitY * kfObjRayDrop, w * -kfObjRayLength, 0.0f, 0, 0,
              kuiObjRaySurface, 0, out))
        return false;
    mVaultLandingPos = out.point;
    mucVaultKind = kVaultIntoWallIdle;
    return true;
}

// Entry into the crawl straight through this transition. If the crawl is not yet the main module,
// the trigger sets no state, so muiEntryState names the vault before RequestCrawl, whose answer is
// returned.
bool VantorCrawl::CheckCrawlWallIdleTransition(const BXVector3& pos, const BXVector3& facing)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->IsDeathCurrentOrNext() ||
        !CheckCrawlWallIdleTransitionObj(pos, kfObjWallIdleRadius, pos, facing))
        return false;
    TriggerCrawlWallIdleTransition(facing);
    muiEntryState = STATE_WALLTOVAULTOVER;
    return RequestCrawl();
}

void VantorCrawl::TriggerCrawlWallIdleTransition(const BXVector3& facing)
{
    mTransitionOri = Upright(-facing);
    BXMatrix3 wallOri;
    // Exchanging the up and at axes alone would mirror the frame; the negated right axis keeps it
    // a proper rotation.
    wallOri.SetRow(0, -mTransitionOri.GetRight());
    wallOri.SetRow(1, mTransitionOri.GetAt());
    wallOri.SetRow(2, mTransitionOri.GetUp());
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWallIdle().SetWallOri(wallOri);
    // A state is set just while the crawl is the running module; other callers reach the vault
    // through the entry state.
    if (hero != nullptr && hero->GetMainModule() == this)
        SetNextState(STATE_WALLTOVAULTOVER, kExecutingSlot);
}
