/*
 * Runs an orbit around a hero bone whose state is mSpherical: yaw in x, pitch in y, distance in z.
 * EnterActive fills it from the lens and keeps what the angles cannot express in
 * mOrientationOffset. UpdateActive then either advances a focus glide, which places the camera
 * itself and returns early, or applies input, collision and the two view corrections before
 * placing it. The focus message only arms the glide; on arrival the glide hands its end view to
 * the free orbit. The pivot has to be refreshed before anything is computed from it.
 */
#include "Gamelogic/Common/Camera/CameraWebRushSelector.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
constexpr float kInverseTolerance = 1e-6f;

// Proportional step towards target with the limits opened to the whole float range, so only the
// gain governs it.
float Prop(float dt, float current, float target, float gain)
{
    return MathUtil::DoProportionalInterpolation(dt, current, target, gain, -skfMaxFloat, skfMaxFloat);
}

BXMatrix3 Inverse(const BXMatrix3& m)
{
    BXMatrix3 out = m;
    out.Inverse(kInverseTolerance);
    return out;
}

BXMatrix3 LocalFrame(float yaw, float pitch)
{
    return CameraWebRush::CreateLocalOri(BXVector3(yaw, pitch, 0.0f));
}

float Input(uint32_t index)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(index, BaseCameraController::kCamMoveMask) : 0.0f;
}

// The lens object's frame (rows right, up, forward) and position.
void LensView(BXMatrix3& frame, BXVector3& pos)
{
    BXVector3 right, up, at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, &right, &up, &at, &pos);
    frame.SetRow(BXMatrix3::kRightRow, right);
    frame.SetRow(BXMatrix3::kUpRow, up);
    frame.SetRow(BXMatrix3::kAtRow, at);
}
} // namespace

BaseObject* GLInstanciateCameraWebRushSelector(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebRushSelector>(args, first, second);
}

CameraWebRushSelector::CameraWebRushSelector(const BaseArgs* args) : BaseCameraController(args, true) {}

CameraWebRushSelector::~CameraWebRushSelector() = default;

BXVector3 CameraWebRushSelector::GetSphericalPos(const BXVector3& v)
{
    return CameraWebRush::GetSphericalPos(v);
}

void CameraWebRushSelector::Init()
{
    BaseCameraController::Init();
    FindCameraBone();
}

// A level whose hero model goes by another name has the player's hero,
// which may start after the camera: then the bone is looked up again when
// the camera starts.
void CameraWebRushSelector::FindCameraBone()
{
    muiCameraBone = gpAPI3dObj != nullptr
                        ? gpAPI3dObj->FindBoneIndexFromCRC(CameraWebRush::FindHeroModel(), nullptr, kCameraBoneName)
                        : kNoBone;
}

void CameraWebRushSelector::RefreshPivot()
{
    BUVector3 pos;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr, muiCameraBone, nullptr, nullptr, nullptr,
                                    &pos);
    mPivot = pos;
}

void CameraWebRushSelector::Place(const BXMatrix3& frame, const BXVector3& pos) const
{
    const BXVector3 up = frame.GetUp();
    const BXVector3 at = frame.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &pos);
}

uint32_t CameraWebRushSelector::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgFocusPoint) {
        if (data != nullptr) {
            mFocusPoint = *static_cast<const BXVector3*>(data);
            mbFocusActive = 1;
            // A new point during a glide restarts the clock, so the move to the latest point gets
            // its full time.
            mfFocusTime = 0.0f;
            CalculateLookAt();
        }
        return 1;
    }
    return BaseCameraController::HandleMessage(id, data);
}

// Starts from the view on screen.
void CameraWebRushSelector::EnterActive()
{
    BaseCameraController::EnterActive();
    if (muiCameraBone == kNoBone)
        FindCameraBone();
    mbFocusActive = 0;
    mfCollisionRatio = 1.0f;
    mfYawBias = 0.0f;
    RefreshPivot();
    BXMatrix3 frame;
    BXVector3 pos;
    LensView(frame, pos);
    mSpherical = GetSphericalPos(pos - mPivot);
    // Stores what is left of the lens frame once the orbit's own frame is taken out. UpdateActive
    // multiplies the offset back on the left, so while nothing has turned the view it gives the
    // starting orientation again.
    mOrientationOffset = frame * Inverse(LocalFrame(mSpherical.x, mSpherical.y));
}

void CameraWebRushSelector::CalculateLookAt()
{
    BXVector3 d;
    // The vector runs from the target to the pivot, which puts the camera on the hero's far side
    // from the target, swung sideways by the focus angle.
    d.RotateY(mPivot - mFocusPoint, kFocusAngle);
    mFocusSpherical = GetSphericalPos(d);
    // Only the direction to the target counts: a point 10 units away still gives a camera 2 units
    // from the bone.
    mFocusSpherical.z = kFocusDistance;
    LensView(mStartFrame, mStartPos);
    // Kept relative to the pivot, so the glide moves along with a hero who moves; UpdateActive
    // adds the current pivot again.
    mStartPos = mStartPos - mPivot;
    mFocusPos = CameraWebRush::Direction(mFocusSpherical.x, mFocusSpherical.y) * kFocusDistance;
    mFocusFrame = LocalFrame(mFocusSpherical.x, mFocusSpherical.y);
    mFocusFrame.RotateY(-kFocusAngle);
}

