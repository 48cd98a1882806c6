/*
 * Runs a third-person camera in a perch's reference frame, with each update split into a logic
 * half and a physics half. The logic half advances input, rotation and tracking and reports axes
 * and angles to the hero; the physics half then places the camera, handles collision and writes
 * its position. A logic-step message can run the first half ahead of the regular update, which
 * otherwise runs both in order. Two offsets ease the camera in: one from the view captured at the
 * switch, one from the hero's frame when an animation ends.
 */
#include "Gamelogic/Common/Camera/CameraPerch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraVerticalPerch.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// The holder's forward counts as along the reference forward above this
// cosine (the orbit camera's own threshold).
constexpr float kAlignedDot = 0.99f;

// Marks the entry offset as not captured yet. Zero cannot serve, because it is the valid value of
// an offset that has fully decayed.
const float kNotTaken = std::numeric_limits<float>::infinity();

// Without a logic API or a hero nothing is sent, so a reply buffer in data keeps its earlier
// contents.
void SendToHero(uint32_t id, void* data)
{
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}

BXMatrix3 AxesOf(GameObjHandle object, BXVector3* pos)
{
    BXVector3 right, up, at;
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, pos);
    BXMatrix3 m;
    m.SetRow(BXMatrix3::kRightRow, right);
    m.SetRow(BXMatrix3::kUpRow, up);
    m.SetRow(BXMatrix3::kAtRow, at);
    return m;
}

// Projects a world vector onto three axes; FromFrame undoes it as long as the axes are
// perpendicular and of unit length.
BXVector3 InFrame(const BXVector3& v, const BXVector3& r, const BXVector3& u, const BXVector3& f)
{
    return BXVector3(v * r, v * u, v * f);
}

BXVector3 FromFrame(const BXVector3& v, const BXVector3& r, const BXVector3& u, const BXVector3& f)
{
    return r * v.x + u * v.y + f * v.z;
}
} // namespace

BaseObject* GLInstanciateCameraPerch(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraPerch>(args, first, second);
}

CameraPerch::CameraPerch(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
    for (int row = 0; row < 3; ++row)
        mPerchedHeroFrame.SetRow(row, BXVector3());
    mPerchedHeroFrame.SetTranslation(BXVector3());
    mEntryOffset = BXVector3(kNotTaken, kNotTaken, kNotTaken);
}

CameraPerch::~CameraPerch() = default;

// A cubic Bezier curve with its ends fixed at 0 and 1 and the two members as inner control values.
// With 0 and 1 as those values, u = 0.5 gives 0.375 + 0.125 = 0.5.
float CameraPerch::BlendCurve(float u) const
{
    const float v = 1.0f - u;
    return 3.0f * mfBlendCurve1 * v * v * u + 3.0f * mfBlendCurve2 * v * u * u + u * u * u;
}

bool CameraPerch::IsEntryOffsetTaken() const
{
    return std::isfinite(mEntryOffset.x) && std::isfinite(mEntryOffset.y) && std::isfinite(mEntryOffset.z);
}

// The setters accept null data: the old value stays and the message still counts as handled.
uint32_t CameraPerch::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPerchFrame:
        if (data != nullptr)
            std::memcpy(&mPerchFrame, data, sizeof(BXMatrix3));
        return 1;
    case kMsgPerchPoint:
        if (data != nullptr)
            mPerchPoint = *static_cast<const BXVector3*>(data);
        return 1;
    case kMsgInputAllowed:
        if (data != nullptr)
            mbInputAllowed = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgSideYaw:
        if (data != nullptr)
            mbSideYaw = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgBlendFromView:
        if (data != nullptr)
            mbBlendFromView = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgAnimationEnd:
        mbAnimationEndPending = 1;
        return 1;
    // While active, the logic half runs at once and UpdateActive need not repeat it when input is
    // allowed. While inactive, the step is only noted, and UpdateActive runs that half itself
    // until a later step message arrives while active.
    case kMsgLogicStep:
        if (mbActive) {
            mbDeferredLogicStep = 0;
            UpdateAfterLogic(gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f);
        } else {
            mbDeferredLogicStep = 1;
        }
        return 1;
    case kMsgHeroDisplacement:
        if (data != nullptr)
            mHeroDisplacement = *static_cast<const BXVector3*>(data);
        return 1;
    // Makes the physics half capture the offset again, provided blending from the view is on.
    case kMsgResetEntryOffset:
        mEntryOffset = BXVector3(kNotTaken, kNotTaken, kNotTaken);
        return 1;
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

