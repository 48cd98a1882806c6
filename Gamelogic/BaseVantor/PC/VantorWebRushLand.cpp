// How a rush ends: the end surface a target's land type leads to, and the
// hand-over into a fall that carries the rush's speed on.
#include <algorithm>
#include <cmath>

#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/WebRushInteractionData.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Land types that have no name of their own in WebRushLand_e.
constexpr uint8_t kLandLedgeWall = 3;
constexpr uint8_t kLandPerch = 4;
constexpr uint8_t kLandVerticalPerch = 5;
constexpr uint8_t kLandPole = 8;
constexpr uint8_t kLandLedgeRunLeft = 13;
constexpr uint8_t kLandLedgeRunRight = 14;
// Targets of this kind always end in a fall.
constexpr uint32_t kFallKind = 0;
// Land type 4 perches high on 75 of 99 draws.
constexpr uint32_t kPerchDrawRange = 99;
constexpr uint32_t kHighPerchBelow = 76;

// The exit speed is measured over this window around the end of the rush
// and kept at this share.
constexpr float kfExitWindow = 0.05f;
constexpr float kfExitShare = 0.8f;
// A window no wider than this gives no speed.
constexpr float kfMinExitWindow = 1e-6f;
// Fall gravity: the default, and the stronger pull past the longest rise.
constexpr float kfFallGravity = -30.0f;
// With no vertical speed the rise lasts 25 / 30 = 0.83 s. The 0.5 below equals 1 / kfMaxApexTime,
// so those two constants have to change together.
constexpr float kfApexLift = 25.0f;
constexpr float kfMaxApexTime = 2.0f;
constexpr float kfStrongGravityScale = 0.5f;
constexpr float kfMinLandingRate = 0.5f;
// Air control after a rush: acceleration, the exit speed as cap, drag.
constexpr float kfAirAccel = 20.0f;
constexpr float kfAirDrag = 1.0f;
constexpr float kfFallEntryBlend = 0.5f;
constexpr uint32_t kOutdoorContext = 0;

} // namespace

// Maps a target to the surface the rush ends on. The fall kind overrides any land type. Land type
// 4 draws a random number, so a second call may answer differently and the result has to be kept.
uint32_t VantorWebRush::FindEndType(const WebRushGhost& ghost) const
{
    if (ghost.Type == kFallKind)
        return kSurfaceAir;
    // A non-finite x marks the camera target as unset. With one set, both sided wall types end in
    // the plain wall idle.
    const bool cameraTarget = std::isfinite(mvCameraTarget.x);
    switch (ghost.Land) {
    case WEBRUSHLAND_GROUND:
        return kSurfaceGround;
    case WEBRUSHLAND_WALL_A:
        return cameraTarget ? kSurfaceWallIdle : kSurfaceWallIdleLeft;
    case WEBRUSHLAND_WALL_B:
        return cameraTarget ? kSurfaceWallIdle : kSurfaceWallIdleRight;
    case kLandLedgeWall:
        return kSurfaceWallIdle;
    case kLandPerch:
        // The draw lies in 1..99: 75 still gives the high perch, 76 gives the ledge.
        return MathUtil::smRandGen.Rand() % kPerchDrawRange + 1 < kHighPerchBelow ? kSurfaceHighPerch
                                                                                  : kSurfaceLedge;
    case kLandVerticalPerch:
        return kSurfacePerch;
    case WEBRUSHLAND_WALL_NEAR:
        return kSurfaceWall;
    case WEBRUSHLAND_CEILING:
        return kSurfaceCrawl;
    case kLandPole:
        return kSurfaceLedge;
    case kLandLedgeRunLeft:
        return kSurfaceLedgeRunLeft;
    case kLandLedgeRunRight:
        return kSurfaceLedgeRunRight;
    default:
        return kSurfaceAir;
    }
}

