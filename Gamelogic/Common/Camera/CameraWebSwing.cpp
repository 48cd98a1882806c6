/*
 * Drives two orbit cameras for the swinging hero: one stretches its distance along a curve, the
 * other layers height, pitch, roll, distance offsets and field of view on top. Messages set bits
 * in muiSwingFlags or start interpolations, which the per-frame update then reads and advances.
 * Each update settles height, pitch limit and mDistance, hands over to Camera3rd, and only then
 * rolls the result and narrows the view. UpdateInfo must run first, because it fetches the
 * argument block and the band curve that later steps read.
 */
#include "Gamelogic/Common/Camera/CameraWebSwing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// Hero input: the move stick's axes.
constexpr uint32_t kInputHeroMoveX = 51;
constexpr uint32_t kInputHeroMoveY = 52;
// A sideways push at least this strong steers the tilt.
constexpr float kSteerThreshold = 0.4f;
// Smaller stick values count as none for the automatic yaw.
constexpr float kStickDeadZone = 0.2f;
constexpr float kTiltSpeed = 0.7853982f; // 45 degrees per second
constexpr float kMinimalTilt = 1e-6f;
constexpr float kHeightSpeed = 0.7f;
constexpr float kZoomedHeight = -0.1f;
// The hero falls below this vertical speed; the swing-out pitch holds while
// he rises slower than the rise limit.
constexpr float kFallingSpeed = -5.0f;
constexpr float kSwingOutRiseLimit = 5.0f;
constexpr float kSwingOutRestPitch = 1.4835298f; // 85 degrees
constexpr float kSwingOutPitchTime = 5.0f;
// Time per radian so the rest pitch travels at most 35 degrees a second.
constexpr float kFallingPitchTimePerRadian = 1.6370223f;
constexpr float kStartInterpolationTime = 1.0f;
constexpr float kSwingOutStopTime = 0.3f;
constexpr float kZoomSwingOutOffset = -0.4f;
constexpr float kZoomSwingOutTime = 2.0f;
constexpr float kUnzoomSwingOutTime = 0.5f;
// Automatic yaw gain: at rest, and the extra gain toward straight back.
constexpr float kAutoYawGainRest = 0.4363323f;
constexpr float kAutoYawGainSpan = 0.8726646f;
constexpr float kAutoYawGainSpeed = 6.2831855f;
// The fall framing: the lens request and the distance-scaled shake.
constexpr Enums::CameraPriority_e kFovPriority = static_cast<Enums::CameraPriority_e>(1);
constexpr float kFovBlendIn = 3.0f;
constexpr float kFovRenewBlendIn = 0.1f;
constexpr float kFovBlendOut = 0.35f;
constexpr uint32_t kShakeKind = 2;
constexpr float kShakeBlend = 0.01f;
constexpr uint32_t kShakePriority = 1;
constexpr uint32_t kShakeFarLevel = 4;
constexpr uint32_t kShakeNearLevel = 0;
constexpr float kShakeFarDistance = 75.0f;
constexpr float kShakeNearDistance = 10.0f;
constexpr float kShakePeriod = 0.1f;
// Heights above the ground where the fall view is narrowest and widest.
constexpr float kFovLowHeight = 10.0f;
constexpr float kFovHighHeight = 65.0f;

GameObjHandle DefaultLens()
{
    return PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
}

float HeroInput(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, BaseCameraController::kControlMask) : 0.0f;
}

// A missing curve or curve API yields 0, which leaves the band at its start distance.
float SampleBandCurve(ResourceHandle curve, float x)
{
    return curve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXAbs(curve, x) : 0.0f;
}

// Band progress: a quotient that is not a number counts as the end.
float Progress(float t, float total)
{
    // With a zero total, a positive time gives infinity, which min caps at 1. Only 0/0 gives NaN,
    // and std::min would return that NaN because comparisons with it are false.
    const float x = t / total;
    return std::isnan(x) ? 1.0f : std::min(x, 1.0f);
}
} // namespace

// Cosines measured from stick forward, so straight back is -1. This one is about -0.866, the stick
// 30 degrees off straight back.
const float CameraWebSwing::skfInputAngleThresholdMin = -std::cos(30.0f * skfDegToRad);
// About 0.342, the stick 110 degrees off straight back, which is slightly forward of sideways.
const float CameraWebSwing::skfInputAngleThresholdMax = -std::cos(110.0f * skfDegToRad);

