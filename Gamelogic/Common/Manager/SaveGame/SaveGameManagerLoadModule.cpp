#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerLoadModule.h"

#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

namespace {

using SGM = SaveGameManager;
using Self = SaveGameManagerLoadModule;

constexpr uint32_t kSlot = 0;
constexpr uint32_t kNoRequiredBytes = 0;

} // namespace

SaveGameManagerLoadModule::SaveGameManagerLoadModule(SaveGameManager& manager,
                                                     SaveGameManager_SelectDeviceModule& selectDevice)
    : SaveGameManager_Module(STATE_COUNT, manager, selectDevice)
{
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_SELECTDEVICE, nullptr, static_cast<TransitionFn>(&Self::EnterSelectDevice), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_CHECKEXISTING, nullptr, static_cast<TransitionFn>(&Self::EnterCheckExisting), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_LOAD, nullptr, static_cast<TransitionFn>(&Self::EnterLoad), nullptr, nullptr, nullptr, nullptr,
               none);
    SetStateFn(STATE_LOADDONE, nullptr, static_cast<TransitionFn>(&Self::EnterLoadDone), nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_DELETE, nullptr, static_cast<TransitionFn>(&Self::EnterDelete), nullptr, nullptr, nullptr, nullptr,
               none);
    SetStateFn(STATE_WAIT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, none);
}

void SaveGameManagerLoadModule::EnterSelectDevice(uint32_t)
{
    SetMustConfirmOverwrite(false);
    SelectDevice(kNoRequiredBytes);
}

void SaveGameManagerLoadModule::OnSelectDeviceDone(DeviceStates_e state)
{
    if (state == kDeviceSelected) {
        SetNextState(STATE_CHECKEXISTING, kSlot);
        return;
    }
    if (state == kDeviceSelectionFailed)
        ShowPopup(kPopupDeviceState3);
    FinishFailed();
}

void SaveGameManagerLoadModule::EnterCheckExisting(uint32_t)
{
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->RefreshGameList();
    if (answer != kRequestDone && answer != kRequestQueued) {
        FinishFailed();
        return;
    }
    StartIndicator();
    if (answer == kRequestDone)
        SetNextState(STATE_LOAD, kSlot);
}

// Asked by name even when the list does not show it: the list holds only the
// first entries of the archive. Only "not found" means there is no file.
void SaveGameManagerLoadModule::EnterLoad(uint32_t)
{
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->LoadGame(SGM::kSaveFileName);
    if (answer != kRequestQueued)
        HandleLoadError(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState());
}

void SaveGameManagerLoadModule::EnterLoadDone(uint32_t)
{
    EndOperation();
}

void SaveGameManagerLoadModule::EnterDelete(uint32_t)
{
    ReleaseBuffer();
    // Only the save file, by name: the archive holds other files too.
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->DeleteGame(SGM::kSaveFileName);
    if (answer != kRequestQueued)
        HandleLoadError(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState());
}

void SaveGameManagerLoadModule::OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState)
{
    switch (id) {
    case kMsgServiceListed:
        if (result != SAVEGAME_RESULT_SUCCESS)
            HandleLoadError(result, deviceState);
        else if (CurrentState() == STATE_CHECKEXISTING)
            SetNextState(STATE_LOAD, kSlot);
        return;
    case kMsgServiceDeleted:
        if (result != SAVEGAME_RESULT_SUCCESS) {
            HandleLoadError(result, deviceState);
            return;
        }
        // The file is gone: the image, all slots empty, may be written.
        SGM::ClearSaveGame();
        SGM::smbImageMatchesFile = true;
        SetNextState(STATE_CHECKEXISTING, kSlot);
        return;
    case kMsgServiceLoaded:
        if (CurrentState() == STATE_LOAD)
            HandleGameLoaded(result);
        return;
    default:
        return;
    }
}

