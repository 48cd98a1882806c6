/*
 * Runs a third-person camera around a copy of the hero's transform, which is refreshed before each
 * base class step so the overrides work on the present pose. The hero supplies the reference up
 * and the camera pose through messages that fill a local in place; an unanswered message leaves
 * the preset value, and the code falls back from there. The view captured at the switch notice is
 * kept in mEntryPos and mEntryOri, and UpdateTransition blends from it to the camera's own frame.
 * Flags set by messages steer the automatic yaw and the first yaw.
 */
#include "Gamelogic/Common/Camera/Camera3rdCrawl.h"

#include <algorithm>
#include <iterator>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Without the logic interface or a hero nothing is sent and data keeps what the caller put there,
// so callers must preset it with a usable fallback.
void SendToHero(uint32_t id, void* data)
{
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}

bool IsZero(const BXVector3& v)
{
    // The exact comparison is meant to find an unset vector, not a nearly vanished one.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool IsZero(const BXMatrix3& m)
{
    return IsZero(m.GetRight()) && IsZero(m.GetUp()) && IsZero(m.GetAt());
}

BXVector3 ForwardOf(GameObjHandle object)
{
    BXVector3 at;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, &at, nullptr);
    return at;
}

} // namespace

BaseObject* GLInstanciateCamera3rdCrawl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Camera3rdCrawl>(args, first, second);
}

Camera3rdCrawl::Camera3rdCrawl(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

Camera3rdCrawl::~Camera3rdCrawl() = default;

uint32_t Camera3rdCrawl::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgIsMoving: {
        // A message without data counts as standing still.
        const uint8_t moving = data != nullptr ? *static_cast<const uint8_t*>(data) : 0;
        // Starting to move gives the player's last turn its full delay
        // before the automatic rotation takes over again.
        if (mbMoving == 0 && moving != 0)
            mfManualInputTimer = mfManualInputDelay;
        // Stored after the comparison, which needs the old value. A repeated moving message finds
        // mbMoving already set and does not restart the delay.
        mbMoving = moving;
        return 1;
    }
    case kMsgAirEntry:
        // Stays set until the next AttachToTarget reads and clears it.
        mbAirEntry = 1;
        return 1;
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

void Camera3rdCrawl::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    // The next step takes the wanted up at once.
    mCurrentUp = BXVector3();
}

// Copies the translation and the three rotation rows straight over. The time step is ignored
// because nothing is smoothed.
void Camera3rdCrawl::UpdateAnchorPosOri(float)
{
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    mHeroAnchorPos = hero.GetTranslation();
    mHeroAnchorOri.SetRow(BXMatrix3::kRightRow, hero.GetRow(BXMatrix3::kRightRow));
    mHeroAnchorOri.SetRow(BXMatrix3::kUpRow, hero.GetRow(BXMatrix3::kUpRow));
    mHeroAnchorOri.SetRow(BXMatrix3::kAtRow, hero.GetRow(BXMatrix3::kAtRow));
}

// Hands out the stored copy, so the answer is as fresh as the last UpdateAnchorPosOri call.
void Camera3rdCrawl::GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori)
{
    pos = mHeroAnchorPos;
    ori = mHeroAnchorOri;
}

void Camera3rdCrawl::EnterActive()
{
    // The anchor must be fresh before the base class enters, or GetAnchorPosOri would still return
    // the hero's pose from an earlier activation.
    UpdateAnchorPosOri(0.0f);
    Camera3rd::EnterActive();
}

void Camera3rdCrawl::UpdateActive(float dt)
{
    // Same order as on entry: refresh first, then let the base step read the anchor.
    UpdateAnchorPosOri(dt);
    Camera3rd::UpdateActive(dt);
}

// The crawl camera holds still while it is switched in or out.
void Camera3rdCrawl::UpdateBeforeCameraSwitch(float) {}

void Camera3rdCrawl::UpdateActiveOut(float) {}

void Camera3rdCrawl::HandleCameraControllerSwitchPending(ActiveCameraChangedData* data)
{
    // The view is captured when this camera is the one being switched to. A filled mEntryOri later
    // tells EnterTransition that it need not use the transition's source view. The base class gets
    // the notice in either case.
    if (data != nullptr && data->mhNew == mhSelf) {
        BXVector3 right, up, at;
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &at, &mEntryPos);
        mEntryOri.SetRow(BXMatrix3::kRightRow, right);
        mEntryOri.SetRow(BXMatrix3::kUpRow, up);
        mEntryOri.SetRow(BXMatrix3::kAtRow, at);
    }
    Camera3rd::HandleCameraControllerSwitchPending(data);
}

