/*
 * Orbits a hero crawling on a wall, with yaw and pitch measured in a frame built from the wall
 * normal and a smoothed crawl up. Messages set state bits for free look, facing, moving and
 * freezing, and the overrides read those bits to choose anchor, limits and input. Each active
 * frame first looks for an exclusive point of interest, then blends the limits, settles a pending
 * turn and swings the offset, and only then runs the orbit update. Limits messages start a blend
 * from the limits in force, and leaving free look returns to the Args limits.
 */
#include "Gamelogic/Common/Camera/CameraWallCrawlSpline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Helper/WallCrawlSpline.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

using LimitsData = WallCrawlSpline::CameraSettings_MsgData;
static_assert(sizeof(LimitsData) == 24, "the limits message carries 24 bytes");

// The crawl up turns toward the crawl's at the inner speed within the zone
// angle (5 degrees), at the outer speed beyond.
constexpr float kUpZoneAngle = 0.087266462f;
constexpr float kUpInnerSpeed = skfHalfPi;
constexpr float kUpOuterSpeed = skfTwoPi;
// A hero facing this much along the wall normal builds the frame from his
// right axis.
constexpr float kAlongNormal = 0.95f;
// The anchor stands off the wall by this much, and more the more the hero
// faces along the normal.
constexpr float kLiftBase = 0.2f;
// For unit vectors the stand-off runs from 0.2 across the normal to 0.45 along it.
constexpr float kLiftAlongNormal = 0.25f;
// The point-of-interest swing: slow within this share of the range, at the
// slow and fast factors of the base speed.
constexpr float kSwingSlowShare = 0.2f;
constexpr float kSwingSlowFactor = 0.4f;
constexpr float kSwingFastFactor = 1.6667f;

// Zero counts as negative. The callers take the target itself once a step covers the gap, so a gap
// of zero does not depend on this.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : -1.0f;
}

bool IsFinite(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The answer stays at its default when nobody writes it; GetAnchorPosOri takes a zero vector as no
// answer.
BXVector3 AskHero(uint32_t id)
{
    BXVector3 answer;
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, &answer);
    return answer;
}

// A message without a payload reads as 0 and so switches its state off.
uint8_t ReadByte(const void* data)
{
    return data != nullptr ? *static_cast<const uint8_t*>(data) : 0;
}

} // namespace

BaseObject* GLInstanciateCameraWallCrawlSpline(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWallCrawlSpline>(args, first, second);
}

CameraWallCrawlSpline::CameraWallCrawlSpline(const BaseArgs* args) : Camera3rd(args, true)
{
    // Converted as the limits message converts them, so that the camera is
    // bounded before the first message.
    mTargetLimits = {-kDefaultPitchLimit1 * skfDegToRad, -kDefaultPitchLimit2 * skfDegToRad,
                     kDefaultYawLimit1 * skfDegToRad, kDefaultYawLimit2 * skfDegToRad};
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity marks that there is no smoothed up yet, so the first crawl up is taken whole
    // instead of being turned toward from a stale one.
    mSmoothedUp = BXVector3(inf, inf, inf);
}

CameraWallCrawlSpline::~CameraWallCrawlSpline() = default;

// Takes a mask, so several bits can change in one call, as EnterActive does.
void CameraWallCrawlSpline::SetState(uint8_t bit, bool on)
{
    if (on)
        muiState |= bit;
    else
        muiState &= static_cast<uint8_t>(~bit);
}

void CameraWallCrawlSpline::SetLimits(const Limits& limits)
{
    mfUpperPitch = limits.mfUpperPitch;
    mfLowerPitch = limits.mfLowerPitch;
    mfLowerYaw = limits.mfLowerYaw;
    mfUpperYaw = limits.mfUpperYaw;
}

// The caller chooses the start, which need not be the limits in force. A blend time of zero still
// goes through InterpolateParams, which lands it on its next run.
void CameraWallCrawlSpline::StartBlend(const Limits& start, float blendTime)
{
    mStartLimits = start;
    mfLimitsBlendTime = blendTime;
    mfLimitsBlendTimer = 0.0f;
    mbLimitsBlending = 1;
}

float CameraWallCrawlSpline::ArgFloat(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}

