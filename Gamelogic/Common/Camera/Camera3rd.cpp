#include "Gamelogic/Common/Camera/Camera3rd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// A re-centre press is a tap of at most this long; it pans a full turn per
// second and locks input meanwhile.
constexpr float kRecentreTapTime = 0.25f;
constexpr float kRecentrePanSpeed = skfTwoPi;
constexpr uint32_t kRecentreFlags = Camera3rd::kLookSmooth | Camera3rd::kLookRestPitch | Camera3rd::kLookLockInput;
constexpr uint32_t kRecentreInstantFlags = Camera3rd::kLookRestPitch | Camera3rd::kLookLockInput;
constexpr float kDefaultRecentreSpeed = skfPi;
// A look-at request that changes less than this does not start a pan.
constexpr float kMinimalPanChange = 0.001f;
// Below this squared horizontal speed the anchor counts as standing.
constexpr float kMovingSquaredSpeed = 0.1f;
// Looking this closely along the anchor's forward counts as yaw 0 on attach.
constexpr float kAlignedDot = 0.99f;
// A reference up this close to world up counts as levelled.
constexpr float kLevelledUpY = 0.99f;
// Returning to rest after a hold: the request's speed, or this when it is
// 0.01 or less.
constexpr float kMinimalReturnSpeed = 0.01f;
constexpr float kDefaultReturnSpeed = 3.0f;
// Gyroscope angles turned into stick values past a small dead band.
constexpr float kGyroStickScale = -10.0f;
constexpr float kGyroStickDeadBand = 0.015f;
constexpr float kRadToDeg = 57.2957764f;
// Roll message: proportional gain.
constexpr float kRollGain = 2.0f;
// Banking returns to the base roll this much faster.
constexpr float kBankReleaseFactor = 2.0f;

float Deg(const BaseArgs* args, size_t offset)
{
    return args->ReadField<float>(offset, 0.0f) * skfDegToRad;
}

bool Flag(const BaseArgs* args, size_t offset)
{
    return args->ReadField<uint32_t>(offset, 0) != 0;
}

float Sign(float value)
{
    return value > 0.0f ? 1.0f : -1.0f;
}

float InputValue(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, BaseCameraController::kCamMoveMask) : 0.0f;
}

BXVector3 Rot(const BXVector3& v, const BXVector3& axis, float angle)
{
    BXVector3 out;
    out.Rotate(v, axis, angle);
    return out;
}

float Prop(float dt, float current, float target, float gain)
{
    return MathUtil::DoProportionalInterpolation(dt, current, target, gain, -skfMaxFloat, skfMaxFloat);
}

bool IsZero(const BXMatrix3& m)
{
    return m.GetRight().SquaredLength() == 0.0f && m.GetUp().SquaredLength() == 0.0f &&
           m.GetAt().SquaredLength() == 0.0f;
}

void SendTo(GameObjHandle to, uint32_t id, void* data)
{
    if (gpAPILogic != nullptr && to != kNoGameObjHandle)
        gpAPILogic->SendMessage(to, nullptr, id, data);
}

template <class T>
void Write(void* data, size_t index, T value)
{
    if (data != nullptr)
        std::memcpy(static_cast<char*>(data) + index * sizeof(T), &value, sizeof(T));
}

template <class T>
T Read(const void* data, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(data) + offset, sizeof(T));
    return value;
}
} // namespace

BaseObject* GLInstanciateCamera3rd(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Camera3rd>(args, first, second);
}

// --- DistanceInfo ---------------------------------------------------------------------------

DistanceInfo& DistanceInfo::operator=(float distance)
{
    if (mfHoldTime <= 0.0f || std::fabs(mfWanted - distance) < mfMinimalChange)
        return *this;
    if (mfRest == 0.0f)
        mfRest = distance;
    if (mfSpeed <= 0.0f)
        mfCurrent = distance;
    mfWanted = distance;
    return *this;
}

// --- Life -------------------------------------------------------------------------------------

Camera3rd::Camera3rd(const BaseArgs* args) : Camera3rd(args, true) {}

Camera3rd::Camera3rd(const BaseArgs* args, bool deactivateWhenInactive)
    : BaseCameraController(args, deactivateWhenInactive)
{
}

Camera3rd::~Camera3rd() = default;

bool Camera3rd::IsAttached() const
{
    return !IsZero(mReferenceFrame);
}

void Camera3rd::InterruptRequester()
{
    if (mhPanRequester == kNoGameObjHandle)
        return;
    const GameObjHandle requester = mhPanRequester;
    mhPanRequester = kNoGameObjHandle;
    SendTo(requester, kMsgPanInterrupted, nullptr);
}

void Camera3rd::ClearJITData()
{
    mfWantedYaw = mfYaw;
    mfWantedPitch = mfPitch;
    mfWantedRoll = mfRoll;
    mbPanActive = 0;
    mbPanHold = 0;
    mbInputLock = 0;
    InterruptRequester();
}

