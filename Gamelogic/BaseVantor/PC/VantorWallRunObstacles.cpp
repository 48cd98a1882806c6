/*
 * Probes the surface ahead of a hero on a wall, measures what blocks him and picks the move that
 * gets him past it. CheckObstacleTransitions acts on the verdict of GetObstacleInRange by starting
 * a scaled hoist, storing the pose for a surface change or asking for the top-out. ShouldDrop
 * reuses the hoist path for a surface below. Values are stored before SetNextState, since the
 * state being entered works from them. Creating a rope during a hoist also finds the landing point
 * and rescales the root motion. Heights and offsets are measured along the hero's own up, which on
 * a wall is not world up.
 */
#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWallRun.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kuiObstacleFlags = 0xC05;
constexpr uint32_t kuiSurfaceFlags = 0xC04;
// The probe starts this far off the surface and looks this much beyond the
// obstacle reach.
constexpr float kfProbeLift = 0.05f;
constexpr float kfProbeExtra = 0.2f;
// A face across the run: |n . up| at most this.
constexpr float kfAcrossDot = 0.1f;
// Obstacle heights: lower is nothing, up to kfLowHeight low, up to
// kfHighHeight high, above tall; a tall one this close is turned onto.
constexpr float kfMinHeight = 0.7f;
constexpr float kfLowHeight = 1.5f;
constexpr float kfHighHeight = 3.0f;
constexpr float kfTallDistance = 2.2f;
// A low obstacle this much beyond the low reach is still hoisted.
constexpr float kfLowReachSlack = 0.1f;
// The arc test over the obstacle's top.
constexpr float kfArcFaceOffset = 0.1f;
constexpr float kfArcRadius = 3.0f;
constexpr float kfArcNormalYLow = 1.0f;
constexpr float kfArcNormalYHigh = -1.0f;
constexpr float kfArcMetFaceDot = 0.1f;
// The drop probe.
constexpr float kfDropFront = 0.8f;
constexpr float kfDropLength = 3.2f;
constexpr float kfDropParallelDot = 0.9f;
// The hoist's landing point.
constexpr float kfLandingRaise = 3.0f;
constexpr float kfLandingLength = 7.0f;
constexpr float kfLandingArcLift = 0.1f;
constexpr float kfLandingScale = 1.3f;
constexpr uint32_t kuiHoistRootMotionFlags = 0x100;
constexpr uint32_t kuiHoistCueFlags = 16;
constexpr uint32_t kuiHoistTreeFlags = 1;
constexpr float kfHoistTreeBlend = 0.1f;
constexpr uint32_t kuiHoistTreeLastWord = 1;
constexpr uint32_t kuiHoistCueLastWord = 3;
// Surface change: the target stands this far along its front.
constexpr float kfChangeTargetAhead = 1.5f;
// Hand bones and their attachment ids, by hand (0, 1).
constexpr uint32_t kauiHandBones[VantorModule::kRopeCount] = {0x9F0732EC, 0x060E6356};
constexpr uint32_t kauiHandAttachments[VantorModule::kRopeCount] = {16, 17};
constexpr uint32_t kuiRopeStartOffsetKind = 2;
constexpr uint32_t kuiRopeKillSwap = 5;
constexpr uint32_t kuiRopeKillStop = 0;

BXVector3 HeroRow(int row)
{
    return PlayerData::smHeroPos.GetRow(row);
}

// Writes point only when the arc hits something; after false the caller must not read it.
bool ArcTest(const BXVector3& centre, const BXVector3& a, const BXVector3& b, float radius, BXVector3& point)
{
    TestArcCircleCollisionInputData arc;
    arc.centre = centre;
    arc.pointA = a;
    arc.pointB = b;
    arc.radius = radius;
    arc.envMask = kuiObstacleFlags;
    arc.objectMask = kuiObstacleFlags;
    arc.normalYLow = kfArcNormalYLow;
    arc.normalYHigh = kfArcNormalYHigh;
    float distance = 0.0f;
    BUVector3 hit(0.0f, 0.0f, 0.0f);
    if (!gpAPIPhysic->TestArcCircleCollision_Deprecated(arc, distance, hit))
        return false;
    point = hit;
    return true;
}

} // namespace