void Camera3rdCrawl::AttachToTarget()
{
    mfRoll = 0.0f;
    mfBank = 0.0f;
    mfWantedRoll = 0.0f;
    // Without a previous camera the name is 0, which matches none of the listed names, so the yaw
    // comes from the hero's forward and the pitch from the camera holder.
    const uint32_t previous =
        mhPreviousCamera != kNoGameObjHandle ? GLAPIGameObj::GetGameObjCRC(mhPreviousCamera, nullptr) : 0;
    const GameObjHandle lens = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];

    // The air entry counts for this activation only.
    const bool airEntry = mbAirEntry != 0;
    // Cleared before the branches, so the flag is used up whichever previous camera applies.
    mbAirEntry = 0;
    BXVector3 v;
    if (previous == kPrevLensYaw1 || previous == kPrevLensYaw2)
        v = ForwardOf(lens);
    else if (previous == kPrevAirEntry)
        v = airEntry ? ForwardOf(mhAnchor) : ForwardOf(lens);
    else
        v = mHeroAnchorOri.GetAt();
    mfYaw = GetXAngleToVectorFromRef(v);

    if (std::find(std::begin(kPrevRestPitch), std::end(kPrevRestPitch), previous) != std::end(kPrevRestPitch)) {
        mfPitch = -mfRestPitch;
        // Returning here skips ClampAngleY, which could otherwise move the rest pitch to a limit.
        return;
    }
    if (previous == kPrevUpperPitch) {
        mfPitch = mfUpperPitch;
    } else {
        const BXVector3 holderFront = ForwardOf(PlayerData::smPlayerInfo.mhCameraHolder);
        // The angle to the up axis becomes an elevation above the level plane. A level view is 90
        // degrees from up and gives pitch 0; a view 30 degrees above level is 60 degrees from up
        // and gives 30 degrees, about 0.52 radians.
        mfPitch = skfHalfPi - MathUtil::Get3DVectorAngle(holderFront, mReferenceFrame.GetUp());
    }
    ClampAngleY();
}

void Camera3rdCrawl::ManageUpReference()
{
    // Zero doubles as the mark for no answer. Its product with the forward is 0, not positive, so
    // the test below needs the separate IsZero check.
    BXVector3 wanted;
    SendToHero(kMsgHeroCrawlCameraUp, &wanted);
    // An up along the hero's forward (about to climb over an edge), or none
    // answered, gives way to the hero's own up.
    if (wanted * mAnchorFrame.GetAt() > 0.0f || IsZero(wanted))
        wanted = mAnchorFrame.GetUp();
    // A zero up means there is nothing to turn from, as after UpdateInfo, so the wanted up is
    // taken in one step. Otherwise it is approached gradually.
    if (IsZero(mCurrentUp)) {
        mCurrentUp = wanted;
    } else {
        // This method receives no time step, so it reads the clamped one from the engine.
        const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
        mCurrentUp =
            MathUtil::DoProportionalInterpolationNormal(dt, mCurrentUp, wanted, kUpGain, -skfMaxFloat, skfMaxFloat);
    }
    // Passing the frame's own forward back in keeps its heading while the up turns. A frame that
    // is still zero has no heading, so world Y serves as the hint.
    const BXVector3 forward = IsZero(mReferenceFrame) ? BXVector3::sUnitY : mReferenceFrame.GetAt();
    mReferenceFrame.FromUpAndWantedAt(mCurrentUp, forward);
}

void Camera3rdCrawl::Update3rdPosOri(float)
{
    const BXVector3 refUp = mReferenceFrame.GetUp();
    const BXVector3 anchorForward = mAnchorFrame.GetAt();
    // The animation expects a yaw relative to the hero's forward, while mfYaw belongs to the
    // reference frame. The angle between the two forwards about the reference up is subtracted:
    // with mfYaw 0.5 and a 0.2 the pose is asked for at 0.3.
    const float a = MathUtil::Get2DVectorAngle(mHeroAnchorOri.GetAt(), mReferenceFrame.GetAt(), refUp);
    // If the hero does not answer, the zero offset and identity orientation leave the camera at
    // the anchor, looking along its forward.
    CrawlCamUpdateData pose{mfPitch, mfYaw - a, BXVector3(), BXMatrix3::sIdentity};
    SendToHero(kMsgHeroUpdateCamAnim, &pose);
    BXMatrix3 m;
    // This basis carries the answered offset and axes from the hero's local space into the world.
    m.FromUpAndWantedAt(refUp, anchorForward);
    mCameraPos = mAnchorPosition + pose.mOffset * m;
    mCameraFrame.FromAtAndWantedUp(pose.mOri.GetAt() * m, pose.mOri.GetUp() * m);
}

