/*
 * Drives a look-around camera for a hero on a wall: a yaw and pitch look, relative to the stored
 * wall frame, decides both orientation and position. Messages fill in the wall record and the
 * start options, EnterActive turns the current view into a first look and offset, and
 * OnUnregistered clears the options. An active update changes the look by target, stick or
 * alternate input, builds the view through ComputeFinalPos, places the object and reports the view
 * to the hero. One blend timer serves the offset, position and orientation blends, so they finish
 * together.
 */
#include "Gamelogic/Common/Camera/CameraWallIdle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// The look's distance from the middle of the yaw range (89.5 degrees) and
// the pitch, each relative to its half range (89.5 and 80 degrees).
constexpr float kMidYaw = 1.5620697f;
constexpr float kMidYawInverse = 0.6401763f;
constexpr float kPitchLimitInverse = 0.7161973f;
// Offsets of the look around the wall position: along forward by the yaw,
// along up by the pitch.
constexpr float kWorldOffsetForward = 0.5f;
constexpr float kWorldOffsetUp = 0.8f;
// Spherical angles keep away from the poles.
constexpr float kSphericalPoleLimit = 0.9999f;
// A look straight along the wall measures its yaw about another axis.
constexpr float kAlongWallDot = 0.2f;
constexpr float kAcrossWallDot = 0.95f;
// Smaller vectors, ranges and inputs count as zero.
constexpr float kEpsilon = 1e-6f;
// Argument of the look-at record after its vector: the cancellable byte.
constexpr size_t kLookAtCancellableOffset = 12;
// Index of the wall cameras' bone among the hero's bone indices.
constexpr uint32_t kWallCameraBoneEntry = 2;

float Input(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, BaseCameraController::kCamMoveMask) : 0.0f;
}

BXMatrix3 Axes(const BXVector3& right, const BXVector3& up, const BXVector3& at)
{
    BXMatrix3 m;
    m.SetRow(BXMatrix3::kRightRow, right);
    m.SetRow(BXMatrix3::kUpRow, up);
    m.SetRow(BXMatrix3::kAtRow, at);
    return m;
}

float Prop(float dt, float current, float target, float gain)
{
    return MathUtil::DoProportionalInterpolation(dt, current, target, gain, -skfMaxFloat, skfMaxFloat);
}

// a and b of the clamping: the distances from the middle of each range.
void RangeDistances(const BXVector2& look, float& a, float& b)
{
    // A yaw of 0 gives a = 1, a yaw of -89.5 degrees gives 0, and a pitch of 80 degrees either way
    // gives b = 1. Neither is capped: a yaw of -180 degrees gives about 1.01.
    a = std::fabs(std::fabs(look.x) - kMidYaw) * kMidYawInverse;
    b = std::fabs(look.y) * kPitchLimitInverse;
}
} // namespace

BaseObject* GLInstanciateCameraWallIdle(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWallIdle>(args, first, second);
}

CameraWallIdle::CameraWallIdle(const BaseArgs* args) : BaseCameraController(args, true) {}

CameraWallIdle::~CameraWallIdle() = default;

// --- Helpers ------------------------------------------------------------------------------------

BXMatrix3 CameraWallIdle::RecordFrame() const
{
    BXMatrix3 frame;
    mHeroWallRecord.GetRotation(frame);
    return frame;
}

BXVector3 CameraWallIdle::RecordPosition() const
{
    return mHeroWallRecord.GetTranslation();
}

BXVector3 CameraWallIdle::BoneWorldPos(uint32_t bone) const
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPI3dObj->BoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr, bone, nullptr, nullptr, nullptr, &pos);
    return pos;
}

void CameraWallIdle::SendToHero(uint32_t id, void* data) const
{
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}

// The sign of the minimum yaw tells which side the range lies on, so the centre is a quarter turn
// to that side with level pitch.
BXVector2 CameraWallIdle::CentredLook() const
{
    const float yaw = mfMinYawDeg >= 0.0f ? skfHalfPi : -skfHalfPi;
    return BXVector2(yaw, 0.0f);
}

