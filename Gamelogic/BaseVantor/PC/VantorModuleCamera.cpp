/*
 * Gives the hero's modules three camera services and keeps no state between calls. Take looks up a
 * camera and asks for its consent before registering it; the caller stores the returned handle and
 * later passes it to Release, which clears it.
 */
#include "Gamelogic/BaseVantor/PC/VantorModuleCamera.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"

GameObjHandle VantorModuleCamera::Take(Vantor& hero, uint32_t type)
{
    // Type 40 becomes 1, while 32, the last one in range, passes through.
    const auto cameraType = static_cast<Vantor::VNCameraType_e>(type < kCameraTypeCount ? type : kFallbackCameraType);
    const GameObjHandle camera = hero.GetCameraHandle(cameraType);
    if (camera == kNoGameObjHandle || gpAPILogic == nullptr)
        return camera;
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kMayRegister, &allowed);
    // A refusal skips the registration alone: the camera still gets kMsgCameraLand and its handle
    // is still returned.
    if (allowed != 0)
        hero.RegisterCamera(cameraType);
    uint8_t land = 0;
    gpAPILogic->SendMessage(camera, nullptr, kMsgCameraLand, &land);
    return camera;
}

void VantorModuleCamera::Release(GameObjHandle& camera)
{
    if (camera != kNoGameObjHandle && gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(camera);
    // Cleared even without the logic API, so a second Release finds nothing to do.
    camera = kNoGameObjHandle;
}

void VantorModuleCamera::PlayAnimation(ResourceHandle cue, uint32_t flags, uint8_t transition, float blend)
{
    const GameObjHandle rig = PlayerData::smPlayerInfo.mhCameraHolder;
    if (cue == kNoResourceHandle || rig == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    CameraAnim_MsgData anim;
    anim.maPlays[0].muiCue = cue;
    anim.maPlays[0].muiFlags = flags;
    anim.maPlays[0].mucTransition = transition;
    anim.maPlays[0].mfTransitionTime = blend;
    anim.maPlays[1].mfTransitionTime = blend;
    gpAPILogic->SendMessage(rig, nullptr, kMsgPlayCameraAnim, &anim);
}
