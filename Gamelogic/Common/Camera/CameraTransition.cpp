/*
 * Freezes the view of the camera holder on entry and then carries it along with an anchor.
 * EnterActive copies the holder's frame to this camera and stores its distance from the anchor in
 * the point-of-interest offset. UpdateActive then moves only the position, so the orientation set
 * on entry stays. The anchor can be replaced by message.
 */
#include "Gamelogic/Common/Camera/CameraTransition.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCameraTransition(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraTransition>(args, first, second);
}

CameraTransition::CameraTransition(const BaseArgs* args) : BaseCameraController(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraTransition::~CameraTransition() = default;

uint32_t CameraTransition::HandleMessage(uint32_t id, void* data)
{
    if (id != CameraMsg::kSetTransitionAnchor)
        return BaseCameraController::HandleMessage(id, data);
    // Without a payload the present anchor stays, yet the message still counts as handled.
    if (data != nullptr)
        mhAnchor = *static_cast<const GameObjHandle*>(data);
    return 1;
}

// Follows the anchor without the controller's anchor blending.
void CameraTransition::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    // Cleared after the base call, so it overrides whatever time that call left.
    mfAnchorBlendTimeLeft = 0.0f;
}

void CameraTransition::EnterActive()
{
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &mFrozenRight, &mFrozenUp, &mFrozenFront,
                         &mFrozenPos);
    GLAPIGameObj::SetPos(mhSelf, nullptr, &mFrozenUp, &mFrozenFront, &mFrozenPos);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // The hero writes his bone straight into muiAnchorBone. This must precede the anchor reading
    // below, which the offset is measured from.
    if ((mhAnchor == kNoGameObjHandle || mhAnchor == hero) && gpAPILogic != nullptr && hero != kNoGameObjHandle)
        gpAPILogic->SendMessage(hero, nullptr, CameraMsg::kHeroGetCameraBone, &muiAnchorBone);
    BaseCameraController::EnterActive();
    // From now on the anchor position plus the offset is the frozen
    // position, carried along with the anchor.
    mPointOfInterestOffset = BXVector3();
    BXVector3 anchorPos;
    BXMatrix3 anchorAxes;
    GetAnchorPosOri(anchorPos, anchorAxes);
    // Measured with the old offset zeroed, or that would be counted in. A holder at (4, 2, 0) and
    // an anchor at (1, 0, 0) give (3, 2, 0).
    mPointOfInterestOffset = mFrozenPos - anchorPos;
}

void CameraTransition::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    BXVector3 position;
    BXMatrix3 axes;
    GetAnchorPosOri(position, axes);
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &position);
}

// The switch to the frozen view is immediate: no blend toward it.
void CameraTransition::EnterTransition(CamTransition* transition)
{
    BaseCameraController::EnterTransition(transition);
    // Set after the base call so that this type wins.
    transition->muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
}

bool CameraTransition::UpdateTransition(float, CamTransition*)
{
    return false;
}
