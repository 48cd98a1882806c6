/*
 * Registers a combat camera with the camera manager while combat calls for it and puts it back
 * when it has lost its slot. UpdateActive compares the present wish with mbCombatWanted, tells the
 * camera about each change, then checks whether it still holds a slot. A force flag, set by
 * message or action, asks for the slot regardless of combat. Init looks up the camera's handle; if
 * there is none, sends and registrations do nothing.
 */
#include "Gamelogic/Common/Camera/CameraCombatDirector.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {
constexpr auto kCombatPriority = static_cast<Enums::CameraPriority_e>(3);
constexpr auto kCombatLayer = static_cast<Enums::CameraPriorityLayer_e>(0);
} // namespace

BaseObject* GLInstanciateCameraCombatDirector(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraCombatDirector>(args, first, second);
}

CameraCombatDirector::CameraCombatDirector(const BaseArgs* args) : BaseLogic(STATE_COUNT, args) {}

CameraCombatDirector::~CameraCombatDirector() = default;

void CameraCombatDirector::Init()
{
    BaseLogic::Init();
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CameraCombatDirector::UpdateActive),
               static_cast<TransitionFn>(&CameraCombatDirector::EnterActive),
               static_cast<TransitionFn>(&CameraCombatDirector::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The handle found here is kept for the later sends and registrations.
    mhCombatCamera =
        GLAPIGameObj::FindGameObjFromCRC(static_cast<GameObjectTypes_e>(kCombatCameraType), kCombatCameraName);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupLevelRespawn);
    SetNextState(STATE_ACTIVE, 0);
}

uint32_t CameraCombatDirector::SendToCamera(uint32_t id, void* data) const
{
    // Data passed in stays as preset when there is no camera, which UpdateActive relies on for its
    // framing query.
    if (gpAPILogic == nullptr || mhCombatCamera == kNoGameObjHandle)
        return 0;
    return gpAPILogic->SendMessage(mhCombatCamera, nullptr, id, data);
}

uint32_t CameraCombatDirector::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // With the flag cleared, a combat still in progress looks new to UpdateActive, so the begin
    // message and the registration are repeated.
    case kMsgLevelRespawn:
        // The next update decides again.
        mbCombatWanted = 0;
        return 1;
    case kMsgForce:
        // A message without data leaves the force flag as it is but still counts as handled.
        if (data != nullptr)
            SetForce(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t CameraCombatDirector::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionIdle:
        // Leaving the active state brings in ExitActive, which ends combat for the camera and
        // takes it out of the manager.
        SetNextState(kNoState, 0);
        return 1;
    case kActionActivate:
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    case kActionForce:
        // A missing parameter reads as 0 and switches the force off.
        SetForce(action->ReadField<uint32_t>(kActionFieldParameter, 0) != 0);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// The flag is kept here for the slot check in UpdateActive and passed on to the camera. Switching
// it off unregisters nothing.
void CameraCombatDirector::SetForce(bool on)
{
    mbForce = on ? 1 : 0;
    // The camera receives a pointer to this copy, not to the member.
    uint8_t flag = mbForce;
    SendToCamera(Camera3rdCombat::kMsgSetForce, &flag);
}

// --- State 0 ------------------------------------------------------------------------------

void CameraCombatDirector::EnterActive(uint32_t)
{
    // Starting from not wanted makes the first update announce a combat that is already running.
    mbCombatWanted = 0;
}

bool CameraCombatDirector::IsCombatCameraWanted()
{
    // Either of these two power states rules the combat camera out even after combat has started.
    const uint8_t power = PlayerData::smPlayerInfo.muiPowerState;
    return PlayerData::smPlayerInfo.mbCombatStarted != 0 && power != kPowerStateNoCombatCamera0 &&
           power != kPowerStateNoCombatCamera1;
}

void CameraCombatDirector::Register() const
{
    if (mhCombatCamera != kNoGameObjHandle)
        CameraManager::RegisterCamera(mhCombatCamera, kCombatPriority, kCombatLayer, CAMERA_TRANSITION_NEGOTIATE);
}

bool CameraCombatDirector::HoldsSlot() const
{
    // No camera: nothing to register (and -1 would match the empty slots).
    if (mhCombatCamera == kNoGameObjHandle)
        return true;
    // Both fields start at their ANY values and the manager fills them in place. If either is
    // still ANY, the camera counts as having no slot, which is also the outcome without the logic
    // interface.
    CameraManager::SlotQuery query{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhCombatCamera};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kGetCameraSlot, &query);
    return query.muiLayer != Enums::CAMERA_LAYER_ANY && query.muiPriority != Enums::CAMERA_PRIORITY_ANY;
}

void CameraCombatDirector::UpdateActive(float)
{
    const bool wanted = IsCombatCameraWanted();
    // Acts on changes alone, so the begin and end messages are not repeated on each update.
    if (wanted != (mbCombatWanted != 0)) {
        mbCombatWanted = wanted ? 1 : 0;
        if (wanted) {
            // The camera hears that combat begins before it is registered.
            SendToCamera(Camera3rdCombat::kMsgCombatBegins, nullptr);
            Register();
        } else {
            // The end of combat is only announced here; the registration is left alone until
            // ExitActive.
            SendToCamera(Camera3rdCombat::kMsgCombatEnds, nullptr);
        }
    }

    // A camera that lost its slot (to a higher camera's eviction, or by
    // leaving on its own) comes back while it still has an enemy to frame.
    uint8_t framing = 0;
    SendToCamera(Camera3rdCombat::kMsgHasEnemyToFrame, &framing);
    // Force needs neither combat nor an enemy; otherwise both are required. HoldsSlot comes last,
    // so the manager is queried only when the camera ought to be registered.
    if ((mbForce || (mbCombatWanted && framing != 0)) && !HoldsSlot())
        Register();
}

void CameraCombatDirector::ExitActive(uint32_t)
{
    // Sent whether or not combat was running. Unlike the end of combat in UpdateActive, leaving
    // the state also removes the camera from the manager.
    SendToCamera(Camera3rdCombat::kMsgCombatEnds, nullptr);
    if (mhCombatCamera != kNoGameObjHandle)
        CameraManager::UnregisterCamera(mhCombatCamera);
}
