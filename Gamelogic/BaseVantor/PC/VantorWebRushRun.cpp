// The rush's runs along a surface and its start off a crawl: the ledge run
// to the end of a ledge, the wall run along the wall the rush starts on
// (and the check that the wall goes on), and the detach animation that
// pulls the hero off the wall or ceiling it crawls on.
#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Helper/BSplineHelper.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfHalfPi = 1.5707964f;
const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

// Physics contexts: moved by the rush, and after it.
constexpr uint32_t kMovingContext = 12;
constexpr uint32_t kAfterContext = 6;
constexpr uint8_t kLandLedgeRunRight = 14;
// A ledge farther than this is not run to.
constexpr float kfMaxLedgeRun = 400.0f;

// Wall-to-wall: the hero is found on the wall within this reach, on the
// same wall within this distance of its plane; steep above this slope.
constexpr float kfWallProbe = 2.0f;
constexpr float kfSameWall = 1.0f;
constexpr float kfSteepWall = 0.8f;
// The wall-run probe: this far ahead on the path, this deep into the wall.
constexpr float kfWallRunLookAhead = 1.0f;
constexpr float kfWallRunProbe = 5.0f;
constexpr float kfWallRunProbeRadius = 0.2f;
constexpr uint32_t kWallRunSurfaceMask = 0x80001;

// The detach: the hero's main cue, played with root motion.
constexpr uint32_t kMainCue = 0xB37092DC;
constexpr uint32_t kDetachPlayFlags = 0x18;
constexpr uint8_t kDetachTransition = 2;
constexpr float kfDetachBlend = 0.2f;
// Size of the trans bone array in EnterCrawlDetach. Both entries are filled there before
// PlayAndMove gets the array together with this count, so raising the number means filling another
// entry too.
constexpr uint32_t kDetachTransBones = 2;
// The hero's bone table entry of the bone it crawls by.
constexpr uint32_t kCrawlBone = 18;
// Thresholds of the detach cue's choice: sideways, above, and the
// shallower above of a straight detach.
constexpr float kfDetachSide = 0.5f;
constexpr float kfDetachUp = 0.5f;
constexpr float kfDetachAbove = 0.4f;

BXVector3 WallNormal(const float (&plane)[4])
{
    return BXVector3(plane[0], plane[1], plane[2]);
}

// Signed distance of a point from the wall plane, positive on the side the normal points to; it is
// a true length only while the normal is a unit vector. With normal (1, 0, 0) and plane[3] = -5, a
// point at x = 5.4 gives 0.4.
float WallDistance(const float (&plane)[4], const BXVector3& p)
{
    return WallNormal(plane) * p + plane[3];
}

BXMatrix3 HeroAxes(const BXMatrix4& hero)
{
    BXMatrix3 axes;
    hero.GetRotation(axes);
    return axes;
}

} // namespace

// --- Wall to wall -----------------------------------------------------------------------------

bool VantorWebRush::CheckChangeWallToWall(bool* steep)
{
    // A wall-to-wall move needs a start on a left or right wall idle and an end on the same side;
    // an end of plain kSurfaceWallIdle fits either side. Any other pair returns before mvWallPlane
    // is touched.
    const uint32_t start = mInMove.eSurface;
    const uint32_t end = mOutMove.eSurface;
    const bool left = start == kSurfaceWallIdleLeft && (end == kSurfaceWallIdleLeft || end == kSurfaceWallIdle);
    const bool right = start == kSurfaceWallIdleRight && (end == kSurfaceWallIdleRight || end == kSurfaceWallIdle);
    if (!left && !right)
        return false;
    // The landing's up axis serves as the wall's normal, and the fourth value is chosen so that
    // the target itself lies at distance 0. The plane stays in mvWallPlane, where CheckWallRunPath
    // reads it later, and it is written even if the distance test below then fails.
    const BXVector3 n = mTargetGhost.LandOri.GetUp();
    const BXVector3 target = mTargetGhost.AimPos.GetPos();
    mvWallPlane[0] = n.x;
    mvWallPlane[1] = n.y;
    mvWallPlane[2] = n.z;
    mvWallPlane[3] = -(n * target);
    // The hero's position is replaced by the point the ray finds on the wall behind it. On a miss,
    // or without physics, the position itself is measured against the plane.
    BXVector3 h = PlayerData::GetHeroPos().GetTranslation();
    PSRayIntersectionOut hit;
    if (gpAPIPhysic != nullptr && PhysicUtil::Raycast(h, n * -kfWallProbe, 0.0f, 0, 0, PlayerData::smPlayerInfo.mhHero,
                                                      hit, 0) != PSRayIntersectionOut::kResultNone)
        h = hit.point;
    if (std::fabs(WallDistance(mvWallPlane, h)) >= kfSameWall)
        return false;
    // Direction to a point one normal's length off the wall in front of the target. A climb of 9
    // with 3 sideways gives v.y of about 0.95 and counts as steep, while 3 up and 9 sideways gives
    // about 0.32 and does not. The caller's flag is written only on this successful path.
    BXVector3 v = target + n - h;
    v.TryNormalize();
    if (steep != nullptr)
        *steep = v.y > kfSteepWall || v.y < -kfSteepWall;
    return true;
}

