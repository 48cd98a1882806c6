/*
 * Carries one save from device selection to a written file as a chain of states, most of which
 * wait for the save service. EnterCheckExisting refreshes the list, EnterSave fills a buffer with
 * the image and queues the write, and OnServiceNotice moves on when a request has succeeded.
 * Refused requests and failed notices both end up in HandleSaveError, which either ends the save
 * or asks the player, with OnAnswer taking the reply. The buffer, the indicator timer and the way
 * out through the done state belong to the base class.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerSaveModule.h"

#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"

namespace {

using SGM = SaveGameManager;
using Self = SaveGameManagerSaveModule;

// Slot index passed with each state change; the save slot is a separate value,
// smuiCurrentSaveSlot.
constexpr uint32_t kSlot = 0;
constexpr uint32_t kSaveWord = 0;
// Pop-ups of a failed write, by the service's device state 2 to 6.
constexpr uint8_t kFirstWriteDeviceState = 2;
// Indexed by device state minus 2: state 2 shows pop-up 18, state 4 shows 19 and state 6 shows 17.
// A kind added here must also go into kEndingPopups, or OnAnswer would ignore its answer and the
// save would not end.
constexpr uint32_t kWriteFailurePopups[] = {18, 21, 19, 20, 17};
constexpr uint8_t kWriteDeviceStateCount = sizeof(kWriteFailurePopups) / sizeof(kWriteFailurePopups[0]);
// Answered pop-ups after which the save ends whatever the answer.
constexpr uint32_t kEndingPopups[] = {7, 9, 17, 18, 19, 20, 21};

bool IsEndingPopup(uint32_t kind)
{
    for (const uint32_t ending : kEndingPopups)
        if (ending == kind)
            return true;
    return false;
}

} // namespace

SaveGameManagerSaveModule::SaveGameManagerSaveModule(SaveGameManager& manager,
                                                     SaveGameManager_SelectDeviceModule& selectDevice)
    : SaveGameManager_Module(STATE_COUNT, manager, selectDevice)
{
    // The working states do their work on entry and then wait for a notice or an answer.
    // STATE_WAIT has no handler at all: the base class leaves it when the indicator timer fires.
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_PRESELECTDEVICE, nullptr, static_cast<TransitionFn>(&Self::EnterPreSelectDevice), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_SELECTDEVICE, nullptr, static_cast<TransitionFn>(&Self::EnterSelectDevice), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_CHECKEXISTING, nullptr, static_cast<TransitionFn>(&Self::EnterCheckExisting), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_SAVE, nullptr, static_cast<TransitionFn>(&Self::EnterSave), nullptr, nullptr, nullptr, nullptr,
               none);
    SetStateFn(STATE_SAVEDONE, nullptr, static_cast<TransitionFn>(&Self::EnterSaveDone), nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_DELETE, nullptr, static_cast<TransitionFn>(&Self::EnterDelete), nullptr, nullptr, nullptr, nullptr,
               none);
    SetStateFn(STATE_WAIT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, none);
}

// State 0, where Activate starts the module; it passes straight on to device selection.
void SaveGameManagerSaveModule::EnterPreSelectDevice(uint32_t)
{
    SetNextState(STATE_SELECTDEVICE, kSlot);
}

// The overwrite question keeps the value the caller set, unless device
// selection already has an owner.
void SaveGameManagerSaveModule::EnterSelectDevice(uint32_t)
{
    // Tested before SelectDevice, which makes this module the owner.
    if (mSelectDevice.GetOwnerModule() != nullptr)
        SetMustConfirmOverwrite(false);
    // Unlike a load, which asks for 0 bytes, a save tells device selection how much room the
    // service needs for the image.
    SelectDevice(gpAPISaveGame->GetSaveGameSize(SaveGameData::kSize));
}

// Device selection reports back here. A failed selection shows a pop-up that expects no answer,
// while any other result but success ends the save silently. Both switch auto-save off through
// FinishFailed.
void SaveGameManagerSaveModule::OnSelectDeviceDone(DeviceStates_e state)
{
    if (state == kDeviceSelected) {
        SetNextState(STATE_CHECKEXISTING, kSlot);
        return;
    }
    if (state == kDeviceSelectionFailed)
        ShowPopup(kPopupDeviceState3);
    FinishFailed();
}

void SaveGameManagerSaveModule::EnterCheckExisting(uint32_t)
{
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->RefreshGameList();
    // A queued refresh continues in OnServiceNotice when the list arrives; one that is done at
    // once moves on below. Any other answer ends the save before the indicator is shown.
    if (answer != kRequestDone && answer != kRequestQueued) {
        FinishFailed();
        return;
    }
    StartIndicator();
    if (answer == kRequestDone)
        SetNextState(STATE_SAVE, kSlot);
}

void SaveGameManagerSaveModule::EnterSave(uint32_t)
{
    // An image that is not the file's must not replace an existing file.
    if (!SGM::smbImageMatchesFile) {
        HandleSaveError(kResultFailed, kDeviceStateNotAccessible);
        return;
    }
    const uint32_t size = gpAPISaveGame->GetSaveGameSize(SaveGameData::kSize);
    // Room is checked here just for an empty list; with files listed, the write itself has to
    // report a lack of space.
    if (gpAPISaveGame->GetGameCount() == 0 && !gpAPISaveGame->HasEnoughRoomFor(size)) {
        HandleSaveError(kResultFailed, gpAPISaveGame->GetActiveDeviceState());
        return;
    }
    mpBuffer = gpAPISaveGame->AllocSaveGameData(SaveGameData::kSize);
    if (mpBuffer == nullptr) {
        HandleSaveError(kResultFailed, gpAPISaveGame->GetActiveDeviceState());
        return;
    }
    // Must come before WriteImage, so that the header, date and play time in the buffer are those
    // of this save.
    SGM::UpdateSaveDataForCurrentSlot();
    SGM::smSaveGameData.WriteImage(static_cast<uint8_t*>(mpBuffer));
    char16_t displayName[SGM::kDisplayNameUnits];
    SGM::FormatDisplayName(displayName, SGM::kDisplayNameUnits);
    SGM::TakeSaveService();
    // The write is queued, so the buffer stays allocated after this method returns. It is released
    // on the saved notice or, after a failure, by EndOperation.
    const uint32_t answer = gpAPISaveGame->SaveGame(SGM::kSaveFileName, displayName, kSaveWord, mpBuffer,
                                                    SaveGameData::kSize, SAVEGAME_FLAGS_NONE);
    if (answer != kRequestQueued)
        HandleSaveError(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState());
}

void SaveGameManagerSaveModule::EnterSaveDone(uint32_t)
{
    EndOperation();
}

void SaveGameManagerSaveModule::EnterDelete(uint32_t)
{
    // The service's loaded data, unless it is this module's own buffer.
    uint32_t size = 0;
    void* loaded = gpAPISaveGame->GetLoadedGameData(&size);
    if (loaded != nullptr && loaded != mpBuffer)
        gpAPISaveGame->ReleaseGameData(loaded);
    StartIndicator();
    // Only the save file, by name: the first listed file may be a picture.
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->DeleteGame(SGM::kSaveFileName);
    // A refused request is handled like a failed notice, since no notice is awaited for it.
    if (answer != kRequestQueued)
        HandleSaveError(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState());
}

// A failure is handled whatever the notice and state. A success counts for listing and saving just
// in the state that asked for it, so a late one cannot repeat or skip a step.
void SaveGameManagerSaveModule::OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState)
{
    if (result != SAVEGAME_RESULT_SUCCESS) {
        HandleSaveError(result, deviceState);
        return;
    }
    switch (id) {
    case kMsgServiceListed:
        if (CurrentState() == STATE_CHECKEXISTING)
            SetNextState(STATE_SAVE, kSlot);
        return;
    case kMsgServiceDeleted:
        // The file is gone: the image may be written.
        SGM::smbImageMatchesFile = true;
        // The list is refreshed again after the delete, so that EnterSave counts the files without
        // the deleted one.
        SetNextState(STATE_CHECKEXISTING, kSlot);
        return;
    case kMsgServiceSaved:
        if (CurrentState() != STATE_SAVE)
            return;
        ReleaseBuffer();
        // Finish rather than FinishFailed keeps auto-save as it was, and with it the notice the
        // requester gets.
        Finish();
        return;
    default:
        return;
    }
}

// Takes the result of a refused request or a failed notice. Each path either ends the save or
// shows a question whose answer arrives in OnAnswer.
void SaveGameManagerSaveModule::HandleSaveError(uint8_t result, uint8_t deviceState)
{
    // This also kills the timer, so a failure that ends the save goes to the done state without
    // passing through STATE_WAIT.
    StopIndicator();
    const uint32_t state = CurrentState();
    switch (result) {
    case kResultFailed:
        if (state == STATE_CHECKEXISTING && !SGM::smbDeviceSelected) {
            ShowAnswered(kPopupNoDevice);
            return;
        }
        // Keeps the table index in range: device states 2 to 6 give indexes 0 to 4, and any other
        // state falls through to the general failure pop-up.
        if (state == STATE_SAVE && deviceState >= kFirstWriteDeviceState &&
            deviceState < kFirstWriteDeviceState + kWriteDeviceStateCount) {
            ShowAnswered(kWriteFailurePopups[deviceState - kFirstWriteDeviceState]);
            return;
        }
        // In other states, such as a delete, this result ends the save without a pop-up.
        if (state == STATE_CHECKEXISTING || state == STATE_SAVE)
            ShowPopup(kPopupFailure);
        FinishFailed();
        return;
    case kResultNeedsFormat:
        ShowAnswered(kPopupNeedsFormat);
        return;
    case kResultDeviceError:
        ShowPopup(kPopupFailure);
        FinishFailed();
        return;
    case kResultNoDevice:
        ShowAnswered(kPopupNoDevice);
        return;
    default:
        FinishFailed();
        return;
    }
}

// Agreeing to the format question leads to a second one before anything is deleted. Refusing the
// second brings back the first, kept in muiPendingError, and refusing that ends the save.
void SaveGameManagerSaveModule::OnAnswer(bool yes, uint32_t kind)
{
    if (kind == kPopupNeedsFormat && yes) {
        muiPendingError = kPopupNeedsFormat;
        ShowAnswered(kPopupConfirmDelete);
        return;
    }
    if (kind == kPopupConfirmDelete) {
        if (yes)
            SetNextState(STATE_DELETE, kSlot);
        else
            ShowAnswered(muiPendingError);
        return;
    }
    if (kind == kPopupNeedsFormat || IsEndingPopup(kind))
        FinishFailed();
}
