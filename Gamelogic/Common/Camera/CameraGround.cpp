/*
 * Adjusts an orbit camera to what the hero is doing. Messages merely record requests and flags;
 * UpdateActive turns a requested mode into the current one and then runs the landing blend or the
 * ground framing. Both write distance, height and side offset before Camera3rd::UpdateActive runs,
 * so the base class works with this frame's values. The hooks further down supply the point of
 * interest offset and the direction for automatic yaw. That direction comes from a weighted
 * history of the hero's motion, which also shares the steered side offset with the running
 * framing.
 */
#include "Gamelogic/Common/Camera/CameraGround.h"

#include <algorithm>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
float ReadFloat(const BaseArgs* args, size_t offset)
{
    return args->ReadField<float>(offset, 0.0f);
}

// A framing is three consecutive floats in the Args: distance at the offset, height 4 bytes on and
// side 8 bytes on.
CameraGround::Framing ReadFraming(const BaseArgs* args, size_t offset)
{
    return {ReadFloat(args, offset), ReadFloat(args, offset + 4), ReadFloat(args, offset + 8)};
}

float Prop(float dt, float current, float target, float gain)
{
    return MathUtil::DoProportionalInterpolation(dt, current, target, gain, -skfMaxFloat, skfMaxFloat);
}

float MoveInput(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, CameraGround::kMoveInputMask) : 0.0f;
}

float LogicDelta()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
}

uint32_t FrameCount()
{
    // Without an engine the count stays 0, the value ResetHistory then stores too, so no new
    // samples enter the history.
    return gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
}

// Positive, else negative.
bool IsPositive(float value)
{
    return value > 0.0f;
}
} // namespace

BaseObject* GLInstanciateCameraGround(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraGround>(args, first, second);
}

CameraGround::CameraGround(const BaseArgs* args) : Camera3rd(args, true) {}

CameraGround::~CameraGround() = default;

// The history's weights: a smoothstep bell over the 32 frames, both ends
// weighing nothing, normalised to sum 1 (the newest sample takes weight 0).
void CameraGround::Init()
{
    Camera3rd::Init();
    constexpr uint32_t half = kHistoryTaps / 2;
    float weights[kHistoryTaps];
    float sum = 0.0f;
    // The rising half of the bell. With 32 taps, j = 0 gives 0, j = 8 gives t = 0.5 and weight
    // 0.5, and j = 15 gives about 0.989.
    for (uint32_t j = 0; j < half; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(half);
        weights[j] = 3.0f * t * t - 2.0f * t * t * t;
    }
    // Mirrors the first half, so it must run after it: tap 16 copies tap 15 and tap 31 copies tap
    // 0.
    for (uint32_t j = half; j < kHistoryTaps; ++j)
        weights[j] = weights[kHistoryTaps - 1 - j];
    for (float w : weights)
        sum += w;
    // Dividing by the sum makes a constant input come out unchanged, which ResetHistory relies on.
    for (uint32_t j = 0; j < kHistoryTaps; ++j)
        mHistory.SetWeight(j, weights[j] / sum);
    mHistory.Reset();
    mHistory.SetPeriod(0.0f);
    mbCombatFraming = 0;
}

void CameraGround::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mDefault = ReadFraming(args, kArgRestDistance);
    mAlternate = ReadFraming(args, kArgAlternateDistance);
    mLanding = ReadFraming(args, kArgLandingDistance);
    mfDefaultRate = ReadFloat(args, kArgDefaultRate);
    mfAfterRunHold = ReadFloat(args, kArgAfterRunHold);
    mfLandingPitch = ReadFloat(args, kArgLandingPitch) * skfDegToRad;
    mfAlternateRate = ReadFloat(args, kArgAlternateRate);
    // The camera swerves only while the hero moves: it sets the orbit
    // camera's flag itself.
    mbSwerveOnMove = mbSwerving;
    // Cleared after the copy above. From here on mbSwerveOnMove says whether a swerve may start,
    // and mbSwerving whether one is under way.
    mbSwerving = 0;
    mfSideOffsetParam = mDefault.mfSide;
    mfSteeredSide = mAlternate.mfSide;
    // Dodge and lowering are set by messages, and reading the Args again drops them. The combat
    // framing flag is not touched here; Init clears it.
    mbDodge = 0;
    mfPoiLowering = 0.0f;
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t CameraGround::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Just the request changes here. EnterActive or the next UpdateActive carries out the switch,
    // so the entry code runs at a defined point of the frame.
    case kMsgLand:
        if (data != nullptr)
            muiRequestedMode = *static_cast<const uint8_t*>(data) != 0 ? kModeLand : kModeGround;
        return 1;
    case kMsgCombatFraming:
        if (data != nullptr)
            mbCombatFraming = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgDodge:
        if (data != nullptr)
            mbDodge = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgLowerPoi:
        // The payload must hold a whole float; it is copied bytewise.
        if (data != nullptr)
            std::memcpy(&mfPoiLowering, data, sizeof(mfPoiLowering));
        return 1;
    case kMsgRotateInputReference:
        // The hero expresses its move input relative to the camera's view,
        // which is turned by the constant yaw offset.
        if (data != nullptr) {
            BXMatrix3 reference;
            std::memcpy(&reference, data, sizeof(reference));
            reference.RotateY(-mfYawOffset);
            std::memcpy(data, &reference, sizeof(reference));
        }
        return 1;
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

