#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

#include <cstring>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Util/HUDGameNameStandIn.h"
#include "Gamelogic/Common/Util/SaveGameHUDStandIn.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr uint32_t kStateCount = 1;
constexpr uint32_t kIdleState = 0;
constexpr uint32_t kForgetDevice = 1;
constexpr uint32_t kForgetDeviceShowMenu = 2;
constexpr uint32_t kAnswerYes = 0;
constexpr uint32_t kPackagePausableNone = 0;
constexpr uint32_t kNoBusyKey = 0;
constexpr uint8_t kDeviceSelected = 0;
// Wide characters of the save's display name, the terminator included.
constexpr uint32_t kDisplayNameUnits = 256;
// Pop-ups of a failed write, by the service's device state 2 to 6.
constexpr uint8_t kFirstWriteDeviceState = 2;
constexpr uint32_t kWriteFailurePopups[] = {18, 21, 19, 20, 17};
constexpr uint8_t kWriteDeviceStateCount = sizeof(kWriteFailurePopups) / sizeof(kWriteFailurePopups[0]);

SaveGameSlot* CurrentSlot()
{
    if (SaveGameManager::smuiCurrentSaveSlot >= SaveGameData::kSlotCount)
        return nullptr;
    return &SaveGameManager::smSaveGameData.mSlots[SaveGameManager::smuiCurrentSaveSlot];
}

} // namespace

SaveGameData SaveGameManager::smSaveGameData;

AllGameSaveData* SaveGameManager::GetCurSlotData()
{
    SaveGameSlot* slot = CurrentSlot();
    return slot != nullptr ? &slot->mData : nullptr;
}

void SaveGameManager::SetCurSlotData(const AllGameSaveData& data)
{
    SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    slot->mData = data;
    slot->muiState = SaveGameSlot::kStateGame;
}

void SaveGameManager::UpdateSaveDataForCurrentSlot()
{
    smSaveGameData.muiVersion = SaveGameData::kVersion;
    smSaveGameData.muiSize = SaveGameData::kSize;
    SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    gpAPIEngine->GetSysClock(&slot->mSaveTime);
    slot->muiPlayHours = TimeStamp::smPlayTime.muiHours;
    slot->muiPlayMinutes = TimeStamp::smPlayTime.muiMinutes;
    slot->mfPlaySeconds = TimeStamp::smPlayTime.mfSeconds;
}

void SaveGameManager::ClearSaveGame()
{
    for (SaveGameSlot& slot : smSaveGameData.mSlots)
        slot.muiState = SaveGameSlot::kStateEmpty;
}

void SaveGameManager::SetSaveData(const SaveGameData* data)
{
    if (data == nullptr || data == &smSaveGameData)
        return;
    for (uint32_t i = 0; i < SaveGameData::kSlotCount; ++i)
        smSaveGameData.mSlots[i] = data->mSlots[i];
    smbSaveDisabledByCheat = false;
    // The live managers take the loaded game of the current slot.
    SaveDataManager::LoadCommittedSaveData();
}

void SaveGameManager::TakeSaveService()
{
    if (gpAPISaveGame->GetCurrentState() == SGSaveGameMgrBC::STATE_NONE)
        gpAPISaveGame->SetLogicSaveGameMgr(kSelf, nullptr);
}

void SaveGameManager::RestorePlayTime()
{
    const SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    uint32_t hours = slot->muiPlayHours;
    uint32_t minutes = slot->muiPlayMinutes;
    float seconds = slot->mfPlaySeconds;
    NormalisePlayTime(hours, minutes, seconds);
    TimeStamp::smPlayTime = {hours, minutes, seconds};
}

BaseObject* GLInstanciateSaveGameManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SaveGameManager>(args, first, second);
}

SaveGameManager::SaveGameManager(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    SetStateFn(kIdleState, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoState);
    smhSaveManager = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

SaveGameManager::~SaveGameManager()
{
    if (muiBusyKey != kNoBusyKey)
        GameStateManager::RemoveBusyFlag(muiBusyKey);
    ReleaseBuffer();
    smhSaveManager = kNoGameObjHandle;
}

void SaveGameManager::Init()
{
    gpAPISaveGame->SetLogicSaveGameMgr(kSelf, nullptr);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableNone);
    for (SaveGameSlot& slot : smSaveGameData.mSlots)
        slot.mData = AllGameSaveData{};
}