// Casts one ray along the run, drops faces that do not stand square to the surface, then sorts by
// height first and by distance and slope after that. When info is given, its normal and point are
// filled on any ray hit, even if the answer is None, while the two scales change only for Low and
// High.
VantorWallRun::ObstacleKind VantorWallRun::GetObstacleInRange(ObstacleInfo* info)
{
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    BXVector3 up = HeroRow(BXMatrix3::kUpRow);
    BXVector3 front = HeroRow(BXMatrix3::kAtRow);
    // In the swing-in the frame is built from the wall instead of the hero's own axes. The double
    // cross product is world up with its part along the normal removed: a wall normal of +z gives
    // a front of +y.
    if (CurrentState() == STATE_SWINGTOWALLRUN) {
        up = mvWallNormal;
        front = mvWallNormal.Cross(BXVector3::sUnitY).Cross(mvWallNormal);
    }
    const float reach = ReadParam(kObstacleReachOffset);
    const float lowReach = ReadParam(kLowObstacleReachOffset);
    const float range = reach + kfProbeExtra;
    PSRayIntersectionOut hit;
    if (PhysicUtil::Raycast(position + up * kfProbeLift, front * range, 0.0f, kuiObstacleFlags, kuiObstacleFlags, kSelf,
                            hit, 0) == PSRayIntersectionOut::kResultNone)
        return None;
    const BXVector3 normal = hit.normal;
    const BXVector3 point = hit.point;
    if (info != nullptr) {
        info->vNormal = normal;
        info->vPoint = point;
    }
    // The ray is longer than the reach, so the fraction is scaled by the full range: with a reach
    // of 3, a fraction of 0.5 means 1.6.
    const float distance = hit.fraction * range;
    // Up is the surface's normal here, so a dot of 0.1 lets the face lean about 6 degrees from
    // square.
    if (std::fabs(normal * up) > kfAcrossDot)
        return None;
    // Taking the probe's lift off again puts the base back at surface level.
    const float height = GetObstacleHeight(point - up * kfProbeLift, normal, up);
    if (height < kfMinHeight)
        return None;
    if (height <= kfLowHeight) {
        // A low obstacle further off than this is left for a later update: with a low reach of 1,
        // a face at 1.05 is hoisted now and one at 1.2 is not.
        if (distance - lowReach > kfLowReachSlack)
            return None;
        if (info != nullptr) {
            info->fHeightScale = height;
            info->fDepthScale = lowReach > 0.0f ? distance / lowReach : 1.0f;
        }
        return Low;
    }
    if (height <= kfHighHeight) {
        if (info != nullptr) {
            // High hoists are scaled by their share of the tallest high obstacle, low ones by the
            // plain height: 2.4 gives 0.8 here, while 1.2 gives 1.2 above.
            info->fHeightScale = height / kfHighHeight;
            info->fDepthScale = reach > 0.0f ? distance / reach : 1.0f;
        }
        return High;
    }
    // Tall faces get here, including those reported as FLT_MAX. From now on the world y of the
    // normal decides, and the limits 0.6 and -0.77 themselves still count as walls.
    if (distance >= kfTallDistance)
        return TooFar;
    if (normal.y > kfWallMaxNormalY)
        return Floor;
    if (normal.y < kfWallMinNormalY)
        return Ceiling;
    return Wall;
}

// Tests a quarter circle that starts level with its centre on the obstacle's side and ends on the
// surface just in front of the face. FLT_MAX means too tall to measure and makes the caller treat
// the face as a surface to turn onto.
float VantorWallRun::GetObstacleHeight(const BXVector3& base, const BXVector3& faceNormal, const BXVector3& up)
{
    const BXVector3 centre = base + faceNormal * kfArcFaceOffset + up * kfArcRadius;
    BXVector3 point;
    if (!ArcTest(centre, centre - faceNormal, centre - up, kfArcRadius, point))
        return FLT_MAX;
    BXVector3 dir = point - centre;
    dir.TryNormalize();
    // A hit almost level with the centre, with a dot above 0.9, is taken as the face itself and
    // not as a top.
    if (1.0f - std::fabs(dir * faceNormal) < kfArcMetFaceDot)
        return FLT_MAX;
    // This is the straight distance from the base, so it includes how far behind the face the hit
    // lies. A point 1 up on the arc lies about 2.14 behind the face and returns about 2.36, which
    // the caller sorts as High.
    return (point - base).Length();
}