void SaveGameManagerLoadModule::HandleGameLoaded(uint8_t result)
{
    if (result != SAVEGAME_RESULT_SUCCESS && result != kResultSucceededWithWarning) {
        HandleLoadError(result, gpAPISaveGame->GetActiveDeviceState());
        return;
    }
    uint32_t size = 0;
    mpBuffer = gpAPISaveGame->GetLoadedGameData(&size);
    if (mpBuffer == nullptr || size == 0) {
        HandleLoadError(kResultCorrupt, gpAPISaveGame->GetActiveDeviceState());
        return;
    }
    // Only a whole image of this game's version is taken; the slots are
    // copied only then.
    const bool valid = SGM::smSaveGameData.ReadSlots(static_cast<const uint8_t*>(mpBuffer), size);
    ReleaseBuffer();
    if (!valid) {
        SGM::smbImageMatchesFile = false;
        SGM::smbAutoSave = false;
        StopIndicator();
        ShowAnswered(kPopupWrongImage);
        return;
    }
    // Each slot is kept as read, counts out of range included: their owners
    // bring them into range when the slot is restored, and a slot marked
    // empty here would be lost with the next save of any slot.
    SGM::smbSaveDisabledByCheat = false;
    SGM::smbImageMatchesFile = true;
    // The live managers take the loaded game of the current slot.
    SaveDataManager::LoadCommittedSaveData();
    if (result == kResultSucceededWithWarning)
        ShowPopup(kPopupLoadWarning);
    Finish();
}

void SaveGameManagerLoadModule::HandleLoadError(uint8_t result, uint8_t deviceState)
{
    SGM::smbAutoSave = false;
    if (result != kResultNotFound)
        SGM::smbImageMatchesFile = false;
    const uint32_t state = CurrentState();
    switch (result) {
    case kResultFailed:
        if (state == STATE_CHECKEXISTING || deviceState == kDeviceStateNotAccessible) {
            ShowPopup(kPopupFailure);
        } else if (state == STATE_LOAD || state == STATE_DELETE) {
            ShowAnswered(kPopupAccessFailure);
            return;
        }
        Finish();
        return;
    case kResultCorrupt:
        StopIndicator();
        ShowAnswered(kPopupCorrupt);
        return;
    case kResultNeedsFormat:
        ShowAnswered(kPopupNeedsFormat);
        return;
    case kResultDeviceError:
        ShowPopup(kPopupFailure);
        Finish();
        return;
    case kResultNoDevice:
        ShowAnswered(kPopupNoDevice);
        return;
    case kResultNotFound:
        SGM::ClearSaveGame();
        SGM::smbImageMatchesFile = true;
        Finish();
        return;
    case kResultSucceededWithWarning:
        HandleGameLoaded(result);
        return;
    default:
        Finish();
        return;
    }
}

void SaveGameManagerLoadModule::RetrySelection()
{
    SetDeviceSelected(false);
    SetForceDisplaySelectDeviceMenu(true);
    SetNextState(STATE_SELECTDEVICE, kSlot);
}

void SaveGameManagerLoadModule::OnAnswer(bool yes, uint32_t kind)
{
    switch (kind) {
    case kPopupAccessFailure:
    case kPopupNoDevice:
    case kPopupRetrySelection:
        if (!yes)
            break;
        RetrySelection();
        return;
    case kPopupCorrupt:
    case kPopupWrongImage:
        // The file is deleted only when the player agrees; otherwise it is
        // kept, and no save may write over it.
        if (!yes)
            break;
        StartIndicator();
        SetNextState(STATE_DELETE, kSlot);
        return;
    case kPopupNeedsFormat:
        if (!yes)
            break;
        muiPendingError = kPopupNeedsFormat;
        ShowAnswered(kPopupConfirmDelete);
        return;
    case kPopupConfirmDelete:
        if (yes) {
            StartIndicator();
            SetNextState(STATE_DELETE, kSlot);
        } else {
            ShowAnswered(muiPendingError);
        }
        return;
    default:
        break;
    }
    FinishFailed();
}