BaseObject* GLInstanciateCameraRubberBand(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraRubberBand>(args, first, second);
}

BaseObject* GLInstanciateCameraWebSwing(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebSwing>(args, first, second);
}

// --- Rubber band -----------------------------------------------------------------------------------

CameraRubberBand::CameraRubberBand(const BaseArgs* args) : Camera3rd(args, true) {}

CameraRubberBand::~CameraRubberBand() = default;

// Restarts the stretch from the present distance, so a reset in mid-swing does not jump, while the
// relaxing half still aims for the rest distance from the arguments.
void CameraRubberBand::ResetBand()
{
    const BaseArgs* args = GetArgs();
    mfRisingStart = mDistance.mfCurrent;
    mfFallingStart = args != nullptr ? args->ReadField<float>(kArgRestDistance, 0.0f) : 0.0f;
    mfElapsed = 0.0f;
    mbLatched = 0;
}

uint32_t CameraRubberBand::HandleMessage(uint32_t id, void* data)
{
    if (id == CameraMsg::kReset) {
        ResetBand();
        return 1;
    }
    return Camera3rd::HandleMessage(id, data);
}

void CameraRubberBand::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    const BaseArgs* args = GetArgs();
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kArgBandCurve, kNoName) : kNoName;
    mhBandCurve =
        gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name) : kNoResourceHandle;
    // UpdateRubberBand does nothing while mAnchorVelocity is zero, so the base camera has to
    // measure it.
    mbMeasureAnchorVelocity = 1;
}

void CameraRubberBand::EnterActive()
{
    const BaseArgs* args = GetArgs();
    mfElapsed = 0.0f;
    // Entry starts both halves at the rest distance, unlike ResetBand, which keeps the current
    // distance for the rising half.
    mfRisingStart = mfFallingStart = args != nullptr ? args->ReadField<float>(kArgRestDistance, 0.0f) : 0.0f;
    mbLatched = 0;
    // A zero step samples the same curve point twice, so it cannot latch; it only sets mDistance
    // before the base camera enters, provided the anchor is moving.
    UpdateRubberBand(0.0f);
    Camera3rd::EnterActive();
}

void CameraRubberBand::UpdateActive(float dt)
{
    UpdateRubberBand(dt);
    Camera3rd::UpdateActive(dt);
}

// Samples the curve before and after this step and turns the later value into a distance between
// the start and the stretched distance. With a start of 4, a stretched distance of 6 and a curve
// value of 0.5, the distance becomes 5.
void CameraRubberBand::UpdateRubberBand(float dt)
{
    // The band only advances while the anchor moves.
    if (mAnchorVelocity.x == 0.0f && mAnchorVelocity.y == 0.0f && mAnchorVelocity.z == 0.0f)
        return;
    const BaseArgs* args = GetArgs();
    const float total = args != nullptr ? args->ReadField<float>(kArgBandTime, 0.0f) : 0.0f;
    const float stretched = args != nullptr ? args->ReadField<float>(kArgStretchedDistance, 0.0f) : 0.0f;
    const float t0 = mfElapsed;
    mfElapsed += dt;
    const float y0 = SampleBandCurve(mhBandCurve, Progress(t0, total));
    const float y1 = SampleBandCurve(mhBandCurve, Progress(mfElapsed, total));
    float start = mfRisingStart;
    // Once the curve falls the band relaxes toward rest until the next reset.
    if (mbLatched || y0 > y1) {
        mbLatched = 1;
        // At a curve value of 1 both starts give the stretched distance, so changing over at such
        // a peak does not jump. With a rising start of 5, rest 4 and stretched 6, a value of 0.5
        // gives 5 after the change instead of 5.5.
        start = mfFallingStart;
    }
    mDistance = start + y1 * (stretched - start);
}

// --- Web swing -------------------------------------------------------------------------------------

CameraWebSwing::CameraWebSwing(const BaseArgs* args) : CameraRubberBand(args)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraWebSwing::~CameraWebSwing() = default;

float CameraWebSwing::ArgF(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

// For angles stored in degrees; the camera works in radians.
float CameraWebSwing::ArgDeg(size_t offset) const
{
    return ArgF(offset) * skfDegToRad;
}

ResourceHandle CameraWebSwing::FindCurve(size_t offset) const
{
    const uint32_t name = mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, kNoName) : kNoName;
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name) : kNoResourceHandle;
}