// --- Ledge run --------------------------------------------------------------------------------

void VantorWebRush::InitLedgeRunIn()
{
    // Builds the ledge run as a single In travel without Mid or Out rows. The distance comes from
    // the target ghost, so EnterLedgeRun has to move that ghost to the ledge's end before calling
    // this.
    BXVector3 dir = GetEndPos(mTargetGhost) - PlayerData::GetHeroPos().GetTranslation();
    const float distance = dir.TryNormalize();
    // The method carries on after asking for the fall, so the move fields below are set in either
    // case.
    if (distance > kfMaxLedgeRun)
        if (Vantor* hero = GetVantor())
            hero->SafeSetNextMainModule(&hero->GetFall());
    // Angle of the path above the horizontal: a dir.y of 0.5 gives 1.571 - 1.047 = 0.524, or 30
    // degrees. The clamp matters because rounding can push a unit vector's component just past 1,
    // where acos returns NaN.
    mfElevation = kfHalfPi - std::acos(std::clamp(dir.y, -1.0f, 1.0f));
    mfOutStartDistance = distance;
    // Reset first, so that a zero distance or a failed FillMove leaves no row, no length and no
    // time from an earlier move.
    mInMove.iEntry = WebRushMoveParams::kNoRow;
    mInMove.fDistance = 0.0f;
    mInMove.fEndTime = 0.0f;
    mOutMove.iEntry = WebRushMoveParams::kNoRow;
    maMidMoves.Clear();
    if (distance > 0.0f) {
        // The row is picked by start surface, elevation and distance. The end time is the
        // animation's length divided by its playback rate: 1.2 seconds at rate 1.5 ends after 0.8.
        const WebRushMoveParams params(mpMoveParams);
        const int32_t row = params.FindIn(mInMove.eSurface, mfElevation, distance);
        if (FillMove(mInMove, WebRushMoveParams::TABLE_IN, row, distance))
            mInMove.fEndTime = mInMove.Channels.GetDuration() / mInMove.fRate;
        else
            mInMove.fDistance = 0.0f;
    }
    // The In travel is the whole run. Without a row the time is 0, and UpdateLedgeRun then
    // finishes on its first update.
    mfTotalTime = mInMove.iEntry != WebRushMoveParams::kNoRow ? mInMove.fEndTime : 0.0f;
    mfTravelStart = 0.0f;
}

// Sets up the run in a fixed order: the surface first, because InitLedgeRunIn looks its row up by
// it, then the ledge's end into the target ghost, then the travel, its spline and its animation.
// The clocks are set to zero last.
void VantorWebRush::EnterLedgeRun(uint32_t)
{
    mfTravelled = 0.0f;
    mInMove.eSurface = mTargetGhost.Land == kLandLedgeRunRight ? kSurfaceLedgeRunRight : kSurfaceLedgeRunLeft;
    // Along the ledge spline when one is given, else from the hero straight
    // to the target's end.
    BUVector3 a = PlayerData::GetHeroPos().GetTranslation();
    BUVector3 b = GetEndPos(mTargetGhost);
    if (mhLedgeSpline != kNoGameObjHandle && gpAPIBSpline != nullptr) {
        gpAPIBSpline->GetPos(mhLedgeSpline, nullptr, mfLedgeFrom, &a, nullptr, nullptr);
        gpAPIBSpline->GetPos(mhLedgeSpline, nullptr, mfLedgeTo, &b, nullptr, nullptr);
    }
    // From here the target ghost stands for the end of the ledge, upright and facing along the
    // run. The real destination of the rush waits in mFinalGhost, which UpdateLedgeRun takes up
    // afterwards.
    mTargetGhost.AimPos.Init(b);
    mTargetGhost.LandPos.Init(b);
    mTargetGhost.LandOri.FromUpAndWantedAt(kWorldUp, BXVector3(b) - BXVector3(a));
    SetPhysicContext(kMovingContext);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    mOutMove.eSurface = kSurfaceWallIdleLeft;
    InitMoveCamToward(false, false);
    KillWebRushFX();
    InitLedgeRunIn();
    CreateMoveSpline(nullptr);
    PlayMoveStartAnim();
    mfElapsed = 0.0f;
    mfTravelStart = 0.0f;
    mfHeightOffset = 0.0f;
    mbFromStagedEvent = 0;
}