uint32_t SaveGameManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLoad:
    case kMsgSave:
        if (data != nullptr)
            Request(id == kMsgLoad ? OPERATION_LOAD : OPERATION_SAVE,
                    *static_cast<const SaveGameMgrMsgParameters*>(data));
        return 1;
    case kMsgNewGameKeepOptions:
    case kMsgNewGame:
        GameManager::NewGame();
        SaveDataManager::Clear(id == kMsgNewGame);
        SaveDataManager::LoadCommittedSaveData();
        return 1;
    case kMsgRestorePlayTime:
        RestorePlayTime();
        return 1;
    case kMsgDeviceUnselected:
    case kMsgDeviceUnselected2:
        smbDeviceSelected = false;
        return 1;
    case kMsgDone:
    case kMsgLoadDoneAutoSave:
    case kMsgSaveDoneAutoSave:
        return 1;
    case kMsgCancel:
        if (meOperation == OPERATION_NONE)
            return 1;
        // The requester hears of the end now and nothing later.
        gpAPILogic->SendMessage(mhRequester, nullptr, kMsgDone, nullptr);
        mhRequester = kNoGameObjHandle;
        smbAutoSave = false;
        Finish();
        return 1;
    case kMsgPopupAnswer:
        if (data != nullptr && meOperation != OPERATION_NONE)
            OnAnswer(*static_cast<const PopupAnswer*>(data));
        return 1;
    case kMsgServiceSaved:
    case kMsgServiceLoaded:
    case kMsgServiceDeleted:
    case kMsgServiceListed:
        if (data != nullptr && meOperation != OPERATION_NONE)
            OnServiceNotice(id, static_cast<const uint8_t*>(data));
        return 1;
    case kMsgDeviceSelectionDone:
        if (data != nullptr && meOperation != OPERATION_NONE && muiStep == STEP_CHECKEXISTING)
            OnDeviceSelectionDone(*static_cast<const uint8_t*>(data));
        return 1;
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer == nullptr || timer->id != kIndicatorTimerId)
            return BaseLogic::HandleMessage(id, data);
        mbTimerRunning = false;
        timer->reply = GOTimer::kReplyDelete;
        if (meOperation != OPERATION_NONE && muiStep == STEP_WAIT)
            Done();
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void SaveGameManager::Request(Operation_e operation, const SaveGameMgrMsgParameters& params)
{
    if (meOperation == OPERATION_NONE) {
        Start(operation, params);
        return;
    }
    // One request of each kind waits for the running one; a requester it
    // replaces is told at once so that nobody waits for ever.
    Pending& pending = operation == OPERATION_LOAD ? mPendingLoad : mPendingSave;
    if (pending.mbWaiting && pending.mParams.mhRequester != params.mhRequester)
        gpAPILogic->SendMessage(pending.mParams.mhRequester, nullptr, kMsgDone, nullptr);
    pending.mbWaiting = true;
    pending.mParams = params;
}

void SaveGameManager::Start(Operation_e operation, const SaveGameMgrMsgParameters& params)
{
    meOperation = operation;
    mhRequester = params.mhRequester;
    muiPendingError = kNoPopup;
    if (params.muiDeviceBehaviour == kForgetDevice || params.muiDeviceBehaviour == kForgetDeviceShowMenu)
        smbDeviceSelected = false;
    if (params.muiDeviceBehaviour == kForgetDeviceShowMenu)
        smbForceDisplaySelectDeviceMenu = true;
    if (muiBusyKey == kNoBusyKey)
        muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_SAVEGAME);
    if (operation == OPERATION_LOAD)
        smbMustConfirmOverwrite = false;
    StartSelection();
}

void SaveGameManager::StartSelection()
{
    // The storage is always there on this platform: the device is selected
    // at once; the save checks room and overwriting once the list is read.
    smbDeviceSelected = true;
    smbForceDisplaySelectDeviceMenu = false;
    CheckExisting();
}

