/*
 * Ties the oval-bounded orbit to the surface the hero crawls on. ManageUpReference builds the
 * reference frame from the anchor's up axis, and AttachToTarget measures the starting pitch and
 * yaw of the holder's forward axis against that frame, so the frame must exist before the attach.
 * GetAnchorPosOri supplies the bone the orbit is centred on.
 */
#include "Gamelogic/Common/Camera/CameraWebRushSelectorCrawl.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
BXVector3 HolderForward()
{
    BXVector3 at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &at, nullptr);
    return at;
}

bool IsZero(const BXMatrix3& m)
{
    // An all-zero frame stands for one that has not been built yet.
    for (int row = 0; row < 3; ++row) {
        const BXVector3 r = m.GetRow(row);
        if (r.x != 0.0f || r.y != 0.0f || r.z != 0.0f)
            return false;
    }
    return true;
}
} // namespace

BaseObject* GLInstanciateCameraWebRushSelectorCrawl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebRushSelectorCrawl>(args, first, second);
}

CameraWebRushSelectorCrawl::CameraWebRushSelectorCrawl(const BaseArgs* args) : CameraWebRushSelectorOval(args) {}

CameraWebRushSelectorCrawl::~CameraWebRushSelectorCrawl() = default;

void CameraWebRushSelectorCrawl::GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori)
{
    BaseCameraController::GetAnchorPosOri(pos, ori);
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr,
                                    PlayerData::smPlayerInfo.mauiBoneIndices[kWallCameraBoneEntry], nullptr, nullptr,
                                    nullptr, &bone);
    // Replaces only the position; the orientation stays as the base controller returned it.
    pos = BXVector3(bone) + mPointOfInterestOffset;
}

void CameraWebRushSelectorCrawl::AttachToTarget()
{
    ClearRoll();
    BXVector3 front = HolderForward();
    const BXVector3 refFront = mReferenceFrame.GetAt();
    const float along = front * refFront;
    // Takes out the part of the view that points into the surface. With the normal (0, 0, 1), a
    // front of (0.6, 0, -0.8) has along -0.8 and becomes (0.6, 0, 0).
    if (along < 0.0f)
        front = front - refFront * along;
    mfPitch = skfHalfPi - MathUtil::Get3DVectorAngle(front, mReferenceFrame.GetUp());
    ClampAngleY();
    // A front square to the right axis gives yaw 0, and one along it gives minus a quarter turn
    // before the clamp.
    mfYaw = MathUtil::Get3DVectorAngle(front, mReferenceFrame.GetRight()) - skfHalfPi;
    ClampAngleX();
}

// The reference forward is the surface normal.
void CameraWebRushSelectorCrawl::ManageUpReference()
{
    const BXVector3 anchorUp = mAnchorFrame.GetUp();
    if (anchorUp.y < kCeilingUpY) {
        // The up direction below comes from the current view, so rebuilding here each time would
        // let the frame follow the camera it is meant to steady.
        if (!IsZero(mReferenceFrame))
            return;
        BXVector3 wanted = HolderForward();
        wanted.y = 0.0f;
        mReferenceFrame.FromAtAndWantedUp(anchorUp, -wanted);
        return;
    }
    mReferenceFrame.FromAtAndWantedUp(anchorUp, BXVector3::sUnitY);
}