float CameraWebSwing::HeroVerticalSpeed()
{
    BUVector3 v;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(PlayerData::smPlayerInfo.mhHero, nullptr, v);
    return v.y;
}

uint32_t CameraWebSwing::HandleMessage(uint32_t id, void* data)
{
    // The on/off messages share this one-byte payload, and null data counts as off. The byte is
    // read before the id is checked, so non-null data of any message must be readable.
    const bool on = data != nullptr && *static_cast<const uint8_t*>(data) != 0;
    switch (id) {
    case kMsgZoomFOVOut:
        ZoomFOVOut(on);
        return 1;
    case kMsgTilt:
        if (on) {
            muiSwingFlags |= kFlagTiltOn;
            // Flips the resting side at each tilt-on, so with the stick centred successive swings
            // lean to alternate sides.
            muiSwingFlags ^= kFlagTiltPositive;
            // ResetBand takes the current distance as its rising start. The swing-out offset comes
            // off first because AdjustSwingOutDist adds it again, and it would otherwise count
            // twice.
            mDistance = mDistance.mfCurrent - mfSwingOutOffset;
            ResetBand();
            mTiltInterpolation.StartInterpolation(mTiltInterpolation.GetDuration(), 0.0f,
                                                  mTiltInterpolation.GetEndValue());
        } else {
            // Starts at the angle now applied, so the roll eases out. With the flag cleared,
            // AdjustTiltAngle leaves the end value at 0.
            mTiltInterpolation.StartInterpolation(ArgF(kArgTiltReleaseTime), mfTiltAngle, 0.0f);
            muiSwingFlags &= static_cast<uint8_t>(~kFlagTiltOn);
        }
        return 1;
    case kMsgSwingOutDistance:
        if (on) {
            muiSwingFlags |= kFlagSwingOutDistance;
            mSwingOutInterpolation.StartInterpolation(ArgF(kArgSwingOutTime), mfSwingOutOffset,
                                                      ArgF(kArgSwingOutOffset));
        } else {
            muiSwingFlags &= static_cast<uint8_t>(~kFlagSwingOutDistance);
            mSwingOutInterpolation.StartInterpolation(kSwingOutStopTime, mfSwingOutOffset, 0.0f);
        }
        return 1;
    case kMsgSwingOutPitch:
        muiSwingFlags =
            on ? (muiSwingFlags | kFlagSwingOutPitch) : static_cast<uint8_t>(muiSwingFlags & ~kFlagSwingOutPitch);
        return 1;
    // The orbit camera's distance messages feed the extra distance here.
    case kMsgResetDistance:
        if (data != nullptr) {
            mExtraDistance.mfSpeed = *static_cast<const float*>(data);
            mExtraDistance.mfHoldTime = DistanceInfo::kNoHold;
            mExtraDistance = 0.0f;
        } else {
            mExtraDistance.Reset();
        }
        return 1;
    case kMsgSetDistance:
        if (data != nullptr) {
            // Word 2 is the distance, word 3 the speed and word 4 the hold time, so the payload
            // must span at least five floats. Words 0 and 1 are ignored.
            const float* words = static_cast<const float*>(data);
            mExtraDistance.mfSpeed = words[3];
            mExtraDistance.mfHoldTime = words[4];
            mExtraDistance = words[2];
        }
        return 1;
    case CameraMsg::kSetBlendTime:
        // Reported as handled without reaching the base cameras, so a blend time sent to this
        // camera has no effect.
        return 1;
    default:
        return CameraRubberBand::HandleMessage(id, data);
    }
}

void CameraWebSwing::UpdateInfo()
{
    CameraRubberBand::UpdateInfo();
    mpArgs = GetArgs();
    mePitchState = PITCH_NONE;
}

void CameraWebSwing::EnterActive()
{
    CameraRubberBand::EnterActive();
    mTiltInterpolation.StartInterpolation(kStartInterpolationTime, 0.0f, 0.0f);
    mTiltInterpolation.SetCurve(FindCurve(kArgTiltCurve));
    mPitchInterpolation.SetCurve(FindCurve(kArgPitchCurve));
    mSwingOutInterpolation.SetCurve(FindCurve(kArgTiltCurve));
    mfSwingOutOffset = 0.0f;
    mSwingOutInterpolation.StartInterpolation(kStartInterpolationTime, 0.0f, 0.0f);
    // muiSwingFlags is not cleared on entry, so a swing-out pitch requested before activation is
    // honoured here, with zero duration, unless the hero rises at 5 or faster.
    if ((muiSwingFlags & kFlagSwingOutPitch) && HeroVerticalSpeed() < kSwingOutRiseLimit)
        SetPitchState(PITCH_SWING_OUT, true);
    else
        SetPitchState(PITCH_FALLING, false);
}

