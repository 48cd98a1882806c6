// The rush's path: the spline from where the hero starts to the target's
// end, and the per-frame advance that puts the hero on it at the distance
// and height its travels give for the elapsed time.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Helper/BSplineHelper.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// The rush spline: world points, this many samples per segment.
constexpr uint32_t kSplineSamples = 0x20;
constexpr uint32_t kSplineNodes = 2;
constexpr float kfStartHandleScale = 0.5f;
// Past this share of the path the selector may take a new target.
constexpr float kfSelectorShare = 0.1f;
// The height offset closes on the travel's height at this rate per unit.
constexpr float kfHeightRate = 10.0f;
// The hero turns toward the path at this proportional rate.
constexpr float kfTurnRate = 6.2831855f;
constexpr uint32_t kFollowPositionModule = 3;
// The clearance ray's filter.
constexpr uint32_t kClearanceObjectMask = 0x1000000;
constexpr uint32_t kClearanceEnvironmentMask = 0x80000;
constexpr uint32_t kStartSurfaceGround = VantorWebRush::kSurfaceGround;
// A lengthened path leaves the old end along the last 3 m of the old path,
// with a handle of half the new leg, at most 5 m.
constexpr float kfBackStep = 3.0f;
constexpr float kfHandleShare = 0.5f;
constexpr float kfMaxHandle = 5.0f;
constexpr float kfMinLeg = 1e-6f;
// The web attach ray: from 35 m out, 150 m long, 15 m wide.
constexpr float kfAttachRayStart = 35.0f;
constexpr float kfAttachRayLength = 150.0f;
constexpr float kfAttachRayRadius = 15.0f;
constexpr uint32_t kAttachObjectMask = 0x200;
constexpr uint32_t kAttachEnvironmentMask = 0x21;
constexpr uint32_t kIndoorContext = 1;
// The hero's bone table entry of its reference bone.
constexpr uint32_t kReferenceBone = 1;
// The camera's easing gain toward a look-at point the target names.
constexpr float kfLookAtCamGain = 25.132742f;

// The camera holder's add factor of its second cue: the fade's target.
struct SecondAddFactor_MsgData {
    uint32_t muiBlender = 0xFFFFFFFFu;
    BlenderFadeParams mFade;
};
// Sender and receiver have to agree on this layout, so a changed size stops the build.
static_assert(sizeof(SecondAddFactor_MsgData) == 24);

using MessageUtil::Send;

} // namespace

// Kills the spline only if this rush created it.
VantorWebRush::~VantorWebRush()
{
    if (mbOwnsSpline != 0 && mhRushSpline != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhRushSpline, nullptr);
}

float VantorWebRush::GetSplineLength() const
{
    return BSplineHelper(mhRushSpline).GetLength();
}

// Builds a fresh two-node path to the target. Handles are absolute points, not offsets: without a
// tangent they sit on their nodes and the path is straight, and a tangent of (4, 0, 0) puts the
// start's outgoing handle 2 units ahead of it.
void VantorWebRush::CreateMoveSpline(const BXVector3* startTangent)
{
    BXVector3 start = PlayerData::GetHeroPos().GetTranslation();
    const Vantor* hero = GetVantor();
    if (mbFromStagedEvent != 0 && hero != nullptr && gpAPI3dObj != nullptr) {
        // After a staged event the rush starts off the hero's reference bone.
        BUVector3 first(1.0f, 0.0f, 0.0f);
        BUVector3 bone(start.x, start.y, start.z);
        gpAPI3dObj->BoneGetWorldPos(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, hero->GetBone(kReferenceBone),
                                    &first, nullptr, nullptr, &bone);
        // Steps back from the bone by its first axis: a bone at (5, 2, 3) with axis (1, 0, 0)
        // gives (4, 2, 3).
        start = BXVector3(bone) - BXVector3(first);
    }
    const BXVector3 end = GetEndPos(mTargetGhost);
    BSplinePoint nodes[kSplineNodes];
    nodes[0].position = start;
    nodes[0].incoming = start;
    nodes[0].outgoing = startTangent != nullptr ? start + *startTangent * kfStartHandleScale : start;
    nodes[1].position = end;
    nodes[1].incoming = end;
    nodes[1].outgoing = end;
    // The old spline has to go before its handle is overwritten below, or nothing could kill it
    // any more.
    if (mbOwnsSpline != 0 && mhRushSpline != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhRushSpline, nullptr);
    BSplineDefinition definition;
    definition.points = nodes;
    definition.pointCount = kSplineNodes;
    definition.samplesPerSegment = kSplineSamples;
    definition.flags = BSplineDefinition::kFlagWorldPoints;
    mhRushSpline = gpAPIBSpline != nullptr ? gpAPIBSpline->Create(definition) : kNoGameObjHandle;
    mbOwnsSpline = 1;
}