// Averages the speed over the window rather than over one frame. At 1.0 s of a 1.0 s rush the
// window is 0.95 to 1.0; 1 m covered in it is 20 m/s, and the 0.8 share leaves 16 before the cap.
float VantorWebRush::ComputeExitSpeed() const
{
    const float a = std::max(mfElapsed - kfExitWindow, 0.0f);
    const float b = std::min(mfElapsed + kfExitWindow, mfTotalTime);
    // Also catches a negative width: more than 0.05 s past mfTotalTime, a lies beyond b.
    if (b - a <= kfMinExitWindow)
        return 0.0f;
    const float speed = (GetPositionByTime(b) - GetPositionByTime(a)) / (b - a) * kfExitShare;
    const bool outdoor = PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext;
    return std::min(speed, outdoor ? skfMaxVel : skfMaxIndoorVel);
}

float VantorWebRush::ComputeFallGravity(const BXVector3& exitVelocity, float* apexTime)
{
    float apex = (kfApexLift + exitVelocity.y) / -kfFallGravity;
    const float gravity = apex > kfMaxApexTime ? (-kfApexLift - exitVelocity.y) * kfStrongGravityScale : kfFallGravity;
    apex = std::min(apex, kfMaxApexTime);
    if (apexTime != nullptr)
        *apexTime = apex;
    return gravity;
}

// Ends the rush in a fall. UpdateMoveInfo calls it when the path is blocked, HandOverSurface for
// surfaces it has no case for. Without a matching landing row the fall simply starts with no cue
// and rate 1.
void VantorWebRush::TransitionToFall(uint32_t surface)
{
    const WebRushMoveParams params(mpMoveParams);
    WebRushMoveParams::TravelArgs landing;
    const int32_t row = params.FindLanding(surface, mfElevation, GetSplineLength());
    ResourceHandle cue = kNoResourceHandle;
    if (row != WebRushMoveParams::kNoRow && params.GetRow(WebRushMoveParams::TABLE_LANDING, row, landing) &&
        gpAPIResource != nullptr)
        cue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, landing.uiAnimCue);

    // The velocity follows the hero's facing, not the path, so only a pitched hero leaves with
    // vertical speed.
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    mvExitVelocity = hero.GetRow(2) * ComputeExitSpeed();
    float apex = 0.0f;
    const float gravity = ComputeFallGravity(mvExitVelocity, &apex);
    // Gravity and mvExitVelocity change even when the hero check below ends the method.
    PhysicUtil::SetGravity(0.0f, gravity, 0.0f);
    float rate = 1.0f;
    // Fits the cue's first animation to the rise: 1.0 s over 0.83 s plays at rate 1.2, while 0.3 s
    // would give 0.36 and is raised to 0.5.
    if (apex > 0.0f && cue != kNoResourceHandle && gpAPIAnimation != nullptr)
        rate = std::max(kfMinLandingRate, gpAPIAnimation->AnimationGetDuration(AnimUtil::GetCueFirstAnim(cue)) / apex);

    Vantor* vantor = GetVantor();
    if (vantor == nullptr)
        return;
    AirControlHelper& air = vantor->GetAirControl();
    air.mfHighSpeedAccel = kfAirAccel;
    // Only horizontal speed counts: (3, 10, 4) gives a cap of 5.
    air.mfMaxSpeed = std::sqrt(mvExitVelocity.x * mvExitVelocity.x + mvExitVelocity.z * mvExitVelocity.z);
    air.mfReleaseDrag = kfAirDrag;
    VantorFall::EntryParams& entry = vantor->GetFall().GetEntryParams();
    // Clears the whole block first, so no value of an earlier fall survives in a field that is not
    // set below.
    entry = VantorFall::EntryParams();
    entry.muiEntryCue = cue;
    entry.mfBlendTime = kfFallEntryBlend;
    entry.mbAerialFallAfterEntry = PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext ? 1 : 0;
    entry.mbAerialFallBlendStart = 0;
    entry.mbGravityRamp = 0;
    entry.mfEntryValue2 = rate;
    vantor->SafeSetNextMainModule(&vantor->GetFall());
}