// The order matters: the band writes mDistance outright, the two offsets are then added to it, and
// the base camera runs with the sum. Tilt comes later because it rolls the axes the base update
// leaves behind.
void CameraWebSwing::UpdateActive(float dt)
{
    AdjustHeight(dt);
    AdjustMaxPitch(dt);
    UpdateRubberBand(dt);
    AdjustSwingOutDist(dt);
    AdjustJITDistance(dt);
    // Skips CameraRubberBand::UpdateActive, which would advance the band a second time.
    Camera3rd::UpdateActive(dt);
    AdjustTiltAngle(dt);
    AdjustFOV(dt);
}

void CameraWebSwing::ExitActive()
{
    Camera3rd::ExitActive();
    // Withdraws the lens request and the shake if they are still running; they would otherwise
    // outlast this camera.
    ZoomFOVOut(false);
}

void CameraWebSwing::AdjustHeight(float dt)
{
    // A vertical speed of exactly 0 counts as rising, which uses the negated argument.
    float target = HeroVerticalSpeed() < 0.0f ? ArgF(kArgFallingHeight) : -ArgF(kArgRisingHeight);
    if (mbZoomedOut)
        target = kZoomedHeight;
    mfHeight = MathUtil::DoLinearInterpolation(dt, mfHeight, target, kHeightSpeed);
}

void CameraWebSwing::AdjustMaxPitch(float dt)
{
    mfRestPitch = mPitchInterpolation.UpdateInterpolation(dt);
    // Keeps the downward limit at least as steep as the rest pitch. With a limit argument of 60
    // degrees and a rest pitch of 85, the limit becomes -85 degrees.
    mfLowerPitch = -std::max(ArgDeg(kArgLowerPitch), mfRestPitch);
    const float vy = HeroVerticalSpeed();
    if (muiSwingFlags & kFlagSwingOutPitch) {
        if (vy < kSwingOutRiseLimit)
            SetPitchState(PITCH_SWING_OUT, false);
    } else {
        SetPitchState(vy < kFallingSpeed ? PITCH_FALLING : PITCH_NORMAL, false);
    }
}

// Can be called every frame: a repeated state returns at once, even with immediate set, so a
// running interpolation is not restarted.
void CameraWebSwing::SetPitchState(PitchStates_e state, bool immediate)
{
    if (state == mePitchState)
        return;
    float duration = 0.0f;
    float target = 0.0f;
    switch (state) {
    case PITCH_NORMAL:
        duration = ArgF(kArgNormalPitchTime);
        target = ArgDeg(kArgNormalRestPitch);
        break;
    case PITCH_FALLING:
        target = ArgDeg(kArgFallingRestPitch);
        // The longer of the two times wins. A gap of 70 degrees is 1.2217 radians, which needs at
        // least 2 seconds at this rate.
        duration = std::max(ArgF(kArgFallingPitchTime), std::fabs(mfLowerPitch - target) * kFallingPitchTimePerRadian);
        break;
    case PITCH_SWING_OUT:
        duration = kSwingOutPitchTime;
        target = kSwingOutRestPitch;
        // Opens the limit to at least 85 degrees down at once; the argument is still in degrees
        // here, so the conversion follows the comparison. AdjustMaxPitch recomputes the limit on
        // its next call.
        mfLowerPitch = -std::max(ArgF(kArgLowerPitch), skfSwingOutPitchDown) * skfDegToRad;
        break;
    default:
        break;
    }
    mePitchState = state;
    if (immediate)
        duration = 0.0f;
    // Starting at the present rest pitch keeps the motion continuous when the state changes
    // partway through.
    mPitchInterpolation.StartInterpolation(duration, mfRestPitch, target);
}

