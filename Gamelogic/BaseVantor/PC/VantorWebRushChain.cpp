// Rushes that do not fly straight at their target: a hop over a wall point
// beside a far rush, a detour (curve ball) around a blocked line, a path
// lengthened in the air toward a new target, and the per-frame decision to
// cut the running leg for the target pending behind it.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

namespace {

constexpr uint32_t kIndoorContext = 1;
constexpr float kfPi = 3.1415927f;
constexpr float kfTwoPi = 6.2831855f;

// Wall hops: only for rushes this long; side rays of this share of the rush
// from its middle, refused when the wall is nearer than this share of the
// ray; reachable when less than this is left behind a hit; worth it when
// the heading turns by more than this.
constexpr float kfMinHopRush = 30.0f;
constexpr float kfSideRayShare = 35.0f * 0.01f;
constexpr float kfSideRayRadius = 1.0f;
constexpr uint32_t kSideRayObjectMask = 0x200;
constexpr float kfMinSideFraction = 0.2f;
constexpr float kfHopReachTolerance = 1.25f;
constexpr float kfMinHopTurn = 0.17453f;
constexpr float kfHopOutDistance = 5.0f;
constexpr uint32_t kHopKind = 2;
constexpr uint32_t kHopPriority = 0;

// Curve balls: rays of this radius; a blocked line with less than this left
// behind its hit still counts as clear; four tries; the cursor's sides
// start at a quarter of the path and widen by half at each collision.
constexpr float kfCurveRayRadius = 0.2f;
constexpr float kfCurveTolerance = 1.0f;
constexpr uint32_t kCurveBallTries = 4;
constexpr float kfStartWidthShare = 0.25f;
constexpr float kfRayLift = 0.25f;
constexpr float kfSideWidthShare = 0.75f;
constexpr float kfSideNormalShare = 0.25f;
constexpr float kfWidthGrowth = 1.5f;
// A rising path lifts its side points by a third of the rise.
constexpr float kfSideRise = 10.0f / 30.0f;
constexpr float kfFarHalf = 0.5f;
constexpr float kfMinAcross = 1e-6f;
constexpr float kfMinLength = 1e-6f;

// Airborne lengthening: the new leg's ray and what may be left behind it.
constexpr float kfContinuityRadius = 0.5f;
constexpr float kfContinuityTolerance = 1.0f;

// The running leg is cut for a next target nearer than this to its end,
// and kept when the hero has less than this share of the path left.
constexpr float kfNearNextSquared = 6.0f * 6.0f;
constexpr float kfLegEndShare = 0.05f;

// Kinds and land types whose leg always finishes first.
constexpr uint32_t kFinishingKinds[] = {0, 1, 6};
constexpr uint8_t kLandOnObject = 11;
constexpr uint8_t kLandLedgeRunLeft = 13;
constexpr uint8_t kLandLedgeRunRight = 14;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

BXVector3 Unset()
{
    const float inf = std::numeric_limits<float>::infinity();
    return BXVector3(inf, inf, inf);
}

float Length(const BXVector3& v)
{
    return std::sqrt(v.SquaredLength());
}

float Heading(const BXVector3& v)
{
    return std::atan2(v.z, v.x);
}

// The turn from heading a to heading b, brought into [-pi, pi].
float HeadingTurn(float a, float b)
{
    float turn = b - a;
    if (turn > kfPi)
        turn -= kfTwoPi;
    else if (turn < -kfPi)
        turn += kfTwoPi;
    return turn;
}

// A ray ignoring the hero; true on a hit.
bool Cast(const BXVector3& from, const BXVector3& vector, float radius, uint32_t objectMask, PSRayIntersectionOut& hit)
{
    if (gpAPIPhysic == nullptr)
        return false;
    return PhysicUtil::Raycast(from, vector, radius, objectMask, 0, PlayerData::smPlayerInfo.mhHero, hit, 0) !=
           PSRayIntersectionOut::kResultNone;
}

// The part of the ray left behind its hit.
float Behind(const PSRayIntersectionOut& hit, const BXVector3& vector)
{
    return (1.0f - hit.fraction) * Length(vector);
}

// Clear, or blocked with less than `tolerance` left behind the hit.
bool ClearEnough(const BXVector3& from, const BXVector3& vector, float radius, float tolerance)
{
    PSRayIntersectionOut hit;
    return !Cast(from, vector, radius, 0, hit) || Behind(hit, vector) < tolerance;
}

} // namespace

// --- Wall hops --------------------------------------------------------------------------------