// --- Target verdict and landing ---------------------------------------------------------------

namespace {

constexpr GameObjHandle kLandSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr uint32_t kMsgWebRushLand = 0x89532224;
constexpr uint32_t kMsgCameraToWall = 0xD87DE869;
constexpr uint32_t kMsgCameraLandBlend = 0x35AF620D;
constexpr uint32_t kHeroModuleOwnerFlags = 0x80000001;
constexpr uint32_t kLandCue = 0xB37092DC;
constexpr uint32_t kLandPlayFlags = 0x18;
constexpr uint8_t kLandTransition = 2;
constexpr float kfIndoorWallLandBlend = 0.2f;
constexpr float kfLandBlendCueBlend = 0.2f;
constexpr uint32_t kIndoorContext = 1;
constexpr uint32_t kLandBlendCueOffset = 60;
// A landing shorter than this counts as done.
constexpr float kfMinLandingDuration = 1e-6f;
constexpr uint32_t kFlagGround = 0x1;
constexpr uint32_t kFlagPerched = 0x800;
constexpr uint32_t kLandStateFlags = 0x8020;
constexpr uint8_t kLandNone = 11;
constexpr uint32_t kMoveInputX = 51;
constexpr uint32_t kMoveInputY = 52;
constexpr uint32_t kSwingInput = 54;
constexpr uint32_t kInputMask = 0x80;
constexpr uint32_t kLeaveLand = BaseObject::kFirstSpecialState;
constexpr float kfFlatForward = 1e-12f;

// Infinity stands for "unset" and is tested with isfinite on x. Zero could not serve, being a
// valid offset.
BXVector3 InfiniteOffset()
{
    const float inf = std::numeric_limits<float>::infinity();
    return BXVector3(inf, inf, inf);
}

uint32_t LandSend(GameObjHandle to, uint32_t id, void* data)
{
    if (gpAPILogic == nullptr || to == kNoGameObjHandle)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

bool IsWallLandType(uint8_t land)
{
    return land == WEBRUSHLAND_WALL_A || land == WEBRUSHLAND_WALL_B;
}

} // namespace

// Asks the target's linked object how the landing should go. The object answers by writing
// mucVerdict into data, which lives on the stack and is read right after the send. True means the
// landing is settled elsewhere; false lets the normal one go on.
bool VantorWebRush::CheckWebRushInteraction()
{
    const GameObjHandle object = mTargetGhost.Register.LinkedObject;
    if (object == kNoGameObjHandle)
        return false;
    WebRushInteractionData data;
    data.muiRegister = mTargetGhost.Register.Object;
    // Tells the object where the rush goes next: the final target first, then the next one unless
    // it is aimed at this same object. Infinity means no such point.
    if (mFinalGhost.IsValid())
        data.mvPoint = GetEndPos(mFinalGhost);
    else if (mNextGhost.IsValid() && mNextGhost.AimPos.GetObjHandle() != object)
        data.mvPoint = GetEndPos(mNextGhost);
    else
        data.mvPoint = InfiniteOffset();
    LandSend(object, kMsgWebRushLand, &data);
    switch (data.mucVerdict) {
    case WebRushInteractionData::kTakenOver:
        return true;
    case WebRushInteractionData::kInteractAfterLand:
        // Only remembered here; ExitLand starts the interaction.
        mbInteractAfterLand = 1;
        return false;
    case WebRushInteractionData::kRunModule: {
        Vantor* hero = GetVantor();
        if (hero == nullptr)
            return true;
        if (data.mpModule == nullptr) {
            hero->SafeSetNextMainModule(&hero->GetFall());
            return true;
        }
        data.mpModule->RegisterOwner(hero, nullptr, kHeroModuleOwnerFlags);
        hero->SafeSetNextMainModule(data.mpModule);
        return true;
    }
    default:
        return false;
    }
}

// Takes the object's verdict first, then works out the look offset for wall landings that have an
// action point. HandOverSurface later passes that offset to wall idle.
bool VantorWebRush::OnLandEvent()
{
    if (CheckWebRushInteraction())
        return true;
    // Reset ahead of the early returns, so a landing without an action point can't reuse an older
    // offset.
    mvLandOffset = InfiniteOffset();
    if (!IsWallLandType(mTargetGhost.Land) || mbActionLandPointSet == 0)
        return false;
    const BXVector3 end = GetEndPos(mTargetGhost);
    mvLandOffset = mActionLandPoint.GetPos() - end;
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn ray;
    ray.start = end;
    // The ray spans exactly the way from the rush's end to the action point. A hit means the view
    // is blocked and drops the offset; the hero is ignored.
    ray.rayVector = mvLandOffset;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(ray, hit) != PSRayIntersectionOut::kResultNone)
        mvLandOffset = InfiniteOffset();
    return false;
}