void CameraWebSwing::AdjustSwingOutDist(float dt)
{
    mfSwingOutOffset = mSwingOutInterpolation.UpdateInterpolation(dt);
    mDistance = mDistance.mfCurrent + mfSwingOutOffset;
    if ((muiSwingFlags & kFlagSwingOutDistance) && HeroVerticalSpeed() < ArgF(kArgSwingOutReleaseSpeed)) {
        // Clearing the flag lets the release start once instead of restarting on each later frame.
        muiSwingFlags &= static_cast<uint8_t>(~kFlagSwingOutDistance);
        mSwingOutInterpolation.StartInterpolation(ArgF(kArgSwingOutReleaseTime), mfSwingOutOffset, 0.0f);
    }
}

void CameraWebSwing::AdjustJITDistance(float dt)
{
    AdvanceDistance(mExtraDistance, dt);
    mDistance = mDistance.mfCurrent + mExtraDistance.mfCurrent;
}

// Smooths the roll twice: the interpolation approaches the chosen target, then mfTiltAngle follows
// it at 45 degrees a second at most, or 0.75 degrees in a step of 1/60 second.
void CameraWebSwing::AdjustTiltAngle(float dt)
{
    if (muiSwingFlags & kFlagTiltOn) {
        const float x = HeroInput(kInputHeroMoveX);
        float target = 0.0f;
        if (std::fabs(x) >= kSteerThreshold) {
            target = std::fabs(ArgDeg(kArgSteeredTilt));
            if (x >= 0.0f) {
                // The side is remembered after the stick recentres. With a steered tilt of 10 and
                // a resting tilt of 4, a push of -0.5 targets -10 degrees, and letting go then
                // targets -4.
                muiSwingFlags |= kFlagTiltPositive;
            } else {
                muiSwingFlags &= static_cast<uint8_t>(~kFlagTiltPositive);
                target = -target;
            }
        } else {
            target = std::fabs(ArgDeg(kArgRestingTilt));
            if (!(muiSwingFlags & kFlagTiltPositive))
                target = -target;
        }
        mTiltInterpolation.SetEndValue(target);
    }
    const float y = mTiltInterpolation.UpdateInterpolation(dt);
    mfTiltAngle = MathUtil::DoLinearInterpolation(dt, mfTiltAngle, y, kTiltSpeed);
    if (std::fabs(mfTiltAngle) > kMinimalTilt) {
        // Roll about the forward axis on top of the orbit frame.
        BUVector3 up;
        BUVector3 front;
        GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, &up, &front, nullptr);
        const BXVector3 forward(front);
        BXVector3 rolled;
        rolled.Rotate(BXVector3(up), forward, mfTiltAngle);
        GLAPIGameObj::SetPos(mhSelf, nullptr, &rolled, &forward, nullptr);
    }
}

// Picks the reference direction and mfYawGain for the automatic yaw from the stick angle: back
// leaves the base direction, and further round it blends toward the hero's stick direction.
bool CameraWebSwing::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    if (!Camera3rd::ComputeRefVectorForAutoRotationX(out))
        return false;
    float x = HeroInput(kInputHeroMoveX);
    float y = HeroInput(kInputHeroMoveY);
    // Each axis has its own dead zone, so a diagonal of 0.19 and 0.19 counts as no input.
    if (std::fabs(x) < kStickDeadZone)
        x = 0.0f;
    if (std::fabs(y) < kStickDeadZone)
        y = 0.0f;
    if (x == 0.0f && y == 0.0f) {
        const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
        mfYawGain = MathUtil::DoLinearInterpolation(dt, mfYawGain, kAutoYawGainRest, kAutoYawGainSpeed);
        return true;
    }
    const float c = y / std::sqrt(x * x + y * y);
    const float m = skfInputAngleThresholdMin;
    // q is 0 at 30 degrees off straight back and about -0.155 at straight back, where squaring
    // gives a gain of about 0.457. Outside that cone the gain is overwritten below.
    const float q = (m - c) / m;
    mfYawGain = kAutoYawGainRest + q * q * kAutoYawGainSpan;
    // Stick within 30 degrees of straight back.
    if (c < m)
        return true;
    const BXVector3 direction = AskHeroStickDirection();
    // Runs from 0 at 30 degrees off straight back to 1 at 110 degrees and beyond. A sideways stick
    // has c = 0, giving 0.717, and squaring makes that 0.514, so just over half the weight goes to
    // the stick direction.
    float s = std::min((c - m) / (skfInputAngleThresholdMax - m), 1.0f);
    s *= s;
    out = direction * s + out * (1.0f - s);
    mfYawGain = std::fabs(ArgDeg(kArgYawGain));
    return true;
}