// The base update goes first so that the perch's own side-yaw setting decides the final state of
// that flag.
void CameraPerch::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    if (mbSideYaw)
        muiFlags |= kFlagAttachSideYaw;
    else
        muiFlags &= static_cast<uint8_t>(~kFlagAttachSideYaw);
}

void CameraPerch::EnterActive()
{
    mbActive = 1;
    Camera3rd::EnterActive();
    muiCameraBone = HeroBoneIndex(kCameraBoneName);
    mbAnimationEndPending = 0;
    mbHoldRunning = 0;
    // A blend of 1 with no hold running means the camera starts at its computed position, with
    // nothing left from an earlier perch.
    mfHoldBlend = 1.0f;
    mReferenceFrame = mPerchFrame;
}

// The reference frame is kept and the object stays on until unregistered.
void CameraPerch::ExitActive()
{
    mbActive = 0;
    // Turns the entry blend back on for the next activation, even if a message had switched it off
    // for this one.
    mbBlendFromView = 1;
}

void CameraPerch::HandleCameraControllerSwitchPending(ActiveCameraChangedData* data)
{
    // Captures the holder's view when this camera is the one taking over. The transition starts
    // from these values, and the entry offset is later measured from the same position.
    if (data != nullptr && data->mhNew == mhSelf)
        mViewAxes = AxesOf(PlayerData::smPlayerInfo.mhCameraHolder, &mViewPos);
    Camera3rd::HandleCameraControllerSwitchPending(data);
}

// The orbit camera's start, in the perch's frame and never levelled.
void CameraPerch::AttachToTarget()
{
    mReferenceFrame = mPerchFrame;
    BXVector3 holderFront;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &holderFront, nullptr);
    // Roll and side yaw are mirrored by the side of the offset; an offset of exactly 0 counts as
    // the negative side.
    const float side = mfSideOffset > 0.0f ? 1.0f : -1.0f;
    mfRoll = side * mfBaseRoll;
    mfWantedRoll = mfRoll;
    mfBank = mfRoll;
    if ((muiFlags & kFlagAttachRestPitch) || mbRestPitchOnAttach) {
        mfPitch = -mfRestPitch;
    } else {
        // Turns the angle from up into an elevation: a level view gives 0, and a front 60 degrees
        // from up gives 30 degrees. The result is then clamped to the pitch limits.
        mfPitch = skfHalfPi - MathUtil::Get3DVectorAngle(holderFront, mReferenceFrame.GetUp());
        ClampAngleY();
    }
    if (muiFlags & kFlagAttachSideYaw) {
        mfYaw = side * mfInitialSideYaw;
        GameObjHandle look = kNoGameObjHandle;
        if (gpAPILogic != nullptr && mhAnchor != kNoGameObjHandle)
            gpAPILogic->SendMessage(mhAnchor, nullptr, kMsgGetLookObject, &look);
        // If the anchor names a look object, its heading relative to the anchor's front is added
        // to the side yaw; with no answer the side yaw stands alone.
        if (look != kNoGameObjHandle) {
            BXVector3 lookFront;
            GLAPIGameObj::GetPos(look, nullptr, nullptr, nullptr, &lookFront, nullptr);
            mfYaw += MathUtil::Get2DVectorAngle(lookFront, mAnchorFrame.GetAt(), mReferenceFrame.GetUp());
        }
    } else if (std::fabs(holderFront * mReferenceFrame.GetAt()) >= kAlignedDot) {
        mfYaw = 0.0f;
    } else {
        mfYaw = MathUtil::Get2DVectorAngle(holderFront, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
    }
}

// Returning false while input is blocked lets the automatic rotations run in the logic half.
bool CameraPerch::UpdateInput(float dt)
{
    return mbInputAllowed ? Camera3rd::UpdateInput(dt) : false;
}

// The point-of-interest offset turns with the hero's camera bone.
void CameraPerch::UpdatePOIOffset()
{
    BXMatrix3 bone;
    HeroBoneFrame(muiCameraBone, &bone, nullptr);
    mPointOfInterestOffset = bone.GetRight() * mPoiOffset.x + bone.GetUp() * mPoiOffset.y + bone.GetAt() * mPoiOffset.z;
}

// The logic half must come before the physics half, which places the camera from the angles and
// distance computed there.
void CameraPerch::UpdateActive(float dt)
{
    if (!mbInputAllowed || mbDeferredLogicStep)
        UpdateAfterLogic(dt);
    UpdateAfterPhysic(dt);
}

