// The crawl's spline and floor-crawl modes, the turn-around on a spline,
// the lose-aggro countdown, the intro spline's fail check, and the crawl's
// cameras: the transition camera, the spline turn camera and the pose the
// crawl camera asks for.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Bytes of the crawl block's lose-aggro settings.
constexpr uint32_t kuiBlockLoseAggroTime = 32;
constexpr uint32_t kuiBlockLoseAggroMinDistance = 36;
constexpr uint32_t kuiBlockLoseAggroDistanceScale = 40;
constexpr float kfHalf = 0.5f;
constexpr float kfTurnCooldown = 0.35f;
// The eased turn: accelerated over the first quarter, decelerated over
// the last.
constexpr float kfEaseQuarter = 0.25f;
constexpr float kfEaseLastQuarter = 0.75f;
constexpr float kfEaseOffset = 0.125f;
constexpr float kfEaseScale = 1.3333334f;
// Two degrees below zero, in radians.
constexpr float kfTurnBackTolerance = -0.0349066f;
// The intro spline that fails to finish snaps the hero to this point.
constexpr float kfIntroFailPoint = 0.95f;
// The transition camera: 15 degrees down, 2 (3 with an intro spline)
// behind and 0.25 above the spline point.
constexpr float kfTransitionCamPitch = -0.261799f;
constexpr float kfTransitionCamRaise = 0.25f;
constexpr float kfTransitionCamBack = 2.0f;
constexpr float kfTransitionCamIntroBack = 3.0f;
constexpr uint32_t kuiTransitionCamPriority = 10;
constexpr uint32_t kuiTransitionCamLayer = 1;
// Splines of 2 units or less release it at once, from 5 after 0.3 s.
constexpr float kfTransitionCamShortSpline = 2.0f;
constexpr float kfTransitionCamSplineRange = 3.0f;
constexpr float kfTransitionCamHold = 0.3f;
constexpr float kfInsideSplineMin = 1e-6f;
constexpr float kfInsideSplineMax = 0.999999f;
// The wall-idle transition camera: 1.5 behind, 0.5 above the target.
constexpr float kfWallIdleCamRaise = 0.5f;
constexpr float kfWallIdleCamBack = 1.5f;
constexpr float kfSteepNormalY = 0.5f;
constexpr uint32_t kuiWallIdleCamPriority = 5;
constexpr uint32_t kuiWallIdleCamLayer = 0;
constexpr uint32_t kuiTurnCamPriority = 8;
constexpr uint32_t kuiTurnCamLayer = 2;
// The floor-crawl camera and what it is told.
constexpr uint32_t kFloorCameraName = 0xC8D3D495;
constexpr uint32_t kMsgFloorCamSetData = 0xE4D0C104;
constexpr uint32_t kMsgCrawlCamFloor = 0x12A549F0;
constexpr float kafFloorCamLimits[4] = {5.0f, 5.0f, -80.0f, 80.0f};
constexpr float kfFloorCamBlend = 0.2f;
// The crawl camera's pose animations, by rising pitch, and their channel.
constexpr uint32_t kauiCamAnimNames[4] = {0x61EE53C5, 0xFD3CC219, 0xCE9F3489, 0x804707F7};
// -85, 0, 20 and 85 degrees in radians. They must rise strictly, because UpdateCamAnim searches
// them in order and divides by the gap between neighbours.
constexpr float kafCamAnimPitches[4] = {-1.48353f, 0.0f, 0.349066f, 1.48353f};
constexpr uint32_t kCamChannel = 0x0651B6C6;
constexpr float kfInvTwoPi = 0.15915494f;

// {u8 on; f32 angle limits (degrees) x4; f32 blend}
struct FloorCamData {
    // The struct is handed over by address as message data, so field order and types must match
    // what the receiving camera reads.
    uint8_t mbOn;
    float mafLimits[4];
    float mfBlend;
};

// {f32 duration; turn axis; turn direction}
struct TurnCamData {
    float mfDuration;
    BXVector3 mAxis;
    BXVector3 mDir;
};

struct LeaveSplineData {
    uint8_t mbFirst;
    uint8_t mbSecond;
};

