/*
 * Runs device selection as a module with two states and tells its owner the result through
 * OnSelectDeviceDone. Entering the first state reports success at once, while a selection notice
 * moves on to the second, which reads the list of saves if room is needed and then settles
 * overwrite and free space. Questions go out through ShowAnswered, which notes the pop-up kind in
 * muiAsked, and the answers come back as messages for OnAnswer. SetOwner has to run before the
 * module is switched on, because the state entries and handlers use the owner without a null
 * check.
 */
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Module = SaveGameManager_Module;

constexpr uint32_t kSlot = 0;
// Matters only for the overwrite question, where 1 starts selection again and a value other than 0
// or 1 gives up.
constexpr uint32_t kAnswerNo = 1;

DeviceStates_e DeviceState(uint8_t state)
{
    return static_cast<DeviceStates_e>(state);
}

} // namespace

// Both states register an enter function and nothing else, so progress comes from those entries
// and from messages.
SaveGameManager_SelectDeviceModule::SaveGameManager_SelectDeviceModule()
    : BaseModule(STATE_COUNT), muiAsked(Module::kNoPopup)
{
    SetStateFn(STATE_SELECTDEVICE, nullptr,
               static_cast<TransitionFn>(&SaveGameManager_SelectDeviceModule::EnterSelectDevice), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_CHECKEXISTING, nullptr,
               static_cast<TransitionFn>(&SaveGameManager_SelectDeviceModule::EnterCheckExisting), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

// Lets go of an earlier owner first, so the module is registered under one owner at a time.
// Release clears mpOwnerModule, so the new owner is stored after it.
void SaveGameManager_SelectDeviceModule::SetOwner(BaseModule* module, Owner* owner)
{
    BU_ASSERT(module != nullptr && owner != nullptr, "device selection runs in a module that owns it");
    Release();
    mpOwnerModule = owner;
    RegisterOwner(module, nullptr, kSelf);
}

// The early return makes a second call do nothing, so UnregisterOwner runs once for each SetOwner.
void SaveGameManager_SelectDeviceModule::Release()
{
    if (mpOwnerModule == nullptr)
        return;
    UnregisterOwner(kSelf);
    mpOwnerModule = nullptr;
}

void SaveGameManager_SelectDeviceModule::Activate(LogicModuleEnabled_MsgData&)
{
    // A question left from an earlier run is forgotten, so a late answer to it is dropped.
    muiAsked = Module::kNoPopup;
    SetNextState(STATE_SELECTDEVICE, kSlot);
}

// Returns 1 for the messages it knows, even when it drops them for null data, a wrong state or a
// stale answer, and 0 for the rest.
uint32_t SaveGameManager_SelectDeviceModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    BU_ASSERT(mpOwnerModule != nullptr, "a running select-device module has an owner");
    switch (id) {
    case Module::kMsgCancel:
        // Given up: the owner ends its operation.
        muiAsked = Module::kNoPopup;
        mpOwnerModule->SetDeviceSelected(false);
        mpOwnerModule->OnSelectDeviceDone(DeviceState(Module::kDeviceSelectionCancelled));
        return 1;
    case Module::kMsgDeviceSelectionDone:
        if (data == nullptr)
            return 1;
        if (*static_cast<const uint8_t*>(data) != Module::kDeviceSelected) {
            mpOwnerModule->SetDeviceSelected(false);
            ShowAnswered(Module::kPopupDeviceSelection);
            return 1;
        }
        mpOwnerModule->SetDeviceSelected(true);
        SetNextState(STATE_CHECKEXISTING, kSlot);
        return 1;
    case Module::kMsgServiceListed:
        // The list counts only in the state that asked for it; a notice arriving during selection
        // is taken and ignored.
        if (data == nullptr || GetCurrentState(kSlot) != STATE_CHECKEXISTING)
            return 1;
        if (*static_cast<const uint8_t*>(data) != SAVEGAME_RESULT_SUCCESS) {
            mpOwnerModule->OnSelectDeviceDone(DeviceState(Module::kDeviceSelectionFailed));
            mpOwnerModule->SetDeviceSelected(false);
            return 1;
        }
        OnListRefreshed();
        return 1;
    case Module::kMsgPopupAnswer: {
        if (data == nullptr)
            return 1;
        const auto* answer = static_cast<const Module::PopupAnswer*>(data);
        if (muiAsked == Module::kNoPopup || answer->muiKind != muiAsked)
            return 1;
        // Cleared before the answer is acted on, so a repeated answer is dropped and a new
        // question raised on the way keeps its own kind.
        muiAsked = Module::kNoPopup;
        OnAnswer(answer->muiAnswer, answer->muiKind);
        return 1;
    }
    default:
        return 0;
    }
}

// The storage is always there: selected at once.
void SaveGameManager_SelectDeviceModule::EnterSelectDevice(uint32_t)
{
    // The flags are settled before the report, so the owner finds them up to date inside
    // OnSelectDeviceDone.
    mpOwnerModule->SetDeviceSelected(true);
    mpOwnerModule->SetForceDisplaySelectDeviceMenu(false);
    mpOwnerModule->SetMustConfirmOverwrite(false);
    mpOwnerModule->OnSelectDeviceDone(DeviceState(Module::kDeviceSelected));
}

void SaveGameManager_SelectDeviceModule::EnterCheckExisting(uint32_t)
{
    // Zero bytes means no save is going to be written, so neither the list nor the free room
    // matters.
    if (muiRequiredBytes == 0) {
        Selected();
        return;
    }
    SaveGameManager::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->RefreshGameList();
    // A queued request ends later with the listed message, which runs the same checks as the
    // immediate answer below. Other answers count as a failed selection.
    if (answer == Module::kRequestQueued)
        return;
    if (answer == Module::kRequestDone) {
        OnListRefreshed();
        return;
    }
    mpOwnerModule->OnSelectDeviceDone(DeviceState(Module::kDeviceSelectionFailed));
    mpOwnerModule->SetDeviceSelected(false);
}

// Room is checked only when no save exists. With one save and the confirm flag set the player is
// asked; with one save and no flag selection succeeds; with none and too little room the no-space
// pop-up appears.
void SaveGameManager_SelectDeviceModule::OnListRefreshed()
{
    const bool saveExists = gpAPISaveGame->GetGameCount() != 0;
    if (saveExists && mpOwnerModule->IsMustConfirmOverwrite()) {
        ShowAnswered(Module::kPopupConfirmOverwrite);
        return;
    }
    if (!saveExists && !gpAPISaveGame->HasEnoughRoomFor(muiRequiredBytes)) {
        ShowAnswered(Module::kPopupNoSpace);
        mpOwnerModule->SetDeviceSelected(false);
        return;
    }
    Selected();
}

// Leaves the device-selected flag alone, since the selection notice set it before the check state
// was entered.
void SaveGameManager_SelectDeviceModule::Selected()
{
    mpOwnerModule->SetForceDisplaySelectDeviceMenu(false);
    mpOwnerModule->SetMustConfirmOverwrite(false);
    mpOwnerModule->OnSelectDeviceDone(DeviceState(Module::kDeviceSelected));
}

void SaveGameManager_SelectDeviceModule::Reselect()
{
    mpOwnerModule->SetMustConfirmOverwrite(true);
    mpOwnerModule->SetForceDisplaySelectDeviceMenu(true);
    mpOwnerModule->SetDeviceSelected(false);
    SetNextState(STATE_SELECTDEVICE, kSlot);
}

// The same answer means different things by kind: yes accepts an overwrite, but after the no-space
// pop-up it starts selection again.
void SaveGameManager_SelectDeviceModule::OnAnswer(uint32_t answer, uint32_t kind)
{
    const DeviceStates_e givenUp = DeviceState(Module::kDeviceSelectionCancelled);
    switch (kind) {
    case Module::kPopupDeviceSelection:
        if (answer == Module::kAnswerYes)
            gpAPILogic->ForceStateTransition();
        else
            mpOwnerModule->OnSelectDeviceDone(givenUp);
        return;
    case Module::kPopupConfirmOverwrite:
        if (answer == Module::kAnswerYes)
            Selected();
        else if (answer == kAnswerNo)
            Reselect();
        else
            mpOwnerModule->OnSelectDeviceDone(givenUp);
        return;
    case Module::kPopupNoSpace:
        if (answer == Module::kAnswerYes)
            Reselect();
        else
            mpOwnerModule->OnSelectDeviceDone(givenUp);
        return;
    default:
        return;
    }
}

// Answers are addressed to the save manager's object, not to this module. A derived module can
// override this to have them sent elsewhere.
GameObjHandle SaveGameManager_SelectDeviceModule::AnswerHandle() const
{
    return SaveGameManager::smhSaveManager;
}

void SaveGameManager_SelectDeviceModule::ShowAnswered(uint32_t kind)
{
    // Noted before the pop-up is shown, so an answer can be matched as soon as it arrives.
    muiAsked = kind;
    HUDPopupManager::ShowError(kind, AnswerHandle());
}