// --- Modes ------------------------------------------------------------------------------------

CameraGround::Framing CameraGround::OnSwerveSide(Framing framing) const
{
    // A side of 0.5 becomes -0.5 when the swerve side is negative. A swerve side of 0 counts as
    // positive.
    if (mfSwerveSide < 0.0f)
        framing.mfSide = -framing.mfSide;
    return framing;
}

void CameraGround::Apply(const Framing& framing)
{
    // Sets the values outright, with no easing. Callers that want a gradual move pass values they
    // have already interpolated.
    mDistance = framing.mfDistance;
    mfHeight = framing.mfHeight;
    mfSideOffsetParam = framing.mfSide;
    mfSideOffset = framing.mfSide;
}

void CameraGround::EnterActive()
{
    Camera3rd::EnterActive();
    // A mode requested while the camera was inactive takes effect here, so the first update does
    // not enter it a second time.
    muiCurrentMode = muiRequestedMode;
    if (muiCurrentMode == kModeLand)
        EnterLand();
    else
        EnterGround();
    ResetHistory();
}

void CameraGround::UpdateActive(float dt)
{
    if (muiRequestedMode != muiCurrentMode) {
        muiCurrentMode = muiRequestedMode;
        if (muiCurrentMode == kModeLand)
            EnterLand();
        else
            EnterGround();
    }
    if (muiCurrentMode == kModeLand) {
        UpdateLand(dt);
    } else {
        AdjustCamPosAndOri(dt);
        Camera3rd::UpdateActive(dt);
    }
    // While the player turns the camera the history restarts from the
    // present motion, so that automatic rotation never resumes from a stale
    // one.
    if (mfManualInputTimer > 0.0f)
        ResetHistory();
}

void CameraGround::EnterLand()
{
    mbSwerving = 0;
    // The start is kept already mirrored and stays fixed, so UpdateLand interpolates from the same
    // framing that is applied here.
    mLandingStart = OnSwerveSide(mLanding);
    Apply(mLandingStart);
    mfLandingTimer = 0.0f;
    mbLandingInputSeen = 0;
}

void CameraGround::UpdateLand(float dt)
{
    mfLandingTimer += dt;
    // Latched: a single camera input during the landing, even in the hold phase, leaves the pitch
    // to the player until the next landing.
    if (!mbLandingInputSeen) {
        float x = 0.0f;
        float y = 0.0f;
        mbLandingInputSeen = GetCameraInput(x, y, false) ? 1 : 0;
    }
    if (mfLandingTimer >= kLandingHoldTime) {
        // Stays at 0 until the hold time is over and reaches 1 one blend time later.
        const float t = std::clamp((mfLandingTimer - kLandingHoldTime) / kLandingBlendTime, 0.0f, 1.0f);
        // The framing is interpolated from its fixed start: with f = 0.25, a distance going from 4
        // to 8 stands at 5. The pitch instead moves from its present value by the fraction f in
        // each update, so its steps add up and it closes in sooner. Both arrive at f = 1.
        const float f = MathUtil::DoCubicSmoothing(t, mfBlendCurve1, mfBlendCurve2, 0.0f, 1.0f);
        const Framing target = OnSwerveSide(mAlternate);
        const Framing& start = mLandingStart;
        // The player's own pitch wins over the landing pitch.
        if (!mbLandingInputSeen)
            mfPitch += (mfLandingPitch - mfPitch) * f;
        Apply({start.mfDistance + (target.mfDistance - start.mfDistance) * f,
               start.mfHeight + (target.mfHeight - start.mfHeight) * f,
               start.mfSide + (target.mfSide - start.mfSide) * f});
        // The switch happens at the start of the next update. EnterGround applies the same
        // alternate framing this blend ends on, so the view does not jump while the swerve side is
        // unchanged.
        if (f >= 1.0f)
            muiRequestedMode = kModeGround;
    }
    Camera3rd::UpdateActive(dt);
}