// Starts the landing. The resets have to come before OnLandEvent, which may set
// mbInteractAfterLand and mvLandOffset, and miLandingEntry has to be found before PlayLanding
// reads it.
void VantorWebRush::EnterLand(uint32_t)
{
    KillWebRushFX();
    // These bits are added to the word; ExitLand later overwrites all of it, which removes them.
    if (mOutMove.eSurface == kSurfaceGround)
        muiStateFlags |= kFlagGround;
    if (mOutMove.eSurface == kSurfaceLedge)
        muiStateFlags |= kFlagPerched;
    StopHero();
    mbInteractAfterLand = 0;
    mvLandOffset = InfiniteOffset();
    OnLandEvent();
    if (IsWallLandType(mTargetGhost.Land))
        LandSend(mhRushCamera, CameraWebRush::kMsgStepAnimated, nullptr);
    // mInMove takes the surface a following move starts from, while mOutMove keeps the one for the
    // landing row and the hand-over. The wall sides swap: type A can end as left idle but starts
    // as right, B the reverse. Other landings leave mInMove alone.
    if (mOutMove.eSurface == kSurfaceHighPerch)
        mInMove.eSurface = kSurfaceLedge;
    else if (mTargetGhost.Land == WEBRUSHLAND_WALL_A)
        mInMove.eSurface = kSurfaceWallIdleRight;
    else if (mTargetGhost.Land == WEBRUSHLAND_WALL_B)
        mInMove.eSurface = kSurfaceWallIdleLeft;
    const WebRushMoveParams params(mpMoveParams);
    miLandingEntry = params.FindLanding(mOutMove.eSurface, mfElevation, GetSplineLength());
    PlayLanding();
}

// Plays the landing cue and snaps the hero to the target's end and orientation, then asks for a
// camera blend. If the row can't be filled, none of this happens.
void VantorWebRush::PlayLanding()
{
    Vantor* hero = GetVantor();
    MoveInfo landing;
    if (hero == nullptr || !FillMove(landing, WebRushMoveParams::TABLE_LANDING, miLandingEntry, 0.0f))
        return;
    AnimCuePlayParams play;
    play.muiCue = landing.hAnimCue;
    play.muiFlags = kLandPlayFlags;
    play.mucTransition = kLandTransition;
    play.mfTransitionTime = landing.fBlendTime;
    if (PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext && IsWallLandType(mTargetGhost.Land))
        play.mfTransitionTime = kfIndoorWallLandBlend;
    hero->GetAnimTree().Play(kLandCue, play);
    const BUVector3 up = mTargetGhost.LandOri.GetUp();
    const BUVector3 at = mTargetGhost.LandOri.GetAt();
    const BUVector3 end = GetEndPos(mTargetGhost);
    GLAPIGameObj::SetPos(kLandSelf, nullptr, &up, &at, &end);
    // The hero's part is complete here; only the camera blend is skipped.
    if (PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext || mhStartCue == kNoResourceHandle ||
        mpMoveParams == nullptr || gpAPIResource == nullptr)
        return;
    CameraHolder::CameraAnimRequest request{};
    request.mPlay.muiCue = gpAPIResource->FindResourceFromCRC(
        CM_RESOURCE_ANIMATION_CUE, mpMoveParams->ReadField<uint32_t>(kLandBlendCueOffset, kNoResourceHandle));
    request.mPlay.mfTransitionTime = kfLandBlendCueBlend;
    request.mhRequester = hero->GetHandle();
    LandSend(PlayerData::smPlayerInfo.mhCameraHolder, kMsgCameraLandBlend, &request);
}

