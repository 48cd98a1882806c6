/*
 * Carries out the steps by which a camera gives up its slot or passes the view to a delegate.
 * StickHeld decides when to act, StepAside or HandOver acts, and ReleaseDelegate undoes a
 * hand-over. The functions keep no state, so the caller owns the timer and must pass the same
 * priority and layer to HandOver and ReleaseDelegate.
 */
#include "Gamelogic/Common/Camera/CameraDelegation.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CameraDelegation {

namespace {
// Highest priority a slot has; "priority + 1" never goes past it.
constexpr uint32_t kTopPriority = Enums::CAMERA_PRIORITY_ANY - 1;
} // namespace

bool IsOwnSlot(uint32_t priority, uint32_t layer)
{
    return priority < Enums::CAMERA_PRIORITY_ANY && layer < Enums::CAMERA_LAYER_ANY;
}

// Level priority 3 gives 4. Other layers keep their number, because HandOver registers the
// delegate on the level layer, where it does not meet the caller's slot.
uint32_t DelegatePriority(uint32_t priority, uint32_t layer)
{
    if (layer == Enums::CAMERA_LAYER_LEVEL)
        return std::min(priority + 1, kTopPriority);
    return priority;
}

void PostToManager(uint32_t id, const RegisterCamData& request)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, id, &request, sizeof(request),
                                ENGINE_STATE_FLUSH_PHASE_0);
}

bool StickHeld(float& timer, float dt, float threshold, float x, float y)
{
    if (threshold < 0.0f || timer < 0.0f)
        return false;
    if (std::fabs(x) < threshold && std::fabs(y) < threshold)
        return false;
    // With a dt of 0.1, the second held frame brings the timer to 0.2 and fires.
    timer += dt;
    if (timer < kHoldTime)
        return false;
    timer = 0.0f;
    return true;
}

bool StepAside(uint32_t priority, uint32_t layer, GameObjHandle self, float quietTime, bool comeBackAlways)
{
    if (!IsOwnSlot(priority, layer))
        return false;
    PostToManager(CameraMsg::kUnregister,
                  RegisterCamData{priority, layer, kNoGameObjHandle, CAMERA_TRANSITION_NEGOTIATE});
    // True reports that the slot was given up, even when no return was asked for.
    if ((quietTime == 0.0f && !comeBackAlways) || gpAPILogic == nullptr)
        return true;
    RegisterDifferedCamData again{};
    again.mRegister = RegisterCamData{priority, layer, self, CAMERA_TRANSITION_NEGOTIATE};
    again.mfTimeLeft = quietTime;
    again.mfDelay = quietTime;
    again.muiKind = kDifferedWaitQuietStick;
    gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kRegisterDiffered, &again);
    return true;
}

bool HandOver(uint32_t priority, uint32_t layer, GameObjHandle delegate, float quietTime, bool sendTimeToLiveAlways)
{
    if (!IsOwnSlot(priority, layer))
        return false;
    const RegisterCamData request{DelegatePriority(priority, layer), Enums::CAMERA_LAYER_LEVEL, delegate,
                                  CAMERA_TRANSITION_NEGOTIATE};
    // The delegate takes over the view of the camera holder before it is asked or registered, so
    // the picture does not jump.
    BUVector3 up, at, pos;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, &up, &at, &pos);
    GLAPIGameObj::SetPos(delegate, nullptr, &up, &at, &pos);
    if (gpAPILogic == nullptr)
        return true;
    // Starts at 0, so a delegate that does not answer is not registered.
    uint8_t mayRegister = 0;
    gpAPILogic->SendMessage(delegate, nullptr, CameraMsg::kMayRegister, &mayRegister);
    if (mayRegister != 0)
        PostToManager(CameraMsg::kRegister, request);
    // Runs whether or not the delegate agreed to register, and the result is true in both cases.
    if (quietTime != 0.0f || sendTimeToLiveAlways) {
        float ttl = quietTime;
        gpAPILogic->SendMessage(delegate, nullptr, CameraMsg::kCreateTimeToLive, &ttl);
        uint8_t restart = 1;
        gpAPILogic->SendMessage(delegate, nullptr, CameraMsg::kRestartTimeToLiveOnInput, &restart);
    }
    return true;
}

bool ReleaseDelegate(uint32_t priority, uint32_t layer)
{
    if (!IsOwnSlot(priority, layer))
        return false;
    // The slot is worked out as in HandOver and named without a handle, so the caller need not
    // remember the delegate.
    PostToManager(CameraMsg::kUnregister, RegisterCamData{DelegatePriority(priority, layer), Enums::CAMERA_LAYER_LEVEL,
                                                          kNoGameObjHandle, CAMERA_TRANSITION_NEGOTIATE});
    return true;
}

} // namespace CameraDelegation