// Entered as if the hero had just run, so the alternate framing lasts for
// the after-run hold time.
void CameraGround::EnterGround()
{
    // The zero timer and the remembered running state together lead AdjustCamPosAndOri into its
    // after-run branch.
    mfAfterRunTimer = 0.0f;
    muiRememberedState = kStateRunning;
    mbSwerving = 0;
    Apply(OnSwerveSide(mAlternate));
}

bool CameraGround::IsHeroInCombat() const
{
    return PlayerData::smPlayerInfo.mbCombatStarted != 0;
}

// Chooses the framing by priority (dodge, running, after running, combat,
// default) and moves toward it by the fraction rate x dt of what is left.
void CameraGround::AdjustCamPosAndOri(float dt)
{
    if (mbSwerveOnMove) {
        const float x = MoveInput(smuiJoystickInputs[0]);
        const float y = MoveInput(smuiJoystickInputs[1]);
        const float length = std::clamp(std::sqrt(x * x + y * y), 0.0f, 1.0f);
        // The timer restarts just when a swerve begins. Holding the stick does not reset it, as
        // mbSwerving stays set until the after-run hold ends or a mode is entered.
        if (length > kMoveEpsilon && !mbSwerving) {
            mfSwerveTimer = 0.0f;
            mbSwerving = 1;
        }
    }

    Framing target;
    float rate;
    if (mbDodge) {
        target = kDodgeFraming;
        rate = kDodgeRate;
        // The remembered state is left alone, so a dodge out of a run goes back to the after-run
        // framing with its full hold time.
        mfAfterRunTimer = 0.0f;
    } else {
        // Preset so that a hero that writes no answer leaves a defined value for the comparison
        // below.
        uint32_t alternateState = kAlternateStatePreset;
        if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgGetAlternateState, &alternateState);
        const uint8_t state = PlayerData::muiAnimState;
        if (state == kStateRunning || alternateState == kStateRunning) {
            target = {mAlternate.mfDistance, mAlternate.mfHeight, mfSteeredSide};
            rate = mfAlternateRate;
            // The animation state is remembered, not the hero's answer, so the after-run phase
            // follows a running animation.
            muiRememberedState = state;
            mfAfterRunTimer = 0.0f;
        } else if (muiRememberedState == kStateRunning) {
            target = mAlternate;
            rate = mfAlternateRate;
            // Camera input keeps the timer at 0, so the hold begins once the player lets go of the
            // camera.
            float x = 0.0f;
            float y = 0.0f;
            if (GetCameraInput(x, y, false))
                mfAfterRunTimer = 0.0f;
            else
                mfAfterRunTimer += dt;
            // With a hold of 2 s and steps of 0.5 s, the fourth update without input ends the
            // phase. That update still aims at the alternate framing; the next one chooses afresh.
            if (mfAfterRunTimer >= mfAfterRunHold) {
                mbSwerving = 0;
                muiRememberedState = state;
                mfAfterRunTimer = 0.0f;
            }
        } else {
            target = mbCombatFraming || IsHeroInCombat() ? mAlternate : mDefault;
            rate = mfDefaultRate;
            muiRememberedState = state;
        }
    }

    // Stored before mirroring: the parameter keeps the unmirrored side, while mfSideOffset below
    // moves toward the mirrored one.
    mfSideOffsetParam = target.mfSide;
    if (mbSwerveOnMove && mfSwerveSide < 0.0f)
        target.mfSide = -target.mfSide;
    // With rate 4 and dt 0.05, k is 0.2, so a distance of 5 heading for 3 becomes 4.6.
    const float k = rate * dt;
    mDistance = mDistance.mfCurrent + (target.mfDistance - mDistance.mfCurrent) * k;
    mfHeight += (target.mfHeight - mfHeight) * k;
    mfSideOffset += (target.mfSide - mfSideOffset) * k;
}

// --- Hooks of the orbit camera ----------------------------------------------------------------