// Works on a copy, so the argument keeps its length.
BXVector3 Normalized(const BXVector3& v)
{
    BXVector3 out = v;
    out.Normalize();
    return out;
}

} // namespace

void VantorCrawl::ShowGhostLayer(bool shown) const
{
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_CRAWL, shown);
}

// Asks the camera for permission and, if it agrees, posts a request to the camera manager. Returns
// the camera's handle, or kNoCamera when there is no camera, no logic API or no permission.
uint32_t VantorCrawl::RegisterObjCamera(GameObjHandle camera, uint32_t priority, uint32_t layer) const
{
    if (camera == kNoGameObjHandle || gpAPILogic == nullptr)
        return VantorHurtHelper::kNoCamera;
    // Starts at 0, so a camera that does not write an answer counts as a refusal.
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kMayRegister, &allowed);
    if (allowed == 0)
        return VantorHurtHelper::kNoCamera;
    RegisterCamData request{priority, layer, camera, CAMERA_TRANSITION_NEGOTIATE};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                            sizeof(request), ENGINE_STATE_CURRENT_PHASE);
    return camera;
}

// Spline mode and floor-crawl mode exclude each other, and both take the spline collision flag off
// the hero's main primitive. touchCollision false leaves that flag to the caller, as
// SetFloorCrawlMode does when it switches straight from one mode to the other.
void VantorCrawl::SetSplineMode(bool on, bool touchCollision)
{
    Vantor* hero = GetVantor();
    if (on) {
        // Has to come before the flag and the ghost layer are handled below: leaving floor crawl
        // can add the flag and show the ghosts again, which would undo the spline's own settings.
        SetFloorCrawlMode(false);
        if (mbSplineMode)
            mfLoseAggroTimer = ReadParamFloat(mpParamBlock, kuiBlockLoseAggroTime, 0.0f);
        if (touchCollision && hero != nullptr)
            gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, hero->GetMainColPrim(), kPrimFlagSplineCollision);
        ShowGhostLayer(false);
    } else {
        // A turn still running is closed with its camera, which also settles the wanted front.
        if (mbSplineTurning)
            SplineCam180(false, true, nullptr);
        mhClosestSpline = kNoGameObjHandle;
        RegisterSplineTransitionCam(false, nullptr);
        if (touchCollision && hero != nullptr)
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, hero->GetMainColPrim(), kPrimFlagSplineCollision);
        ShowGhostLayer(true);
    }
    mbSplineMode = on;
    // Position 0 counts as not yet inside the spline, so UpdateSplineTransitionCam holds its timer
    // until the crawl has moved in from the end.
    mfSplineT = 0.0f;
    mCamInputFrame = BXMatrix3::sZero;
}

// Does its work only on a real change of mode. When switching off while spline mode is on, the
// collision flag and ghost layer stay as they are, since spline mode wants them in the same state.
void VantorCrawl::SetFloorCrawlMode(bool on)
{
    Vantor* hero = GetVantor();
    if (on && !mbFloorCrawlMode) {
        if (mbSplineMode) {
            // Leaves the flag alone because it is removed a few lines down anyway. The ghosts this
            // call shows are hidden again at the end of the branch.
            SetSplineMode(false, false);
            const LeaveSplineData leave{1, 1};
            gpAPILogic->PostMessage(mSplineInfo.mhSpline, nullptr, kMsgLeaveSpline, &leave, sizeof(leave),
                                    ENGINE_STATE_CURRENT_PHASE);
        }
        if (hero != nullptr)
            gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, hero->GetMainColPrim(), kPrimFlagSplineCollision);
        // Looked up by name once and then kept in the member.
        if (mhFloorCamera == kNoGameObjHandle)
            mhFloorCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kFloorCameraName);
        FloorCamData floor{1,
                           {kafFloorCamLimits[0], kafFloorCamLimits[1], kafFloorCamLimits[2], kafFloorCamLimits[3]},
                           kfFloorCamBlend};
        gpAPILogic->SendMessage(mhFloorCamera, nullptr, kMsgFloorCamSetData, &floor);
        gpAPILogic->SendMessage(mhCrawlCamera, nullptr, kMsgCrawlCamFloor, nullptr);
        ShowGhostLayer(false);
    } else if (!on && mbFloorCrawlMode && !mbSplineMode) {
        if (hero != nullptr)
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, hero->GetMainColPrim(), kPrimFlagSplineCollision);
        ShowGhostLayer(true);
    }
    mbFloorCrawlMode = on;
}

