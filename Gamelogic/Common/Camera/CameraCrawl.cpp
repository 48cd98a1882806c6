/*
 * Places the camera object on a sphere around a hero bone, from a yaw, pitch and distance kept in
 * a private frame. Activation turns a start point into these three values; afterwards the stick or
 * the swing back changes the angles, while the distance stays as activated. A frame runs in a
 * fixed order, frame, angles, position, orientation, because later steps read what earlier ones
 * wrote.
 */
#include "Gamelogic/Common/Camera/CameraCrawl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// The bone point sits this far from the bone, in the bone's axes.
const BXVector3 kTargetOffset(0.15f, 0.5f, -0.4f);
// The default start, from the hero object's origin along its axes.
constexpr float kStartBack = 0.75f;
constexpr float kStartUp = 0.865f;
constexpr float kStartLeft = 0.006f;
// The field-of-view request: blend in, blend out, duration.
constexpr float kFovBlendIn = 0.5f;
constexpr float kFovBlendOut = 0.0f;
// The frame turns only past this angle (radians).
constexpr float kUpTurnThreshold = 0.001f;
// Below this, the turning axis is degenerate and world Z is used.
constexpr float kDegenerateAxis = 1e-6f;
// Squared distance the target must move for the camera to swing back.
constexpr float kMovedSq = 0.01f;
// Gain of the swing back behind the hero (per second): 4 pi.
constexpr float kAutoRotateGain = 12.566371f;

// Brings an angle into the range -pi to pi: 3.5 becomes 3.5 - 6.283 = -2.783.
float WrapAngle(float angle)
{
    while (angle > skfPi)
        angle -= 2.0f * skfPi;
    while (angle < -skfPi)
        angle += 2.0f * skfPi;
    return angle;
}

} // namespace

BaseObject* GLInstanciateCameraCrawl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraCrawl>(args, first, second);
}

CameraCrawl::CameraCrawl(const BaseArgs* args) : BaseCameraController(args, true) {}

CameraCrawl::~CameraCrawl() = default;

void CameraCrawl::Init()
{
    FindTarget();
    BaseCameraController::Init();
}

// A level whose hero model goes by another name has the player's hero,
// which may start after the camera: then the target is looked up again
// when the camera starts.
void CameraCrawl::FindTarget()
{
    const GameObjHandle hero = CameraWebRush::FindHeroModel();
    const uint32_t bone =
        gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(hero, nullptr, kBoneReference) : kNoBone;
    mTarget.Init(hero, bone, &kTargetOffset, Enums::POSITIONOFFSET_BONE, nullptr);
}

uint32_t CameraCrawl::HandleMessage(uint32_t id, void* data)
{
    // Neither message moves the camera: mStartPos is read by InitCamPos at the next activation.
    // Both are still passed on, and the base class gives the return value.
    if (id == kMsgSetStartPos)
        SetStartCamPos(static_cast<const PositionHelper*>(data));
    else if (id == kMsgClearStartPos)
        mStartPos = BXVector3::sZero;
    return BaseCameraController::HandleMessage(id, data);
}

BXMatrix3 CameraCrawl::TargetAxes() const
{
    BXVector3 right, up, front;
    GLAPIGameObj::GetPos(mTarget.GetObjHandle(), nullptr, &right, &up, &front, nullptr);
    BXMatrix3 axes;
    axes.SetRow(BXMatrix3::kRightRow, right);
    axes.SetRow(BXMatrix3::kUpRow, up);
    axes.SetRow(BXMatrix3::kAtRow, front);
    return axes;
}

// Replaces the controller's activation.
void CameraCrawl::EnterActive()
{
    if (mTarget.GetObjHandle() == kNoGameObjHandle)
        FindTarget();
    InitCamPos();
    // The request carries the priority of the camera's own manager record, or 0 without one.
    // FLT_MAX as duration means it does not run out by itself.
    const uint32_t priority = mpManagerRecord != nullptr ? mpManagerRecord->muiPriority : 0;
    CameraManager::CameraPropertiesSetValue(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT],
                                            CAMPROPERTY_FOV, kfFov, static_cast<Enums::CameraPriority_e>(priority),
                                            kFovBlendIn, kFovBlendOut, FLT_MAX);
}

void CameraCrawl::InitCamPos()
{
    mLocalOri = TargetAxes();
    BXVector3 objectPos;
    GLAPIGameObj::GetPos(mTarget.GetObjHandle(), nullptr, nullptr, nullptr, nullptr, &objectPos);
    const BXVector3 bone = mTarget.GetPos();
    BXVector3 start = mStartPos;
    // Exactly zero is the mark for "no start position set", so the world origin itself cannot be
    // used as a start.
    if (start.x == 0.0f && start.y == 0.0f && start.z == 0.0f)
        start = objectPos - mLocalOri.GetAt() * kStartBack + mLocalOri.GetUp() * kStartUp -
                mLocalOri.GetRight() * kStartLeft;
    const BXVector3 d = start - bone;
    // Yaw 0 lies in front of the hero and plus or minus pi behind him. The negated sign must match
    // the rotation in UpdateCamPos and the wanted yaw in UpdateAutoRotate. Pitch is the height
    // above the frame's level plane: an offset 60 degrees from up gives 90 - 60 = 30 degrees.
    mfYaw = -MathUtil::Get2DVectorAngle(mLocalOri.GetAt(), d, mLocalOri.GetUp());
    mfPitch = skfPi * 0.5f - MathUtil::Get3DVectorAngle(mLocalOri.GetUp(), d);
    mfDistance = std::sqrt(d.SquaredLength());
    // The view is placed at once instead of waiting for the first update. Position goes first,
    // since UpdateCamOri reads it back from the object.
    UpdateCamPos(0.0f);
    UpdateCamOri(0.0f);
}