BXVector2 CameraWallIdle::LookAtTarget() const
{
    // Yaw is kept at or below 90 degrees by taking off a full turn, so 120 degrees becomes -240.
    // EnterActive uses the same convention for the entry view.
    float ty = std::min(MathUtil::Get2DVectorAngle(mLookAtVector, mWallFrame.GetAt(), mWallFrame.GetUp()), skfPi);
    if (ty > skfHalfPi)
        ty -= skfTwoPi;
    BXMatrix3 turned = mWallFrame;
    turned.RotateLocalYCCW(ty);
    // Pitch is measured last, about the right axis of the frame already turned by the yaw; about
    // the unturned right axis it would mix in part of the yaw.
    return BXVector2(ty, MathUtil::Get2DVectorAngle(mLookAtVector, turned.GetAt(), turned.GetRight()));
}

// --- Look ----------------------------------------------------------------------------------------

float CameraWallIdle::GetLookSpeed(const float& value, const float& input, const float& min, const float& max,
                                   float* edge)
{
    const float range = max - min;
    float f = 1.0f;
    // An empty range has no ends to slow down at.
    if (std::fabs(range) > kEpsilon) {
        // The value becomes a fraction of its range, and the factor falls linearly toward an end
        // only while the input pushes to that end or is zero. Turning away from an end therefore
        // starts at full speed.
        const float b = (value - min) / range;
        if (b < kEdgeZone && input <= 0.0f)
            f = b * kEdgeZoneInverse;
        else if (b > kEdgeStart && input >= 0.0f)
            f = 1.0f - (b - kEdgeStart) * kEdgeZoneInverse;
    }
    if (edge != nullptr)
        *edge = f;
    // At the very end the factor is 0 but the speed is still kMinLookSpeed, so the slowdown alone
    // does not stop the look; ClampLookAngle does that.
    return kMinLookSpeed + f * kLookSpeedRange;
}

BXVector2 CameraWallIdle::GetLookSpeed(const BXVector2& look, const BXVector2& input, BXVector2* edge) const
{
    // Until the hero sends the limits the range is 0 to 0: the wall's own
    // limits stand in.
    float minYaw = mfMinYawDeg;
    float maxYaw = mfMaxYawDeg;
    if (std::fabs(maxYaw - minYaw) <= kEpsilon) {
        minYaw = kWallMinYawDeg;
        maxYaw = kWallMaxYawDeg;
    }
    const float minYawRad = minYaw * skfDegToRad;
    const float maxYawRad = maxYaw * skfDegToRad;
    const float minPitch = -kPitchLimit;
    const float maxPitch = kPitchLimit;
    float edgeX = 0.0f;
    float edgeY = 0.0f;
    const BXVector2 speed(GetLookSpeed(look.x, input.x, minYawRad, maxYawRad, &edgeX),
                          GetLookSpeed(look.y, input.y, minPitch, maxPitch, &edgeY));
    if (edge != nullptr)
        *edge = BXVector2(edgeX, edgeY);
    return speed;
}

// Keeps the look inside a rounded region centred on yaw -h, h being half the absolute minimum yaw,
// and returns how far out the look was before clamping, with 1 at the border. For a minimum yaw of
// -179 degrees h is 89.5, so yaw 0 with pitch 0 lies 89.5 degrees from the centre and returns 1.
float CameraWallIdle::ClampLookAngle(BXVector2& look) const
{
    const float h = std::fabs(mfMinYawDeg) * skfDegToRad * 0.5f;
    float a;
    float b;
    RangeDistances(look, a, b);
    // The allowed radius depends on the direction: at level pitch r is 1 and the radius is h, at
    // the middle of the yaw range r is 0 and the radius is kPitchLimit, and other looks fall
    // between. The test on b also avoids dividing by zero.
    const float r = b < kEpsilon ? 1.0f : std::clamp(a / b, 0.0f, 1.0f);
    const float limit = kPitchLimit + r * (h - kPitchLimit);
    BXVector2 p(look.x + h, look.y);
    const float length = p.Length();
    const float q = limit < kEpsilon ? skfMaxFloat : length / limit;
    if (length > 0.0f)
        p = p * (std::min(length, limit) / length);
    else
        p = BXVector2(0.0f, 0.0f);
    // After the shift back below, the yaw lies between -2h and 0.
    p.x = std::clamp(p.x, -h, h);
    look.x = p.x - h;
    look.y = p.y;
    return q;
}