void CameraGround::UpdatePOIOffset()
{
    // Combat changes the height by itself just while the hero is idle; once he moves, the ordinary
    // height returns unless the combat framing message is in force.
    const bool standingInCombat = IsHeroInCombat() && PlayerData::muiAnimState == PlayerData::kAnimStateIdle;
    const float height = mbCombatFraming || standingInCombat ? kCombatPoiHeight : mPoiOffset.y;
    // The authored offset is given along the anchor's axes, so it turns with the anchor.
    const BXVector3 target = mAnchorFrame.GetRight() * mPoiOffset.x + mAnchorFrame.GetUp() * (height - mfPoiLowering) +
                             mAnchorFrame.GetAt() * mPoiOffset.z;
    // The clamp makes a long frame land on the target instead of passing it. Without an engine the
    // delta is 0 and the offset stands still.
    const float k = std::clamp(kPoiFollowRate * LogicDelta(), 0.0f, 1.0f);
    mPointOfInterestOffset = mPointOfInterestOffset + (target - mPointOfInterestOffset) * k;
}

void CameraGround::RelaxSteeredSide(float dt)
{
    mfSteeredSide = Prop(dt, mfSteeredSide, mAlternate.mfSide, kSteerGain);
}

void CameraGround::ResetHistory()
{
    BXVector3 reference;
    // Calls the base version by name, because the override in this class would filter and sample
    // the very history being reset.
    Camera3rd::ComputeRefVectorForAutoRotationX(reference);
    mHistory.Reset();
    // Filling all taps with one vector makes the output equal to it at once, as the weights sum to
    // 1.
    for (uint32_t i = 0; i < kHistoryTaps; ++i)
        mHistory.Filter(0.0f, reference);
    // Marks this frame as sampled, so the hook adds no second sample in it.
    muiLastSampleFrame = FrameCount();
}

// The reference of the automatic yaw: the smoothed motion of the hero, bent
// toward the direction he is steered to, offered only while the stick is
// pushed sideways to the side the smoothed motion points to on screen.
bool CameraGround::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    const float dt = LogicDelta();
    BXVector3 v;
    // Without a base direction nothing is added to the history, but the side offset still eases
    // back to its authored value.
    if (!Camera3rd::ComputeRefVectorForAutoRotationX(v)) {
        RelaxSteeredSide(dt);
        return false;
    }
    const float x = MoveInput(smuiJoystickInputs[0]);
    const float y = MoveInput(smuiJoystickInputs[1]);
    if (x == 0.0f && y == 0.0f)
        RelaxSteeredSide(dt);
    // |x| >= 0.3 keeps the length above zero; a centred stick relaxes here
    // as well.
    const bool steered =
        std::fabs(x) >= kSteerMinimalX && std::fabs(y) / std::sqrt(x * x + y * y) <= skfInputAngleThresholdMin;
    if (!steered) {
        RelaxSteeredSide(dt);
    } else {
        // The share of the stick's length that is vertical: 0 for a pure sideways push, 0.6 for a
        // stick at (0.8, 0.6).
        const float c = std::fabs(y) / std::sqrt(x * x + y * y);
        const float ratio =
            std::min((c - skfInputAngleThresholdMin) / (skfInputAngleThresholdMax - skfInputAngleThresholdMin), 1.0f);
        // Squaring keeps the bend gentle at first: a ratio of 0.5 mixes in a quarter of the stick
        // direction.
        const float s = ratio * ratio;
        v = v * (1.0f - s) + AskHeroStickDirection() * s;
        const float side = std::fabs(mAlternate.mfSide);
        // The stick gives the sign and the alternate framing the size, so the authored sign does
        // not matter. While the hero runs, AdjustCamPosAndOri uses this value as its side.
        mfSteeredSide = Prop(dt, mfSteeredSide, x >= 0.0f ? side : -side, kSteerGain);
    }
    const uint32_t frame = FrameCount();
    // At most one sample enters per frame, however often the hook is called, so the history's
    // length is counted in frames and not in calls.
    if (frame != muiLastSampleFrame) {
        mHistory.Filter(0.0f, v);
        muiLastSampleFrame = frame;
    }
    const BXVector3 reference = mHistory.GetOutput();
    // The dot product with the camera's right vector tells which side of the screen the motion
    // points to. Zero counts as not positive for both values. On a mismatch out is left unwritten.
    if (IsPositive(RenderCameraRight() * reference) != IsPositive(x))
        return false;
    out = reference;
    return true;
}