// While frozen, GetAnchorPosOri answers from the stored frame, so a live capture must come before
// the frozen bit is set.
void CameraWallCrawlSpline::CaptureAnchor()
{
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnchorPosOri(pos, ori);
    mFrozenPos = pos;
    mFrozenOri = ori;
}

uint32_t CameraWallCrawlSpline::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLimits: {
        if (data == nullptr)
            return 1;
        LimitsData limits;
        // Copied out, so the payload needs no particular alignment, but it must hold all 24 bytes.
        std::memcpy(&limits, data, sizeof(limits));
        mbFreeLookFlag = static_cast<uint8_t>(limits.muiFlag);
        // The order is upper pitch, lower pitch, lower yaw, upper yaw. Both pitches change sign: a
        // first value of -45 degrees becomes an upper pitch of about +0.785 radians.
        mTargetLimits = {-limits.mafValues[0] * skfDegToRad, -limits.mafValues[1] * skfDegToRad,
                         limits.mafValues[2] * skfDegToRad, limits.mafValues[3] * skfDegToRad};
        // Must come before the UpdateInfo call below, which replaces the limits in force; the
        // blend has to start from the old ones.
        StartBlend(GetLimits(), limits.mafValues[4]);
        if (mbFreeLookFlag != 0) {
            SetState(kStateFreeLook, true);
        } else {
            // Back to the Args limits; input goes off once the blend is over.
            Camera3rd::UpdateInfo();
            mTargetLimits = GetLimits();
        }
        return 1;
    }
    case kMsgFacing: {
        const bool facing = ReadByte(data) != 0;
        SetState(kStateRequestedFacing, facing);
        // A frozen camera turns at once; otherwise the request waits until the next freeze.
        if (HasState(kStateFrozen))
            SetState(kStateFacing, facing);
        else
            SetState(kStateFlipPending, true);
        return 1;
    }
    case kMsgIsMoving:
        SetState(kStateMoving, ReadByte(data) != 0);
        return 1;
    case kMsgFreeze: {
        const bool freeze = ReadByte(data) != 0;
        // Only the step into the frozen state captures here; a repeated freeze message skips it.
        if (freeze && !HasState(kStateFrozen))
            CaptureAnchor();
        SetState(kStateFrozen, freeze);
        if (freeze && HasState(kStateFlipPending)) {
            SetState(kStateFacing, HasState(kStateRequestedFacing));
            SetState(kStateFlipPending, false);
            CaptureAnchor();
        }
        return 1;
    }
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

void CameraWallCrawlSpline::UpdateInfo()
{
    if (PlayerData::smPlayerInfo.mhHero == kNoGameObjHandle)
        return;
    Camera3rd::UpdateInfo();
    // SwingPointOfInterest changes the offset's z, so the loaded value is kept apart as the target
    // for the forward side.
    mfSavedForwardPoi = mPoiOffset.z;
}

void CameraWallCrawlSpline::EnterActive()
{
    // Ends any running blend; the camera enters with its target limits already reached.
    mfLimitsBlendTimer = mfLimitsBlendTime;
    mbLimitsBlending = 0;
    SetState(kStatePointOfInterest | kStateFrozen, false);
    SetState(kStateFacing, true);
    Camera3rd::EnterActive();
    // Set after the base's EnterActive so that these limits win over any it applied.
    SetLimits(mTargetLimits);
    const float inf = std::numeric_limits<float>::infinity();
    mSmoothedUp = BXVector3(inf, inf, inf);
}

