/*
 * Places its own game object on one bone of a rig and adds no movement of its own afterwards. The
 * rig is looked up by name in Init and again whenever the camera leaves the active state, so a
 * handle received by message lasts until then. EnterActive copies the bone's frame to the object,
 * runs the base activation and tells the hero. UpdateInfo fixes the anchor on the hero and keeps
 * the blend time at zero.
 */
#include "Gamelogic/Common/Camera/CameraEndCutscene.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCameraEndCutscene(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraEndCutscene>(args, first, second);
}

CameraEndCutscene::CameraEndCutscene(const BaseArgs* args) : BaseCameraController(args, true) {}

CameraEndCutscene::~CameraEndCutscene() = default;

GameObjHandle CameraEndCutscene::FindRig()
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kRigName);
}

void CameraEndCutscene::Init()
{
    BaseCameraController::Init();
    mfBlendTime = 0.0f;
    mhRig = FindRig();
}

uint32_t CameraEndCutscene::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // A null payload leaves the rig as it is, but the message still counts as handled.
    case kMsgSetRig:
        if (data != nullptr)
            mhRig = *static_cast<const GameObjHandle*>(data);
        return 1;
    case kMsgUnregister: {
        // Clears the camera from every slot, deferred registrations included.
        const RegisterCamData request{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhSelf,
                                      CAMERA_TRANSITION_NEGOTIATE};
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kUnregister, &request,
                                    sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        return 1;
    }
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}

void CameraEndCutscene::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    // Set after the base call, so zero stands whatever the base class put there.
    mfBlendTime = 0.0f;
    mhAnchor = PlayerData::smPlayerInfo.mhHero;
    muiAnchorBone = kNoBone;
    mPointOfInterestOffset = BXVector3::sUnitY;
}

// The bone index comes from the rig found by name; its frame from the rig
// held, which a message may have replaced.
void CameraEndCutscene::EnterActive()
{
    const uint32_t bone = CameraBones::FindIndex(FindRig(), kCameraBoneName);
    BXVector3 pos;
    BXMatrix3 axes;
    CameraBones::GetWorldFrame(mhRig, bone, pos, axes);
    const BXVector3 up = axes.GetUp();
    const BXVector3 front = axes.GetAt();
    // The object is moved before the base activation runs, so code there that reads the object's
    // frame already finds the bone's.
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &front, &pos);
    BaseCameraController::EnterActive();
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    GameObjHandle self = mhSelf;
    if (gpAPILogic != nullptr && hero != kNoGameObjHandle)
        gpAPILogic->SendMessage(hero, nullptr, kMsgHeroCameraActive, &self);
}

void CameraEndCutscene::ExitActive()
{
    // Drops a rig given by message; the next activation starts from the named one.
    mhRig = FindRig();
    BaseCameraController::ExitActive();
}

bool CameraEndCutscene::HandleTransitionPhysicCollision(float, const BXVector3&, BXVector3&)
{
    // False with the position untouched leaves the blended position as it was.
    return false;
}