// Yields the angle around the y axis and the elevation from the horizontal plane, where a vector
// pointing up gives a negative elevation, the same sign that raises the position in
// GetWorldPosOffset. A zero vector has no direction and gives zero angles.
BXVector2 CameraWallIdle::GetSphericalPos(const BXVector3& v)
{
    const float length = v.Length();
    if (length <= 0.0f)
        return BXVector2(0.0f, 0.0f);
    const BXVector3 n = v / length;
    const float theta = n.z == 0.0f && n.x == 0.0f ? 0.0f : std::atan2(n.z, n.x);
    const float phi = std::acos(std::clamp(n.y, -kSphericalPoleLimit, kSphericalPoleLimit)) - skfHalfPi;
    return BXVector2(theta, phi);
}

BXVector3 CameraWallIdle::GetWorldPosOffset(const BXVector2& look, const BXMatrix3& frame)
{
    float a;
    float b;
    RangeDistances(look, a, b);
    // Both signs flip exactly where their distance is 0, so the offset has no jump. Yaw 0 gives
    // -0.5 along the wall's forward, yaw -89.5 degrees gives none, and a pitch of -80 degrees
    // gives +0.8 along up.
    const float s = look.x < -kMidYaw ? kWorldOffsetForward : -kWorldOffsetForward;
    const float t = look.y < 0.0f ? kWorldOffsetUp : -kWorldOffsetUp;
    return frame.GetAt() * (a * s) + frame.GetUp() * (b * t);
}

BXVector3 CameraWallIdle::GetWorldPosOffset(const BXVector3& direction, const BXVector3& forward, const BXVector3& up)
{
    // Only the up and forward rows are read by the other overload, so the right row can stay zero.
    BXMatrix3 frame = BXMatrix3::sZero;
    frame.SetRow(BXMatrix3::kUpRow, up);
    frame.SetRow(BXMatrix3::kAtRow, forward);
    return GetWorldPosOffset(GetSphericalPos(direction), frame);
}

// Keeps the direction of the stored offset and blends only its length, from the stored one to the
// wanted one, which shrinks as the pitch goes negative. An offset too short to have a direction
// falls back to straight along the local forward.
BXVector3 CameraWallIdle::GetLocalPosOffset(const BXVector2& look, const BXVector3& offset, float time) const
{
    float length = kLocalOffsetLength;
    if (look.y < 0.0f)
        length *= 1.0f - kLocalOffsetPitchReduction * std::fabs(look.y) * kPitchLimitInverse;
    float n = offset.Length();
    BXVector3 u(0.0f, 0.0f, 1.0f);
    if (n <= kEpsilon)
        n = 0.0f;
    else
        u = offset / n;
    const float f = mfWallBlendTime > kEpsilon ? time / mfWallBlendTime : 1.0f;
    if (f < 1.0f)
        return u * (n + (length - n) * f);
    return u * length;
}

// Returns the entry position at timer 0 and the wanted position once the blend time has passed; a
// blend time near zero counts as finished.
BXVector3 CameraWallIdle::GetInterpolatedPos(const BXVector3& p) const
{
    const float f = mfWallBlendTime > kEpsilon ? mfBlendTimer / mfWallBlendTime : 1.0f;
    if (f >= 1.0f)
        return p;
    return mEntryPos + (p - mEntryPos) * f;
}

void CameraWallIdle::ComputeFinalPos(BXMatrix4& out, const BXMatrix3& frame, bool blend) const
{
    BXMatrix3 r = frame;
    // Twice the blend time makes the ratio 2, which puts the local offset at its final length
    // without touching the real timer.
    const float time = blend ? mfBlendTimer : 2.0f * mfWallBlendTime;
    const BXVector3 local = GetLocalPosOffset(mLook, mLocalOffset, time);
    const BXVector3 world = GetWorldPosOffset(mLook, mWallFrame);
    // The position uses the frame before the positive pitch is applied below. A positive pitch
    // thus tilts the view without swinging the camera around the local offset, while a negative
    // one does both.
    BXVector3 pos = RecordPosition() + world + r.GetRight() * local.x + r.GetUp() * local.y + r.GetAt() * local.z;
    if (blend)
        pos = GetInterpolatedPos(pos);
    // A negative pitch is already in the frame.
    if (mLook.y >= 0.0f)
        r.RotateLocalXCCW(mLook.y);
    const float f = mfWallBlendTime > kEpsilon ? mfBlendTimer / mfWallBlendTime : 1.0f;
    if (blend && f < 1.0f) {
        BXMatrix3 blended;
        blended.Slerp(mEntryAxes, r, f);
        r = blended;
    }
    out.SetRotation(r);
    out.SetTranslation(pos);
}