bool VantorWebRush::TryFindDynamicGhosts(WebRushTransitionGhostData& data) const
{
    BU_ASSERT(data.From != nullptr && data.Out != nullptr, "a hop request names its far target and its answer");
    const BXVector3 s = data.From->AimPos.GetPos();
    const BXVector3 h = PlayerData::GetHeroPos().GetTranslation();
    const BXVector3 d = s - h;
    const float length = Length(d);
    if (length < kfMinHopRush)
        return false;
    const BXVector3 middle = h + d * 0.5f;
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(d, kWorldUp);
    const BXVector3 side = frame.GetRight() * (kfSideRayShare * length);

    // The first side, then the other: a wall too near the middle refuses.
    PSRayIntersectionOut hit;
    uint8_t land = WEBRUSHLAND_WALL_A;
    if (Cast(middle, side, kfSideRayRadius, kSideRayObjectMask, hit)) {
        if (hit.fraction < kfMinSideFraction)
            return false;
    } else if (Cast(middle, -side, kfSideRayRadius, kSideRayObjectMask, hit)) {
        land = WEBRUSHLAND_WALL_B;
    } else {
        return false;
    }

    const BXVector3 p = hit.point;
    const bool reachable = ClearEnough(h, p - h, 0.0f, kfHopReachTolerance);
    WebRushGhost& out = *data.Out;
    out.AimPos.Init(p);
    out.LandPos.Init(p);
    out.LandOri.FromUpAndWantedAt(hit.normal, kWorldUp);
    out.Land = land;
    out.Priority = kHopPriority;
    if (!reachable || !ClearEnough(p, s - p, 0.0f, kfHopReachTolerance) ||
        std::fabs(HeadingTurn(Heading(d), Heading(p - h))) <= kfMinHopTurn)
        return false;
    out.Register.Reset();
    out.Type = kHopKind;
    out.LandDistance = kfHopOutDistance;
    return true;
}

bool VantorWebRush::FindChainHop(const WebRushGhost& far, WebRushGhost& hop) const
{
    hop.Invalidate();
    hop.Register.Reset();
    WebRushTransitionGhostData data;
    data.From = &far;
    data.Out = &hop;
    data.Exclude = mTargetGhost.Register.Object;
    data.RefPos = PlayerData::GetHeroPos().GetTranslation();
    data.UseLimits = 1;
    const auto dynamic = [&] { return TryFindDynamicGhosts(data); };
    const auto manager = [&] {
        MessageUtil::Send(PlayerData::smhWebRushManager, WebRushGhostManager::kMsgGetTransitionGhost, &data);
        return hop.Register.Object != kNoGameObjHandle;
    };
    const bool dynamicFirst = gpAPIUtil == nullptr || (gpAPIUtil->Rand() & 1u) == 0;
    return dynamicFirst ? dynamic() || manager() : manager() || dynamic();
}

// --- Curve balls ------------------------------------------------------------------------------

VantorWebRush::DoubleRayCheckCursor::DoubleRayCheckCursor(float width)
    : avSidePoint{Unset(), Unset()}, afWidth{width, width}
{
}

void VantorWebRush::DoubleRayCheckCursor::RememberColision(BXVector3 base, BXVector3 target, BXVector3 hit,
                                                           BXVector3 w, BXVector3 normal)
{
    BXVector3 dir = target - base;
    const float rise = dir.y > 0.0f ? dir.y * kfSideRise : 0.0f;
    const float length = dir.TryNormalize();
    BXVector3 g = hit - base;
    const float along = g * dir;
    const uint32_t k = along > kfFarHalf * length ? 1 : 0;
    const float across = g * w;
    const float reach = across + kfSideWidthShare * afWidth[k];
    BXVector3 point;
    if (across < kfMinAcross) {
        point = base + w * reach;
    } else {
        const float gLength = Length(g);
        g = gLength > kfMinLength ? g * (along / gLength) : BXVector3(0.0f, 0.0f, along);
        point = base + g + w * reach;
    }
    point = point + normal * (kfSideNormalShare * afWidth[k]);
    point.y += rise;
    avSidePoint[k] = point;
    afWidth[k] *= kfWidthGrowth;
}

bool VantorWebRush::CheckCurveBall(const BXVector3& from, const BXVector3& base, const BXVector3& target,
                                   const WebRushGhost* ghost, const BXMatrix3& ori, bool rayFirst, bool stackOnly)
{
    BU_ASSERT(ghost != nullptr, "a curve ball is checked toward a ghost");
    if (ghost->Land == kLandLedgeRunLeft || ghost->Land == kLandLedgeRunRight)
        return true;
    const BXVector3 p = target + ghost->LandOri.GetUp();
    if (rayFirst && ClearEnough(from, p - from, kfCurveRayRadius, kfCurveTolerance))
        return true;
    if (mStackedGhost.IsValid() || mbChainCamera != 0)
        return true;
    DoubleRayCheckCursor cursor(kfStartWidthShare * Length(target - base));
    for (uint32_t attempt = 0; attempt < kCurveBallTries; ++attempt) {
        const uint32_t result = TryDoubleRayCheck(cursor, base, target, ori, attempt > 0, stackOnly);
        if (result == kDoubleRayDetour)
            return true;
        if (result == kDoubleRayGiveUp)
            return false;
    }
    return false;
}