// Reported only where the player picks the storage; a failure asks
// whether to try again.
void SaveGameManager::OnDeviceSelectionDone(uint8_t result)
{
    smbDeviceSelected = result == kDeviceSelected;
    if (smbDeviceSelected) {
        CheckExisting();
        return;
    }
    StopIndicator();
    ShowAnswered(kPopupDeviceSelection);
}

void SaveGameManager::CheckExisting()
{
    muiStep = STEP_CHECKEXISTING;
    TakeSaveService();
    const uint32_t answer = gpAPISaveGame->RefreshGameList();
    if (answer != kRequestDone && answer != kRequestQueued) {
        FinishFailed();
        return;
    }
    StartIndicator();
    if (answer == kRequestDone)
        meOperation == OPERATION_LOAD ? Load() : CheckDevice();
}

void SaveGameManager::Load()
{
    muiStep = STEP_TRANSFER;
    // Asked by name even when the list does not show it: the list holds
    // only the first entries of the archive. Only "not found" means no file.
    TakeSaveService();
    const uint32_t answer = gpAPISaveGame->LoadGame(kSaveFileName);
    if (answer != kRequestQueued)
        LoadError(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState());
}

void SaveGameManager::OnLoaded(uint8_t result)
{
    uint32_t size = 0;
    const void* data = gpAPISaveGame->GetLoadedGameData(&size);
    if (data == nullptr || size == 0) {
        LoadError(kResultCorrupt, gpAPISaveGame->GetActiveDeviceState());
        return;
    }
    const bool valid = smSaveGameData.ReadSlots(static_cast<const uint8_t*>(data), size);
    gpAPISaveGame->ReleaseGameData(const_cast<void*>(data));
    if (!valid) {
        smbImageMatchesFile = false;
        smbAutoSave = false;
        StopIndicator();
        ShowAnswered(kPopupWrongImage);
        return;
    }
    smbSaveDisabledByCheat = false;
    smbImageMatchesFile = true;
    // The live managers take the loaded game of the current slot.
    SaveDataManager::LoadCommittedSaveData();
    if (result == kResultSucceededWithWarning)
        HUDPopupManager::ShowError(kPopupLoadWarning, kNoGameObjHandle);
    Finish();
}

void SaveGameManager::CheckDevice()
{
    const bool saveExists = gpAPISaveGame->GetGameCount() != 0;
    if (saveExists && smbMustConfirmOverwrite) {
        StopIndicator();
        ShowAnswered(kPopupConfirmOverwrite);
        return;
    }
    if (!saveExists && !gpAPISaveGame->HasEnoughRoomFor(gpAPISaveGame->GetSaveGameSize(SaveGameData::kSize))) {
        smbDeviceSelected = false;
        StopIndicator();
        ShowAnswered(kPopupNoSpace);
        return;
    }
    smbForceDisplaySelectDeviceMenu = false;
    smbMustConfirmOverwrite = false;
    Save();
}

// Device selection starts again, still asking before an overwrite.
void SaveGameManager::ReselectDevice()
{
    smbMustConfirmOverwrite = true;
    smbForceDisplaySelectDeviceMenu = true;
    smbDeviceSelected = false;
    StartSelection();
}

void SaveGameManager::Save()
{
    muiStep = STEP_TRANSFER;
    // An image that is not the file's must not replace an existing file.
    if (!smbImageMatchesFile) {
        SaveError(kResultFailed, kDeviceStateNotAccessible);
        return;
    }
    const uint32_t size = gpAPISaveGame->GetSaveGameSize(SaveGameData::kSize);
    if (gpAPISaveGame->GetGameCount() == 0 && !gpAPISaveGame->HasEnoughRoomFor(size)) {
        SaveError(kResultFailed, gpAPISaveGame->GetActiveDeviceState());
        return;
    }
    mpBuffer = gpAPISaveGame->AllocSaveGameData(SaveGameData::kSize);
    if (mpBuffer == nullptr) {
        SaveError(kResultFailed, gpAPISaveGame->GetActiveDeviceState());
        return;
    }
    UpdateSaveDataForCurrentSlot();
    smSaveGameData.WriteImage(static_cast<uint8_t*>(mpBuffer));
    char16_t displayName[kDisplayNameUnits];
    HUDGameNameStandIn::Format(displayName, kDisplayNameUnits);
    TakeSaveService();
    const uint32_t answer =
        gpAPISaveGame->SaveGame(kSaveFileName, displayName, 0, mpBuffer, SaveGameData::kSize, SAVEGAME_FLAGS_NONE);
    if (answer != kRequestQueued)
        SaveError(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState());
}