// Gives a factor for the yaw speed from a sideways ray test: 1 without input, physics or a hit,
// and 0 for a hit early on the ray, which stops the stick's yaw in that direction.
float CameraWallIdle::GetHoriHeroWallDistRatio(float input) const
{
    if (input == 0.0f)
        return 1.0f;
    BXVector3 right;
    GLAPIGameObj::GetPos(mhSelf, nullptr, &right, nullptr, nullptr, nullptr);
    const BXVector3 bone = BoneWorldPos(muiCameraBone);
    const float side = input > 0.0f ? 1.0f : -1.0f;
    PSRayIntersectionIn query;
    // The ray starts out on the side the input turns to and runs back toward the bone, so a small
    // fraction means a hit far out from it.
    query.start = bone + right * (side * kSideRayStartOffset);
    query.rayVector = right * (-side * kSideRayLength);
    query.radius = 0.0f;
    query.environmentMask = kSideRayEnvironmentMask;
    PSRayIntersectionOut result;
    if (gpAPIPhysic == nullptr || gpAPIPhysic->RayIntersect(query, result) == 0)
        return 1.0f;
    if (result.fraction <= kSideFreeFraction)
        return 0.0f;
    return (result.fraction - kSideFreeFraction) * kSideFractionScale;
}

// --- Messages ------------------------------------------------------------------------------------

uint32_t CameraWallIdle::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgWallRecord:
        if (data != nullptr)
            std::memcpy(&mHeroWallRecord, data, sizeof(mHeroWallRecord));
        return 1;
    case kMsgGetReferenceFrame:
        if (data != nullptr) {
            const BXMatrix3 frame = RecordFrame();
            std::memcpy(data, &frame, sizeof(frame));
        }
        return 1;
    // The payload is ignored: the message only switches on the wall's own limits.
    case kMsgSetYawLimits:
        mfMinYawDeg = kWallMinYawDeg;
        mfMaxYawDeg = kWallMaxYawDeg;
        return 1;
    case kMsgStartAtWallView:
        if (data != nullptr)
            mbStartAtWallView = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgStartCentred:
        // Without a payload the message means yes.
        mbStartCentred = data != nullptr ? *static_cast<const uint8_t*>(data) : 1;
        return 1;
    case kMsgSetBlendTime: {
        float value = 0.0f;
        if (data != nullptr)
            std::memcpy(&value, data, sizeof(value));
        // A time that is too small selects the default, yet the flag below is still set, and with
        // it the blend runs without waiting for input.
        mfWallBlendTime = value > kEpsilon ? value : kDefaultBlendTime;
        mbBlendTimeGiven = 1;
        return 1;
    }
    case kMsgReportUnblended:
        mbReportUnblended = 1;
        return 1;
    case kMsgLookAtImmediate:
        if (data != nullptr)
            std::memcpy(&mLookAtVector, data, sizeof(mLookAtVector));
        // The request is set even without a payload, and then reuses the last vector.
        mbLookAtPending = 1;
        mbLookAtImmediate = 1;
        return 1;
    case kMsgLookAt:
        if (data != nullptr) {
            std::memcpy(&mLookAtVector, data, sizeof(mLookAtVector));
            mbLookAtCancellable = static_cast<const uint8_t*>(data)[kLookAtCancellableOffset];
            mbLookAtPending = 1;
        }
        return 1;
    case kMsgCameraPanToPoint:
        if (data != nullptr) {
            BXVector3 point;
            std::memcpy(&point, data, sizeof(point));
            BXVector3 pos;
            GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &pos);
            // The point becomes a direction from where the camera stands now; it is not updated if
            // the camera moves before the request is taken.
            mLookAtVector = point - pos;
            mbLookAtPending = 1;
        }
        return 1;
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}