// Expects mSplineInfo to describe the new spline already. The direction of travel comes from the
// half the hero is nearer to: a nearest point at 0.1 sends him towards the end, one at 0.8 towards
// the start.
void VantorCrawl::StartSplineWallCrawl()
{
    SetSplineMode(true, true);
    mbSplineFollowing = false;
    if (muiPreviousType == kNoModuleType && mbFirstUpdate) {
        // A level started on the spline: towards its end.
        mbTowardsEnd = true;
    } else {
        BUVector3 heroPos;
        GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &heroPos);
        BUVector3 nearest;
        mbTowardsEnd =
            gpAPIBSpline->GetNearestPoint(mSplineInfo.mhSpline, nullptr, 0, heroPos, &nearest, nullptr) < kfHalf;
    }
    mbStartTowardsEnd = mbTowardsEnd;
    Vantor* hero = GetVantor();
    // If another module is in charge, the crawl is forced in; the transition camera is registered
    // here only when the crawl is already the main module.
    if (hero != nullptr && hero->GetMainModule() != this)
        SetForceCrawl(true, kNoResourceHandle);
    else
        RegisterSplineTransitionCam(true, &mSplineInfo.mhSpline);
}

void VantorCrawl::KillIntroSpline()
{
    if (mhIntroSpline != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhIntroSpline, nullptr);
    mhIntroSpline = kNoGameObjHandle;
}

// Counts down the time GenerateIntroSpline granted. If it runs out, the hero is put near the intro
// spline's end by hand and the spline is dropped, so he cannot hang on it for good. Needs a living
// intro spline.
void VantorCrawl::UpdateIntroSplineFailCheck(float dt)
{
    mfIntroSplineTime -= dt;
    if (mfIntroSplineTime > 0.0f)
        return;
    BUVector3 point;
    BUVector3 tangent;
    gpAPIBSpline->GetPos(mhIntroSpline, nullptr, kfIntroFailPoint, &point, &tangent, nullptr);
    // Crossing twice with the normal leaves the tangent without its part along the normal, so the
    // three rows stand at right angles even if the spline is not parallel to the surface.
    const BXVector3 right = Normalized(mSurfaceNormal ^ BXVector3(tangent));
    mSurfaceFront = Normalized(right ^ mSurfaceNormal);
    mDisplayOri.SetRow(0, right);
    mDisplayOri.SetRow(1, mSurfaceNormal);
    mDisplayOri.SetRow(2, mSurfaceFront);
    mSurfacePos = point;
    // Last, because the point and tangent above are read from this spline.
    KillIntroSpline();
}

// Switching on does nothing if the camera is already active, if the level started on the spline,
// or without a spline. Switching off releases the camera only if it is active, so repeated calls
// are harmless to the manager.
void VantorCrawl::RegisterSplineTransitionCam(bool on, const GameObjHandle* spline)
{
    if (!on) {
        if (mbTransitionCamActive)
            VantorHurtHelper::UnregisterCamera(mhTransitionCamera);
        mbTransitionCamActive = false;
        return;
    }
    if (mbTransitionCamActive || (muiPreviousType == kNoModuleType && mbFirstUpdate) || spline == nullptr)
        return;
    // The front probe's position is preferred; the hero's own position stands in when the probe
    // has none.
    BXVector3 reference = mFrontProbePos;
    if (!reference.IsValid()) {
        BUVector3 heroPos;
        GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &heroPos);
        reference = heroPos;
    }
    BUVector3 nearest;
    BUVector3 tangent;
    const float t = gpAPIBSpline->GetNearestPoint(*spline, nullptr, 0, reference, &nearest, &tangent);
    // Turned round in the second half, so it points from the nearer end into the spline.
    BXVector3 into = tangent;
    if (t > kfHalf)
        into = -into;
    BXMatrix3 frame;
    // A direction that passes as a floor normal lies close to world up, which then cannot serve as
    // the frame's up; the surface normal takes its place.
    if (PhysicUtil::IsFloor(into, nullptr))
        frame.FromAtAndWantedUp(into, mSurfaceNormal);
    else
        frame.FromUpAndWantedAt(BXVector3::sUnitY, into);
    // Tilts the frame about its right axis. With -15 degrees c is 0.966 and s is -0.259, so front
    // becomes 0.966 of the old front minus 0.259 of the old up, which looks down.
    const float c = std::cos(kfTransitionCamPitch);
    const float s = std::sin(kfTransitionCamPitch);
    const BXVector3 up = frame.GetUp() * c - frame.GetAt() * s;
    const BXVector3 front = frame.GetUp() * s + frame.GetAt() * c;
    const float back = mhIntroSpline != kNoGameObjHandle ? kfTransitionCamIntroBack : kfTransitionCamBack;
    // Backing off along the tilted front also lifts the camera. In an upright frame, 2 units back
    // give about 1.93 behind and 0.52 up, which with the raise makes 0.77 above the spline point.
    const BXVector3 pos = BXVector3(nearest) + BXVector3::sUnitY * kfTransitionCamRaise - front * back;
    GLAPIGameObj::SetPos(mhTransitionCamera, nullptr, &up, &front, &pos);
    RegisterObjCamera(mhTransitionCamera, kuiTransitionCamPriority, kuiTransitionCamLayer);
    mbTransitionCamActive = true;
    mfTransitionCamTime = 0.0f;
}

