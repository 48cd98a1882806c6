/*
 * Steers the view with the orbit camera's angles while a bone of another object supplies the
 * position. The constructor resolves that object and bone from the Args. UpdateInput holds yaw and
 * pitch inside an oval. Each active frame runs the orbit update, reports the resulting angles to
 * the object and then moves the camera to the bone.
 */
#include "Gamelogic/Common/Camera/CameraSubjectiveView.h"

#include <cmath>
#include <limits>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// (angle / limit) squared; a limit of 0 leaves no room on its side, and an
// angle of 0 needs none.
float OvalTerm(float angle, float limit)
{
    if (angle == 0.0f)
        return 0.0f;
    if (limit == 0.0f)
        return std::numeric_limits<float>::infinity();
    const float ratio = angle / limit;
    return ratio * ratio;
}

} // namespace

BaseObject* GLInstanciateCameraSubjectiveView(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraSubjectiveView>(args, first, second);
}

CameraSubjectiveView::CameraSubjectiveView(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
    if (args == nullptr)
        return;
    mhViewedObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, args->ReadField<uint32_t>(kArgViewedObjectName, 0));
    // Needs mhViewedObject from the line before, since the bone is searched in that object.
    muiEyeBone = CameraBones::FindIndex(mhViewedObject, args->ReadField<uint32_t>(kArgEyeBoneName, kNoName));
}

CameraSubjectiveView::~CameraSubjectiveView() = default;

void CameraSubjectiveView::SendToViewed(uint32_t id, void* data) const
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhViewedObject, nullptr, id, data);
}

void CameraSubjectiveView::EnterActive()
{
    Camera3rd::EnterActive();
    SendToViewed(kMsgViewStarted, nullptr);
}

void CameraSubjectiveView::ExitActive()
{
    Camera3rd::ExitActive();
    SendToViewed(kMsgViewEnded, nullptr);
}

// The orbit camera turns the view; the eye places it.
void CameraSubjectiveView::UpdateActive(float dt)
{
    Camera3rd::UpdateActive(dt);
    ViewAnglesData angles{mfYaw, mfPitch};
    SendToViewed(kMsgViewAngles, &angles);
    const BXVector3 pos = CameraBones::GetWorldPos(mhViewedObject, muiEyeBone) + mPointOfInterestOffset;
    // Comes after the orbit update so that the eye's position replaces the orbit's.
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &pos);
}

bool CameraSubjectiveView::UpdateInput(float dt)
{
    const bool owned = Camera3rd::UpdateInput(dt);
    // Clamps the angles the base has just updated; the base's answer is passed on unchanged.
    ClampAnglesOval();
    return owned;
}

void CameraSubjectiveView::ClampAnglesOval()
{
    const float a = mfYaw;
    const float b = mfPitch;
    if (std::fabs(a) < kOvalDeadAngle && std::fabs(b) < kOvalDeadAngle)
        return;
    // The sign of each angle picks the limit on its side, so each quadrant can have its own arc.
    const float e = a < 0.0f ? mfLowerYaw : mfUpperYaw;
    const float f = b < 0.0f ? mfLowerPitch : mfUpperPitch;
    const float g = OvalTerm(a, e) + OvalTerm(b, f);
    if (g <= 1.0f)
        return;
    // One factor for both angles keeps the direction of the look. Yaw 0.6 and pitch 0.8 with
    // limits of 0.5 give 1.44 + 2.56 = 4, so k is 0.5 and the angles become 0.3 and 0.4.
    const float k = 1.0f / std::sqrt(g);
    mfYaw = a * k;
    mfPitch = b * k;
}

// Upright, facing the anchor's heading.
void CameraSubjectiveView::ManageUpReference()
{
    mReferenceFrame.FromUpAndWantedAt(BXVector3::sUnitY, mAnchorFrame.GetAt());
}