// When the In travel's time is over, the rush starts again from STATE_MOVEIN toward mFinalGhost.
// The spline handle is dropped there, so a later ledge run that is given no spline goes straight
// instead of following this one.
void VantorWebRush::UpdateLedgeRun(float dt)
{
    UpdateMoveInfo(dt);
    if (mfElapsed >= mInMove.fEndTime) {
        mhLedgeSpline = kNoGameObjHandle;
        SetNextGhost(mFinalGhost, true, nullptr, false);
        SetNextState(STATE_MOVEIN, 0);
    }
    UpdateSelectorAndCut(dt);
}

void VantorWebRush::ExitLedgeRun(uint32_t)
{
    // Marks the In travel as used up and takes back the moving physics context that EnterLedgeRun
    // set.
    mfTravelStart = mInMove.fEndTime;
    SetPhysicContext(kAfterContext);
    StopHero();
}

// --- Wall run ---------------------------------------------------------------------------------

void VantorWebRush::EnterWallRun(uint32_t)
{
    SetPhysicContext(kMovingContext);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
}

// The run normally ends by time and goes on to the Out travel. CheckWallRunPath runs last on every
// update, even on the one where the time has run out.
void VantorWebRush::UpdateWallRun(float dt)
{
    UpdateMoveInfo(dt);
    if (mfElapsed >= mInMove.fEndTime)
        SetNextState(STATE_MOVEOUT, 0);
    UpdateSelectorAndCut(dt);
    CheckWallRunPath();
}

void VantorWebRush::ExitWallRun(uint32_t)
{
    mfTravelStart = mInMove.fEndTime;
    SetPhysicContext(kAfterContext);
    StopHero();
    // The hero now clings to the wall it ran along, so the next move starts from the matching
    // side. CheckChangeWallToWall reads this surface as its start.
    mInMove.eSurface = mOutMove.eSurface == kSurfaceWallToWallRight ? kSurfaceWallIdleRight : kSurfaceWallIdleLeft;
}

// Asks whether the wall still goes on near the path and, if it does not, restarts the rush toward
// the same target by way of STATE_MOVEIN. It relies on mvWallPlane from CheckChangeWallToWall and
// on the distance UpdateMoveInfo has just advanced.
void VantorWebRush::CheckWallRunPath()
{
    BXVector3 q = BXVector3::sZero;
    const BSplineHelper spline(mhRushSpline);
    const float ahead = mfTravelled + kfWallRunLookAhead;
    if (ahead < spline.GetLength())
        spline.GetPosAtDistance(ahead, &q, nullptr, nullptr);
    const BXVector3 n = WallNormal(mvWallPlane);
    PSRayIntersectionOut hit;
    // A hit counts only near the stored plane: a surface 0.6 away is still this wall, one 3 away
    // is something behind a gap or corner. A miss, or no physics interface, counts as the end of
    // the wall.
    const bool onWall = gpAPIPhysic != nullptr &&
                        PhysicUtil::Raycast(q, n * -kfWallRunProbe, kfWallRunProbeRadius, 0, kWallRunSurfaceMask,
                                            PlayerData::smPlayerInfo.mhHero, hit, 0) != PSRayIntersectionOut::kResultNone &&
                        std::fabs(WallDistance(mvWallPlane, hit.point)) <= kfSameWall;
    if (onWall)
        return;
    SetNextGhost(mTargetGhost, true, nullptr, false);
    SetNextState(STATE_MOVEIN, 0);
}

// --- Crawl detach -----------------------------------------------------------------------------