// Time counts only while the hero is strictly between the ends. The hold grows with the spline: a
// length of 3.5 gives f = 0.5, so the camera goes after 0.15 s.
void VantorCrawl::UpdateSplineTransitionCam(float dt)
{
    if (!(mfSplineT > kfInsideSplineMin && mfSplineT < kfInsideSplineMax))
        return;
    mfTransitionCamTime += dt;
    const float length = gpAPIBSpline->GetLength(mSplineInfo.mhSpline, nullptr);
    const float f = std::clamp((length - kfTransitionCamShortSpline) / kfTransitionCamSplineRange, 0.0f, 1.0f);
    if (mfTransitionCamTime > kfTransitionCamHold * f)
        RegisterSplineTransitionCam(false, nullptr);
}

// Places the shared transition camera level, looking along the flattened dir or against it. It
// sets the same active flag as the spline version, so RegisterSplineTransitionCam(false) releases
// this one too.
void VantorCrawl::RegisterCrawlWallIdleTransitionCam(const BXVector3& dir)
{
    BXVector3 w(dir.z, 0.0f, -dir.x);
    // On a wall this keeps the view from pointing away from the surface, whichever way dir runs;
    // on floor-like or ceiling-like surfaces the view goes against dir.
    if (std::fabs(mSurfaceNormal.y) > kfSteepNormalY || dir * mSurfaceNormal > 0.0f)
        w = -w;
    // Undoes the quarter turn made in w: without the flip this is (dir.x, 0, dir.z). It is not
    // normalized, so the camera distance holds only for a level dir of length 1.
    const BXVector3 front(-w.z, 0.0f, w.x);
    const BXVector3 pos = mTransitionTarget + BXVector3::sUnitY * kfWallIdleCamRaise - front * kfWallIdleCamBack;
    GLAPIGameObj::SetPos(mhTransitionCamera, nullptr, &BXVector3::sUnitY, &front, &pos);
    RegisterObjCamera(mhTransitionCamera, kuiWallIdleCamPriority, kuiWallIdleCamLayer);
    mbTransitionCamActive = true;
}