void Camera3rd::SetAutoRotationGains(bool on)
{
    const BaseArgs* args = GetArgs();
    mfYawGain = on && args != nullptr ? std::fabs(Deg(args, kArgYawGain)) : 0.0f;
    mfPitchGain = on && args != nullptr ? std::fabs(Deg(args, kArgPitchGain)) : 0.0f;
}

void Camera3rd::ReadArgs()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mfHeight = args->ReadField<float>(kArgHeight, 0.0f);
    mfSideOffsetParam = args->ReadField<float>(kArgSideOffset, 0.0f);
    mfRestPitch = Deg(args, kArgRestPitch);
    mfUpperPitch = -Deg(args, kArgUpperPitch);
    mfLowerPitch = -Deg(args, kArgLowerPitch);
    mfMaxYawSpeed = Deg(args, kArgMaxYawSpeed);
    mfMaxPitchSpeed = Deg(args, kArgMaxPitchSpeed);
    mfRecoveryRate = args->ReadField<float>(kArgRecoveryRate, 0.0f);
    SetAutoRotationGains(true);
    const float accelerationTime = args->ReadField<float>(kArgAccelerationTime, 0.0f);
    mfYawAcceleration = accelerationTime > 0.0f ? mfMaxYawSpeed / accelerationTime : 0.0f;
    mfPitchAcceleration = accelerationTime > 0.0f ? mfMaxPitchSpeed / accelerationTime : 0.0f;
    mfBaseRoll = Deg(args, kArgBaseRoll);
    mfInitialSideYaw = Deg(args, kArgInitialSideYaw);
    mfManualInputDelay = args->ReadField<float>(kArgManualInputDelay, 0.0f);
    mfMaxBank = Deg(args, kArgMaxBank);
    mfBankGain = Deg(args, kArgBankGain);
    mfYawOffset = Deg(args, kArgYawOffset);
    mfPitchOffset = Deg(args, kArgPitchOffset);
    mPoiOffset = BXVector3(args->ReadField<float>(kArgPoiOffset, 0.0f), args->ReadField<float>(kArgPoiOffset + 4, 0.0f),
                           args->ReadField<float>(kArgPoiOffset + 8, 0.0f));
    mbYawClamp = Flag(args, kArgYawClamp) ? 1 : 0;
    mfLowerYaw = Deg(args, kArgLowerYaw);
    mfUpperYaw = Deg(args, kArgUpperYaw);

    muiFlags = 0;
    const struct {
        size_t offset;
        uint8_t flag;
    } flags[] = {
        {kArgAttachSideYaw, kFlagAttachSideYaw},
        {kArgAttachRestPitch, kFlagAttachRestPitch},
        {kArgSideFromPrevious, kFlagSideFromPrevious},
        {kArgSwerving, kFlagSideFromPrevious},
        {kArgTransitionDistance, kFlagTransitionDistance},
        {kArgTransitionHeightSide, kFlagTransitionHeightSide},
        {kArgKeepWorldUp, kFlagKeepWorldUp},
        {kArgAutoYawWhileMoving, kFlagAutoYawWhileMoving},
        {kArgAutoPitchWhileMoving, kFlagAutoPitchWhileMoving},
    };
    for (const auto& entry : flags)
        if (Flag(args, entry.offset))
            muiFlags |= entry.flag;

    const auto curve = [&](uint32_t name) {
        return name != kNoName && gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name)
                                                           : kNoResourceHandle;
    };
    mhDistanceCurve = curve(args->ReadField<uint32_t>(kArgDistanceCurve, kNoName));
    mhSideCurve = curve(args->ReadField<uint32_t>(kArgSideCurve, kNoName));
    mhHeightCurve = curve(args->ReadField<uint32_t>(kArgHeightCurve, kNoName));
    mhPanSpeedCurve = curve(kPanSpeedCurveName);

    const uint32_t anchorName = args->ReadField<uint32_t>(kArgAnchorName, kNoName);
    mhAnchor = anchorName == kNoName
                   ? PlayerData::smPlayerInfo.mhHero
                   : GLAPIGameObj::FindGameObjFromCRC(static_cast<GameObjectTypes_e>(kAnchorObjectType), anchorName);
    const auto bone = [&](size_t offset) -> uint32_t {
        const uint32_t name = args->ReadField<uint32_t>(offset, kNoName);
        if (name == kNoName || mhAnchor == kNoGameObjHandle || gpAPI3dObj == nullptr)
            return kNoBone;
        return gpAPI3dObj->FindBoneIndexFromCRC(mhAnchor, nullptr, name);
    };
    muiRaycastBone = bone(kArgRaycastBone);
    muiAnchorBone = bone(kArgAnchorBone);
}