void CameraWallCrawlSpline::InterpolateParams(float dt)
{
    if (!mbLimitsBlending)
        return;
    mfLimitsBlendTimer += dt;
    // A blend without time lands at once.
    const float d = mfLimitsBlendTime > 0.0f ? std::min(mfLimitsBlendTimer / mfLimitsBlendTime, 1.0f) : 1.0f;
    if (d < 1.0f) {
        const Limits& s = mStartLimits;
        const Limits& t = mTargetLimits;
        // A 0.5 s blend that has run 0.125 s has d = 0.25, so an upper yaw going from 1.0 to 2.0
        // stands at 1.25.
        SetLimits({s.mfUpperPitch + (t.mfUpperPitch - s.mfUpperPitch) * d,
                   s.mfLowerPitch + (t.mfLowerPitch - s.mfLowerPitch) * d,
                   s.mfLowerYaw + (t.mfLowerYaw - s.mfLowerYaw) * d, s.mfUpperYaw + (t.mfUpperYaw - s.mfUpperYaw) * d});
    } else {
        SetLimits(mTargetLimits);
        mbLimitsBlending = 0;
        // Free look ends only here, so the player can still steer while the limits close in.
        if (mbFreeLookFlag == 0)
            SetState(kStateFreeLook, false);
    }
    // The new limits may have closed past the present angles, so both are clamped again.
    ClampAngleX();
    ClampAngleY();
}

void CameraWallCrawlSpline::UpdateActive(float dt)
{
    GameObjHandle poi = kNoGameObjHandle;
    // poi keeps its empty value when there is no manager to ask, which counts as no point of
    // interest.
    if (gpAPILogic != nullptr && CameraManager::smhMyHandle != kNoGameObjHandle)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraManagerPOI::kMsgGetExclusive, &poi);
    if (poi == kNoGameObjHandle) {
        // A point of interest has ended: the limits close back in from the
        // full circle it may have turned the view to.
        if (HasState(kStatePointOfInterest) && mbFreeLookFlag == 0)
            StartBlend({skfPi, -skfPi, -skfPi, skfPi}, std::max(mfLimitsBlendTime, kMinPoiBlendTime));
        // Cleared after the test above, so the closing blend starts once, in the first frame
        // without a point of interest.
        SetState(kStatePointOfInterest, false);
    } else {
        SetState(kStatePointOfInterest, true);
    }
    // Needs this frame's point-of-interest bit for the clamps, and must precede the orbit update
    // so that it works with the new limits.
    InterpolateParams(dt);
    if (HasState(kStateFlipPending) && HasState(kStateFrozen)) {
        SetState(kStateFacing, HasState(kStateRequestedFacing));
        SetState(kStateFlipPending, false);
    }
    SwingPointOfInterest(dt);
    Camera3rd::UpdateActive(dt);
}

// The forward point-of-interest offset swings to the side the camera faces,
// slowly near its target and fast far from it.
void CameraWallCrawlSpline::SwingPointOfInterest(float dt)
{
    const float backward = ArgFloat(kArgBackwardPoiOffset);
    const float swingTime = std::fabs(ArgFloat(kArgSwingTime));
    const float target = HasState(kStateFacing) ? mfSavedForwardPoi : backward;
    const float gap = std::fabs(target - mPoiOffset.z);
    // Without a swing time there is no speed to derive, and the division below would fail, so the
    // offset jumps.
    if (swingTime == 0.0f) {
        mPoiOffset.z = target;
        return;
    }
    // The full swing, for a backward offset at or below zero and a forward one at or above it.
    // With -1, 1 and a swing time of 1 s, range and r are 2, slow is 0.8 and fast about 3.33; a
    // gap of 1.2 lies halfway between 0.4 and 2 and gives about 2.07.
    const float range = std::fabs(backward) + mfSavedForwardPoi;
    const float r = std::fabs(range / swingTime);
    const float slow = kSwingSlowFactor * r;
    const float fast = kSwingFastFactor * r;
    float speed;
    if (gap < kSwingSlowShare * range)
        speed = slow;
    else if (gap >= range)
        speed = fast;
    else
        speed = slow + (fast - slow) * (gap - kSwingSlowShare * range) / (range - kSwingSlowShare * range);
    const float step = speed * dt;
    // Lands exactly on the target instead of stepping past it and swinging back.
    if (step >= gap)
        mPoiOffset.z = target;
    else
        mPoiOffset.z += Sign(target - mPoiOffset.z) * step;
}

