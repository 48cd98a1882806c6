/*
 * Runs the module's five states: arrival from a swing, the steady run, the hoist, the launch over
 * the edge and the turn onto another surface. Each Enter method sets the physics context, velocity
 * and animation that its Update relies on, so it has to come first. The updates ask the hero for a
 * transition or look for obstacles, and a transition that is taken ends most of them early.
 * mTreeHelper is shared by the states and is rebound when the tree restarts. The surface change
 * reads the pose left in the members by ChangeSurface.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWallRun.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Names aside, the steady WallRun state uses the idle context, and the other four states use this
// one.
constexpr uint32_t kuiPhysicContextRun = 7;
constexpr uint32_t kuiPhysicContextIdle = 6;
constexpr uint32_t kuiSwingInCueFlags = 0x18;
constexpr uint32_t kuiLoopCueFlags = 0x10;
constexpr float kfRunCueBlend = 0.1f;
constexpr uint32_t kuiRunCueLastWord = 3;
// The overlay fades out at this rate once the run is under way.
constexpr float kfOverlayFadeRate = 0.75f;
constexpr uint32_t kuiTopOutCueFlags = 0x18;
constexpr float kfTopOutCueBlend = 0.1f;
constexpr uint32_t kuiTopOutCueLastWord = 1;
constexpr uint32_t kuiTopOutRootMotionFlags = 0x44;
// The fall's entry cue preset by the top-out, and the landing on top.
constexpr uint32_t kFallEntryCueName = 0x2F695436;
constexpr float kfFallEntryBlend = 0.05f;
constexpr uint32_t kLandOnTopCueName = 0xDA9EB481;
constexpr float kfMinHorizontalSpeedSq = 0.01f;
constexpr float kfMinLaunchSq = 1.0e-12f;
constexpr float kfOriByVelFactor = 0.5f;
// The surface change's ratio when its cue has no duration, and the time
// left below which the velocity is taken per step.
constexpr float kfNoDuration = 1.0e-6f;
constexpr float kfMinTimeLeft = 0.001f;
constexpr float kfChangeBlend = 0.05f;
constexpr float kfChangeFloorSecondBlend = 0.1f;
constexpr uint32_t kuiTreeFlags = 1;
constexpr uint32_t kuiTreeLastWord = 1;
constexpr uint32_t kuiChangeCueFlags = 16;
constexpr uint32_t kuiRopeKillSwap = 5;

BXMatrix3 HeroOri()
{
    BXMatrix3 ori;
    for (int row = BXMatrix3::kRightRow; row <= BXMatrix3::kAtRow; ++row)
        ori.SetRow(row, PlayerData::smHeroPos.GetRow(row));
    return ori;
}

void SetVelocity(const BXVector3& velocity)
{
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
}

BXVector3 GetVelocity()
{
    BUVector3 linear(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, linear);
    return linear;
}

} // namespace

// --- SwingToWallRun ---------------------------------------------------------------

void VantorWallRun::EnterSwingToWallRun(uint32_t previous)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextRun);
    SetRootMotion(BXVector3::sOne, 0);
    SendToCamera(kMsgCamTopOut, 0);
    const BXMatrix3 ori = HeroOri();
    const BXVector3 front = ori.GetAt();
    // A front that points at all upwards picks the rising entry cue; a level or falling one picks
    // the other.
    const ResourceHandle cue = mahAnims[front.y > 0.0f ? AnimSwingInUp : AnimSwingInLevel];
    // Coming back from a top-out the hero heads straight up, whatever his front; otherwise the
    // arrival angle decides.
    const BXVector3 wanted = previous != STATE_WALLTOPOUT ? StartRunDirection(front, mvWallNormal) : BXVector3::sUnitY;
    BXMatrix3 start;
    start.FromUpAndWantedAt(mvWallNormal, wanted);
    InitAnimTree(&mvWallPoint, &start);
    mTreeHelper.BlenderSetFade(kBlenderFade, 0.0f, 0.0f, 0);
    mTreeHelper.Play(kLayerRun, AnimCuePlay(cue, kuiSwingInCueFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f, kuiRunCueLastWord));
    // Clears the arrival speed so that it does not carry on along the new wall.
    SetVelocity(BXVector3::sZero);
}

// Tilts the run more the closer the arrival is to parallel with the wall. It needs a normal that
// is not vertical, since the sideways axis comes from a cross product with world up.
BXVector3 VantorWallRun::StartRunDirection(const BXVector3& front, const BXVector3& n)
{
    const float d = front * n;
    // 0.8 is about 37 degrees from the normal's line, and fabs accepts a front on either side of
    // the wall.
    if (std::fabs(d) >= kfHeadOnDot)
        return BXVector3::sUnitY;
    BXVector3 side = n.Cross(BXVector3::sUnitY);
    side.TryNormalize();
    BXVector3 upAlong = side.Cross(n);
    upAlong.TryNormalize();
    // The tilt reaches its full 60 degrees once the dot falls to 0.3. A dot of 0.6 gives 0.4,
    // which is 24 degrees.
    const float k = std::clamp((kfHeadOnDot - std::fabs(d)) * 2.0f, 0.0f, 1.0f);
    // The sign follows the side the front leans to; a dot of exactly zero falls in the first case.
    const float angle = front * side >= 0.0f ? -k * kfMaxRunAngle : k * kfMaxRunAngle;
    BXVector3 wanted;
    wanted.Rotate(upAlong, n, angle);
    return wanted;
}

void VantorWallRun::UpdateSwingToWallRun(float dt)
{
    // A transition that is taken ends the update, so the obstacle check cannot replace the state
    // it asked for.
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->CheckTransition(Vantor::CHECK_WALLRUN_FROMSWING, dt))
        return;
    CheckObstacleTransitions();
}

// --- WallRun ----------------------------------------------------------------------

void VantorWallRun::EnterWallRun(uint32_t previous)
{
    InitAnimTree(nullptr, nullptr);
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextIdle);
    // One cue record is filled step by step and then reused for the overlay, so changes to its
    // transition below affect both layers.
    AnimCuePlay cue(mahAnims[AnimLoop], kuiLoopCueFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f, kuiRunCueLastWord);
    if (mbFromCrawl) {
        cue.muiCue = mahAnims[AnimFromCrawl];
        cue.mucTransition = AnimCueParams::kTransitionBlend;
        cue.mfTransitionTime = kfRunCueBlend;
    }
    // After a hoist or surface change the cue already on the run layer is left to play on. After
    // the swing-in the new cue keeps its transition, and from any other state it blends over 0.1,
    // which also replaces the crawl's blend type.
    if (previous != STATE_OBSTACLEHOIST && previous != STATE_CHANGESURFACE) {
        if (previous != STATE_SWINGTOWALLRUN) {
            cue.mucTransition = AnimCueParams::kTransitionBlendEnded;
            cue.mfTransitionTime = kfRunCueBlend;
        }
        mTreeHelper.Play(kLayerRun, cue);
    }
    // An overlay starts at full weight and is faded by UpdateWallRun; without one the blender is
    // set to zero, so no weight is left over from before.
    if (mhOverlayAnim != kNoResourceHandle) {
        cue.muiCue = mhOverlayAnim;
        mTreeHelper.Play(kLayerOverlay, cue);
        mfOverlayWeight = 1.0f;
        mTreeHelper.BlenderSetFade(kBlenderFade, mfOverlayWeight, 0.0f, 0);
    } else {
        mTreeHelper.BlenderSetFade(kBlenderFade, 0.0f, 0.0f, 0);
    }
    // Detection runs once on entry, ahead of the first update, which steers by mvSurfaceNormal.
    UpdateSurfaceDetection();
}

void VantorWallRun::UpdateWallRun(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // While the cue from the crawl is still playing the transition check is skipped altogether, so
    // it cannot cut the entry short; steering and obstacles still run.
    if (mTreeHelper.GetPlaying(kLayerRun) != mahAnims[AnimFromCrawl] &&
        hero->CheckTransition(Vantor::CHECK_WALLRUN, dt))
        return;
    BXVector3 front;
    UpdateRunDirection(dt, mvSurfaceNormal, front, nullptr);
    // The velocity is set anew on each update from the steered front, so earlier speed does not
    // build up.
    SetVelocity(front * ReadParam(kRunSpeedOffset));
    if (mhOverlayAnim != kNoResourceHandle && mfOverlayWeight > 0.0f) {
        // At 0.75 per second the fade takes about 1.33 seconds; a step of 0.02 removes 0.015. The
        // floor of zero lets the test below catch the end.
        mfOverlayWeight = std::max(mfOverlayWeight - kfOverlayFadeRate * dt, 0.0f);
        mTreeHelper.BlenderSetFade(kBlenderFade, mfOverlayWeight, 0.0f, 0);
        if (mfOverlayWeight <= 0.0f) {
            // The query is pointed at the overlay layer, so the run layer's cue is not the one
            // stopped. This happens once, as the weight is then zero and the outer test fails.
            AnimCueGetParams overlay = mTreeHelper.GetCueQuery();
            overlay.muiNameCRC = kLayerOverlay;
            gpAPIAnimation->AnimCueStop(kSelf, nullptr, overlay);
        }
    }
    CheckObstacleTransitions();
}

void VantorWallRun::ExitWallRun(uint32_t)
{
    // Clearing the overlay keeps a later entry from playing it again unless it has been set anew.
    mhOverlayAnim = kNoResourceHandle;
    KillWebRopes(kuiRopeKillSwap);
}

// --- ObstacleHoist ----------------------------------------------------------------

void VantorWallRun::EnterObstacleHoist(uint32_t)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextRun);
    SetVelocity(BXVector3::sZero);
    // The hoist can also start from the swing-in or a surface change, where ExitWallRun has not
    // cleared the overlay.
    mhOverlayAnim = kNoResourceHandle;
    mbSteerInHoist = true;
}

// Holds the hoist while the web-swing input is down; letting go leads to the fall. Steering lasts
// until CreateWebRope clears mbSteerInHoist.
void VantorWallRun::UpdateObstacleHoist(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_WALLRUN_TOPOUT, dt))
        return;
    if (gpAPIInput->GetInput(kInputWebSwing, kInputMask) == 0.0f) {
        FallUnlessAerial();
        return;
    }
    if (!mbSteerInHoist)
        return;
    BXVector3 front;
    // The front is not used for a velocity here, unlike in UpdateWallRun; the call is made for its
    // steering alone.
    UpdateRunDirection(dt, PlayerData::smHeroPos.GetRow(BXMatrix3::kUpRow), front, nullptr);
}

// --- WallTopOut -------------------------------------------------------------------

void VantorWallRun::EnterWallTopOut(uint32_t)
{
    Vantor* hero = GetVantor();
    muiStateFlags |= kStateFlagAirborne;
    SendToCamera(kMsgCamTopOut, 1);
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextRun);
    mfTopOutTime = 0.0f;
    if (hero != nullptr) {
        hero->GetAnimTree().Play(kBlenderMain, AnimCuePlay(mahAnims[AnimTopOut], kuiTopOutCueFlags,
                                                           AnimCueParams::kTransitionBlendEnded, kfTopOutCueBlend,
                                                           0.0f, 1.0f, 1.0f, kuiTopOutCueLastWord));
        // The fall's entry is filled in now, ahead of its use, so that it is ready when the
        // top-out ends in a fall.
        VantorFall::EntryParams& fall = hero->GetFall().GetEntryParams();
        fall.muiEntryCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kFallEntryCueName);
        fall.mbRootMotion = 1;
        fall.mfBlendTime = kfFallEntryBlend;
        fall.mbAerialFallAfterEntry = 0;
        fall.mbAerialFallBlendStart = 0;
        fall.mbGravityRamp = 1;
        fall.mfEntryValue2 = 1.0f;
        hero->GetGroundMove().SetLandAnim(
            gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kLandOnTopCueName), FLT_MAX);
    }
    // Launch over the edge: the velocity turned a quarter about the wall's
    // horizontal tangent, flattened, at the top-out speed.
    const BXMatrix3 ori = HeroOri();
    const BXVector3 up = ori.GetUp();
    BXVector3 tangent(up.z, 0.0f, -up.x);
    tangent.TryNormalize();
    BXVector3 velocity = GetVelocity();
    // The sign flips with the vertical speed, so a rising and a sinking hero are both sent to the
    // same side of the wall.
    velocity.Rotate(tangent, velocity.y > 0.0f ? skfHalfPi : -skfHalfPi);
    velocity.y = 0.0f;
    // A velocity with no horizontal part left has no direction to stretch, so it stays at zero.
    if (velocity.SquaredLength() > kfMinLaunchSq)
        velocity.SetLength(kfTopOutSpeed);
    // Added after the length is set, so the lift comes on top: a hero running upwards leaves at 12
    // across and 20 up, while one running nearly level gets no lift.
    if (ori.GetAt().y > kfTopOutFrontUpY)
        velocity.y = kfTopOutUpSpeed;
    SetVelocity(velocity);
    SetRootMotion(BXVector3::sOne, kuiTopOutRootMotionFlags);
}

// Brings the hero upright, turns him towards his travel and lets the transition check decide what
// follows.
void VantorWallRun::UpdateWallTopOut(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BXMatrix3 ori = HeroOri();
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(-ori.GetUp(), ori.GetAt());
    if (mfTopOutTime < kfTopOutStraightenTime) {
        BXMatrix3 target;
        target.FromAtAndWantedUp(-ori.GetUp(), BXVector3::sUnitY);
        // The blend starts from the current pose on each update, not from the launch pose, so the
        // ratio is a share of what is left: at 0.35 seconds half the remaining tilt goes. It
        // reaches 1 at 0.7, which completes the turn.
        const float ratio = std::min(1.0f, (mfTopOutTime + dt) / kfTopOutStraightenTime);
        BXMatrix3 turned;
        turned.Slerp(frame, target, ratio);
        frame = turned;
    }
    mfTopOutTime += dt;
    BXVector3 velocity = GetVelocity();
    velocity.y = 0.0f;
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    // Below a horizontal speed of 0.1 the direction of travel means little, so the hero keeps his
    // heading.
    if (velocity.SquaredLength() > kfMinHorizontalSpeedSq)
        UpdateOriByVelWithMoveHelper(dt, hero->GetFall().GetMoveHelper(), &position, &frame, kfOriByVelFactor);
    // The frame holds the front as its up and the negated up as its front.
    const BXVector3 up = -frame.GetAt();
    const BXVector3 front = frame.GetUp();
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, nullptr);
    // Checked last, so that it sees the advanced mfTopOutTime and the new pose.
    hero->CheckTransition(Vantor::CHECK_WALLRUN_TOPOUT, dt);
}

// --- ChangeSurface ----------------------------------------------------------------

void VantorWallRun::EnterChangeSurface(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextRun);
    SetRootMotion(BXVector3::sOne, 0);
    AnimTreeHelper& tree = hero->GetAnimTree();
    AnimCuePlay cue(mahAnims[AnimTree], kuiTreeFlags, AnimCueParams::kTransitionBlendEnded, kfChangeBlend, 0.0f, 1.0f,
                    1.0f, kuiTreeLastWord);
    unsigned int played = 0;
    // For a floor the target position and orientation go along with the play call, and
    // UpdateChangeSurface then does nothing. For walls and ceilings that update moves and turns
    // the hero.
    if (mbToFloor) {
        cue.mfStartTime = kfChangeFloorSecondBlend;
        played = tree.PlayAndMove(kBlenderMain, cue, mvTargetPos, mTargetOri, true, nullptr, 0);
    } else {
        played = tree.Play(kBlenderMain, cue);
    }
    // The helper must be bound to the tree just started before the change cue is played on its
    // layer.
    mTreeHelper = AnimTreeHelper(played, kSelf);
    mTreeHelper.Play(kLayerRun,
                     AnimCuePlay(mhChangeAnim, kuiChangeCueFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f, kuiRunCueLastWord));
    SetVelocity(BXVector3::sZero);
}

float VantorWallRun::SurfaceChangeRatio(float time, float duration)
{
    // Written as a negated test so that a NaN duration also ends up here, with zero and negative
    // ones.
    if (!(duration > kfNoDuration))
        return 1.0f;
    const float ratio = time / duration;
    // A NaN time would pass through the clamp, so it is caught first. Normally 0.3 seconds of a
    // 0.4 second cue gives 0.75.
    return std::isnan(ratio) ? 1.0f : std::clamp(ratio, 0.0f, 1.0f);
}

// Turns and moves the hero in step with the cue, so that he arrives at mvTargetPos as it ends.
void VantorWallRun::UpdateChangeSurface(float dt)
{
    if (mbToFloor)
        return;
    const float duration = mTreeHelper.GetDuration(kLayerRun);
    const float time = mTreeHelper.GetTime(kLayerRun);
    BXMatrix3 ori;
    // Blends between the two stored poses and not from the current one, so the turn stays tied to
    // the cue's time.
    ori.Slerp(mStartOri, mTargetOri, SurfaceChangeRatio(time, duration));
    const BXVector3 up = ori.GetUp();
    const BXVector3 front = ori.GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, nullptr);
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    const float left = duration - time;
    // The speed is the remaining distance over the remaining time, worked out afresh so that drift
    // is corrected: 1.2 away with 0.3 seconds left gives 4. In the last millisecond dt takes over,
    // which closes the gap in one step instead of dividing by almost nothing.
    const float divisor = left > kfMinTimeLeft ? left : dt;
    if (divisor > 0.0f)
        SetVelocity((mvTargetPos - position) * (1.0f / divisor));
    // Obstacles are also checked during the turn, so one surface change can lead straight into a
    // hoist or another change.
    CheckObstacleTransitions();
}
