/*
 * Replaces only the orbit camera's placement step, writing its position and frame from the anchor
 * data that the base class keeps.
 */
#include "Gamelogic/Common/Camera/CameraShoulder.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCameraShoulder(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraShoulder>(args, first, second);
}

CameraShoulder::CameraShoulder(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraShoulder::~CameraShoulder() = default;

void CameraShoulder::Update3rdPosOri(float)
{
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3::sUnitY, mAnchorFrame.GetAt());
    // Turning about the frame's own right axis leaves that axis level, so the side offset adds no
    // height.
    frame.Rotate(frame.GetRight(), -mfRestPitch);
    const BXVector3 base = mAnchorTracker.GetPos() + mPointOfInterestOffset;
    mCameraPos =
        base - frame.GetAt() * mDistance.mfCurrent + frame.GetUp() * mfHeight + frame.GetRight() * mfSideOffset;
    mCameraFrame = frame;
}