// --- Activation ------------------------------------------------------------------------------------

void CameraWallIdle::EnterActive()
{
    BaseCameraController::EnterActive();
    mbMovingToTarget = 0;

    BXVector3 right, up, at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, &right, &up, &at, &mEntryPos);
    mEntryAxes = Axes(right, up, at);
    // The hero writes the bone index in place; without an answer this start value is what gets
    // stored.
    uint32_t bone = 0xFFFFFFFFu;
    SendToHero(kMsgHeroGetWallCameraBone, &bone);
    muiCameraBone = bone;

    const BXMatrix3 record = RecordFrame();
    const BXVector3 recordPos = RecordPosition();
    BXMatrix3 placed;
    if (mbStartAtWallView) {
        // A timer equal to the blend time marks the blend as finished, so the first update already
        // shows the wall view.
        mfBlendTimer = kDefaultBlendTime;
        mfWallBlendTime = kDefaultBlendTime;
        mWallFrame = record;
        mLook = BXVector2(0.0f, 0.0f);
        mLocalOffset = BXVector3(kWallViewRight, kWallViewUp, kWallViewForward);
        mEntryPos = recordPos + record.GetRight() * kWallViewRight + record.GetUp() * kWallViewUp +
                    record.GetAt() * kWallViewForward;
        placed = mWallFrame;
    } else {
        mfBlendTimer = 0.0f;
        const BXVector3 f = at;
        float yaw;
        if (std::fabs(f * record.GetAt()) >= kAlongWallDot) {
            yaw = MathUtil::Get2DVectorAngle(f, record.GetAt(), record.GetUp());
        } else {
            // Looking along the wall: the yaw about the wall's up is
            // unreliable, measure it about an axis across the view.
            BXVector3 axis = record.GetUp();
            // With the view nearly along the wall's right, the wall's up is still well across it
            // and stays the axis. Otherwise the axis is built at right angles to the view, with
            // its sign chosen by whether the view looks up or down.
            if (std::fabs(f * record.GetRight()) <= kAcrossWallDot) {
                const BXVector3 p = f * record.GetUp() > 0.0f ? (f ^ record.GetRight()) : (record.GetRight() ^ f);
                axis = f ^ p;
                if (axis.Length() <= kEpsilon)
                    axis = BXVector3(0.0f, 0.0f, 1.0f);
                else
                    axis.Normalize();
            }
            yaw = MathUtil::Get2DVectorAngle(f, record.GetAt(), axis);
        }
        if (yaw > skfHalfPi)
            yaw -= skfTwoPi;
        mWallFrame = record;
        BXMatrix3 m = mWallFrame;
        m.RotateLocalYCCW(yaw);
        const float pitch = MathUtil::Get2DVectorAngle(f, m.GetAt(), m.GetRight());
        m.RotateLocalXCCW(pitch);
        mLook = BXVector2(yaw, pitch);
        // In these cases the view is going to leave the entry look anyway, so a plain centred
        // offset serves and the blend from the entry view hides the difference.
        if (mbStartCentred || mbLookAtPending || mbBlendTimeGiven) {
            mLocalOffset = BXVector3(0.0f, kCentredUp, 0.0f);
        } else {
            // The offset that puts the first view exactly at the entry view.
            BXMatrix4 local;
            local.SetRotation(m);
            local.SetTranslation(recordPos);
            // The look's world offset is taken out first because ComputeFinalPos adds it again.
            mLocalOffset = local.GlobalToLocalPoint(mEntryPos - GetWorldPosOffset(mLook, mWallFrame));
        }
        placed = m;
    }

    if (mbLookAtPending) {
        mLookTarget = LookAtTarget();
        if (mbLookAtImmediate)
            mLook = mLookTarget;
        else
            mbMovingToTarget = 1;
    } else {
        mLookTarget = mLook;
    }

    const BXVector3 placedUp = placed.GetUp();
    const BXVector3 placedAt = placed.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &placedUp, &placedAt, &mEntryPos);

    if (mbStartCentred) {
        mLookTarget = CentredLook();
        // The look is already at its target, yet the move is flagged so that the update can tell
        // the hero that the target is reached.
        mLook = mLookTarget;
        mbMovingToTarget = 1;
    }
    mbLookAtPending = 0;
    mbLookAtImmediate = 0;
    mfResetHoldTime = 0.0f;
}