void CameraWebRushSelector::UpdateActive(float dt)
{
    const bool gyro = Input(kInputActivateGyro) != 0.0f;
    // Compared with the current state, so the switch is made only when the gyro input changes.
    if (gyro && !IsEnabledAlternateInput())
        EnableAlternateInput(true);
    else if (!gyro && IsEnabledAlternateInput())
        EnableAlternateInput(false);

    // Taken before any change to the angles, so the turn measured further down covers stick,
    // buttons, gyroscope and a focus arrival alike.
    const float lastYaw = mSpherical.x;
    const float lastPitch = mSpherical.y;
    RefreshPivot();

    float x = 0.0f;
    float y = 0.0f;
    GetCameraInput(x, y, false);
    x = -x;
    y = -y;
    bool input = x != 0.0f || y != 0.0f;
    // Buttons count only while the stick is at rest, and left wins if both are held. Left gives 1,
    // or -1 with the x axis inverted.
    if (!input) {
        if (Input(kInputCamMoveLeft) != 0.0f)
            x = 1.0f;
        else if (Input(kInputCamMoveRight) != 0.0f)
            x = -1.0f;
        if (x != 0.0f) {
            input = true;
            if (GameManager::smbCameraXAxisInverted)
                x = -x;
        }
    }

    if (mbFocusActive) {
        // Rereads the lens and the target direction on each glide frame, so f below is a share of
        // the way still left from the present view, not of the whole way from the first one.
        CalculateLookAt();
        mfFocusTime += gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
        const float s = std::clamp(kFocusRate * mfFocusTime, 0.0f, 1.0f);
        const float u = 1.0f - s;
        // Cubic Bezier from 0 to 1. At 0.125 seconds s is 0.25 and f about 0.297; at s = 1 the
        // first two terms vanish and f is exactly 1, which is why the exact comparison below can
        // end the glide.
        const float f = 3.0f * kFocusCurveControl * s * u * u + 3.0f * kFocusCurveControl * s * s * u + s * s * s;
        BXMatrix3 frame;
        for (int row = 0; row < 3; ++row)
            frame.SetRow(row, mStartFrame.GetRow(row) + (mFocusFrame.GetRow(row) - mStartFrame.GetRow(row)) * f);
        Place(frame, mPivot + mStartPos + (mFocusPos - mStartPos) * f);
        if (f != 1.0f)
            return;
        mbFocusActive = 0;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroFocusArrived, nullptr);
        // These three values make the free-orbit code below rebuild the focus view: the distance
        // is already kMinDistance and the bias is already at its goal, so the handover brings no
        // jump of its own.
        mSpherical = mFocusSpherical;
        mOrientationOffset = BXMatrix3::sIdentity;
        mfYawBias = -kFocusAngle;
    } else if (input) {
        mSpherical.x += x * kTurnSpeed * dt;
        // Pitch stops at about 1.396 radians, short of the vertical at 1.571, while yaw runs on
        // unbounded. At full input and dt 0.02 either angle moves by about 0.063.
        mSpherical.y = std::clamp(mSpherical.y + y * kTurnSpeed * dt, -sfkMaxPitchAngle, sfkMaxPitchAngle);
    } else {
        BXVector2 angles(mSpherical.x, mSpherical.y);
        AddAngleFromAlternateInput(angles, dt);
        mSpherical.x = angles.x;
        mSpherical.y = angles.y;
    }

    const float dyaw = mSpherical.x - lastYaw;
    const float dpitch = mSpherical.y - lastPitch;
    const float m = std::sqrt(dyaw * dyaw + dpitch * dpitch);
    const bool turning = m > kTurnEpsilon;
    if (turning) {
        // The gain grows with the turn, so the starting offset fades only while the view is being
        // turned: a turn of 0.06 in a frame gives a gain of 1.8. A view left alone keeps its
        // offset.
        mOrientationOffset =
            MathUtil::DoProportionalInterpolationOri(dt, mOrientationOffset, BXMatrix3::sIdentity, kOffsetFadeGain * m);
        // Pushes outwards only; a start farther away than kMinDistance keeps its distance.
        if (mSpherical.z < kMinDistance)
            mSpherical.z = Prop(dt, mSpherical.z, kMinDistance, kPushOutGain * m);
    }
    BXVector3 pos = mPivot + CameraWebRush::Direction(mSpherical.x, mSpherical.y) * mSpherical.z;
    // Works on the local position, so the distance in mSpherical.z is untouched and the orbit has
    // its full radius again next frame.
    BaseCameraController::HandlePhysicCollision(dt, 1.0f, mPivot, pos, false, nullptr);
    BXMatrix3 frame = mOrientationOffset * LocalFrame(mSpherical.x, mSpherical.y);
    // Starts at 0 on entry and creeps towards the shoulder view in step with the player's turning.
    if (turning)
        mfYawBias = Prop(dt, mfYawBias, -kFocusAngle, kYawBiasGain * m);
    frame.RotateY(mfYawBias);
    Place(frame, pos);
}

void CameraWebRushSelector::ExitActive()
{
    BaseCameraController::ExitActive();
    mbFocusActive = 0;
    // Turned off here because UpdateActive, which otherwise follows the gyro input, no longer runs
    // once the camera is left.
    EnableAlternateInput(false);
}

// No blend: the camera starts from the view on screen.
void CameraWebRushSelector::EnterTransition(CamTransition* transition)
{
    if (transition != nullptr)
        transition->muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
}

// False reports that no blending remains, so the transition is over at once.
bool CameraWebRushSelector::UpdateTransition(float, CamTransition*)
{
    return false;
}

void CameraWebRushSelector::ExitTransition() {}