void Camera3rd::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args != nullptr && mDistance.mfHoldTime > 0.0f)
        mDistance = args->ReadField<float>(kArgRestDistance, 0.0f);
    ReadArgs();
    mfSideOffset = mfSideOffsetParam;
    // Rotated into the anchor frame from the next update on.
    mPointOfInterestOffset = mPoiOffset;
    ClearJITData();
}

void Camera3rd::EnterActive()
{
    mDistance.Reset();
    BaseCameraController::EnterActive();
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    UpdatePOIOffset();
    ManageUpReference();
    ResetSideOffsetAndSwervingData();
    AttachToTarget();
    Update3rdPosOri(0.0f);
    HandlePhysicCollision(0.0f, nullptr);
    // The pulled-in start stays; the fraction starts unobstructed.
    mfCollisionRatio = 1.0f;
    mfYawSpeed = 0.0f;
    mfPitchSpeed = 0.0f;
    mfManualInputTimer = 0.0f;
    if (PlayerData::mbIsWebRushSelectorActive) {
        EnableAlternateInput(true);
        mbGyroRequested = 1;
    } else {
        mbGyroRequested = 0;
    }
}

void Camera3rd::ExitActive()
{
    mbRestPitchOnAttach = 0;
    BaseCameraController::ExitActive();
    mReferenceFrame = BXMatrix3::sZero;
    mAnchorFrame = BXMatrix3::sZero;
    if (mbGyroRequested)
        EnableAlternateInput(false);
    mbGyroRequested = 0;
}

void Camera3rd::HandleCameraControllerSwitchPending(ActiveCameraChangedData* data)
{
    if (data != nullptr && data->mhNew == mhSelf)
        mhPreviousCamera = data->mhPrevious;
}

// The previous camera's screen side needs a world-to-screen projection the
// camera interface does not offer yet: the camera starts on the side of its
// parameter.
void Camera3rd::ResetSideOffsetAndSwervingData()
{
    mfSideOffset = mfSideOffsetParam;
    mfSwerveSide = 1.0f;
    mfSwerveTimer = 0.0f;
}

void Camera3rd::AttachToTarget()
{
    mReferenceFrame = mAnchorFrame;
    BXVector3 holderRight, holderUp, holderFront;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &holderRight, &holderUp, &holderFront,
                         nullptr);
    const float side = mfSideOffset > 0.0f ? 1.0f : -1.0f;
    mfRoll = side * mfBaseRoll;
    mfWantedRoll = mfRoll;
    mfBank = mfRoll;

    if (muiFlags & kFlagKeepWorldUp) {
        const BXVector3 refUp = mReferenceFrame.GetUp();
        const BXVector3 refFront = mReferenceFrame.GetAt();
        if (refUp.y < kLevelledUpY) {
            if (refFront.y < kLevelledUpY)
                mReferenceFrame.FromUpAndWantedAt(BXVector3::sUnitY, refFront);
            else
                mReferenceFrame.FromUpAndWantedAt(BXVector3::sUnitY, -refUp);
        } else {
            mReferenceFrame.FromRightAndWantedUp(BXVector3(holderRight.x, 0.0f, holderRight.z), BXVector3::sUnitY);
        }
    }

    if ((muiFlags & kFlagAttachRestPitch) || mbRestPitchOnAttach) {
        mfPitch = -mfRestPitch;
    } else {
        mfPitch = skfHalfPi - MathUtil::Get3DVectorAngle(holderFront, mReferenceFrame.GetUp());
        ClampAngleY();
    }

    if (muiFlags & kFlagAttachSideYaw) {
        mfYaw = side * mfInitialSideYaw;
        GameObjHandle look = kNoGameObjHandle;
        SendTo(mhAnchor, kMsgGetLookObject, &look);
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

// --- Per-frame update -----------------------------------------------------------------------

void Camera3rd::AdvanceDistance(float dt)
{
    DistanceInfo& d = mDistance;
    if (d.mfHoldTime != DistanceInfo::kNoHold) {
        if (d.mfHoldTime == 0.0f) {
            if (d.mfCurrent == d.mfRest)
                d.mfHoldTime = DistanceInfo::kNoHold;
        } else {
            d.mfHoldTime -= dt;
            if (d.mfHoldTime <= 0.0f) {
                d.mfHoldTime = 0.0f;
                d.mfWanted = d.mfRest;
                if (d.mfSpeed <= kMinimalReturnSpeed)
                    d.mfSpeed = kDefaultReturnSpeed;
            }
        }
    }
    if (d.mfCurrent != d.mfWanted) {
        if (d.mfSpeed <= 0.0f)
            d.mfCurrent = d.mfWanted;
        else
            d.mfCurrent = MathUtil::DoLinearInterpolation(dt, d.mfCurrent, d.mfWanted, d.mfSpeed);
    }
}

void Camera3rd::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    AdvanceDistance(dt);

    const BXVector3 previous = mAnchorPosition;
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    ManageUpReference();
    if (mbMeasureAnchorVelocity)
        mAnchorVelocity = dt > 0.0f ? (mAnchorPosition - previous) / dt : BXVector3();
    UpdatePOIOffset();

    if (!UpdateInput(dt)) {
        BXVector2 angles(mfYaw, mfPitch);
        if (PlayerData::mbIsWebRushSelectorActive && AddAngleFromAlternateInput(angles, dt)) {
            mfYaw = angles.x;
            mfPitch = angles.y;
            ClampAngleX();
            ClampAngleY();
        } else {
            UpdateAutomaticRotationX(dt);
            UpdateAutomaticRotationY(dt);
        }
    }
    UpdateTransition(dt);
    Update3rdPosOri(dt);
    HandlePhysicCollision(dt, nullptr);
    AdjustForBanking(dt);

    const BXVector3 up = mCameraFrame.GetUp();
    const BXVector3 at = mCameraFrame.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &mCameraPos);
}