// Asks for at most one state change per call. None and TooFar leave the current state running, so
// the callers can poll this on each update.
void VantorWallRun::CheckObstacleTransitions()
{
    ObstacleInfo info;
    switch (GetObstacleInRange(&info)) {
    case Low:
        PlayHoistAnim(mahAnims[AnimLowHoist], info);
        return;
    case High:
        PlayHoistAnim(mahAnims[AnimHighHoist], info);
        return;
    case Wall:
        ChangeSurface(mahAnims[AnimWallToWall], false, info);
        return;
    case Floor: {
        ChangeSurface(mahAnims[AnimWallToFloor], true, info);
        SendToCamera(kMsgCamToFloor, 1);
        // The old camera is unregistered before mhCamera is overwritten, because the member holds
        // just one handle.
        UnregisterCamera();
        Vantor* hero = GetVantor();
        if (hero != nullptr)
            mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraFloor));
        return;
    }
    case Ceiling:
        // With the backpack on, the hero tops out at a ceiling instead of turning onto it.
        if (PlayerData::smPlayerInfo.mbBackPackOn != 0)
            SetNextState(STATE_WALLTOPOUT, kExecutingSlot);
        else
            ChangeSurface(mahAnims[AnimWallToCeiling], false, info);
        return;
    case None:
    case TooFar:
        return;
    }
}

// Starts a hoist or drop cue and requests STATE_OBSTACLEHOIST. Without a hero nothing plays and
// the state stays as it is.
void VantorWallRun::PlayHoistAnim(ResourceHandle cue, const ObstacleInfo& info)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The swing-in has already started the wall-run tree on entry, so its helper is kept; from
    // other states the tree is started afresh and the helper bound to it before the layer is
    // played.
    if (CurrentState() != STATE_SWINGTOWALLRUN)
        mTreeHelper = AnimTreeHelper(hero->GetAnimTree().Play(kBlenderMain, mahAnims[AnimTree], kuiHoistTreeFlags,
                                                              AnimCueParams::kTransitionBlendEnded, kfHoistTreeBlend,
                                                              0.0f, 1.0f, 1.0f, kuiHoistTreeLastWord),
                                     kSelf);
    mTreeHelper.Play(kLayerRun, cue, kuiHoistCueFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f, kuiHoistCueLastWord);
    // Height stretches y and depth stretches both x and z, so one cue fits obstacles of different
    // sizes.
    SetRootMotion(BXVector3(info.fDepthScale, info.fHeightScale, info.fDepthScale), kuiHoistRootMotionFlags);
    SetNextState(STATE_OBSTACLEHOIST, kExecutingSlot);
}

bool VantorWallRun::ShouldDrop()
{
    // FLT_MAX in x serves as the mark for no point, as in AdjustObstacleLandingScale; with a real
    // surface point there is no drop.
    if (mvSurfacePoint.x != FLT_MAX)
        return false;
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    const BXVector3 up = HeroRow(BXMatrix3::kUpRow);
    PSRayIntersectionOut hit;
    if (PhysicUtil::Raycast(position + HeroRow(BXMatrix3::kAtRow) * kfDropFront, up * -kfDropLength, 0.0f,
                            kuiSurfaceFlags, kuiSurfaceFlags, kSelf, hit, 0) == PSRayIntersectionOut::kResultNone)
        return false;
    // The surface below must run nearly parallel to the wall, within about 26 degrees; fabs
    // ignores which way it faces.
    if (std::fabs(BXVector3(hit.normal) * mvWallNormal) <= kfDropParallelDot)
        return false;
    ObstacleInfo info;
    // The drop is scaled by its real depth: a hit halfway down the ray gives 1.6. The depth scale
    // keeps its default of 1.
    info.fHeightScale = hit.fraction * kfDropLength;
    PlayHoistAnim(mahAnims[AnimDrop], info);
    return true;
}