bool Camera3rdCrawl::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    // With this flag set, a standing hero offers no reference direction; out is then left
    // untouched.
    if ((muiFlags & kFlagAutoYawWhileMoving) && mbMoving == 0)
        return false;
    out = mAnchorFrame.GetAt();
    return true;
}

bool Camera3rdCrawl::HandlePhysicCollision(float dt, PSRayIntersectionOut* out)
{
    BXMatrix3 upright;
    // Keeps the anchor's forward and squares the up against it, so the upward and forward shifts
    // of the ray start stay independent.
    upright.FromAtAndWantedUp(mAnchorFrame.GetAt(), mReferenceFrame.GetUp());
    const BXVector3 origin =
        mAnchorPosition + upright.GetUp() * kCollisionUp + mAnchorFrame.GetAt() * kCollisionForward;
    return BaseCameraController::HandlePhysicCollision(dt, mfRecoveryRate, origin, mCameraPos, false, out);
}

bool Camera3rdCrawl::HandleTransitionPhysicCollision(float dt, const BXVector3&, BXVector3& pos)
{
    // The point passed by the caller is ignored; the ray starts near the hero's present position.
    const BXVector3 origin = PlayerData::GetHeroPos().GetTranslation() + mAnchorFrame.GetUp() * kCollisionUp +
                             mAnchorFrame.GetAt() * kCollisionForward;
    // The blend's test runs with a ratio of 1 and puts the old value back, so it does not disturb
    // the collision state of the normal view.
    const float saved = mfCollisionRatio;
    mfCollisionRatio = 1.0f;
    const bool hit = BaseCameraController::HandlePhysicCollision(dt, 1.0f, origin, pos, false, nullptr);
    mfCollisionRatio = saved;
    return hit;
}

void Camera3rdCrawl::EnterTransition(CamTransition* transition)
{
    // UpdateTransition accumulates from here, so a leftover value would start the blend partway
    // through.
    mfTransitionElapsed = 0.0f;
    // Chosen without a switch notice: the blend starts from its source view.
    if (IsZero(mEntryOri)) {
        mEntryOri.SetRow(BXMatrix3::kRightRow, transition->mSourceRight);
        mEntryOri.SetRow(BXMatrix3::kUpRow, transition->mSourceUp);
        mEntryOri.SetRow(BXMatrix3::kAtRow, transition->mSourceFront);
        mEntryPos = transition->mSourcePos;
    }
    Camera3rd::EnterTransition(transition);
}

// The camera's own slerp from the view that was on screen when it was
// chosen, whatever the kind.
bool Camera3rdCrawl::UpdateTransition(float dt, CamTransition* transition)
{
    mfTransitionElapsed += dt;
    const BaseArgs* args = GetArgs();
    const float blendTime = args != nullptr ? args->ReadField<float>(kArgBlendTime, 0.0f) : 0.0f;
    // A blend time of zero, or missing arguments, gives t = 1 at once and the blend ends on its
    // first step.
    const float t = blendTime > 0.0f ? std::min(mfTransitionElapsed / blendTime, 1.0f) : 1.0f;
    const float u = 1.0f - t;
    // A cubic Bezier curve from 0 to 1 whose two inner values are the blend curve fields. With 0
    // and 1 in them, t = 0.5 gives 0.375 + 0.125 = 0.5.
    const float f = 3.0f * mfBlendCurve1 * u * u * t + 3.0f * mfBlendCurve2 * u * t * t + t * t * t;
    BXVector3 ownPos;
    BXMatrix3 ownOri;
    // Fetched again each step, so the blend heads for the camera's present frame and not for the
    // one it had at the start.
    GetOwnFrame(ownPos, ownOri);
    BXMatrix3 ori;
    ori.Slerp(mEntryOri, ownOri, f);
    transition->mOutputRight = ori.GetRight();
    transition->mOutputUp = ori.GetUp();
    transition->mOutputFront = ori.GetAt();
    transition->mOutputPos = mEntryPos + (ownPos - mEntryPos) * f;
    BXVector3 point;
    GetPointOfInterestPos(point);
    // The test works on the blended output alone. mEntryPos stays as captured, so a correction
    // does not carry into the next step's interpolation.
    HandleTransitionPhysicCollision(dt, point, transition->mOutputPos);
    // At t = 1 the curve is exactly 1, so the result turns false and reports the blend as
    // finished.
    return f < 1.0f;
}