void Camera3rd::ManageUpReference()
{
    if (muiFlags & kFlagKeepWorldUp) {
        const BXVector3 front = mAnchorFrame.GetAt();
        const BXVector3 up = mAnchorFrame.GetUp();
        if (front.x == 0.0f && front.y == 1.0f && front.z == 0.0f)
            mAnchorFrame.FromUpAndWantedAt(BXVector3::sUnitY, -up);
        else
            mAnchorFrame.FromUpAndWantedAt(BXVector3::sUnitY, front);
        return;
    }
    if (!IsAttached())
        return;
    const BXVector3 anchorUp = mAnchorFrame.GetUp();
    const BXVector3 refUp = mReferenceFrame.GetUp();
    const BXVector3 refFront = mReferenceFrame.GetAt();
    if (refUp.x == anchorUp.x && refUp.y == anchorUp.y && refUp.z == anchorUp.z)
        return;
    if (refFront.x == anchorUp.x && refFront.y == anchorUp.y && refFront.z == anchorUp.z)
        mReferenceFrame.FromUpAndWantedAt(anchorUp, -refUp);
    else
        mReferenceFrame.FromUpAndWantedAt(anchorUp, refFront);
}

void Camera3rd::UpdatePOIOffset()
{
    mPointOfInterestOffset = mAnchorFrame.GetRight() * mPoiOffset.x + mAnchorFrame.GetUp() * mPoiOffset.y +
                             mAnchorFrame.GetAt() * mPoiOffset.z;
}

// --- Input ------------------------------------------------------------------------------------

bool Camera3rd::UpdateInput(float dt)
{
    if (smbManualControlActivated) {
        if (InputValue(kInputCamReset) != 0.0f) {
            mfRecentreHoldTime += dt;
        } else if (mfRecentreHoldTime > 0.0f) {
            if (mfRecentreHoldTime <= kRecentreTapTime) {
                SetWantedAt(mAnchorFrame.GetAt(), kRecentreFlags, kRecentrePanSpeed, kNoGameObjHandle);
                mfYawSpeed = 0.0f;
                mfPitchSpeed = 0.0f;
            }
            mfRecentreHoldTime = 0.0f;
        }
    }
    if (mbPanActive && mbInputLock)
        return false;

    float ix = 0.0f;
    float iy = 0.0f;
    if (!GetCameraInput(ix, iy, false) && smbManualControlActivated) {
        if (!mbIsInPhotoMode) {
            const bool gyroButton = InputValue(kInputActivateGyro) != 0.0f;
            if (gyroButton && !IsEnabledAlternateInput())
                EnableAlternateInput(true);
            else if (!gyroButton && IsEnabledAlternateInput())
                EnableAlternateInput(false);
        }
        if (IsEnabledAlternateInput()) {
            BXVector2 turned(0.0f, 0.0f);
            AddAngleFromAlternateInput(turned, dt);
            ix = std::fabs(turned.x) > kGyroStickDeadBand ? kGyroStickScale * turned.x : 0.0f;
            iy = std::fabs(turned.y) > kGyroStickDeadBand ? kGyroStickScale * turned.y : 0.0f;
        } else {
            if (InputValue(kInputCamMoveLeft) != 0.0f)
                ix = -1.0f;
            else if (InputValue(kInputCamMoveRight) != 0.0f)
                ix = 1.0f;
            if (GameManager::smbCameraXAxisInverted)
                ix = -ix;
        }
    }

    const auto accelerate = [dt](float speed, float target, float acceleration) {
        if (acceleration == 0.0f)
            return target;
        if (speed != 0.0f && target != 0.0f && Sign(speed) != Sign(target))
            acceleration *= 2.0f;
        return MathUtil::DoLinearInterpolation(dt, speed, target, acceleration, acceleration);
    };
    mfYawSpeed = accelerate(mfYawSpeed, -ix * mfMaxYawSpeed, mfYawAcceleration);
    mfPitchSpeed = accelerate(mfPitchSpeed, -iy * mfMaxPitchSpeed, mfPitchAcceleration);
    mfManualInputTimer -= dt;

    if (mfYawSpeed == 0.0f && mfPitchSpeed == 0.0f)
        return mbPanActive != 0;
    if (mbPanActive) {
        InterruptRequester();
        mbPanActive = 0;
    }
    mfManualInputTimer = mfManualInputDelay;
    mfYaw += mfYawSpeed * dt;
    mfPitch += mfPitchSpeed * dt;
    ClampAngleX();
    ClampAngleY();
    return true;
}