// --- Update ------------------------------------------------------------------------------------------

void CameraWallIdle::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);

    // A tap of the reset input turns to the centred view.
    if (Input(kInputCamReset) != 0.0f) {
        mfResetHoldTime += dt;
    } else {
        // The tap is judged on release, when the held time is known; a longer hold turns nothing.
        if (mfResetHoldTime > 0.0f && mfResetHoldTime <= kResetTapTime) {
            mLookTarget = CentredLook();
            mbMovingToTarget = 1;
        }
        mfResetHoldTime = 0.0f;
    }

    const bool gyroButton = Input(kInputActivateGyro) != 0.0f;
    if (gyroButton && !IsEnabledAlternateInput())
        EnableAlternateInput(true);
    else if (!gyroButton && IsEnabledAlternateInput())
        EnableAlternateInput(false);

    float x = 0.0f;
    float y = 0.0f;
    GetCameraInput(x, y, false);
    x = -x;
    y = -y;
    if (!IsEnabledAlternateInput()) {
        // The stick came inverted by the option already: only the buttons
        // still need it.
        float button = 0.0f;
        if (Input(kInputCamMoveLeft) != 0.0f)
            button = 1.0f;
        else if (Input(kInputCamMoveRight) != 0.0f)
            button = -1.0f;
        if (button != 0.0f)
            x = GameManager::smbCameraXAxisInverted ? -button : button;
    }

    const float squared = x * x + y * y;
    if (squared > kCancelLookAtInput && mbLookAtCancellable) {
        mbLookAtPending = 0;
        mbLookAtCancellable = 0;
        mbMovingToTarget = 0;
    }
    // A request waits here until the stick is nearly at rest, so it does not fight the player's
    // input. A target that is not on the wall's right side is then dropped unless it is immediate.
    if (mbLookAtPending && squared <= kTakeLookAtInput) {
        mLookTarget = LookAtTarget();
        if (mbLookAtImmediate)
            mLook = mLookTarget;
        else
            mbMovingToTarget = mLookAtVector * RecordFrame().GetRight() > 0.0f ? 1 : 0;
        mbLookAtPending = 0;
        mbLookAtImmediate = 0;
    }

    BXVector2 edge(0.0f, 0.0f);
    if (mbMovingToTarget) {
        if ((mLookTarget - mLook).SquaredLength() < kTargetReached) {
            mbMovingToTarget = 0;
            SendToHero(kMsgHeroTargetReached, nullptr);
        } else {
            float targetYaw = mLookTarget.x;
            // The turn takes the short way: from -170 to 90 degrees is 260 apart, so the target
            // becomes -270 and the turn covers 100. The result is wrapped back to within 180
            // degrees below.
            if (std::fabs(mLook.x - targetYaw) > skfPi)
                targetYaw += mLook.x > targetYaw ? skfTwoPi : -skfTwoPi;
            float yaw = Prop(dt, mLook.x, targetYaw, kTargetGain);
            if (yaw > skfPi)
                yaw -= skfTwoPi;
            else if (yaw < -skfPi)
                yaw += skfTwoPi;
            mLook.x = yaw;
            mLook.y = Prop(dt, mLook.y, mLookTarget.y, kTargetGain);
        }
    }
    bool alternate = false;
    bool turned = false;
    if (x != 0.0f || y != 0.0f) {
        BXVector2 speed = GetLookSpeed(mLook, BXVector2(x, y), &edge);
        // The wall distance slows the yaw only; pitch keeps its speed.
        speed.x *= GetHoriHeroWallDistRatio(x);
        mLook.x += dt * x * speed.x;
        mLook.y += dt * y * speed.y;
        turned = true;
    } else if (AddAngleFromAlternateInput(mLook, dt)) {
        alternate = true;
        turned = true;
    }
    if (turned) {
        // Only input is clamped, not the move to a target. Close to the border the edge factors
        // for the hero fade toward 0, even where yaw and pitch taken singly are still clear of
        // their ends.
        const float q = ClampLookAngle(mLook);
        if (q > kEdgeStart) {
            const float factor = std::max(1.0f - (q - kEdgeStart) * kEdgeZoneInverse, 0.0f);
            edge = edge * factor;
        }
    }

    BXMatrix3 m = mWallFrame;
    m.RotateLocalYCCW(mLook.x);
    if (mLook.y < 0.0f)
        m.RotateLocalXCCW(mLook.y);
    BXMatrix4 view;
    ComputeFinalPos(view, m, !alternate);
    BXVector3 pos = view.GetTranslation();
    // Collision is handled only while the view is still blending in from the entry position, and
    // the corrected position must go back into the view before it is placed and reported.
    if (mfBlendTimer < mfWallBlendTime) {
        const uint8_t bone = PlayerData::smPlayerInfo.mauiBoneIndices[kWallCameraBoneEntry];
        HandlePhysicCollision(dt, 1.0f, BoneWorldPos(bone), pos, false, nullptr);
        view.SetTranslation(pos);
    }
    const BXVector3 up = view.GetRow(BXMatrix3::kUpRow);
    const BXVector3 at = view.GetRow(BXMatrix3::kAtRow);
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &pos);

    WallIdleViewData report;
    report.mView = view;
    // The hero gets the view as it will be after the blend, while the object itself stays at the
    // blended one.
    if (mbReportUnblended && mfBlendTimer < mfWallBlendTime)
        ComputeFinalPos(report.mView, m, false);
    report.mfHorizontalEdge = edge.x;
    report.mfVerticalEdge = edge.y;
    // The timer is not capped, so this ratio can go above 1.
    report.mfBlendRatio = mfWallBlendTime > kEpsilon ? mfBlendTimer / mfWallBlendTime : 1.0f;
    SendToHero(kMsgHeroWallView, &report);

    // With no input, target or start option the timer stands still, so an untouched camera holds
    // its entry view. It advances after the report, so the first step is shown with the old value.
    if (mbMovingToTarget || mbStartCentred || mbBlendTimeGiven || std::fabs(x) > kEpsilon || std::fabs(y) > kEpsilon)
        mfBlendTimer += dt;
    // Kept for UpdateActiveOut, which needs the last offset from the bone to follow the hero.
    mBoneToCamera = BoneWorldPos(muiCameraBone) - pos;
}

