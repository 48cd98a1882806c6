/*
 * Links a monitor in the hub to a render camera and opens the computer menu when the object is
 * selected. PostInit resolves the camera and screen by name and activates the screen; entering
 * Select pushes an input mask and activates the menu, and leaving undoes both. The menu ends the
 * selection by message, and muiInputMaskKey records whether a mask is held, so that ExitSelect and
 * the destructor can both release it.
 */
#include "Gamelogic/BaseGameplay/Objects/ApartmentObjectComputer.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentMessages.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateApartmentObjectComputer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ApartmentObjectComputer>(args, first, second);
}

ApartmentObjectComputer::ApartmentObjectComputer(const BaseArgs* args)
    : ApartmentObject(args, Layout{kStateTarget, kStateSelect, kArgSelectCameraNarrow, kArgOnUnselectActionsAlt,
                                   kArgOnSelectActionsAlt, kArgAttention}),
      muiInputMaskKey(ApartmentMsg::kNoMaskKey)
{
}

ApartmentObjectComputer::~ApartmentObjectComputer()
{
    Send(mhScreenObject, kMsgDeactivate, nullptr);
    RemoveInputMask();
}

void ApartmentObjectComputer::PostInit()
{
    ApartmentObject::PostInit();
    const BaseArgs* args = GetArgs();
    mpParams = GameplayObjHelper::FindParamBlock(
        args != nullptr ? args->ReadField<uint32_t>(kArgComputerParams, TriggerHelper::kNoName) : TriggerHelper::kNoName);
    // Without a parameter block the screen handle stays at none and no render mask is set, but the
    // rest of the set-up still runs.
    if (mpParams != nullptr) {
        const GameObjHandle renderCamera = GLAPIGameObj::FindGameObjFromCRC(
            GAMEOBJ_CAMERA, mpParams->ReadField<uint32_t>(kParamRenderCamera, TriggerHelper::kNoName));
        if (renderCamera != kNoGameObjHandle && gpAPICamera != nullptr)
            gpAPICamera->SetRenderCamMask(renderCamera, nullptr, kRenderCamMask);
        mhScreenObject = GLAPIGameObj::FindGameObjFromCRC(
            GAMEOBJ_ALL, mpParams->ReadField<uint32_t>(kParamScreenObject, TriggerHelper::kNoName));
    }
    if (mhSelectCamera != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhSelectCamera, nullptr, GLAPIGameObj::kActivateOn);
    Send(mhScreenObject, kMsgActivate, nullptr);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    SetNextState(kStateIdle, kExecutingSlot);
}

GameObjHandle ApartmentObjectComputer::FindComputerMenu()
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kComputerMenuName);
}

void ApartmentObjectComputer::RemoveInputMask()
{
    // Makes the removal repeatable: the key is reset below, so a second call, such as the
    // destructor's after ExitSelect, does nothing.
    if (muiInputMaskKey == ApartmentMsg::kNoMaskKey)
        return;
    GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    muiInputMaskKey = ApartmentMsg::kNoMaskKey;
}

// The menu reports back to this object when it closes.
void ApartmentObjectComputer::EnterSelect(uint32_t)
{
    mbAttention = false;
    // Drops a mask still held from an earlier entry, since overwriting its key would leave nothing
    // to remove it by.
    RemoveInputMask();
    const uint32_t key =
        GameStateManager::smInputMask.AddMask(ApartmentMsg::kComputerInputMask, ApartmentMsg::kComputerInputPriority);
    // A full stack yields no mask, so that result is stored as no key and RemoveInputMask later
    // skips it.
    muiInputMaskKey = key != ApartmentMsg::kMaskStackFull ? key : ApartmentMsg::kNoMaskKey;
    FireSelectActions(true);
    GameObjHandle self = mhSelf;
    Send(FindComputerMenu(), kMsgActivate, &self);
}

void ApartmentObjectComputer::ExitSelect(uint32_t)
{
    Send(FindComputerMenu(), kMsgDeactivate, nullptr);
    RemoveInputMask();
    UnregisterSelectCamera();
    FireSelectActions(false);
}

uint32_t ApartmentObjectComputer::HandleMessage(uint32_t id, void* data)
{
    if (id != ApartmentMsg::kMenuClosed)
        return ApartmentObject::HandleMessage(id, data);
    // Closing the menu is what ends the selection; the message then goes to BaseLogic directly and
    // not through ApartmentObject.
    LeaveSelect();
    return BaseLogic::HandleMessage(id, data);
}