// --- Automatic rotation ---------------------------------------------------------------------

float Camera3rd::LinearVelocitySquared(BXVector3& velocity) const
{
    if (mbMeasureAnchorVelocity) {
        velocity = mAnchorVelocity;
    } else {
        BUVector3 measured;
        if (gpAPIPhysic != nullptr && mhAnchor != kNoGameObjHandle)
            gpAPIPhysic->GetLinearVelocity(mhAnchor, nullptr, measured);
        velocity = measured;
    }
    return velocity.SquaredLength();
}

float Camera3rd::ComputeRefVectorForRotationX(BXVector3& out)
{
    BXVector3 v;
    LinearVelocitySquared(v);
    const BXVector3 up = mReferenceFrame.GetUp();
    const BXVector3 h = v - up * (v * up);
    const float squared = h.SquaredLength();
    out = squared >= kMovingSquaredSpeed ? h : mAnchorFrame.GetAt();
    return squared;
}

bool Camera3rd::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    const float squared = ComputeRefVectorForRotationX(out);
    return !((muiFlags & kFlagAutoYawWhileMoving) && squared < kMovingSquaredSpeed);
}

void Camera3rd::UpdateAutomaticRotationX(float dt)
{
    if (mfYawGain == 0.0f || mfManualInputTimer > 0.0f) {
        ClampAngleX();
        return;
    }
    BXVector3 v;
    if (!ComputeRefVectorForAutoRotationX(v))
        return;
    float t = MathUtil::Get2DVectorAngle(v, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
    if (mfYaw - skfPi > t)
        t += skfTwoPi;
    else if (mfYaw + skfPi < t)
        t -= skfTwoPi;
    // Beyond a quarter turn line up with the line of motion from the front.
    if (mfYaw + skfHalfPi < t)
        t = skfPi + 2.0f * mfYaw - t;
    else if (mfYaw - skfHalfPi > t)
        t = 2.0f * mfYaw - skfPi - t;
    mfYaw = Prop(dt, mfYaw, t, mfYawGain);
    ClampAngleX();
}

void Camera3rd::UpdateAutomaticRotationY(float dt)
{
    if (mfPitchGain == 0.0f || mfManualInputTimer > 0.0f) {
        ClampAngleY();
        return;
    }
    BXVector3 v;
    if (LinearVelocitySquared(v) < kMovingSquaredSpeed && (muiFlags & kFlagAutoPitchWhileMoving)) {
        ClampAngleY();
        return;
    }
    mfPitch = Prop(dt, mfPitch, -mfRestPitch, mfPitchGain);
    ClampAngleY();
}

// --- Limits -----------------------------------------------------------------------------------

bool Camera3rd::ClampAngleX()
{
    mfYawWrapCorrection = 0.0f;
    const BXVector3 refUp = mReferenceFrame.GetUp();
    if (mbYawClamp) {
        BXVector3 facing;
        GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, &facing, nullptr);
        const float a = MathUtil::Get2DVectorAngle(Rot(mReferenceFrame.GetAt(), refUp, mfYaw), facing, refUp);
        if (std::fabs(a) <= mfUpperYaw)
            return false;
        mfYaw = MathUtil::Get2DVectorAngle(Rot(facing, refUp, Sign(a) * mfUpperYaw), mReferenceFrame.GetAt(), refUp);
        return true;
    }
    if (mfYaw < -skfPi) {
        mfYaw += skfTwoPi;
        mfYawWrapCorrection = skfTwoPi;
    } else if (mfYaw > skfPi) {
        mfYaw -= skfTwoPi;
        mfYawWrapCorrection = -skfTwoPi;
    }
    return false;
}

bool Camera3rd::ClampAngleY()
{
    const float clamped = std::max(std::min(mfPitch, mfUpperPitch), mfLowerPitch);
    if (clamped == mfPitch)
        return false;
    mfPitch = clamped;
    mfPitchSpeed = 0.0f;
    return true;
}

float Camera3rd::GetPitchPercentage() const
{
    const float range = mfLowerPitch - mfUpperPitch;
    // Equal limits leave no range: no variable term.
    if (std::fabs(range) <= skfLengthEpsilon)
        return 0.0f;
    return std::max(0.0f, std::min(1.0f, (mfPitch - mfUpperPitch) / range));
}