// Share of the landing cue played: 0.3 s of 0.6 s gives 0.5. A missing hero, API or row and a cue
// without length all count as done, so that UpdateLand does not wait for an animation that can't
// finish.
float VantorWebRush::GetLandingProgress() const
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIAnimation == nullptr || miLandingEntry == WebRushMoveParams::kNoRow)
        return 1.0f;
    AnimCueGetParams cue;
    cue.muiTree = hero->GetAnimTree().GetTree();
    cue.muiNameCRC = kLandCue;
    const bool inTransition =
        gpAPIAnimation->AnimCueGetStatus(kLandSelf, nullptr, cue) == AnimTreeHelper::kCueStatusInTransition;
    const float time = inTransition ? gpAPIAnimation->AnimCueInTransitionGetTime(kLandSelf, nullptr, cue)
                                    : gpAPIAnimation->AnimCueGetTime(kLandSelf, nullptr, cue);
    const float duration = gpAPIAnimation->AnimCueGetDuration(kLandSelf, nullptr, cue, CM_RESOURCE_HANIM);
    if (duration <= kfMinLandingDuration)
        return 1.0f;
    return time / duration;
}

// Looks each frame for a way out of the landing, in order of priority: queued rush, combat, jump,
// wall run, then movement input or the end of the animation. The first four return at once, so
// their order decides which wins.
void VantorWebRush::UpdateLand(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(hero->GetHandle(), nullptr, kMsgPlaceAtEnd, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    StopHero();
    // This land type holds the hero at the end: no queued rush, input or finished animation is
    // looked at.
    if (mTargetGhost.Land == kLandNone)
        return;
    if (mbNextPending != 0) {
        GoToState(STATE_MOVEIN);
        return;
    }
    // Combat and jumps start from the player's input.
    if (gpAPIInput != nullptr && hero->GetCombat().CheckCombat(dt))
        return;
    const bool jumpable = mTargetGhost.Land == WEBRUSHLAND_GROUND || mTargetGhost.Land == kLandPole;
    if (gpAPIInput != nullptr && jumpable && hero->GetJump().CheckJump(dt))
        return;
    if (IsWallLandType(mTargetGhost.Land) && PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext &&
        gpAPIInput != nullptr && gpAPIInput->GetInput(kSwingInput, kInputMask) != 0.0f) {
        hero->GetWallRun().ForceWallRun(GetEndPos(mTargetGhost), mTargetGhost.LandOri.GetUp());
        return;
    }
    // Movement input cuts a ground landing short. There is no return, so the progress test and
    // CheckTransition still run in this frame.
    if (mTargetGhost.Land == WEBRUSHLAND_GROUND && gpAPIInput != nullptr &&
        (gpAPIInput->GetInput(kMoveInputX, kInputMask) != 0.0f || gpAPIInput->GetInput(kMoveInputY, kInputMask) != 0.0f))
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
    if (GetLandingProgress() >= 1.0f)
        HandOverSurface(mOutMove.eSurface);
    hero->CheckTransition(Vantor::CHECK_WEBRUSH, dt);
}

// Passes the hero on by landing surface. The perches get their point and orientation before the
// module switch; wall idle and crawl are only forced, with no switch made here.
void VantorWebRush::HandOverSurface(uint32_t surface)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BXVector3 end = GetEndPos(mTargetGhost);
    const bool offset = std::isfinite(mvLandOffset.x);
    BXVector3* look = offset ? &mvLandOffset : nullptr;
    switch (surface) {
    case kSurfaceGround:
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return;
    case kSurfaceWall:
    case kSurfaceCrawl:
        hero->GetCrawl().SetForceCrawl(true, kNoResourceHandle);
        return;
    case kSurfaceWallIdle:
        hero->GetWallIdle().ForceWallIdle(end, mTargetGhost.LandOri, true, look, false, false, !offset);
        return;
    // The third argument is true for left and false for right. TransitionToWall follows the same
    // rule, with wall type A as true.
    case kSurfaceWallIdleLeft:
    case kSurfaceWallToWallLeft:
        hero->GetWallIdle().ForceWallIdle(end, mTargetGhost.LandOri, true, look, false, false, false);
        return;
    case kSurfaceWallIdleRight:
    case kSurfaceWallToWallRight:
        hero->GetWallIdle().ForceWallIdle(end, mTargetGhost.LandOri, false, look, false, false, false);
        return;
    case kSurfaceLedge:
    case kSurfaceHighPerch: {
        BXMatrix3 ori;
        GetPerchOri(ori);
        hero->GetPerch().SetForcedPerch(end, ori, mTargetGhost.LandPos.GetObjHandle());
        hero->SafeSetNextMainModule(&hero->GetPerch());
        return;
    }
    case kSurfacePerch: {
        // A copy, so moving the point to the current end leaves the target's LandPos unchanged.
        PositionHelper point = mTargetGhost.LandPos;
        point.Init(end);
        hero->GetVerticalPerch().SetPerch(point, mTargetGhost.LandOri);
        hero->SafeSetNextMainModule(&hero->GetVerticalPerch());
        return;
    }
    // Air and both ledge runs arrive here. The surface is passed on because it selects the landing
    // row.
    default:
        TransitionToFall(surface);
        return;
    }
}