void CameraPerch::UpdateAfterLogic(float dt)
{
    BaseCameraController::UpdateActive(dt);
    AdvanceDistance(dt);
    // Saved before the anchor is read again, since the velocity below needs both positions; a zero
    // dt gives zero velocity instead of a division by zero.
    const BXVector3 previous = mAnchorPosition;
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    ManageUpReference();
    if (mbMeasureAnchorVelocity)
        mAnchorVelocity = dt > 0.0f ? (mAnchorPosition - previous) / dt : BXVector3();
    UpdatePOIOffset();
    UpdateSwerving(dt);
    if (!UpdateInput(dt)) {
        UpdateAutomaticRotationX(dt);
        UpdateAutomaticRotationY(dt);
    }
    UpdateTransition(dt);
    UpdateTracking(dt);

    float x = 0.0f;
    float y = 0.0f;
    GetCameraInput(x, y, false);
    const bool entryLive = IsEntryOffsetTaken() && mEntryOffset.SquaredLength() > kLiveSquared;
    // The hold blend advances only on frames with stick input, a remaining entry offset or hero
    // displacement. Otherwise it stays where it is, so an idle player keeps the held framing.
    if (x * x + y * y > kLiveSquared || entryLive || mHeroDisplacement.SquaredLength() > kLiveSquared)
        mfHoldBlend += dt * kHoldRate;

    PerchViewData report;
    PerchAxesToFloats(AxesOf(mhSelf, nullptr), report.mafAxes);
    report.mfYaw = mfYaw;
    report.mfPitch = mfPitch;
    SendToHero(kMsgHeroUpdatePerch, &report);

    // With an animation end pending, the object keeps its orientation until the physics half has
    // dealt with it.
    if (!mbAnimationEndPending) {
        const BXVector3 up = mCameraFrame.GetUp();
        const BXVector3 at = mCameraFrame.GetAt();
        GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, nullptr);
    }
    // Cleared at the end of this half, so the physics half adds only displacement received after
    // this point.
    mHeroDisplacement = BXVector3();
}

void CameraPerch::UpdateAfterPhysic(float dt)
{
    // Read again because the anchor may have moved since the logic half.
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    Update3rdPosOri(dt);
    ConstraintOri(dt);
    HandlePhysicCollision(dt, nullptr);
    AdjustForBanking(dt);

    mCameraPos += mHeroDisplacement;
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &mCameraPos);

    // Starts the hold from the position just written. The hero displacement is taken out before
    // the offset is stored along the perched frame's axes, and blend 0 gives that stored offset
    // full weight from the next placement on.
    if (mbAnimationEndPending) {
        SendToHero(kMsgHeroGetPerchedFrame, &mPerchedHeroFrame);
        const BXVector3 d = mCameraPos - mHeroDisplacement - mPerchedHeroFrame.GetTranslation();
        mHeldOffset = InFrame(d, mPerchedHeroFrame.GetRow(0), mPerchedHeroFrame.GetRow(1), mPerchedHeroFrame.GetRow(2));
        mbAnimationEndPending = 0;
        mbHoldRunning = 1;
        mfHoldBlend = 0.0f;
    }

    // Captured after placement, because the offset is expressed in the camera frame computed this
    // frame. Until then Update3rdPosOri keeps the camera at the view position; decay starts on the
    // next update.
    if (!IsEntryOffsetTaken() && mbBlendFromView) {
        BXVector3 poi = mPerchPoint + mPointOfInterestOffset;
        BXMatrix4 m;
        m.SetRotation(mCameraFrame);
        m.SetTranslation(poi);
        BXVector3 playerFront;
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, nullptr, nullptr, &playerFront, nullptr);
        // Scales the turn to 0..1, so a larger turn decays faster: a quarter turn gives k = 0.5
        // and half of the extra rate.
        const float k =
            std::min(std::fabs(MathUtil::GetHorizontalAngle(playerFront, mCameraFrame.GetAt())) / skfPi, 1.0f);
        mfEntryRate = 1.0f + kEntryRateTurn * k;
        mEntryOffset = m.GlobalToLocalPoint(mViewPos);
        // A view position ahead of the point along the camera's front drops the blend. Zero is
        // finite, so the offset still counts as taken and is not captured again.
        if (mEntryOffset.z > 0.0f)
            mEntryOffset = BXVector3();
    }
}