float Camera3rd::GetXAngleToVectorFromRef(const BXVector3& v) const
{
    return MathUtil::Get2DVectorAngle(v, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
}

// --- Look-at requests -------------------------------------------------------------------------

void Camera3rd::SetWantedAt(BXVector3 direction, uint32_t flags, float speed, GameObjHandle requester)
{
    const BXVector3 refUp = mReferenceFrame.GetUp();
    mfWantedYaw = (flags & kLookKeepYaw) ? mfYaw : GetXAngleToVectorFromRef(direction) - mfYawOffset;
    if (flags & kLookRestPitch) {
        mfWantedPitch = -mfRestPitch;
    } else if (flags & kLookKeepPitch) {
        mfWantedPitch = mfPitch;
    } else {
        const float pitch = skfHalfPi - MathUtil::Get3DVectorAngle(direction, refUp);
        mfWantedPitch = std::max(mfLowerPitch, std::min(mfUpperPitch, pitch)) - mfPitchOffset;
    }
    mbPanYawClamped = 0;
    mbPanPitchClamped = 0;
    if (flags & kLookSmooth) {
        if (std::max(std::fabs(mfWantedYaw - mfYaw), std::fabs(mfWantedPitch - mfPitch)) < kMinimalPanChange)
            return;
        if (mbPanActive)
            InterruptRequester();
        mhPanRequester = requester;
        mbPanActive = 1;
        mbInputLock = (flags & kLookLockInput) ? 1 : 0;
        mfPanSpeed = speed;
        return;
    }
    mfYaw = mfWantedYaw;
    mfPitch = mfWantedPitch;
    if (mbPanActive)
        InterruptRequester();
    SendTo(requester, kMsgPanArrived, nullptr);
    mhPanRequester = kNoGameObjHandle;
}

void Camera3rd::UpdateTransition(float dt)
{
    if (!mbPanActive)
        return;
    float distanceX = std::fabs(mfWantedYaw - mfYaw);
    float signX;
    if (Sign(mfWantedYaw) == Sign(mfYaw)) {
        signX = mfYaw < mfWantedYaw ? 1.0f : -1.0f;
    } else if (distanceX < skfPi) {
        signX = Sign(mfWantedYaw);
    } else {
        // The short way across the half turn.
        distanceX = skfTwoPi - distanceX;
        signX = -Sign(mfWantedYaw);
    }
    const float distanceY = std::fabs(mfWantedPitch - mfPitch);
    const float signY = mfWantedPitch - mfPitch > 0.0f ? 1.0f : -1.0f;
    bool leadYaw;
    if (mbPanPitchClamped)
        leadYaw = true;
    else
        leadYaw = !(distanceY > distanceX || mbPanYawClamped);
    const float lead = leadYaw ? distanceX : distanceY;

    // Without a pan-speed curve the pan runs at its plain speed.
    float factor = 1.0f;
    if (mhPanSpeedCurve != kNoResourceHandle && gpAPICurve != nullptr)
        factor = gpAPICurve->GetYFromXAbs(mhPanSpeedCurve, (skfPi - lead) * kRadToDeg);
    const float step = dt * mfPanSpeed * factor;
    const bool arrived = step >= lead;
    if (arrived) {
        mfYaw = mfWantedYaw;
        mfPitch = mfWantedPitch;
    } else if (leadYaw) {
        mfYaw += signX * step;
        mfPitch += signY * step * (distanceY / lead);
    } else {
        mfPitch += signY * step;
        mfYaw += signX * step * (distanceX / lead);
    }
    mbPanYawClamped = ClampAngleX() ? 1 : 0;
    mbPanPitchClamped = ClampAngleY() ? 1 : 0;
    if (!arrived && !(mbPanYawClamped && mbPanPitchClamped))
        return;
    if (!mbPanHold)
        mbPanActive = 0;
    mbPanHold = 0;
    mbInputLock = 0;
    if (!mbPanYawClamped)
        mfYaw = mfWantedYaw;
    if (!mbPanPitchClamped)
        mfPitch = mfWantedPitch;
    mfRoll = mfWantedRoll;
    const GameObjHandle requester = mhPanRequester;
    mhPanRequester = kNoGameObjHandle;
    SendTo(requester, kMsgPanArrived, nullptr);
}

// --- Placement ----------------------------------------------------------------------------------

float Camera3rd::DefaultFov() const
{
    float fov = 0.0f;
    SendTo(CameraManager::smhMyHandle, CameraMsg::kPropertyDefaultFOV, &fov);
    return fov;
}

void Camera3rd::Update3rdPosOri(float)
{
    const BXVector3 refRight = mReferenceFrame.GetRight();
    const BXVector3 refUp = mReferenceFrame.GetUp();
    const BXVector3 forward = Rot(Rot(mReferenceFrame.GetAt(), refRight, mfPitch), refUp, mfYaw);
    const BXVector3 right = Rot(refRight, refUp, mfYaw);
    BXMatrix3 frame;
    frame.SetRow(BXMatrix3::kRightRow, right);
    frame.SetRow(BXMatrix3::kUpRow, forward ^ right);
    frame.SetRow(BXMatrix3::kAtRow, forward);
    if (mfRoll != 0.0f)
        frame.Rotate(forward, mfRoll);

    float distance = mDistance.mfCurrent;
    if (smbAdaptDistanceToFOV) {
        const BaseArgs* args = GetArgs();
        float wanted = args != nullptr ? Deg(args, kArgFov) : 0.0f;
        if (wanted == 0.0f)
            wanted = DefaultFov();
        const float current =
            gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(PlayerData::smPlayerInfo.mahCameras[0], nullptr) : 0.0f;
        const float currentTan = std::tan(current * 0.5f);
        if (currentTan > skfLengthEpsilon)
            distance = std::tan(wanted * 0.5f) * distance / currentTan;
        if (distance == mDistance.mfCurrent)
            smbAdaptDistanceToFOV = 0;
    }

    const float p = GetPitchPercentage();
    mCameraPos = mAnchorPosition - frame.GetAt() * (GetVariableDistance(p) + distance) +
                 frame.GetUp() * (GetVariableHeight(p) + mfHeight) +
                 frame.GetRight() * (GetVariableOffset(p) + mfSideOffset);

    // Look offsets turn the view without moving it.
    BXVector3 tilt(frame.GetRight().x, 0.0f, frame.GetRight().z);
    if (tilt.SquaredLength() > skfSquaredLengthEpsilon) {
        tilt.Normalize();
        frame.Rotate(tilt, mfPitchOffset);
    }
    frame.RotateY(mfYawOffset);
    mCameraFrame = frame;
}

float Camera3rd::GetVariableDistance(float p)
{
    return mhDistanceCurve != kNoResourceHandle && gpAPICurve != nullptr
               ? gpAPICurve->GetYFromXPercent(mhDistanceCurve, p)
               : 0.0f;
}

float Camera3rd::GetVariableHeight(float p)
{
    return mhHeightCurve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXPercent(mhHeightCurve, p)
                                                                       : 0.0f;
}

float Camera3rd::GetVariableOffset(float p)
{
    return mhSideCurve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXPercent(mhSideCurve, p)
                                                                     : 0.0f;
}

// --- Collision and banking ---------------------------------------------------------------------

void Camera3rd::GetRaycastPos(BXVector3& out)
{
    BXVector3 right, up, at;
    if (muiRaycastBone != kNoBone && gpAPI3dObj != nullptr) {
        BUVector3 r, u, a, p;
        gpAPI3dObj->BoneGetWorldPos(mhAnchor, nullptr, muiRaycastBone, &r, &u, &a, &p);
        right = r;
        up = u;
        at = a;
        out = p;
    } else {
        GetPointOfInterestPos(out);
        GLAPIGameObj::GetPos(mhAnchor, nullptr, &right, &up, &at, nullptr);
    }
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    out = out + right * args->ReadField<float>(kArgRaycastOffset, 0.0f) +
          up * args->ReadField<float>(kArgRaycastOffset + 4, 0.0f) +
          at * args->ReadField<float>(kArgRaycastOffset + 8, 0.0f);
}

bool Camera3rd::HandlePhysicCollision(float dt, PSRayIntersectionOut* out)
{
    BXVector3 origin;
    GetRaycastPos(origin);
    return BaseCameraController::HandlePhysicCollision(dt, mfRecoveryRate, origin, mCameraPos, false, out);
}

bool Camera3rd::HandleTransitionPhysicCollision(float dt, const BXVector3&, BXVector3& pos)
{
    BXVector3 origin;
    GetRaycastPos(origin);
    const float saved = mfCollisionRatio;
    mfCollisionRatio = 1.0f;
    const bool hit = BaseCameraController::HandlePhysicCollision(dt, 1.0f, origin, pos, false, nullptr);
    mfCollisionRatio = saved;
    return hit;
}

void Camera3rd::AdjustForBanking(float dt)
{
    if (mfBankGain <= 0.0f)
        return;
    float ratio = mfMaxYawSpeed != 0.0f ? std::min(mfYawSpeed / mfMaxYawSpeed, 1.0f) : 0.0f;
    const float r = ratio * ratio;
    if (r > 0.0f)
        mfBank = Prop(dt, mfBank, mfBaseRoll + mfMaxBank * Sign(mfYawSpeed) * r, mfBankGain);
    else if (mfBank != mfBaseRoll)
        mfBank = Prop(dt, mfBank, mfBaseRoll, kBankReleaseFactor * mfBankGain);
    mCameraFrame.Rotate(mCameraFrame.GetAt(), mfBaseRoll - mfBank);
}

// --- Messages -----------------------------------------------------------------------------------

uint32_t Camera3rd::HandleMessage(uint32_t id, void* data)
{
    const BaseArgs* args = GetArgs();
    switch (id) {
    case kMsgGetOffsets:
        Write<float>(data, 0, mfSideOffset);
        Write<float>(data, 1, mfHeight);
        Write<float>(data, 2, mDistance.mfCurrent);
        return 1;
    case kMsgRecentre: {
        const float speed = data != nullptr ? Read<float>(data, 0) : kDefaultRecentreSpeed;
        GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
        SetWantedAt(mAnchorFrame.GetAt(), speed > 0.0f ? kRecentreFlags : kRecentreInstantFlags, speed,
                    kNoGameObjHandle);
        return 1;
    }
    case kMsgGetDistance:
        Write<float>(data, 0, mDistance.mfCurrent);
        return 1;
    case kMsgStopPanAxes:
        if (data != nullptr) {
            const uint8_t* axes = static_cast<const uint8_t*>(data);
            if (axes[0])
                mfWantedYaw = mfYaw;
            if (axes[1])
                mfWantedPitch = mfPitch;
            if (axes[2])
                mfWantedRoll = mfRoll;
        }
        mbPanActive = (mfYaw != mfWantedYaw || mfPitch != mfWantedPitch || mfRoll != mfWantedRoll) ? 1 : 0;
        mbInputLock = (mbInputLock && mbPanActive) ? 1 : 0;
        return 1;
    case kMsgEnableAutoRotation:
        SetAutoRotationGains(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgAskAnchorBone:
        SendTo(mhAnchor, CameraMsg::kHeroGetCameraBone, &muiRaycastBone);
        return 1;
    case kMsgResetDistance: {
        const float rest = args != nullptr ? args->ReadField<float>(kArgRestDistance, 0.0f) : 0.0f;
        if (data != nullptr) {
            mDistance.mfSpeed = Read<float>(data, 0);
            mDistance.mfHoldTime = DistanceInfo::kNoHold;
        } else {
            mDistance.Reset();
        }
        mDistance = rest;
        return 1;
    }
    case kMsgGetReferenceFrame:
        if (data != nullptr)
            *static_cast<BXMatrix3*>(data) = mReferenceFrame;
        return 1;
    case kMsgMeasureAnchorVelocity:
        if (data != nullptr)
            mbMeasureAnchorVelocity = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgKeepWorldUp:
        if (data != nullptr) {
            if (*static_cast<const uint8_t*>(data) & 1)
                muiFlags |= kFlagKeepWorldUp;
            else
                muiFlags &= static_cast<uint8_t>(~kFlagKeepWorldUp);
        }
        return 1;
    case kMsgSetYawLimits:
        if (data != nullptr) {
            mbYawClamp = 1;
            mfLowerYaw = Read<float>(data, 0);
            mfUpperYaw = Read<float>(data, 4);
        }
        return 1;
    case kMsgSetDistance:
        if (data != nullptr) {
            mDistance.mfSpeed = Read<float>(data, 12);
            mDistance.mfHoldTime = Read<float>(data, 16);
            if (mDistance.mfHoldTime > 0.0f)
                mDistance = Read<float>(data, 8);
        }
        return 1;
    case kMsgSetLookOffsets:
        if (data != nullptr) {
            mfYawOffset = Read<float>(data, 8);
            mfPitchOffset = Read<float>(data, 12);
        }
        return 1;
    case kMsgSetUpperPitch:
        if (data != nullptr)
            mfUpperPitch = Read<float>(data, 0);
        return 1;
    case kMsgLowerPoi:
        if (data != nullptr && args != nullptr)
            mPoiOffset.y = args->ReadField<float>(kArgPoiHeight, 0.0f) - Read<float>(data, 0);
        return 1;
    case kMsgRestoreUpperPitch:
        if (args != nullptr)
            mfUpperPitch = Deg(args, kArgUpperPitch);
        return 1;
    case kMsgSetRoll:
        if (data != nullptr) {
            const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
            mfRoll = Prop(dt, mfRoll, Read<float>(data, 0), kRollGain);
        }
        return 1;
    case kMsgGetInputDelay:
        Write<float>(data, 0, mfManualInputTimer);
        return 1;
    case kMsgGetPoiOffset:
        Write<float>(data, 0, mPoiOffset.x);
        Write<float>(data, 1, mPoiOffset.y);
        Write<float>(data, 2, mPoiOffset.z);
        return 1;
    case kMsgRestPitchOnAttach:
        mbRestPitchOnAttach = 1;
        return 1;
    case kMsgGetAngles:
        Write<float>(data, 0, mfYaw);
        Write<float>(data, 1, mfPitch);
        Write<float>(data, 2, mfRoll);
        return 1;
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}