// --- Leaving ------------------------------------------------------------------------------------------

void CameraWallIdle::UpdateActiveOut(float)
{
    // Undoes the subtraction made at the end of UpdateActive with the bone's present position.
    // Only the position is set; the orientation stays as last placed.
    const BXVector3 pos = BoneWorldPos(muiCameraBone) - mBoneToCamera;
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &pos);
}

// The camera object stays active: it follows the hero while going out.
void CameraWallIdle::ExitActive()
{
    mbMovingToTarget = 0;
}

// The start options last through the whole registration and are reset here, so the next use does
// not inherit them. The wall record and yaw limits are kept.
void CameraWallIdle::OnUnregistered()
{
    BaseCameraController::OnUnregistered();
    mbStartAtWallView = 0;
    mbStartCentred = 0;
    mbBlendTimeGiven = 0;
    mbLookAtPending = 0;
    mbLookAtImmediate = 0;
    mbReportUnblended = 0;
    mfWallBlendTime = kDefaultBlendTime;
}

void CameraWallIdle::EnterTransition(CamTransition* transition)
{
    transition->muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
}

// The switch is immediate: the output is the camera's own view.
bool CameraWallIdle::UpdateTransition(float, CamTransition* transition)
{
    BXMatrix3 axes;
    // The camera's present position and axes are copied straight to the output, without mixing in
    // another view.
    GetOwnFrame(transition->mOutputPos, axes);
    transition->mOutputRight = axes.GetRight();
    transition->mOutputUp = axes.GetUp();
    transition->mOutputFront = axes.GetAt();
    return false;
}

void CameraWallIdle::ExitTransition() {}
