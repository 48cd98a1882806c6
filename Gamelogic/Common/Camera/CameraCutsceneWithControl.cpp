#include "Gamelogic/Common/Camera/CameraCutsceneWithControl.h"

#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"

BaseObject* GLInstanciateCameraCutsceneWithControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraCutsceneWithControl>(args, first, second);
}

CameraCutsceneWithControl::CameraCutsceneWithControl(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraCutsceneWithControl::~CameraCutsceneWithControl() = default;

// Pan requests are taken and ignored.
uint32_t CameraCutsceneWithControl::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgCameraPanToPoint)
        return 1;
    return Camera3rd::HandleMessage(id, data);
}

// The limits are absolute angles in the anchor's frame. A yaw on a limit is
// not a clamp.
bool CameraCutsceneWithControl::ClampAngleX()
{
    if (mbYawClamp) {
        float clamped = mfYaw;
        if (clamped > mfUpperYaw)
            clamped = mfUpperYaw;
        else if (clamped < mfLowerYaw)
            clamped = mfLowerYaw;
        if (clamped == mfYaw)
            return false;
        mfYaw = clamped;
        mfYawSpeed = 0.0f;
        return true;
    }
    if (mfYaw < -skfPi)
        mfYaw += skfTwoPi;
    if (mfYaw > skfPi)
        mfYaw -= skfTwoPi;
    return false;
}

// The reference frame is the anchor's, tilt included: the view turns with
// the anchor.
void CameraCutsceneWithControl::ManageUpReference()
{
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    mReferenceFrame = mAnchorFrame;
}