// Replaces the controller's per-frame work.
void CameraCrawl::UpdateActive(float dt)
{
    UpdateLocalOri(dt);
    UpdateCamInput(dt);
    UpdateCamPos(dt);
    UpdateCamOri(dt);
}

// Angles and frame are left as they are, as InitCamPos computes them anew; a start position
// survives for the next activation.
void CameraCrawl::ExitActive() {}

void CameraCrawl::SetStartCamPos(const PositionHelper* helper)
{
    mStartPos = helper != nullptr ? helper->GetPos() : BXVector3::sZero;
}

void CameraCrawl::UpdateLocalOri(float dt)
{
    const BXVector3 up = TargetAxes().GetUp();
    const BXVector3 frameUp = mLocalOri.GetUp();
    const float angle = MathUtil::Get3DVectorAngle(up, frameUp);
    if (angle <= kUpTurnThreshold)
        return;
    BXVector3 axis = up.Cross(frameUp);
    const float length = std::sqrt(axis.SquaredLength());
    // Past the angle threshold, the cross product of two unit vectors is this short only when they
    // point opposite ways.
    if (length < kDegenerateAxis)
        axis = BXVector3(0.0f, 0.0f, 1.0f);
    else
        axis = axis * (1.0f / length);
    // At most half a turn per second, capped by the angle left so it cannot overshoot: a change of
    // 90 degrees takes half a second. Yaw and pitch are relative to this frame, so the view turns
    // with it.
    mLocalOri.Rotate(axis, std::min(skfPi * dt, angle));
}

void CameraCrawl::UpdateCamInput(float dt)
{
    const BXVector3 target = mTarget.GetPos();
    float x = 0.0f;
    float y = 0.0f;
    GetCameraInput(x, y, false);
    if (x != 0.0f || y != 0.0f) {
        // A stick value of 1 turns the view half a turn per second. Pitch stays between 10 and 80
        // degrees, which keeps the line of sight away from the frame's up, where the roll would be
        // undefined.
        const float step = skfPi * dt;
        mfYaw = WrapAngle(mfYaw + x * step);
        mfPitch = std::clamp(mfPitch + y * step, kfPitchMin, kfPitchMax);
    } else if ((mPrevTargetPos - target).SquaredLength() > kMovedSq) {
        // The previous position is refreshed on every call, so the movement tested is that of one
        // frame: more than 0.1 units.
        const BXVector3 back = TargetAxes().GetAt() * -1.0f;
        if (back.SquaredLength() != 0.0f)
            UpdateAutoRotate(dt, back);
    }
    mPrevTargetPos = target;
}

void CameraCrawl::UpdateAutoRotate(float dt, const BXVector3& direction)
{
    const float wantedYaw = -MathUtil::Get2DVectorAngle(mLocalOri.GetAt(), direction, mLocalOri.GetUp());
    const float wantedPitch = skfPi * 0.5f - MathUtil::Get3DVectorAngle(mLocalOri.GetUp(), direction);
    mfPitch = MathUtil::DoProportionalInterpolation(dt, mfPitch, wantedPitch, kAutoRotateGain, -FLT_MAX, FLT_MAX);
    // The swing back may sink to level, below the 10 degrees the stick allows; the next stick
    // input clamps the pitch up again.
    mfPitch = std::clamp(mfPitch, 0.0f, kfPitchMax);
    // Shifts the yaw by a full turn so that the interpolation takes the short way. From -3.0 to
    // 3.0, the yaw first becomes 3.283 and then moves back by 0.283 instead of forward by 6.
    if (std::fabs(wantedYaw - mfYaw) > skfPi)
        mfYaw += mfYaw > 0.0f ? -2.0f * skfPi : 2.0f * skfPi;
    mfYaw = WrapAngle(MathUtil::DoProportionalInterpolation(dt, mfYaw, wantedYaw, kAutoRotateGain, -FLT_MAX, FLT_MAX));
}

void CameraCrawl::UpdateCamPos(float)
{
    BXVector3 v = mLocalOri.GetAt();
    // Pitch must come before yaw: the right axis is square to the vector only while it still
    // points along the frame's front. The yaw about up then keeps the height reached.
    v.Rotate(mLocalOri.GetRight(), mfPitch);
    v.Rotate(mLocalOri.GetUp(), mfYaw);
    const BXVector3 pos = mTarget.GetPos() + v * mfDistance;
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &pos);
}

void CameraCrawl::UpdateCamOri(float)
{
    BXVector3 pos;
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &pos);
    BXMatrix3 ori;
    ori.FromAtAndWantedUp(mTarget.GetPos() - pos, mLocalOri.GetUp());
    const BXVector3 up = ori.GetUp();
    const BXVector3 at = ori.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, nullptr);
}