// Starts a deferred interaction, and tells the camera only when an ordinary rush state follows,
// not when there is none or a special one.
void VantorWebRush::ExitLand(uint32_t next)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr && mbInteractAfterLand != 0)
        hero->GetInteraction().ForceInteraction(mTargetGhost.Register.Object);
    if (next != kNoState && next < kLeaveLand)
        LandSend(mhRushCamera, CameraWebRush::kMsgStepAnimated, nullptr);
    mbLanded = 1;
    muiStateFlags = kLandStateFlags;
}

// Forces wall idle directly at the target's LandPos, with no look offset. The hero is sent the
// camera message only when a camera target is set.
void VantorWebRush::TransitionToWall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (std::isfinite(mvCameraTarget.x))
        LandSend(PlayerData::smPlayerInfo.mhHero, kMsgCameraToWall, nullptr);
    hero->GetWallIdle().ForceWallIdle(mTargetGhost.LandPos.GetPos(), mTargetGhost.LandOri,
                                      mTargetGhost.Land == WEBRUSHLAND_WALL_A, nullptr, false, false, false);
}

// Builds an upright orientation from the hero's heading: (0.6, 0.8, 0) flattens to (0.6, 0, 0) and
// normalizes to (1, 0, 0).
void VantorWebRush::GetPerchOri(BXMatrix3& ori) const
{
    BXVector3 forward = PlayerData::GetHeroPos().GetRow(2);
    forward.y = 0.0f;
    // A hero facing straight up or down has no heading left to normalize, so the target's
    // orientation is used.
    if (forward * forward > kfFlatForward) {
        forward.Normalize();
        ori.FromAtAndWantedUp(forward, BXVector3(0.0f, 1.0f, 0.0f));
        return;
    }
    ori = mTargetGhost.LandOri;
}