// Finds where the hand's rope should land and scales the root motion along up to match. On failure
// it starts the fall and returns FLT_MAX in x, which the caller must test before using the point.
BXVector3 VantorWallRun::AdjustObstacleLandingScale(uint32_t boneIndex)
{
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    const BXVector3 up = HeroRow(BXMatrix3::kUpRow);
    const BXVector3 front = HeroRow(BXMatrix3::kAtRow);
    BUVector3 boneWorld(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, boneIndex, nullptr, nullptr, nullptr, &boneWorld);
    const BXVector3 bone = boneWorld;
    BXVector3 landing;
    PSRayIntersectionOut hit;
    // The ray covers the stretch from 3 to 10 below the hand, measured along the hero's up.
    if (PhysicUtil::Raycast(bone - up * kfLandingRaise, up * -kfLandingLength, 0.0f, kuiSurfaceFlags, kuiSurfaceFlags,
                            kSelf, hit, 0) != PSRayIntersectionOut::kResultNone) {
        landing = hit.point;
    } else {
        // With no surface straight below, an arc from behind the hand down to below it is tried,
        // with the hand's distance from the hero as radius.
        const BXVector3 centre = bone + up * kfLandingArcLift;
        if (!ArcTest(centre, centre - front, centre - up, (bone - position).Length(), landing)) {
            FallUnlessAerial();
            return BXVector3(FLT_MAX, 0.0f, 0.0f);
        }
    }
    const float reach = (position - bone) * up;
    // Compares the hero's height over the landing with his height over the hand, then adds 30
    // percent. At 3 over the landing and 2 over the hand the scale is 1.95; level with the hand it
    // falls back to 1 to avoid dividing by zero.
    const float scale = reach != 0.0f ? (position - landing) * up / reach * kfLandingScale : 1.0f;
    SetRootMotion(BXVector3(1.0f, scale, 1.0f), 0);
    return landing;
}

// Null arguments mean hand 0 and any nonzero hand means 1, so the index stays inside the two-entry
// arrays.
void VantorWallRun::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    const uint32_t hand = args != nullptr && args->muiHand != 0 ? 1 : 0;
    // The hand's previous rope is killed before its handle is replaced, and the slot is cleared at
    // once because the landing test below can return early.
    WebRope::KillRope(mahWebRopes[hand], kuiRopeKillSwap);
    mahWebRopes[hand] = kNoGameObjHandle;
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kauiHandBones[hand]);
    BXVector3 end;
    if (CurrentState() == STATE_OBSTACLEHOIST) {
        end = AdjustObstacleLandingScale(bone);
        if (end.x == FLT_MAX) {
            mbSteerInHoist = false;
            return;
        }
    } else {
        BUVector3 boneWorld(0.0f, 0.0f, 0.0f);
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, nullptr, nullptr, nullptr, &boneWorld);
        end = boneWorld;
    }
    data.mStartPt.Init(mHandle, kauiHandAttachments[hand], nullptr,
                       static_cast<Enums::PositionOffsetType_e>(kuiRopeStartOffsetKind), nullptr);
    data.mEndPt.Init(end);
    mahWebRopes[hand] = WebRope::CreateRope(&data, hand != 0);
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetFX().StartWebSlingInFX();
    // Steering in the hoist ends on both the success and the failure path; EnterObstacleHoist
    // turns it on again.
    mbSteerInHoist = false;
}

// Uses the same hand mapping as CreateWebRope, so a stop reaches the rope its start made.
void VantorWallRun::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    const uint32_t hand = args != nullptr && args->muiHand != 0 ? 1 : 0;
    WebRope::KillRope(mahWebRopes[hand], kuiRopeKillStop);
    mahWebRopes[hand] = kNoGameObjHandle;
}

// Stores the start and target poses that EnterChangeSurface and UpdateChangeSurface work from, so
// they must be complete before the state is requested.
void VantorWallRun::ChangeSurface(ResourceHandle cue, bool toFloor, const ObstacleInfo& info)
{
    for (int row = BXMatrix3::kRightRow; row <= BXMatrix3::kAtRow; ++row)
        mStartOri.SetRow(row, HeroRow(row));
    // The axis is the line shared by both surfaces. It cannot vanish for faces from
    // GetObstacleInRange, which stand nearly square to the hero's up; a quarter turn about it lays
    // the old front along the new surface.
    BXVector3 side = info.vNormal.Cross(mStartOri.GetUp());
    side.TryNormalize();
    BXVector3 ahead;
    ahead.Rotate(mStartOri.GetAt(), side, skfHalfPi);
    mTargetOri.FromUpAndWantedAt(info.vNormal, ahead);
    mhChangeAnim = cue;
    mvTargetPos = info.vPoint + mTargetOri.GetAt() * kfChangeTargetAhead;
    mbToFloor = toFloor;
    SetNextState(STATE_CHANGESURFACE, kExecutingSlot);
}
