#include "Gamelogic/Sample/SampleHeroPad.h"

#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Input/3ds/INInputMgrImp.h"
#include "Engine/Input/INInputMgrBase.h"
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kPad = 0;

} // namespace

SampleHeroPad::SampleHeroPad(const BaseArgs* args) : BaseLogic(0, args) {}

// The level's end gives the logic inputs back to the game's input manager,
// where there is one: the front end's menus read them again after a quit.
SampleHeroPad::~SampleHeroPad()
{
    if (gpAPIInput == nullptr || InputManager::smuiMyObjHandle == kNoGameObjHandle)
        return;
    gpAPIInput->SetLogicInputMgr(InputManager::smuiMyObjHandle, nullptr);
    gpAPIInput->SetNbLogicInput(InputManager::kLogicInputCount);
}

void SampleHeroPad::Init()
{
    gpAPIInput->SetLogicInputMgr(kSelf, nullptr);
    gpAPIInput->SetNbLogicInput(kInputCount);
    gpAPIInput->AddInputMask(kAllMasks);
}

uint32_t SampleHeroPad::HandleMessage(uint32_t id, void* data)
{
    if (id != INInputMgrBase::kMsgInputUpdate || data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    FillLogicInputs(*static_cast<const INInputMsgData*>(data));
    return 1;
}

// The stick keeps the pad's own signs (down is positive y), as the hero
// reads it.
void SampleHeroPad::FillLogicInputs(const INInputMsgData& input)
{
    if (input.mpLogicInputs == nullptr || input.muiLogicInputCount < kInputCount || input.mppPadValues == nullptr)
        return;
    const float* pad = input.mppPadValues[kPad];
    if (pad == nullptr)
        return;
    input.mpLogicInputs[kInputMoveX] = pad[INInputMgrImp::kSlotStickX];
    input.mpLogicInputs[kInputMoveY] = pad[INInputMgrImp::kSlotStickY];
    input.mpLogicInputs[kInputJump] = pad[INInputMgrImp::kSlotA];
    input.mpLogicInputs[kInputInteract] = pad[INInputMgrImp::kSlotX];
    input.mpLogicInputs[kInputAttack] = pad[INInputMgrImp::kSlotY];
    // A touch on a touch button is the button's, not a dodge.
    const bool onButton =
        ClickableHUDManager::EntryAt(pad[INInputMgrImp::kSlotTouchX], pad[INInputMgrImp::kSlotTouchY]).mhButton !=
        kNoGameObjHandle;
    input.mpLogicInputs[kInputDodge] = onButton ? 0.0f : pad[INInputMgrImp::kSlotTouched];
    input.mpLogicInputs[kInputWebSwing] = pad[INInputMgrImp::kSlotR];
    input.mpLogicInputs[kInputWebRush] = pad[INInputMgrImp::kSlotL];
    input.mpLogicInputs[kInputCameraX] = pad[INInputMgrImp::kSlotDPadX];
    input.mpLogicInputs[kInputCameraY] = pad[INInputMgrImp::kSlotDPadY];
    input.mpLogicInputs[MenuKit::kInputMenuX] = pad[INInputMgrImp::kSlotDPadX];
    input.mpLogicInputs[MenuKit::kInputMenuY] = pad[INInputMgrImp::kSlotDPadY];
    input.mpLogicInputs[MenuKit::kInputMenuSelect] = pad[INInputMgrImp::kSlotA];
    input.mpLogicInputs[MenuKit::kInputMenuBack] = pad[INInputMgrImp::kSlotB];
    input.mpLogicInputs[MenuKit::kInputMenuCancel] = pad[INInputMgrImp::kSlotB];
    input.mpLogicInputs[MenuKit::kInputMenuStart] = pad[INInputMgrImp::kSlotStart];
    input.mpLogicInputs[kInputTouch] = pad[INInputMgrImp::kSlotTouched];
    input.mpLogicInputs[kInputTouchX] = pad[INInputMgrImp::kSlotTouchX];
    input.mpLogicInputs[kInputTouchY] = pad[INInputMgrImp::kSlotTouchY];
    input.mpLogicInputs[kInputMapScrollX] = pad[INInputMgrImp::kSlotStickX];
    input.mpLogicInputs[kInputMapScrollY] = pad[INInputMgrImp::kSlotStickY];
    input.mpLogicInputs[kInputMapPickX] = pad[INInputMgrImp::kSlotDPadX];
    input.mpLogicInputs[kInputMapPickY] = pad[INInputMgrImp::kSlotDPadY];
    ApplyForcedInputs(input);
}

// The game's input manager keeps what a touch button forces; with this pad
// in its place it is applied here, once, as that manager would.
void SampleHeroPad::ApplyForcedInputs(const INInputMsgData& input)
{
    for (uint32_t i = 0; i < kInputCount && i < InputManager::kLogicInputCount; ++i) {
        LogicInput& forced = InputManager::smLogicInputs[i];
        if ((forced.muiFlags & LogicInput::kFlagForcedOnce) == 0)
            continue;
        input.mpLogicInputs[i] = forced.mfValue;
        forced.mfValue = 0.0f;
        forced.muiFlags &= static_cast<uint16_t>(~LogicInput::kFlagForcedOnce);
    }
}
