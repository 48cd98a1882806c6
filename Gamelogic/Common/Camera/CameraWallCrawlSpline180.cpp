/*
 * Swings a camera about an axis from the present view to a new heading over a set duration. The
 * set-data message must arrive before activation, because EnterActive reads the axis and heading
 * and works out both ends of the swing once. UpdateActive then advances the timer and blends
 * between those stored ends, so a hero who moves meanwhile does not shift the path. Progress
 * notices go straight to the hero, and the done flag keeps later updates idle until EnterActive
 * clears it.
 */
#include "Gamelogic/Common/Camera/CameraWallCrawlSpline180.h"

#include <cstring>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraSpline.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// A view looking this much against the wall normal starts from the hero's frame.
constexpr float kFacingWallDot = -0.2f;
// The swing accelerates over the first quarter and brakes over the last.
constexpr float kEaseFraction = 0.5f;
// Below this angle (-2 degrees) the swing goes the long way round, so it
// always turns the same way unless almost aligned.
constexpr float kWrapAngle = -0.034906585f;
constexpr float kQuarter = 0.25f;
constexpr float kHalf = 0.5f;

void Notify(uint32_t id)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, nullptr);
}

void ReadFrame(GameObjHandle handle, BXVector3& pos, BXVector3* right, BXVector3& up, BXVector3& front)
{
    GLAPIGameObj::GetPos(handle, nullptr, right, &up, &front, &pos);
}

} // namespace

BaseObject* GLInstanciateCameraWallCrawlSpline180(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWallCrawlSpline180>(args, first, second);
}

CameraWallCrawlSpline180::CameraWallCrawlSpline180(const BaseArgs* args) : BaseCameraController(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraWallCrawlSpline180::~CameraWallCrawlSpline180() = default;

uint32_t CameraWallCrawlSpline180::HandleMessage(uint32_t id, void* data)
{
    // A message during a swing changes duration and axis at once, but the end positions and target
    // orientation stay as EnterActive computed them.
    if (id == kMsgSetData) {
        if (data != nullptr)
            std::memcpy(&mData, data, sizeof(mData));
        return 1;
    }
    if (id == kMsgAnchor) {
        if (data != nullptr)
            mhAnchor = *static_cast<const GameObjHandle*>(data);
        return 1;
    }
    return BaseCameraController::HandleMessage(id, data);
}

void CameraWallCrawlSpline180::EnterActive()
{
    BaseCameraController::EnterActive();
    BXVector3 heroPos, right, up, front;
    ReadFrame(PlayerData::smPlayerInfo.mhHero, heroPos, &right, up, front);
    BXVector3 camPos, camUp, camFront;
    ReadFrame(PlayerData::smPlayerInfo.mhCameraHolder, camPos, nullptr, camUp, camFront);
    const BXVector3& axis = mData.mAxis;

    // The lateral part is set aside and comes back on the other side.
    BXVector3 d = camPos - heroPos;
    const float lateral = d * right;
    d = d - right * lateral;
    // Here the camera's own up is no use as a start, so the hero's front with the axis as up
    // replaces it, and the offset is turned about the hero's right to match.
    if (camFront * axis < kFacingWallDot) {
        mStartOri.FromUpAndWantedAt(axis, front);
        d.Rotate(right, MathUtil::Get2DVectorAngle(front, camFront, right));
    } else {
        mStartOri.FromRightAndWantedUp(right, camUp);
    }
    mTargetOri.FromUpAndWantedAt(axis, mData.mHeading);
    mStartPos = heroPos + d;
    d.Rotate(axis, MathUtil::Get2DVectorAngle(mStartOri.GetAt(), mTargetOri.GetAt(), axis));
    // With a lateral part of 0.5 the swing starts without it and ends 0.5 against the right vector
    // read above.
    mEndPos = heroPos + d - right * lateral;

    const BXVector3 startUp = mStartOri.GetUp();
    const BXVector3 startAt = mStartOri.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &startUp, &startAt, &mStartPos);
    mfTimer = 0.0f;
    mbQuarterPending = 1;
    mbHalfDone = 0;
    mbDone = 0;
}

void CameraWallCrawlSpline180::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    const float duration = mData.mfDuration;
    if (mbDone != 0)
        return;
    mfTimer += dt;
    // A turn without duration only ends.
    if (duration > 0.0f) {
        // The thresholds are tested separately, so one long step can pass several: with a duration
        // of 1 and a first step of 0.6, the quarter and half notices both go out now, in that
        // order.
        if (mbQuarterPending != 0 && mfTimer >= duration * kQuarter) {
            mbQuarterPending = 0;
            Notify(kMsgQuarterDone);
        }
        if (mbHalfDone == 0 && mfTimer >= duration * kHalf) {
            mbHalfDone = 1;
            Notify(kMsgHalfDone);
        }
    }
    if (mfTimer >= duration) {
        mbDone = 1;
        Notify(kMsgSwingDone);
        return;
    }
    const float e = CameraSpline::Ease(mfTimer / duration, kEaseFraction);
    // The position runs along the straight line between the ends while the orientation turns; both
    // use the same eased fraction.
    const BXVector3 pos = mStartPos + (mEndPos - mStartPos) * e;
    float angle = MathUtil::Get2DVectorAngle(mTargetOri.GetAt(), mStartOri.GetAt(), mData.mAxis);
    // For example, -170 degrees becomes 190, while -1 degree stays and turns back slightly.
    if (angle < kWrapAngle)
        angle += 2.0f * skfPi;
    BXMatrix3 frame = mStartOri;
    frame.Rotate(mData.mAxis, angle * e);
    const BXVector3 up = frame.GetUp();
    const BXVector3 at = frame.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &pos);
}