void SaveGameManager::Delete()
{
    muiStep = STEP_DELETE;
    ReleaseBuffer();
    StartIndicator();
    // Only the save file, by name: the archive holds other files too.
    TakeSaveService();
    const uint32_t answer = gpAPISaveGame->DeleteGame(kSaveFileName);
    if (answer == kRequestQueued)
        return;
    const uint8_t deviceState = gpAPISaveGame->GetActiveDeviceState();
    meOperation == OPERATION_LOAD ? LoadError(static_cast<uint8_t>(answer), deviceState)
                                  : SaveError(static_cast<uint8_t>(answer), deviceState);
}

void SaveGameManager::OnServiceNotice(uint32_t id, const uint8_t* info)
{
    SGSaveGameResultInfo result;
    std::memcpy(&result.mucLastResult, info, sizeof(result.mucLastResult));
    std::memcpy(&result.mucDeviceState, info + 1, sizeof(result.mucDeviceState));
    const bool load = meOperation == OPERATION_LOAD;
    const bool ok = result.mucLastResult == SAVEGAME_RESULT_SUCCESS;
    if (id == kMsgServiceDeleted && ok) {
        // The file is gone: the image (all slots empty) may be written.
        ClearSaveGame();
        smbImageMatchesFile = true;
        CheckExisting();
        return;
    }
    if (ok && id == kMsgServiceListed && muiStep == STEP_CHECKEXISTING) {
        load ? Load() : CheckDevice();
        return;
    }
    if (id == kMsgServiceLoaded && load && (ok || result.mucLastResult == kResultSucceededWithWarning)) {
        OnLoaded(result.mucLastResult);
        return;
    }
    if (ok && id == kMsgServiceSaved && !load) {
        ReleaseBuffer();
        Finish();
        return;
    }
    if (ok)
        return;
    load ? LoadError(result.mucLastResult, result.mucDeviceState)
         : SaveError(result.mucLastResult, result.mucDeviceState);
}

