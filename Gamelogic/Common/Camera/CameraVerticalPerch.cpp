/*
 * Provides two orbit cameras for a perched hero, with helpers that read his bones and pack axes
 * into view reports. Both cameras compute the orbit view first and then send it to the hero. The
 * vertical one runs the orbit steps itself, applies only the orientation, and moves its position
 * toward a hero bone as a separate last step. The moving one takes the full base update and
 * replaces only the reference frame. The bone index is found in Init, so that must run before the
 * vertical camera updates.
 */
#include "Gamelogic/Common/Camera/CameraVerticalPerch.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// Does nothing without a hero. The reports passed in are locals of the callers, so a receiver must
// copy what it wants to keep.
void SendToHero(uint32_t id, void* data)
{
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}
} // namespace

uint32_t HeroBoneIndex(uint32_t name)
{
    if (gpAPI3dObj == nullptr || PlayerData::smPlayerInfo.mhHero == kNoGameObjHandle)
        return 0;
    return gpAPI3dObj->FindBoneIndexFromCRC(PlayerData::smPlayerInfo.mhHero, nullptr, name);
}

// The axes start as identity and keep that when the lookup is skipped. pos is then left untouched,
// so the caller must set a default first, as UpdatePosition does with the origin.
void HeroBoneFrame(uint32_t bone, BXMatrix3* axes, BUVector3* pos)
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    if (gpAPI3dObj != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPI3dObj->BoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr, bone, &right, &up, &at, pos);
    if (axes != nullptr) {
        axes->SetRow(BXMatrix3::kRightRow, right);
        axes->SetRow(BXMatrix3::kUpRow, up);
        axes->SetRow(BXMatrix3::kAtRow, at);
    }
}

void PerchAxesToFloats(const BXMatrix3& axes, float* out)
{
    for (int row = 0; row < 3; ++row) {
        const BXVector3 v = axes.GetRow(row);
        // Row 1, for example, fills out[3] to out[5]; out must have room for nine floats.
        out[row * 3 + 0] = v.x;
        out[row * 3 + 1] = v.y;
        out[row * 3 + 2] = v.z;
    }
}

BaseObject* GLInstanciateCameraVerticalPerch(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraVerticalPerch>(args, first, second);
}

BaseObject* GLInstanciateCameraMovingPerch(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraMovingPerch>(args, first, second);
}

// --- CameraVerticalPerch ---------------------------------------------------------------------

CameraVerticalPerch::CameraVerticalPerch(const BaseArgs* args) : Camera3rd(args, true) {}

CameraVerticalPerch::~CameraVerticalPerch() = default;

void CameraVerticalPerch::Init()
{
    Camera3rd::Init();
    muiCameraBone = HeroBoneIndex(kCameraBoneName);
}

// A cut that starts from the old view's frame: the transition ends in its
// first update.
void CameraVerticalPerch::EnterTransition(CamTransition* transition)
{
    transition->muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
    // Gives UpdatePosition its starting point: it reads the object's own position back each frame,
    // so the travel begins at the old view.
    GLAPIGameObj::SetPos(mhSelf, nullptr, &transition->mSourceUp, &transition->mSourceFront, &transition->mSourcePos);
}

// The orbit update for the orientation only; the position travels to the
// bone on its own.
void CameraVerticalPerch::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    AdvanceDistance(dt);
    // Kept before GetAnchorPosOri overwrites it, since the velocity needs both positions.
    const BXVector3 previous = mAnchorPosition;
    GetAnchorPosOri(mAnchorPosition, mAnchorFrame);
    ManageUpReference();
    // A frame without time gives zero velocity instead of a division by zero. A move of 0.5 units
    // in 0.1 s gives 5 units per second.
    if (mbMeasureAnchorVelocity)
        mAnchorVelocity = dt > 0.0f ? (mAnchorPosition - previous) / dt : BXVector3();
    UpdatePOIOffset();
    UpdateSwerving(dt);
    // The automatic rotations run only when the input does not claim the view, so they do not pull
    // against the player.
    if (!UpdateInput(dt)) {
        UpdateAutomaticRotationX(dt);
        UpdateAutomaticRotationY(dt);
    }
    UpdateTransition(dt);
    UpdateTracking(dt);
    Update3rdPosOri(dt);
    ConstraintOri(dt);
    HandlePhysicCollision(dt, nullptr);
    AdjustForBanking(dt);

    const BXVector3 up = mCameraFrame.GetUp();
    const BXVector3 at = mCameraFrame.GetAt();
    // Leaves out the position, which UpdatePosition handles at the end.
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, nullptr);

    VerticalPerchViewData report;
    BXVector3 right, objectUp, objectAt;
    // The report uses the axes read back from the object, not mCameraFrame.
    GLAPIGameObj::GetPos(mhSelf, nullptr, &right, &objectUp, &objectAt, nullptr);
    BXMatrix3 axes;
    axes.SetRow(BXMatrix3::kRightRow, right);
    axes.SetRow(BXMatrix3::kUpRow, objectUp);
    axes.SetRow(BXMatrix3::kAtRow, objectAt);
    PerchAxesToFloats(axes, report.mafAxes);
    report.mfYawSpeed = mfYawSpeed;
    report.mfPitchSpeed = mfPitchSpeed;
    report.mfPitch = mfPitch;
    SendToHero(kMsgHeroVerticalPerchView, &report);

    UpdatePosition(dt);
}

void CameraVerticalPerch::UpdatePosition(float dt)
{
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    HeroBoneFrame(muiCameraBone, nullptr, &bone);
    BXVector3 pos;
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &pos);
    // The start is the object's present position, so no travel state is kept. At 3 units per
    // second a frame of 0.1 s covers up to 0.3 units.
    pos = MathUtil::DoLinearVector3Interpolation(dt, pos, bone, kTravelSpeed);
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &pos);
}

// --- CameraMovingPerch -----------------------------------------------------------------------

CameraMovingPerch::CameraMovingPerch(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_ORBIT;
}

CameraMovingPerch::~CameraMovingPerch() = default;

uint32_t CameraMovingPerch::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Answered as handled here, so Camera3rd's handler does not see them.
    case kMsgLogicStep:
    case kMsgInputAllowed:
        return 1;
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

// The angles always count from the anchor's present orientation.
void CameraMovingPerch::ManageUpReference()
{
    Camera3rd::ManageUpReference();
    // Must follow the base call, as it replaces the reference frame chosen there.
    mReferenceFrame = mAnchorFrame;
}

void CameraMovingPerch::UpdateActive(float dt)
{
    Camera3rd::UpdateActive(dt);
    PerchViewData report;
    // Read after the base update, so axes and angles describe the view of this frame.
    PerchAxesToFloats(mCameraFrame, report.mafAxes);
    report.mfYaw = mfYaw;
    report.mfPitch = mfPitch;
    SendToHero(kMsgHeroMovingPerchView, &report);
}

// Holds still while being replaced.
void CameraMovingPerch::UpdateActiveOut(float) {}
