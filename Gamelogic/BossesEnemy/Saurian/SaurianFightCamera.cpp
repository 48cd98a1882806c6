/*
 * Finds the fight camera by its CRC, offers it to the camera manager, passes the animated step on
 * to it and takes it out again. No handle is stored here, so the caller keeps what Find returned
 * and passes it to the other calls. The manager is reached through its handle in the player info.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianFightCamera.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

GameObjHandle SaurianFightCamera::Find()
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kName);
}

void SaurianFightCamera::Register(GameObjHandle camera)
{
    if (gpAPILogic == nullptr)
        return;
    // Starts at 0 and is written only through the pointer in the message, so a camera that leaves
    // the question unanswered is not registered.
    uint8_t accepts = 0;
    gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kMayRegister, &accepts);
    if (accepts == 0)
        return;
    RegisterCamData request{kPriority, kLayer, camera, kTransition};
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request);
}

void SaurianFightCamera::Step(GameObjHandle camera, bool post)
{
    if (gpAPILogic == nullptr)
        return;
    if (post)
        gpAPILogic->PostMessage(camera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
    else
        gpAPILogic->SendMessage(camera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr);
}

// Without a camera the request would name any camera and clear every slot.
void SaurianFightCamera::Drop(GameObjHandle camera)
{
    if (gpAPILogic == nullptr || camera == kNoGameObjHandle)
        return;
    const RegisterCamData drop{kDropPriority, kDropLayer, camera, kTransition};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &drop,
                            sizeof(drop), ENGINE_STATE_FLUSH_PHASE_0);
}