uint32_t VantorWebRush::TryDoubleRayCheck(DoubleRayCheckCursor& cursor, const BXVector3& base,
                                          const BXVector3& target, const BXMatrix3& ori, bool, bool stackOnly)
{
    const BXVector3 v = target - base;
    const BXVector3 s = ori.GetUp() ^ v;
    BXVector3 w = v ^ s;
    w.TryNormalize();
    PSRayIntersectionIn& ray = cursor.Ray;
    ray.radius = kfCurveRayRadius;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    BXVector3 start = base + ori.GetUp() * kfRayLift;
    PSRayIntersectionOut hit;
    const auto castTo = [&](const BXVector3& to) {
        ray.start = start;
        ray.rayVector = to - start;
        return gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(ray, hit) != PSRayIntersectionOut::kResultNone;
    };

    // Through a remembered side point first; with both, through their
    // midpoint pushed out by the mean width.
    const bool nearSide = cursor.avSidePoint[0].IsValid();
    const bool farSide = cursor.avSidePoint[1].IsValid();
    if (nearSide || farSide) {
        BXVector3 aim = cursor.avSidePoint[nearSide ? 0 : 1];
        if (nearSide && farSide)
            aim = (cursor.avSidePoint[0] + cursor.avSidePoint[1]) * 0.5f +
                  w * ((cursor.afWidth[0] + cursor.afWidth[1]) * 0.5f);
        if (castTo(aim)) {
            cursor.RememberColision(base, target, hit.point, w, hit.normal);
            return kDoubleRayRemembered;
        }
        start = aim;
    }

    if (!castTo(target)) {
        CreateAirborneStackedGhost(start, base, stackOnly);
        return kDoubleRayDetour;
    }
    const BXVector3 rest = target - start;
    if (Length(rest) > WebRushGhostManager::smfCheckMaxDistance)
        return kDoubleRayGiveUp;
    if (Behind(hit, rest) < kfCurveTolerance) {
        CreateAirborneStackedGhost(start, base, stackOnly);
        return kDoubleRayDetour;
    }
    cursor.RememberColision(base, target, hit.point, w, hit.normal);
    return kDoubleRayRemembered;
}

void VantorWebRush::CreateAirborneStackedGhost(BXVector3 point, BXVector3 base, bool stackOnly)
{
    WebRushGhost stacked;
    stacked.AimPos.Init(point);
    stacked.LandPos.Init(point);
    stacked.LandOri.FromUpAndWantedAt(kWorldUp, point - base);
    stacked.Land = WEBRUSHLAND_AIR;
    stacked.AirborneStacked = 1;
    if (stackOnly) {
        mStackedGhost = stacked;
        return;
    }
    // The detour goes first; the chain's continuation waits behind it.
    const WebRushGhost continuation = mFinalGhost.IsValid() ? mFinalGhost : mNextGhost;
    SetNextGhost(stacked, false, nullptr, false);
    mStackedGhost = continuation;
}

// --- Airborne lengthening and the next leg ----------------------------------------------------

bool VantorWebRush::CheckAirborneContinuity(const WebRushGhost& current, const WebRushGhost& next)
{
    const BXVector3 from = GetEndPos(current);
    const BXVector3 to = GetEndPos(next);
    if (!ClearEnough(from, to - from, kfContinuityRadius, kfContinuityTolerance))
        return false;
    if (maMidMoves.GetCount() >= kMaxMidMoves)
        return false;
    AddMoveSpline(to);
    mLastGhost = current;
    mTargetGhost = next;
    AddTravelsAndFixeOut();
    InitMoveCam(true, false);
    return true;
}

bool VantorWebRush::CheckChangeDirection(BXVector3 a, BXVector3 b, uint8_t land) const
{
    if (land == WEBRUSHLAND_CEILING)
        return false;
    const BXVector3 h = PlayerData::GetHeroPos().GetTranslation();
    return (b - a) * (a - h) < 0.0f;
}

bool VantorWebRush::IsAllowNextMove(const BXVector3& v)
{
    if (mbNextPending == 0)
        return true;
    if (mTargetGhost.Land == WEBRUSHLAND_CEILING || mTargetGhost.Land == kLandOnObject)
        return false;
    if (std::find(std::begin(kFinishingKinds), std::end(kFinishingKinds), mTargetGhost.Type) !=
        std::end(kFinishingKinds))
        return false;
    const BXVector3 targetEnd = GetEndPos(mTargetGhost);
    const BXVector3 nextEnd = GetEndPos(mNextGhost);
    const uint32_t start = mInMove.eSurface;
    const bool wallToWall = start == kSurfaceWallToWallLeft || start == kSurfaceWallToWallRight;
    const float toEnd = (targetEnd - PlayerData::GetHeroPos().GetTranslation()).SquaredLength();
    const float legEnd = kfLegEndShare * GetSplineLength();
    if (!wallToWall && mbStackedChain == 0 && !mStackedGhost.IsValid() &&
        CheckChangeDirection(targetEnd, nextEnd, mNextGhost.Land) && toEnd > legEnd * legEnd)
        return false;
    if ((nextEnd - targetEnd).SquaredLength() < kfNearNextSquared)
        return false;
    if (PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext)
        return false;
    const bool bothGround = mTargetGhost.Land == WEBRUSHLAND_GROUND && mNextGhost.Land == WEBRUSHLAND_GROUND;
    return CheckCurveBall(v, targetEnd, nextEnd, &mNextGhost, mTargetGhost.LandOri, !bothGround, false);
}
