#pragma once

#include <algorithm>
#include <cstdint>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// Stand-in for the shared camera delegation helper (not built yet): the
// step-aside and hand-over traffic with the manager and the delegate, exactly
// as this camera needs it.
namespace CameraDelegationStandIn {

// Highest priority a slot has; "priority + 1" never goes past it.
constexpr uint32_t kTopPriority = Enums::CAMERA_PRIORITY_ANY - 1;
// A deferred registration that waits for a quiet stick.
constexpr uint8_t kDifferedWaitQuietStick = 1;

inline void PostToManager(uint32_t id, const RegisterCamData& request)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, id, &request, sizeof(request),
                                ENGINE_STATE_FLUSH_PHASE_0);
}

// The delegate's slot: one priority above a level-layer camera, capped.
inline uint32_t DelegatePriority(uint32_t priority, uint32_t layer)
{
    if (layer == Enums::CAMERA_LAYER_LEVEL)
        return std::min(priority + 1, kTopPriority);
    return priority;
}

// comeBackAlways: the re-registration is asked even with a quiet time of 0.
inline void StepAside(uint32_t priority, uint32_t layer, GameObjHandle self, float quietTime, bool comeBackAlways)
{
    PostToManager(CameraMsg::kUnregister,
                  RegisterCamData{priority, layer, kNoGameObjHandle, CAMERA_TRANSITION_NEGOTIATE});
    if ((quietTime == 0.0f && !comeBackAlways) || gpAPILogic == nullptr)
        return;
    RegisterDifferedCamData again{};
    again.mRegister = RegisterCamData{priority, layer, self, CAMERA_TRANSITION_NEGOTIATE};
    again.mfTimeLeft = quietTime;
    again.mfDelay = quietTime;
    again.muiKind = kDifferedWaitQuietStick;
    gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kRegisterDiffered, &again);
}

// sendTimeToLiveAlways: the time to live goes to the delegate even when 0.
inline void HandOver(uint32_t priority, uint32_t layer, GameObjHandle delegate, float quietTime,
                     bool sendTimeToLiveAlways)
{
    const RegisterCamData request{DelegatePriority(priority, layer), Enums::CAMERA_LAYER_LEVEL, delegate,
                                  CAMERA_TRANSITION_NEGOTIATE};
    BUVector3 up, at, pos;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, &up, &at, &pos);
    GLAPIGameObj::SetPos(delegate, nullptr, &up, &at, &pos);
    if (gpAPILogic == nullptr)
        return;
    uint8_t mayRegister = 0;
    gpAPILogic->SendMessage(delegate, nullptr, CameraMsg::kMayRegister, &mayRegister);
    if (mayRegister != 0)
        PostToManager(CameraMsg::kRegister, request);
    if (quietTime != 0.0f || sendTimeToLiveAlways) {
        float ttl = quietTime;
        gpAPILogic->SendMessage(delegate, nullptr, CameraMsg::kCreateTimeToLive, &ttl);
        uint8_t restart = 1;
        gpAPILogic->SendMessage(delegate, nullptr, CameraMsg::kRestartTimeToLiveOnInput, &restart);
    }
}

} // namespace CameraDelegationStandIn