void SaveGameManager::LoadError(uint8_t result, uint8_t deviceState)
{
    smbAutoSave = false;
    if (result != kResultNotFound)
        smbImageMatchesFile = false;
    switch (result) {
    case kResultFailed:
        if (muiStep == STEP_CHECKEXISTING || deviceState == kDeviceStateNotAccessible) {
            HUDPopupManager::ShowError(kPopupFailure, kNoGameObjHandle);
        } else if (muiStep == STEP_TRANSFER || muiStep == STEP_DELETE) {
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
        HUDPopupManager::ShowError(kPopupFailure, kNoGameObjHandle);
        Finish();
        return;
    case kResultNoDevice:
        ShowAnswered(kPopupNoDevice);
        return;
    case kResultNotFound:
        ClearSaveGame();
        smbImageMatchesFile = true;
        Finish();
        return;
    case kResultSucceededWithWarning:
        OnLoaded(result);
        return;
    default:
        Finish();
        return;
    }
}

void SaveGameManager::SaveError(uint8_t result, uint8_t deviceState)
{
    StopIndicator();
    switch (result) {
    case kResultFailed:
        if (muiStep == STEP_CHECKEXISTING && !smbDeviceSelected) {
            ShowAnswered(kPopupNoDevice);
            return;
        }
        if (muiStep == STEP_TRANSFER && deviceState >= kFirstWriteDeviceState &&
            deviceState < kFirstWriteDeviceState + kWriteDeviceStateCount) {
            ShowAnswered(kWriteFailurePopups[deviceState - kFirstWriteDeviceState]);
            return;
        }
        HUDPopupManager::ShowError(kPopupFailure, kNoGameObjHandle);
        FinishFailed();
        return;
    case kResultNeedsFormat:
        ShowAnswered(kPopupNeedsFormat);
        return;
    case kResultDeviceError:
        HUDPopupManager::ShowError(kPopupFailure, kNoGameObjHandle);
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

void SaveGameManager::OnAnswer(const PopupAnswer& answer)
{
    if (muiStep != STEP_ASKING)
        return;
    const bool yes = answer.muiAnswer == kAnswerYes;
    switch (answer.muiKind) {
    case kPopupDeviceSelection:
        if (!yes)
            break;
        StartSelection();
        return;
    case kPopupNeedsFormat:
        if (!yes)
            break;
        muiPendingError = kPopupNeedsFormat;
        ShowAnswered(kPopupConfirmDelete);
        return;
    case kPopupConfirmDelete:
        if (yes)
            Delete();
        else
            ShowAnswered(muiPendingError);
        return;
    case kPopupCorrupt:
    case kPopupWrongImage:
        // The file is deleted only when the player agrees.
        if (yes && meOperation == OPERATION_LOAD) {
            Delete();
            return;
        }
        break;
    case kPopupConfirmOverwrite:
        if (yes) {
            smbForceDisplaySelectDeviceMenu = false;
            smbMustConfirmOverwrite = false;
            StartIndicator();
            Save();
        } else {
            ReselectDevice();
        }
        return;
    case kPopupNoSpace:
        if (meOperation == OPERATION_SAVE && muiStep == STEP_ASKING && muiAskedStep == STEP_CHECKEXISTING) {
            if (yes)
                ReselectDevice();
            else
                FinishFailed();
            return;
        }
        break;
    case kPopupAccessFailure:
    case kPopupNoDevice:
        if (yes && meOperation == OPERATION_LOAD) {
            smbDeviceSelected = false;
            smbForceDisplaySelectDeviceMenu = true;
            CheckExisting();
            return;
        }
        break;
    default:
        break;
    }
    FinishFailed();
}

void SaveGameManager::ShowAnswered(uint32_t kind)
{
    muiAskedStep = muiStep;
    muiStep = STEP_ASKING;
    HUDPopupManager::ShowError(kind, smhSaveManager);
}

void SaveGameManager::StartIndicator()
{
    SaveGameHUDStandIn::SetSavingIndicator(true);
    if (mbTimerRunning)
        return;
    muiTimer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kIndicatorTimerId, kIndicatorSeconds, false);
    mbTimerRunning = true;
}

void SaveGameManager::StopIndicator()
{
    SaveGameHUDStandIn::SetSavingIndicator(false);
    if (!mbTimerRunning)
        return;
    GLAPIGameObj::TimerKill(muiTimer);
    mbTimerRunning = false;
}

void SaveGameManager::FinishFailed()
{
    smbAutoSave = false;
    Finish();
}

void SaveGameManager::Finish()
{
    if (mbTimerRunning) {
        muiStep = STEP_WAIT;
        return;
    }
    Done();
}

void SaveGameManager::Done()
{
    const Operation_e finished = meOperation;
    SaveGameHUDStandIn::SetSavingIndicator(false);
    ReleaseBuffer();
    if (muiBusyKey != kNoBusyKey) {
        GameStateManager::RemoveBusyFlag(muiBusyKey);
        muiBusyKey = kNoBusyKey;
    }
    meOperation = OPERATION_NONE;
    muiStep = 0;
    const GameObjHandle requester = mhRequester;
    mhRequester = kNoGameObjHandle;
    if (requester != kNoGameObjHandle) {
        const uint32_t autoNotice = finished == OPERATION_LOAD ? kMsgLoadDoneAutoSave : kMsgSaveDoneAutoSave;
        gpAPILogic->SendMessage(requester, nullptr, IsAutoSave() ? autoNotice : kMsgDone, nullptr);
    }
    // A request that came meanwhile runs now, loads first.
    for (Pending* pending : {&mPendingLoad, &mPendingSave}) {
        if (!pending->mbWaiting || meOperation != OPERATION_NONE)
            continue;
        pending->mbWaiting = false;
        Start(pending == &mPendingLoad ? OPERATION_LOAD : OPERATION_SAVE, pending->mParams);
    }
}

void SaveGameManager::ReleaseBuffer()
{
    if (mpBuffer == nullptr)
        return;
    gpAPISaveGame->ReleaseGameData(mpBuffer);
    mpBuffer = nullptr;
}