// Turning it off acts only if it was on, so ExitActive can call it without checking. Turning it on
// starts the lens request, the shake and a move of the swing-out offset to -0.4.
void CameraWebSwing::ZoomFOVOut(bool zoom)
{
    const GameObjHandle lens = DefaultLens();
    const GameObjHandle holder = PlayerData::smPlayerInfo.mhCameraHolder;
    if (zoom) {
        CameraManager::CameraPropertiesSetValue(lens, CAMPROPERTY_FOV, skfSwingOutFOV, kFovPriority, kFovBlendIn,
                                                kFovBlendOut, FLT_MAX);
        // Shakes harder the further the camera has fallen from here.
        CameraHolder::ShakeScaleData shake{};
        shake.mShake =
            CameraHolder::ShakeData{CameraHolder::kSlotNoShake, kShakeKind, FLT_MAX, kShakeBlend, kShakePriority};
        shake.mScale.mSource = CameraHolder::ShakePlace{mhSelf, kNoBone, BXVector3()};
        BUVector3 here;
        // The shake measures from the moving camera to this fixed point, so the position is taken
        // once, at the start.
        GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &here);
        shake.mScale.mTarget = CameraHolder::ShakePlace{kNoGameObjHandle, kNoBone, BXVector3(here)};
        shake.mScale.muiFarLevel = kShakeFarLevel;
        shake.mScale.muiNearLevel = kShakeNearLevel;
        shake.mScale.mfFarDistance = kShakeFarDistance;
        shake.mScale.mfNearDistance = kShakeNearDistance;
        shake.mfPeriod = kShakePeriod;
        shake.mfAccumulator = 0.0f;
        if (gpAPILogic != nullptr && holder != kNoGameObjHandle)
            gpAPILogic->PostMessage(holder, nullptr, CameraHolder::kMsgShakeByDistance, &shake, sizeof(shake),
                                    ENGINE_STATE_CURRENT_PHASE);
        mSwingOutInterpolation.StartInterpolation(kZoomSwingOutTime, mfSwingOutOffset, kZoomSwingOutOffset);
        // Stops AdjustSwingOutDist from releasing the offset while the zoom is driving it.
        muiSwingFlags &= static_cast<uint8_t>(~kFlagSwingOutDistance);
    } else if (mbZoomedOut) {
        // Names the request by the same property, priority and lens that set it.
        CamPropertySet clear{};
        clear.muiProperty = CAMPROPERTY_FOV;
        clear.muiPriority = kFovPriority;
        clear.mhLens = lens;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyClear, &clear);
        const CameraHolder::ShakeData stop{CameraHolder::kSlotNoShake, 0, 0.0f, 0.0f, kShakePriority};
        if (gpAPILogic != nullptr && holder != kNoGameObjHandle)
            gpAPILogic->PostMessage(holder, nullptr, CameraHolder::kMsgShake, &stop, sizeof(stop),
                                    ENGINE_STATE_CURRENT_PHASE);
        mSwingOutInterpolation.StartInterpolation(kUnzoomSwingOutTime, mfSwingOutOffset, 0.0f);
    }
    // Written last because the off branch above tests the old value.
    mbZoomedOut = zoom ? 1 : 0;
}

// Narrows the view as the camera nears the ground, from 90 degrees at height 65 to 55 degrees at
// 10 and below. A height of 37.5 gives t = 0.5, or 72.5 degrees.
void CameraWebSwing::AdjustFOV(float)
{
    if (!mbZoomedOut)
        return;
    BUVector3 pos;
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &pos);
    const float h = pos.y - PlayerData::smPlayerInfo.mfGroundReference;
    if (h > kFovHighHeight)
        return;
    const float t = std::max((h - kFovLowHeight) / (kFovHighHeight - kFovLowHeight), 0.0f);
    const float fov = skfMinFOV + (skfSwingOutFOV - skfMinFOV) * t;
    const GameObjHandle lens = DefaultLens();
    const float current = gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(lens, nullptr) : fov;
    // Taking the smaller of the wanted and present angle lets the view narrow during the fall
    // without being widened from here.
    CameraManager::CameraPropertiesSetValue(lens, CAMPROPERTY_FOV, std::min(fov, current), kFovPriority,
                                            kFovRenewBlendIn, kFovBlendOut, FLT_MAX);
}