// Starts or ends the turn-around; UpdateSpline180At moves the front in between, using the saved
// front, turn direction and axis set here. t is the hero's place on the spline if the caller knows
// it, otherwise it is searched for.
void VantorCrawl::SplineCam180(bool on, bool withCamera, const float* t)
{
    if (!on) {
        // While the turn can still be reverted, ending it gives back the front from before the
        // turn; after that the turned direction stands.
        mWantedFront = mbTurnRevertible ? mSavedFront : mTurnDir;
        if (withCamera)
            VantorHurtHelper::UnregisterCamera(mhTurnCamera);
        mbSplineTurning = false;
        mbTurnRevertible = false;
        muiIdleCue = kNoResourceHandle;
        mfTurnCooldown = kfTurnCooldown;
        return;
    }
    RegisterSplineTransitionCam(false, nullptr);
    const float duration = CueDuration(mauiCues[ANIM_SPLINE_TURN]);
    if (withCamera)
        RegisterObjCamera(mhTurnCamera, kuiTurnCamPriority, kuiTurnCamLayer);
    mbSplineTurning = true;
    mbTurnRevertible = true;
    mSavedFront = mSurfaceFront;
    const GameObjHandle spline = mSplineInfo.mhSpline;
    if (spline == kNoGameObjHandle)
        return;
    const float length = gpAPIBSpline->GetLength(spline, nullptr);
    float u = 0.0f;
    if (t != nullptr) {
        u = *t;
    } else {
        BUVector3 nearest;
        u = gpAPIBSpline->GetNearestPoint(spline, nullptr, 0, mSurfacePos, &nearest, nullptr);
    }
    // One unit back along the way the hero came.
    const float step = length > kfMinSplineLength ? 1.0f / length : 1.0f;
    // Converts the unit into the spline's 0 to 1 range: on a length of 4 the step is 0.25, so a
    // hero at 0.6 heading for the end looks back to 0.35.
    const float back = mbTowardsEnd ? u - step : u + step;
    BUVector3 pos;
    BUVector3 tangent;
    // The point would lie beyond an end, where there is nothing to aim at, so the tangent at that
    // end gives the direction, reversed if the hero was heading for the end.
    if (back <= 0.0f || back >= 1.0f) {
        gpAPIBSpline->GetPos(spline, nullptr, std::clamp(back, 0.0f, 1.0f), &pos, &tangent, nullptr);
        mTurnDir = mbTowardsEnd ? -BXVector3(tangent) : BXVector3(tangent);
    } else {
        gpAPIBSpline->GetPos(spline, nullptr, back, &pos, &tangent, nullptr);
        // The surface offset is taken off first, so the direction is measured from the surface and
        // does not tilt by the hero's distance from it.
        mTurnDir = Normalized(BXVector3(pos) - (mSurfacePos - mSurfaceNormal * kfSurfaceOffset));
    }
    mTurnAxis = mSmoothedFrontNormal;
    TurnCamData data{duration, mTurnAxis, mTurnDir};
    gpAPILogic->SendMessage(mhTurnCamera, nullptr, kMsgTurnCamSetData, &data);
}

// Expects ratio from 0 to 1 as progress through the turn. The eased share is 0.1667 at a quarter,
// 0.5 at half, 0.8333 at three quarters and 1 at the end.
void VantorCrawl::UpdateSpline180At(float ratio)
{
    float eased = 0.0f;
    if (ratio < kfEaseQuarter) {
        eased = ratio / kfEaseQuarter * kfEaseScale * ratio * kfHalf;
    } else if (ratio <= kfEaseLastQuarter) {
        eased = (ratio - kfEaseOffset) * kfEaseScale;
    } else {
        const float late = ratio - kfEaseLastQuarter;
        eased = (ratio - kfEaseOffset) * kfEaseScale - late / kfEaseQuarter * kfEaseScale * late * kfHalf;
    }
    eased = std::clamp(eased, 0.0f, 1.0f);
    // Every turn runs the positive way about the axis, but for a hair below
    // zero.
    float angle = MathUtil::Get2DVectorAngle(mTurnDir, mSavedFront, mTurnAxis);
    // An angle of -90 degrees becomes 270, while -1 degree stays and gives a tiny turn instead of
    // almost a full one.
    if (angle < kfTurnBackTolerance)
        angle += skfTwoPi;
    // Starts from the saved front on each call, so rounding does not build up over the turn.
    BXVector3 front = mSavedFront;
    front.Rotate(mTurnAxis, angle * eased);
    mSurfaceFront = front;
    mWantedFront = front;
    mbAllowProceduralUpdate = false;
}