// Lengthens the path by one node at p and bends the old end so that the hero leaves it in the
// direction of arrival. UpdateMoveInfo moves the last node to mTargetGhost's end each frame, so
// the target has to change along with the path.
void VantorWebRush::AddMoveSpline(const BXVector3& p)
{
    if (gpAPIBSpline == nullptr || mhRushSpline == kNoGameObjHandle)
        return;
    const unsigned int count = gpAPIBSpline->GetNodeCount(mhRushSpline, nullptr);
    if (count == 0)
        return;
    const unsigned int last = count - 1;
    BUVector3 oldEnd(0.0f, 0.0f, 0.0f);
    gpAPIBSpline->GetNodePosition(mhRushSpline, nullptr, last, oldEnd, nullptr, nullptr);
    // The node's share of the path times the length is its distance: 1.0 * 20 m - 3 m looks at 17
    // m.
    const float back = gpAPIBSpline->GetNodePosInSpline(mhRushSpline, nullptr, last) * GetSplineLength() - kfBackStep;
    BUVector3 before(0.0f, 0.0f, 0.0f);
    gpAPIBSpline->GetPosAtDistance(mhRushSpline, nullptr, back, &before, nullptr, nullptr);

    const BXVector3 end = oldEnd;
    const float leg = std::sqrt((p - end).SquaredLength());
    // A leg of 4 m gives a handle of 2 m; one of 30 m would give 15 and is held at 5.
    const float handle = std::min(leg * kfHandleShare, kfMaxHandle);
    BXVector3 along = end - BXVector3(before);
    // If the two points coincide there is no direction, and the handle falls back to world +Z.
    BXVector3 out = along.TryNormalize() < kfMinLeg ? end + BXVector3(0.0f, 0.0f, handle) : end + along * handle;
    const BSplinePoint node{p, p, p};
    gpAPIBSpline->AddNode(mhRushSpline, nullptr, count, node, true);
    // The new node went in behind the old end, so last still names the old end. Its incoming
    // handle stays on the node; only the outgoing one is bent.
    gpAPIBSpline->SetNodePosition(mhRushSpline, nullptr, last, end, end, out, true, true);
}

// Looks for something to attach the web to along the line from one point to the other. The ray's
// reach does not depend on how far away the second point is, which is returned if nothing is hit
// or physics is missing.
BXVector3 VantorWebRush::FindWebAttachPt(const BXVector3& from, const BXVector3& to) const
{
    BXVector3 dir = to - from;
    dir.TryNormalize();
    if (gpAPIPhysic == nullptr)
        return to;
    PSRayIntersectionIn ray;
    ray.start = from + dir * kfAttachRayStart;
    ray.rayVector = dir * kfAttachRayLength;
    ray.radius = kfAttachRayRadius;
    ray.objectMask = kAttachObjectMask;
    ray.environmentMask = kAttachEnvironmentMask;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(ray, hit) == PSRayIntersectionOut::kResultNone)
        return to;
    return hit.point;
}

// Tests the straight line to the end and stores in mfCutRatio where the path has to be cut, with
// the float maximum for a clear way. It runs again each frame, so an obstacle that moves away
// lifts the cut. Nothing changes before the hero has travelled or when the target has a CutMode.
void VantorWebRush::CheckClearance(const BXVector3& from, const BXVector3& to)
{
    if (mTargetGhost.CutMode != 0 || mfTravelled <= 0.0f || gpAPIPhysic == nullptr)
        return;
    PSRayIntersectionIn ray;
    ray.start = from;
    // Aims one landing up vector above the end, which keeps the ray off the surface to be landed
    // on.
    ray.rayVector = to + mTargetGhost.LandOri.GetUp() - from;
    ray.objectMask = kClearanceObjectMask;
    ray.environmentMask = kClearanceEnvironmentMask;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(ray, hit) == PSRayIntersectionOut::kResultNone) {
        mfCutRatio = std::numeric_limits<float>::max();
        return;
    }
    // Turns the hit into a share of the path, comparable with UpdateMoveInfo's ratio: 0.6 on a 20
    // m path ends the rush at 12 m.
    mfCutRatio = gpAPIBSpline != nullptr ? gpAPIBSpline->GetNearestPoint(mhRushSpline, nullptr, 0, hit.point, nullptr,
                                                                         nullptr)
                                         : std::numeric_limits<float>::max();
}

