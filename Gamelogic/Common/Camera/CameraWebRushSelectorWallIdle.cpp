/*
 * Runs an oval-bounded orbit for a hero on a wall and drives a second camera, the wall-idle one,
 * by messages. UpdateInfo looks that camera up, so it must run before EnterActive configures and
 * activates it; UpdateActive then steps it after this camera. Blending in is done here too:
 * EnterTransition saves the source view and UpdateTransition moves from it to this camera's live
 * view. The reference frame comes from the hero's wall frame.
 */
#include "Gamelogic/Common/Camera/CameraWebRushSelectorWallIdle.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
uint32_t SendTo(GameObjHandle target, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(target, nullptr, id, data) : 0;
}

bool IsZero(const BXMatrix3& m)
{
    for (int row = 0; row < 3; ++row) {
        const BXVector3 r = m.GetRow(row);
        if (r.x != 0.0f || r.y != 0.0f || r.z != 0.0f)
            return false;
    }
    return true;
}

BXVector3 HolderForward()
{
    BXVector3 at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &at, nullptr);
    return at;
}
} // namespace

BaseObject* GLInstanciateCameraWebRushSelectorWallIdle(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebRushSelectorWallIdle>(args, first, second);
}

CameraWebRushSelectorWallIdle::CameraWebRushSelectorWallIdle(const BaseArgs* args) : CameraWebRushSelectorOval(args) {}

CameraWebRushSelectorWallIdle::~CameraWebRushSelectorWallIdle() = default;

void CameraWebRushSelectorWallIdle::UpdateInfo()
{
    CameraWebRushSelectorOval::UpdateInfo();
    mhWallIdle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kWallIdleCameraName);
}

// The wall-idle camera is set up as the hero's wall-idle module does and
// becomes active alongside, on this camera's manager record.
void CameraWebRushSelectorWallIdle::EnterActive()
{
    // The settings go out before the activate message so that they are in place when the camera
    // starts. Each payload is a local variable, so its pointer is good only during the send.
    uint8_t centred = 0;
    SendTo(mhWallIdle, kMsgWallIdleStartCentred, &centred);
    SendTo(mhWallIdle, kMsgWallIdleReportUnblended, nullptr);
    float blendTime = kWallIdleBlendTime;
    SendTo(mhWallIdle, kMsgWallIdleSetBlendTime, &blendTime);
    uint8_t atWallView = 0;
    SendTo(mhWallIdle, kMsgWallIdleStartAtWallView, &atWallView);
    SendTo(mhWallIdle, CameraMsg::kActivate, mpManagerRecord);
    Camera3rd::EnterActive();
}

void CameraWebRushSelectorWallIdle::UpdateActive(float dt)
{
    Camera3rd::UpdateActive(dt);
    // While this camera is updating out, the wall-idle camera gets no further steps from it.
    if (mbUpdatingOut)
        return;
    float step = dt;
    SendTo(mhWallIdle, CameraMsg::kUpdateActive, &step);
}

void CameraWebRushSelectorWallIdle::UpdateBeforeCameraSwitch(float) {}

void CameraWebRushSelectorWallIdle::UpdateActiveOut(float) {}

void CameraWebRushSelectorWallIdle::EnterTransition(CamTransition* transition)
{
    mfTransitionElapsed = 0.0f;
    // Without a transition the saved source view keeps its earlier values; only the clock
    // restarts.
    if (transition != nullptr) {
        mSourceAxes.SetRow(BXMatrix3::kRightRow, transition->mSourceRight);
        mSourceAxes.SetRow(BXMatrix3::kUpRow, transition->mSourceUp);
        mSourceAxes.SetRow(BXMatrix3::kAtRow, transition->mSourceFront);
        mSourcePos = transition->mSourcePos;
    }
    Camera3rd::EnterTransition(transition);
}

bool CameraWebRushSelectorWallIdle::UpdateTransition(float dt, CamTransition* transition)
{
    mfTransitionElapsed += dt;
    // A blend time of zero or less counts as finished at once, which also avoids the division.
    const float s = mfBlendTime > 0.0f ? std::min(mfTransitionElapsed / mfBlendTime, 1.0f) : 1.0f;
    const float u = 1.0f - s;
    // Cubic Bezier from 0 to 1 with the two blend curve values as controls. With controls 0 and 1,
    // a quarter of the time gives about 0.156 of the way.
    const float f = 3.0f * mfBlendCurve1 * s * u * u + 3.0f * mfBlendCurve2 * s * s * u + s * s * s;
    if (transition == nullptr)
        return f < 1.0f;
    BXMatrix3 own;
    BXVector3 ownPos;
    GetOwnFrame(ownPos, own);
    BXMatrix3 axes;
    axes.Slerp(mSourceAxes, own, f);
    transition->mOutputRight = axes.GetRight();
    transition->mOutputUp = axes.GetUp();
    transition->mOutputFront = axes.GetAt();
    // The start is fixed but the end is the current camera position, so the blend arrives on a
    // camera that has moved meanwhile without a jump.
    transition->mOutputPos = mSourcePos + (mCameraPos - mSourcePos) * f;
    BXVector3 poi;
    GetPointOfInterestPos(poi);
    // Comes last because it works on the blended position, which can pass through places neither
    // end view touches.
    HandleTransitionPhysicCollision(dt, poi, transition->mOutputPos);
    return f < 1.0f;
}

void CameraWebRushSelectorWallIdle::AttachToTarget()
{
    ClearRoll();
    const BXVector3 front = HolderForward();
    mfPitch = skfHalfPi - MathUtil::Get3DVectorAngle(front, mReferenceFrame.GetUp());
    ClampAngleY();
    // The absolute value sends a front along the reference forward and one directly against it
    // both to yaw 0; other directions get the measured angle about the reference up.
    mfYaw = std::fabs(front * mReferenceFrame.GetAt()) >= kAlignedCosine
                ? 0.0f
                : MathUtil::Get2DVectorAngle(front, mReferenceFrame.GetAt(), mReferenceFrame.GetUp());
    ClampAngleX();
}

// The reference forward comes out of the wall frame's up row.
void CameraWebRushSelectorWallIdle::ManageUpReference()
{
    // Asks the hero for the wall only while the frame is still all zeros, so a frame once built
    // stays put.
    if (IsZero(mReferenceFrame)) {
        BXMatrix3 wall = BXMatrix3::sZero;
        SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroGetWallFrame, &wall);
        mReferenceFrame = wall;
        mReferenceFrame.FromAtAndWantedUp(wall.GetUp(), BXVector3::sUnitY);
    }
    // Done on each call, not just after a build, so the anchor frame is brought back to the
    // reference every time.
    mAnchorFrame = mReferenceFrame;
}