// Drains the timer faster the deeper the hero is, measured to the nearer end. At 0.7 on a length
// of 20 the distance is 6; with a scale of 3 the timer loses 2 seconds per second. The early
// return on a spent timer keeps the message to one per countdown.
void VantorCrawl::UpdateSplineLoseAggro(float dt)
{
    if (!mbSplineMode || mfLoseAggroTimer <= 0.0f)
        return;
    const float length = gpAPIBSpline->GetLength(mSplineInfo.mhSpline, nullptr);
    const float folded = mfSplineT > kfHalf ? 1.0f - mfSplineT : mfSplineT;
    const float distance = folded * length;
    const float scale = ReadParamFloat(mpParamBlock, kuiBlockLoseAggroDistanceScale, 0.0f);
    const bool deep = distance >= ReadParamFloat(mpParamBlock, kuiBlockLoseAggroMinDistance, 0.0f);
    // Closer than the minimum distance, or with a scale of 0, the timer stands still; the test
    // also prevents a division by zero.
    const float rate = deep && scale > 0.0f ? distance / scale : 0.0f;
    mfLoseAggroTimer -= rate * dt;
    if (mfLoseAggroTimer > 0.0f)
        return;
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, kMsgLoseAggro, nullptr, 0,
                            ENGINE_STATE_CURRENT_PHASE);
}

// Must run before UpdateCamAnim, which reads the thresholds and the channel indices stored here.
void VantorCrawl::InitCamAnims()
{
    for (uint32_t i = 0; i < kCamAnimCount; ++i) {
        AnimChannelData& anim = maCamAnims[i];
        anim.mHelper.Initialize(kauiCamAnimNames[i]);
        anim.mfPitchThreshold = kafCamAnimPitches[i];
        anim.muiChannelIndex = static_cast<uint32_t>(anim.mHelper.FindIndexById(kCamChannel));
    }
}

// Turns the camera's yaw and pitch into a pose: yaw picks the place within an animation, pitch
// picks the two animations to blend. In spline mode data is left untouched.
void VantorCrawl::UpdateCamAnim(CrawlCamUpdateData& data)
{
    if (mbSplineMode)
        return;
    mfCamPoseAngle = data.mfYaw;
    // A negative yaw is brought into one turn.
    float yaw = data.mfYaw;
    if (yaw < 0.0f) {
        yaw = std::fmod(yaw, skfTwoPi);
        // fmod keeps the sign of its input, so a negative remainder still needs one turn added:
        // -90 degrees becomes 270, a ratio of 0.75. An exact multiple gives zero and stays.
        if (yaw < 0.0f)
            yaw += skfTwoPi;
    }
    const float ratio = yaw * kfInvTwoPi;
    const float pitch = data.mfPitch;
    // These values stand for a pitch below the lowest threshold: the first animation alone.
    uint32_t first = 0;
    uint32_t second = 0;
    float weight = 0.0f;
    // Also keeps the search below inside the array, since it then stops at the last threshold at
    // the latest.
    if (pitch >= maCamAnims[kCamAnimCount - 1].mfPitchThreshold) {
        first = kCamAnimCount - 1;
        second = first;
    } else if (pitch >= maCamAnims[0].mfPitchThreshold) {
        while (pitch >= maCamAnims[first + 1].mfPitchThreshold)
            ++first;
        second = first + 1;
        // A pitch of 10 degrees lies between the thresholds 0 and 20, so animations 1 and 2 are
        // blended with weight 0.5.
        weight = (pitch - maCamAnims[first].mfPitchThreshold) /
                 (maCamAnims[second].mfPitchThreshold - maCamAnims[first].mfPitchThreshold);
    }
    InterpolateChannels(maCamAnims[first], maCamAnims[second], ratio, weight, data.mPos, data.mOri);
}

// Samples both animations at the same ratio and blends the matrices, where weight 0 gives a and
// weight 1 gives b. Translation goes to pos, the first three rows to ori.
void VantorCrawl::InterpolateChannels(const AnimChannelData& a, const AnimChannelData& b, float ratio, float weight,
                                      BXVector3& pos, BXMatrix3& ori) const
{
    BXMatrix4 first;
    BXMatrix4 second;
    a.mHelper.GetByIndexFromRatio(a.muiChannelIndex, ratio, first);
    b.mHelper.GetByIndexFromRatio(b.muiChannelIndex, ratio, second);
    BXMatrix4 blended;
    blended.Slerp(first, second, weight);
    pos = blended.GetTranslation();
    for (int row = 0; row < 3; ++row)
        ori.SetRow(row, blended.GetRow(row));
}