// More than a query: it also stores the anchor fields, and unless frozen each call moves the
// smoothed up on by the engine's frame time. Working in locals lets a caller pass the anchor
// fields themselves as outputs.
void CameraWallCrawlSpline::GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori)
{
    BXVector3 p;
    BXMatrix3 o;
    if (HasState(kStateFrozen)) {
        p = mFrozenPos;
        o = mFrozenOri;
    } else {
        BaseCameraController::GetAnchorPosOri(p, o);
        const BXMatrix4 hero = PlayerData::GetHeroPos();
        const BXVector3 heroRight = hero.GetRow(BXMatrix3::kRightRow);
        const BXVector3 heroForward = hero.GetRow(BXMatrix3::kAtRow);
        const BXVector3 normal = AskHero(kMsgHeroCrawlNormal);
        BXVector3 up = AskHero(kMsgHeroCrawlUp);
        // Nothing answered: the hero's own up.
        if (up.SquaredLength() == 0.0f)
            up = hero.GetRow(BXMatrix3::kUpRow);
        if (IsFinite(mSmoothedUp)) {
            const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
            up = MathUtil::DoZoneAngleInterpolation(dt, mSmoothedUp, up, kUpZoneAngle, kUpZoneAngle, kUpInnerSpeed,
                                                    kUpOuterSpeed);
        }
        // The dot product, near 1 when the hero faces along the normal. His forward then has
        // hardly any length left in the wall plane to give a direction, so his right axis is used.
        const float k = heroForward * normal;
        if (k > kAlongNormal)
            o.FromUpAndWantedRight(normal, heroRight);
        else
            o.FromUpAndWantedAt(normal, heroForward);
        // Keeps the forward axis found in the wall plane and rebuilds the other two around it,
        // with the smoothed up as the wish.
        o.FromAtAndWantedUp(o.GetAt(), up);
        // For k = 0.8 the anchor stands off by 0.2 + 0.25 * 0.8 = 0.4.
        p = p + normal * (kLiftBase + kLiftAlongNormal * std::fabs(k));
        mSmoothedUp = up;
    }
    // Turned about: a frame captured turned about turns back.
    if (!HasState(kStateFacing)) {
        // Negating right and forward together is a half turn about up and keeps the frame's
        // handedness.
        o.SetRow(BXMatrix3::kRightRow, -o.GetRight());
        o.SetRow(BXMatrix3::kAtRow, -o.GetAt());
    }
    mAnchorPosition = p;
    mAnchorFrame = o;
    pos = p;
    ori = o;
}

void CameraWallCrawlSpline::ManageUpReference()
{
    mReferenceFrame = mAnchorFrame;
}

bool CameraWallCrawlSpline::UpdateInput(float dt)
{
    // Outside free look the stick is not read and the input is reported as unclaimed.
    return HasState(kStateFreeLook) ? Camera3rd::UpdateInput(dt) : false;
}

bool CameraWallCrawlSpline::ClampAngleX()
{
    // A point of interest outside free look may turn the view past the limits, so the angle is
    // left alone. This is why the closing blend starts from the full circle.
    if (mbFreeLookFlag == 0 && HasState(kStatePointOfInterest))
        return false;
    return Camera3rd::ClampAngleX();
}

bool CameraWallCrawlSpline::ClampAngleY()
{
    if (mbFreeLookFlag == 0 && HasState(kStatePointOfInterest))
        return false;
    return Camera3rd::ClampAngleY();
}

bool CameraWallCrawlSpline::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    // With the flag set, a standing hero gets no automatic yaw, except while frozen.
    if ((muiFlags & kFlagAutoYawWhileMoving) && !HasState(kStateMoving) && !HasState(kStateFrozen))
        return false;
    out = mAnchorFrame.GetAt();
    return true;
}

void CameraWallCrawlSpline::UpdateAutomaticRotationY(float dt)
{
    if (!HasState(kStateMoving) && (muiFlags & kFlagAutoPitchWhileMoving))
        return;
    // Recent manual input holds the automatic pitch off until its timer has run out.
    if (mfPitchGain == 0.0f || mfManualInputTimer > 0.0f)
        return;
    const float target = -mfRestPitch;
    const float gap = std::fabs(target - mfPitch);
    // The step is a share of the gap, so the approach slows near the rest pitch. A gap of 0.5 with
    // gain 2 and dt 0.1 moves 0.1; a product of gain and dt of 1 or more lands at once.
    const float step = gap * mfPitchGain * dt;
    mfPitch = step >= gap ? target : mfPitch + Sign(target - mfPitch) * step;
    ClampAngleY();
}