// Advances the rush by one frame: time first, then the path's end, distance and height, and last
// the hero's target position and turn. A blocked path ends it early in a fall. Returns the elapsed
// time.
float VantorWebRush::UpdateMoveInfo(float dt)
{
    mfElapsed += dt;
    const BXVector3 end = GetEndPos(mTargetGhost);
    if (gpAPIBSpline != nullptr && mhRushSpline != kNoGameObjHandle) {
        const unsigned int count = gpAPIBSpline->GetNodeCount(mhRushSpline, nullptr);
        // Refreshed each frame so the path follows a target that moves.
        if (count != 0)
            gpAPIBSpline->SetNodePosition(mhRushSpline, nullptr, count - 1, end, end, end, true, true);
    }
    if (HasLiveObject(mTargetGhost)) {
        // Starts as infinity, so an object that does not answer leaves the camera alone.
        const float inf = std::numeric_limits<float>::infinity();
        BXVector3 look(inf, inf, inf);
        Send(mTargetGhost.Register.LinkedObject, kMsgGetLookAt, &look);
        if (std::isfinite(look.x) && std::isfinite(look.y) && std::isfinite(look.z))
            InitMoveCam(&look, false, kfLookAtCamGain, mTargetGhost.Land, false);
    }

    const float height = GetHeigthByTime(mfElapsed);
    const float distance = GetPositionByTime(mfElapsed);
    // Set before CheckClearance, which does nothing while this is zero.
    mfTravelled = distance;
    const BSplineHelper spline(mhRushSpline);
    BXVector3 position = PlayerData::GetHeroPos().GetTranslation();
    BXVector3 facing(0.0f, 0.0f, 1.0f);
    spline.GetPosAtDistance(distance, &position, &facing, nullptr);
    if (mbAimAtNext != 0)
        facing = (mFinalGhost.IsValid() ? mFinalGhost : mNextGhost).LandPos.GetPos() - position;

    const float length = spline.GetLength();
    // A path without length counts as fully travelled, which also avoids dividing by zero.
    const float ratio = length > 0.0f ? distance / length : 1.0f;
    if (ratio > kfSelectorShare && mbSelectorReleased == 0 && mTargetGhost.CutMode == 0)
        if (Vantor* hero = GetVantor())
            hero->GetWebRushSelector().SetRushBackAllowed(true);

    // The height offset eases toward the travel's height, never past it.
    const float gap = height - mfHeightOffset;
    // A gap of 2 at dt = 1/60 closes by 0.33. From dt = 0.1 on, the plain product would reach or
    // pass the gap, so the step is limited to it.
    const float step = std::min(std::fabs(gap) * kfHeightRate * dt, std::fabs(gap));
    mfHeightOffset += std::copysign(step, gap);
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    // The offset goes along the hero's own up axis, not the world's.
    position += hero.GetRow(1) * mfHeightOffset;

    if (distance > 0.0f && gpAPIBSpline != nullptr && mhRushSpline != kNoGameObjHandle) {
        // The last node was just moved to the end: that is the spline's end
        // should the spline not answer.
        BUVector3 splineEnd = end;
        gpAPIBSpline->GetPos(mhRushSpline, nullptr, 1.0f, &splineEnd, nullptr, nullptr);
        CheckClearance(hero.GetTranslation() + hero.GetRow(1), splineEnd);
    }
    // Leaves before the follow target is set, so the hero is not pulled on along the blocked path.
    if (mfCutRatio != std::numeric_limits<float>::max() && ratio >= mfCutRatio) {
        TransitionToFall(kSurfaceAir);
        TellNoLongerTarget(mTargetGhost);
        return mfElapsed;
    }

    Vantor* vantor = GetVantor();
    if (vantor != nullptr && gpAPIPhysic != nullptr) {
        PSFollowPositionParams follow;
        // The physics module is given the position to follow; the SetPos below passes null for it
        // and only turns the hero.
        follow.target = position;
        gpAPIPhysic->ModuleSetParams(vantor->GetPhysicModule(kFollowPositionModule), &follow);
    }

    BXVector3 at = facing;
    // A rush from the ground keeps the hero level, however steep the path.
    if (mInMove.eSurface == kStartSurfaceGround)
        at.y = 0.0f;
    // From wall to crawl the wanted up points down, so the hero arrives upside down.
    const bool inverted = mInMove.eSurface == kSurfaceWall && mOutMove.eSurface == kSurfaceCrawl;
    const BXVector3 up(0.0f, inverted ? -1.0f : 1.0f, 0.0f);
    // A zero direction has no orientation to turn to, so the hero keeps the present one.
    if (at.TryNormalize() > 0.0f) {
        BXMatrix3 wanted;
        wanted.FromAtAndWantedUp(at, up);
        BXMatrix3 current;
        current.SetRow(0, hero.GetRow(0));
        current.SetRow(1, hero.GetRow(1));
        current.SetRow(2, hero.GetRow(2));
        const BXMatrix3 turned = MathUtil::DoProportionalInterpolationOri(dt, current, wanted, kfTurnRate);
        const BUVector3 newUp = turned.GetUp();
        const BUVector3 newAt = turned.GetAt();
        GLAPIGameObj::SetPos(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, &newUp, &newAt, nullptr);
    }
    if (PlayerData::smPlayerInfo.muiPlayerContext != kIndoorContext) {
        mfCurveValue = mProgressCurve.Sample(ratio);
        SecondAddFactor_MsgData factor;
        factor.mFade.mfTarget = mfCurveValue;
        Send(PlayerData::smPlayerInfo.mhCameraHolder, CameraHolder::kMsgSecondAddFactor, &factor);
    }
    return mfElapsed;
}
