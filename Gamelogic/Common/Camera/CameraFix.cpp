/*
 * Places a level camera's own object from a stored frame, a mode and a tracked anchor. UpdateInfo
 * reads the settings and picks the anchor, EnterActive chooses the starting frame, and
 * UpdateFixPosOri turns frame and anchor into a new placement. Each active update first reads the
 * object's frame back, so the placement builds on where the object stands now, including what the
 * previous update wrote. Only the follow mode moves the object and handles collisions.
 */
#include "Gamelogic/Common/Camera/CameraFix.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// Reads three floats lying 4 bytes apart, with 0 as the default of each.
BXVector3 ReadVector(const BaseArgs* args, size_t offset)
{
    return BXVector3(args->ReadField<float>(offset, 0.0f), args->ReadField<float>(offset + 4, 0.0f),
                     args->ReadField<float>(offset + 8, 0.0f));
}

} // namespace

BaseObject* GLInstanciateCameraFix(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraFix>(args, first, second);
}

CameraFix::CameraFix(const BaseArgs* args)
    : BaseCameraController(args, true), mOwnAxes(BXMatrix3::sIdentity), mOwnPos(FLT_MAX, FLT_MAX, FLT_MAX),
      mWantedUp(BXVector3::sUnitY)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraFix::~CameraFix() = default;

void CameraFix::Init()
{
    BaseCameraController::Init();
    // Settings, anchor and own frame are read here already, so they are filled in before the first
    // activation.
    UpdateInfo();
}

uint32_t CameraFix::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgSetTarget && data != nullptr) {
        mhTarget = *static_cast<const GameObjHandle*>(data);
        // The anchor changes together with the target, so tracking need not wait for the next
        // UpdateInfo. The message then still goes on to the base class, which decides the return
        // value.
        mhAnchor = mhTarget;
    }
    return BaseCameraController::HandleMessage(id, data);
}

// A target named by the Args replaces the present one; without a name the
// target given by message stays.
void CameraFix::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        muiMode = args->ReadField<uint32_t>(kArgMode, kModeNone);
        mfFollowDistance = args->ReadField<float>(kArgFollowDistance, FLT_MAX);
        mWantedUp = ReadVector(args, kArgWantedUp);
        // The limit is on the squared length, so vectors shorter than 0.001 count as none.
        // Normalizing one of zero length would divide by zero.
        if (mWantedUp.SquaredLength() < kWantedUpMinSquaredLength)
            mWantedUp = BXVector3::sUnitY;
        else
            mWantedUp.Normalize();
        const uint32_t targetName = args->ReadField<uint32_t>(kArgTargetName, kNoName);
        if (targetName != kNullName && targetName != kNoName)
            mhTarget = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, targetName);
        mOffset = ReadVector(args, kArgOffset);
        // The bone is searched in the target, so this has to follow the target lookup above.
        // Without a bone name the present index stays.
        const uint32_t boneName = args->ReadField<uint32_t>(kArgBoneName, kNoName);
        if (boneName != kNoName)
            muiBone = CameraBones::FindIndex(mhTarget, boneName);
    }
    ReadOwnFrame();
    // A target wins in every mode. Without one, the still mode anchors on the camera itself and
    // the other modes on the hero.
    if (mhTarget != kNoGameObjHandle)
        mhAnchor = mhTarget;
    else if (muiMode != kModeStill)
        mhAnchor = PlayerData::smPlayerInfo.mhHero;
    else
        mhAnchor = mhSelf;
    muiAnchorBone = muiBone;
    mPointOfInterestOffset = BXVector3::sUnitY;
}

void CameraFix::EnterActive()
{
    BaseCameraController::EnterActive();
    const BaseArgs* args = GetArgs();
    const bool own = args != nullptr && args->ReadField<uint32_t>(kArgStartFromOwnTransform, 0) != 0;
    const bool holder = args != nullptr && args->ReadField<uint32_t>(kArgStartFromHolder, 0) != 0;
    // When both start flags are set, the camera's own transform wins over the holder's.
    if (own) {
        ReadOwnFrame();
        mPointOfInterestBase = mOwnPos;
    } else if (holder) {
        // Starts from the present view.
        BXVector3 right;
        BXVector3 up;
        BXVector3 front;
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &front, &mOwnPos);
        mOwnAxes.SetRow(BXMatrix3::kRightRow, right);
        mOwnAxes.SetRow(BXMatrix3::kUpRow, up);
        mOwnAxes.SetRow(BXMatrix3::kAtRow, front);
        mAnchorTracker.GetTruePos(mPointOfInterestBase);
    }
    // A zero time step places the camera at once, so its first active frame does not show an old
    // placement.
    UpdateFixPosOri(0.0f);
}

void CameraFix::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    // Read again each frame, so a camera object that something else moves carries the view along.
    ReadOwnFrame();
    UpdateFixPosOri(dt);
}

bool CameraFix::HandlePhysicCollision(float dt, float rate, const BXVector3& from, BXVector3& to)
{
    // In the other modes the wanted position is left untouched and no collision is reported.
    if (muiMode != kModeFollow)
        return false;
    return BaseCameraController::HandlePhysicCollision(dt, rate, from, to, false, nullptr);
}

void CameraFix::UpdateFixPosOri(float dt)
{
    switch (muiMode) {
    case kModeLookAt: {
        const BXVector3 goal = mAnchorTracker.GetPos() + mOffset;
        BXVector3 direction = goal - mOwnPos;
        const float length = direction.Length();
        // An anchor practically at the camera gives no direction, so +Z stands in and the division
        // by a tiny length is avoided.
        direction = length > kLookMinLength ? direction / length : BXVector3(0.0f, 0.0f, 1.0f);
        BXMatrix3 axes;
        axes.FromAtAndWantedUp(direction, mWantedUp);
        PlaceOwnObject(axes, nullptr);
        return;
    }
    case kModeFollow: {
        BXVector3 goal = mAnchorTracker.GetPos() + mOffset;
        // With the goal at (0, 0, 10), forward (0, 0, 1) and a distance of 4, the wanted position
        // is (0, 0, 6).
        BXVector3 wanted = goal - mOwnAxes.GetAt() * mfFollowDistance;
        BXVector3 anchorUp;
        GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, &anchorUp, nullptr, nullptr);
        mPointOfInterestOffset = anchorUp;
        // Raises only the start of the collision test, by the anchor's up vector. The wanted
        // position was computed before this, so the raise does not shift the camera.
        goal = goal + anchorUp;
        // May change the wanted position, so it has to run before the object is placed.
        HandlePhysicCollision(dt, kFollowCollisionRate, goal, wanted);
        PlaceOwnObject(mOwnAxes, &wanted);
        return;
    }
    default:
        return;
    }
}

void CameraFix::ReadOwnFrame()
{
    GetOwnFrame(mOwnPos, mOwnAxes);
}

void CameraFix::PlaceOwnObject(const BXMatrix3& axes, const BXVector3* position) const
{
    const BXVector3 up = axes.GetUp();
    const BXVector3 front = axes.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &front, position);
}