// Shrinks the offset toward zero, with s as time already scaled by the entry rate. An offset below
// the camera is split: the horizontal part is interpolated alone, while the height climbs at its
// own speed, faster the lower it is.
void CameraPerch::DecayEntryOffset(float s)
{
    if (mEntryOffset.y >= 0.0f) {
        mEntryOffset =
            MathUtil::DoZoneInterpolation(s, mEntryOffset, BXVector3(), kEntryNear, kEntryFar, kEntrySlow, kEntryFast);
        return;
    }
    const float y = mEntryOffset.y;
    BXVector3 flat(mEntryOffset.x, 0.0f, mEntryOffset.z);
    flat = MathUtil::DoZoneInterpolation(s, flat, BXVector3(), kEntryNear, kEntryFarBelow, kEntrySlow, kEntryFast);
    const float a = std::fabs(y);
    float v;
    if (a < kEntryNear)
        v = kRiseSlow;
    else if (a >= kEntryFarBelow)
        v = kRiseFast;
    else
        v = kRiseSlow + (kRiseFast - kRiseSlow) * (a - kEntryNear) / (kEntryFarBelow - kEntryNear);
    // Stops at 0 instead of overshooting: with a step of 0.2, a height of -0.5 becomes -0.3 and
    // one of -0.1 becomes 0.
    mEntryOffset = BXVector3(flat.x, v * s <= a ? y + v * s : 0.0f, flat.z);
}

void CameraPerch::Update3rdPosOri(float dt)
{
    Camera3rd::Update3rdPosOri(dt);
    // Past the steep limit the camera is swung by the excess angle and raised by its tangent. Both
    // corrections are 0 at the limit itself, so crossing it causes no jump.
    if (mfPitch < kSteepPitch) {
        const float e = mfPitch - kSteepPitch;
        BXVector3 turned;
        turned.Rotate(mCameraPos - mAnchorPos, mAnchorAxes.GetRight(), e);
        mCameraPos = mAnchorPos + turned + mAnchorAxes.GetUp() * (kSteepRise * std::tan(std::fabs(e)));
    }
    if (!IsEntryOffsetTaken()) {
        if (mbBlendFromView)
            mCameraPos = mViewPos;
    } else {
        DecayEntryOffset(mfEntryRate * dt);
        mCameraPos += FromFrame(mEntryOffset, mCameraFrame.GetRight(), mCameraFrame.GetUp(), mCameraFrame.GetAt());
    }
    UpdateStampInterpolation(dt);
}

void CameraPerch::UpdateStampInterpolation(float)
{
    if (!mbHoldRunning)
        return;
    // The last step still runs with weight 1 after the flag is cleared; the early return applies
    // from the next call.
    if (mfHoldBlend >= 1.0f) {
        mbHoldRunning = 0;
        mfHoldBlend = 1.0f;
    }
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    const BXVector3 p = hero.GetTranslation();
    const BXVector3 r = hero.GetRow(0);
    const BXVector3 u = hero.GetRow(1);
    const BXVector3 f = hero.GetRow(2);
    const BXVector3 sr = mPerchedHeroFrame.GetRow(0);
    const BXVector3 su = mPerchedHeroFrame.GetRow(1);
    const BXVector3 sf = mPerchedHeroFrame.GetRow(2);
    const BXVector3 q = FromFrame(mHeldOffset, sr, su, sf);
    const BXVector3 a = InFrame(q, r, u, f);
    const BXVector3 b = InFrame(mCameraPos - p, r, u, f);
    // Blend 0 uses the held offset and 1 the computed one: at 0.25, components 2 and 4 give 2.5.
    const BXVector3 n = a + (b - a) * mfHoldBlend;
    mCameraPos = p + FromFrame(n, sr, su, sf);
}

// Being active from the start of the transition lets logic steps run at once instead of being
// deferred, and the entry offset is captured afresh for this entry.
void CameraPerch::EnterTransition(CamTransition* transition)
{
    mfTransitionElapsed = 0.0f;
    mbActive = 1;
    mEntryOffset = BXVector3(kNotTaken, kNotTaken, kNotTaken);
    Camera3rd::EnterTransition(transition);
}

// The same for every kind: a blend from the view on screen along the curve.
bool CameraPerch::UpdateTransition(float dt, CamTransition* transition)
{
    mfTransitionElapsed += dt;
    // A blend time of 0 or less finishes on the first update.
    const float u = mfBlendTime > 0.0f ? std::min(mfTransitionElapsed / mfBlendTime, 1.0f) : 1.0f;
    const float f = BlendCurve(u);
    BXMatrix3 axes;
    axes.Slerp(mViewAxes, mCameraFrame, f);
    transition->mOutputRight = axes.GetRight();
    transition->mOutputUp = axes.GetUp();
    transition->mOutputFront = axes.GetAt();
    transition->mOutputPos = mViewPos + (mCameraPos - mViewPos) * f;
    BXVector3 poi;
    GetPointOfInterestPos(poi);
    HandleTransitionPhysicCollision(dt, poi, transition->mOutputPos);
    // The end is judged on the curve value, not the elapsed time, so a curve that reaches 1 early
    // ends the transition early.
    return f < 1.0f;
}
