/*
 * Steers the pitch of a third-person orbit camera downwards and leaves the rest of the orbit to
 * Camera3rd. UpdateActive calls SteerPitch before the base update, so the base works with the new
 * pitch of the same frame. Steering has two modes: a timed one driven by a curve and one driven by
 * the hero's velocity, chosen by message and dropped in ExitActive. The first camera input ends
 * the steering until the next EnterActive, while a pan only suspends it.
 */
#include "Gamelogic/Common/Camera/CameraFall.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// Shorter velocities count as none: the camera then looks level.
constexpr float kMinimalSpeed = 1e-6f;
} // namespace

BaseObject* GLInstanciateCameraFall(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraFall>(args, first, second);
}

CameraFall::CameraFall(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
    const BaseArgs* own = GetArgs();
    const uint32_t name = own != nullptr ? own->ReadField<uint32_t>(kArgPitchCurve, 0) : 0;
    // Without a curve the handle stays empty, and the timed mode of SteerPitch then works with a
    // speed of 0.
    if (name != 0 && name != kNoName && gpAPIResource != nullptr)
        mhPitchCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name);
}

CameraFall::~CameraFall() = default;

uint32_t CameraFall::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgFollowFallDirection:
        mbVelocityMode = 1;
        return 1;
    // Swallowed here, so Camera3rd does not get to see this message.
    case CameraMsg::kApplyPlayAndMove:
        return 1;
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

// Keeps the pan of the camera it blends from, then starts close behind.
void CameraFall::EnterTransition(CamTransition* transition)
{
    if (transition != nullptr && gpAPILogic != nullptr && transition->mhSource != kNoGameObjHandle) {
        // The point is preset to the invalid vector, so when the source gives no answer the finite
        // test below fails and no pan is set.
        CameraPanToPointData pan{};
        pan.mPoint = BXVector3::sInvalid;
        pan.mfPanSpeed = skfPi;
        pan.mhRequester = kNoGameObjHandle;
        gpAPILogic->SendMessage(transition->mhSource, nullptr, kMsgGetPanPoint, &pan);
        if (std::isfinite(pan.mPoint.x) && std::isfinite(pan.mPoint.y) && std::isfinite(pan.mPoint.z))
            SetPanPoint(pan, false);
    }
    Camera3rd::EnterTransition(transition);
    // Set after the base call, so these values replace whatever distance the base transition
    // chose.
    mDistance.mfSpeed = skfDistanceInterpolationSpeed;
    mDistance = skfWantedDistance;
}

void CameraFall::EnterActive()
{
    mfFallTimer = 0.0f;
    mbInputSeen = 0;
    Camera3rd::EnterActive();
}

void CameraFall::ExitActive()
{
    mbVelocityMode = 0;
    Camera3rd::ExitActive();
}

void CameraFall::SteerPitch(float dt)
{
    if (mbVelocityMode) {
        // Only ever further down, toward the direction of the fall.
        BUVector3 measured;
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->GetLinearVelocity(PlayerData::smPlayerInfo.mhHero, nullptr, measured);
        BXVector3 v(measured);
        const float length = v.Length();
        v = length > kMinimalSpeed ? v / length : BXVector3::sUnitZ;
        // The smaller angle wins: a direction with y = -0.5 gives -0.52, which replaces a pitch of
        // -0.2 but leaves one of -0.8. Rising or having no speed gives 0 or more, so a camera
        // already tilted down holds its pitch.
        mfPitch = std::min(std::asin(std::clamp(v.y, -1.0f, 1.0f)), mfPitch);
        return;
    }
    mfFallTimer += dt;
    // The curve is read at the share of the interpolation time passed and stays at its end
    // afterwards. A curve value of 0.5 halves the top speed of 2 to 1.
    const float x = std::clamp(mfFallTimer / skfInterpolationTime, 0.0f, 1.0f);
    const float c = mhPitchCurve != kNoResourceHandle && gpAPICurve != nullptr
                        ? gpAPICurve->GetYFromXPercent(mhPitchCurve, x)
                        : 0.0f;
    if (mfPitch != skfWantedPitch)
        mfPitch = MathUtil::DoLinearInterpolation(dt, mfPitch, skfWantedPitch, skfMaxInterpolationSpeed * c);
}

void CameraFall::UpdateActive(float dt)
{
    // The fall timer advances only inside SteerPitch, so it stands still during a pan and the
    // curve resumes where it stopped.
    if (!mbInputSeen && !mbPanActive) {
        float x = 0.0f;
        float y = 0.0f;
        // The pitch is still steered in the frame input first comes.
        mbInputSeen = GetCameraInput(x, y, false) ? 1 : 0;
        SteerPitch(dt);
    }
    Camera3rd::UpdateActive(dt);
}