uint32_t VantorWebRush::ChooseCrawlDetachCue(const BXVector3& toNext, BXMatrix3& ori) const
{
    using Params = WebRushMoveParams;
    // Picks the cue by where the next target lies relative to the hero's own axes. The caller's
    // ori is written on every path: the hero's current axes, except on a ceiling, where the hero
    // is turned first.
    const Params params(mpMoveParams);
    const BXMatrix3 axes = HeroAxes(PlayerData::GetHeroPos());
    ori = axes;
    if (mInMove.eSurface == kSurfaceCrawl) {
        // On a ceiling the hero keeps its up axis and turns toward the target's horizontal
        // direction. Height is dropped so that a target far below does not spoil the facing.
        BXVector3 flat = toNext;
        flat.y = 0.0f;
        ori.FromUpAndWantedAt(axes.GetUp(), flat);
        return params.GetCrawlDetachCue(Params::DETACH_CEILING);
    }
    // With a unit vector these products are cosines: 0.5 means within 60 degrees of the axis. A
    // direction of 0.8 right and 0.3 up takes a right cue, while 0.6 right and 0.7 up fails the
    // sideways test and is judged by height below.
    BXVector3 v = toNext;
    v.TryNormalize();
    const float a = axes.GetRight() * v;
    const float b = axes.GetUp() * v;
    // The hero is head-down when its facing axis points below the horizontal. Most choices below
    // then switch to another cue, since the animation plays from the opposite pose.
    const bool inverted = axes.GetAt().y < 0.0f;
    if (a >= kfDetachSide && b < kfDetachUp)
        return params.GetCrawlDetachCue(inverted ? Params::DETACH_RIGHT_INVERTED : Params::DETACH_RIGHT);
    if (a <= -kfDetachSide && b < kfDetachUp)
        return params.GetCrawlDetachCue(inverted ? Params::DETACH_LEFT_INVERTED : Params::DETACH_LEFT);
    if (inverted && v.y < 0.0f)
        return params.GetCrawlDetachCue(Params::DETACH);
    if (b <= kfDetachAbove)
        return params.GetCrawlDetachCue(inverted ? Params::DETACH_INVERTED : Params::DETACH);
    // Only directions with b above 0.4 get here. For an inverted hero the plain cue is used, as it
    // is for a target below it.
    return params.GetCrawlDetachCue(inverted ? Params::DETACH : Params::DETACH_ABOVE);
}

// Plays the detach animation with root motion and then waits: HandleAnimEnd recognises the cue by
// mhDetachCue and moves the rush on to STATE_MOVEIN.
void VantorWebRush::EnterCrawlDetach(uint32_t)
{
    Vantor* hero = GetVantor();
    const BXMatrix4 heroPos = PlayerData::GetHeroPos();
    BXMatrix3 ori;
    const uint32_t name = ChooseCrawlDetachCue(GetEndPos(mNextGhost) - heroPos.GetTranslation(), ori);
    mhDetachCue = gpAPIResource != nullptr && name != 0
                      ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                      : kNoResourceHandle;
    // Without a detach cue the rush starts straight off the surface.
    if (hero == nullptr || mhDetachCue == kNoResourceHandle) {
        SetNextState(STATE_MOVEIN, 0);
        return;
    }
    MessageUtil::Send(mhRushCamera, CameraWebRush::kMsgStepAnimated, nullptr);
    AnimTransBone bones[kDetachTransBones] = {};
    bones[0].muiBone = VantorFall::kTransBoneHand;
    // Starts as the hero's position, which remains the fallback when the bone cannot be asked for.
    BUVector3 crawlBone = heroPos.GetTranslation();
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kCrawlBone), nullptr, nullptr, nullptr,
                                    &crawlBone);
    bones[0].mPosition = crawlBone;
    // The camera holder's frame, stood upright.
    BUVector3 holderFront(0.0f, 0.0f, 1.0f);
    BUVector3 holder(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &holderFront, &holder);
    BXMatrix3 upright;
    upright.FromUpAndWantedAt(kWorldUp, holderFront);
    bones[1].muiBone = VantorFall::kTransBoneRig;
    bones[1].mOrientation = upright;
    bones[1].mPosition = holder;
    // The hero counts as airborne from now on. This has to follow ChooseCrawlDetachCue, which
    // reads the same field to recognise a ceiling crawl.
    mInMove.eSurface = kSurfaceAir;
    AnimCuePlayParams play;
    play.muiCue = mhDetachCue;
    play.muiFlags = kDetachPlayFlags;
    play.mucTransition = kDetachTransition;
    play.mfTransitionTime = kfDetachBlend;
    hero->GetAnimTree().PlayAndMove(kMainCue, play, heroPos.GetTranslation(), ori, false, bones, kDetachTransBones);
}

// Reacts only to the end of the detach cue and leaves other cues to the base module. The check for
// kNoResourceHandle keeps an end message without a cue from matching when no detach was played.
uint32_t VantorWebRush::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || mhDetachCue == kNoResourceHandle || data->muiCue != mhDetachCue)
        return VantorModule::HandleAnimEnd(data);
    SetNextState(STATE_MOVEIN, 0);
    return 1;
}
