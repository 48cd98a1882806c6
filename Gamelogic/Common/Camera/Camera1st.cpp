/*
 * A camera that sits on a bone of the hero and copies its position and axes to its own object on
 * each active update, without smoothing. For blends it keeps a private copy of the starting view:
 * EnterTransition takes it and UpdateTransition feeds it back, so the first must run before the
 * second. The blending itself is left to the base class.
 */
#include "Gamelogic/Common/Camera/Camera1st.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCamera1st(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Camera1st>(args, first, second);
}

Camera1st::Camera1st(const BaseArgs* args) : BaseCameraController(args, true), mSourceAxes(BXMatrix3::sIdentity)
{
    // Replaces the base's linear default.
    muiPreferredIncomingTransition = CAMERA_TRANSITION_ORBIT;
}

Camera1st::~Camera1st() = default;

void Camera1st::Init()
{
    UpdateInfo();
}

// This and the two empty overrides below keep the base's versions from running.
void Camera1st::EnterActive() {}

void Camera1st::ExitActive() {}

void Camera1st::ExitTransition() {}

void Camera1st::GetViewBoneFrame(BXVector3& pos, BXMatrix3& axes)
{
    const PlayerData::PlayerInfo& player = PlayerData::smPlayerInfo;
    CameraBones::GetWorldFrame(player.mhHero, player.mauiBoneIndices[kViewBoneEntry], pos, axes);
}

void Camera1st::UpdateActive(float)
{
    BXVector3 pos;
    BXMatrix3 axes;
    GetViewBoneFrame(pos, axes);
    const BXVector3 up = axes.GetUp();
    const BXVector3 front = axes.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &front, &pos);
    // Kept in step with the bone, without the offset that GetPointOfInterestPos applies.
    mPointOfInterestBase = pos;
}

void Camera1st::GetPointOfInterestPos(BXVector3& out) const
{
    BXVector3 pos;
    BXMatrix3 axes;
    // Reads the bone afresh, so the answer does not depend on an earlier UpdateActive.
    GetViewBoneFrame(pos, axes);
    out = pos - axes.GetAt() * kPointOfInterestBack;
}

void Camera1st::EnterTransition(CamTransition* transition)
{
    // Copied by value before the base call, which receives the transition by pointer and could
    // change it.
    mSourcePos = transition->mSourcePos;
    mSourceAxes.SetRow(BXMatrix3::kRightRow, transition->mSourceRight);
    mSourceAxes.SetRow(BXMatrix3::kUpRow, transition->mSourceUp);
    mSourceAxes.SetRow(BXMatrix3::kAtRow, transition->mSourceFront);
    BaseCameraController::EnterTransition(transition);
}

// The source is written back every frame: the blend starts from the view
// as it was when it began.
bool Camera1st::UpdateTransition(float dt, CamTransition* transition)
{
    // Must precede the base call, so that the base works from the saved view.
    transition->mSourcePos = mSourcePos;
    transition->mSourceRight = mSourceAxes.GetRight();
    transition->mSourceUp = mSourceAxes.GetUp();
    transition->mSourceFront = mSourceAxes.GetAt();
    return BaseCameraController::UpdateTransition(dt, transition);
}
