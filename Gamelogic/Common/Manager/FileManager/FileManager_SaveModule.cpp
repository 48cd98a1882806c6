/*
 * Writes one picture per job as a chain of states: enter functions start the steps, and service
 * notices, the device result or pop-up answers move the job on. A plain image goes straight to the
 * save service, a texture held in the record is encoded first and then stored the same way, and a
 * job of the dynamic texture type is written by the graphics service alone. Failures of both
 * services are folded into one set of save errors, from which the pop-up is chosen. Success and
 * failure meet in the done state, where the requester is notified before the record is cleared.
 */
#include "Gamelogic/Common/Manager/FileManager/FileManager_SaveModule.h"

#include <cstring>

#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_SelectDeviceModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Engine/GameLogic/GLAPIGraphics.h"

namespace {

using SGM = SaveGameManager;
using SGModule = SaveGameManager_Module;
using Self = FileManager_SaveModule;
using FM = FileManager;

constexpr uint32_t kSlot = 0;
constexpr uint32_t kSaveWord = 0;

// Pop-ups of save errors 0 to 15; 0 shows none.
constexpr uint32_t kSaveErrorPopups[] = {0, 16, 2, 7, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29};
// SAVEERROR_OTHER is 16, one past the last entry, so it shows no pop-up, while
// SAVEERROR_TABLEFULL, 15, takes the last entry, 29.
constexpr uint32_t kSaveErrorCount = sizeof(kSaveErrorPopups) / sizeof(kSaveErrorPopups[0]);

struct ResultMap {
    uint8_t muiFrom;
    uint32_t muiTo;
};
// Result 11, for example, becomes error 1 and through the table above pop-up 16, the format
// question. Result 12 has no row.
constexpr ResultMap kCodecSaveErrors[] = {{6, 12}, {7, 9},  {8, 10}, {9, 13}, {10, 11}, {11, 1},
                                          {13, 8}, {14, 5}, {15, 6}, {16, 7}, {17, 4},  {18, 14}};
// Save failures while writing, by device state 2 to 6.
constexpr uint32_t kWriteFailureErrors[] = {5, 8, 6, 7, 4};
constexpr uint8_t kFirstWriteDeviceState = 2;
constexpr uint8_t kWriteDeviceStateCount = sizeof(kWriteFailureErrors) / sizeof(kWriteFailureErrors[0]);

// A result without a row becomes SAVEERROR_OTHER, so the job ends with an error but no pop-up.
uint32_t CodecError(uint8_t result)
{
    for (const ResultMap& row : kCodecSaveErrors)
        if (row.muiFrom == result)
            return row.muiTo;
    return FileManager_Module::SAVEERROR_OTHER;
}

} // namespace

FileManager_SaveModule::FileManager_SaveModule(FileManager& manager, FileManager_SelectDeviceModule& selectDevice)
    : FileManager_Module(STATE_COUNT, manager, selectDevice)
{
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    // Only enter functions are set, so a state that waits has no per-frame work of its own here.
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
    SetStateFn(STATE_WAIT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, none);
}

void FileManager_SaveModule::SetSaveParams(const FileMgrMsgParameters& params)
{
    SetParams(params);
}

// --- States -------------------------------------------------------------------------------

void FileManager_SaveModule::EnterPreSelectDevice(uint32_t)
{
    SetNextState(STATE_SELECTDEVICE, kSlot);
}

// The overwrite question keeps the value the caller set, unless device
// selection already has an owner.
void FileManager_SaveModule::EnterSelectDevice(uint32_t)
{
    if (mSelectDevice.GetOwnerModule() != nullptr)
        SetMustConfirmOverwrite(false);
    SelectDevice();
}

void FileManager_SaveModule::OnSelectDeviceDone(DeviceStates_e state)
{
    // Only a selected device carries the job on; every other outcome ends it with an error, and
    // just the failed selection is explained to the player first.
    if (state == SGModule::kDeviceSelected) {
        SetNextState(STATE_CHECKEXISTING, kSlot);
        return;
    }
    if (state == SGModule::kDeviceSelectionFailed)
        ShowPopup(kPopupDeviceSelectionFailed);
    Fail(SAVEERROR_OTHER);
}

void FileManager_SaveModule::EnterCheckExisting(uint32_t)
{
    // While the timer started here runs, Finish goes to the wait state instead of the done state.
    StartIndicator();
    SetNextState(STATE_SAVE, kSlot);
}

void FileManager_SaveModule::EnterSave(uint32_t)
{
    char name[kNameSize];
    CreateFileName(name, mParams.muiType, mParams.muiIndex);
    // A name already in the table is overwritten and needs no new entry, so a full table stops
    // only new names.
    if (!IsInTable(name) && !CanAddFile()) {
        SaveError(SAVEERROR_TABLEFULL);
        return;
    }
    const FM::FileData& data = *FM::GetFileData();
    // The service writes the file itself here. A queued answer leaves the state open until
    // OnImageDone; any other answer is turned into an error at once.
    if (mParams.muiType == FILETYPE_DYNAMICTEXTURE) {
        const uint8_t answer = gpAPIGraphics->DynamicTextureSaveToFile(
            FM::smhFileManager, nullptr, static_cast<DynamicTextureHandle>(data.muiTexture),
            static_cast<GRImageFormat_e>(data.muiFormat), name);
        if (answer != GR_IMAGE_RESULT_QUEUED)
            SaveError(CodecError(answer));
        return;
    }
    if (data.muiKind == FM::KIND_DYNAMICTEXTURE) {
        // The texture is encoded first, into the record's own buffer; its
        // image comes with message 158. A record without one cannot take it.
        GRImageData image{data.muiWidth, data.muiHeight, data.mpData, data.muiSize,
                          static_cast<GRImageFormat_e>(data.muiFormat)};
        const uint8_t answer =
            data.mpData == nullptr ? uint8_t(GR_IMAGE_RESULT_FAILED)
                                   : gpAPIGraphics->DynamicTextureSaveImage(
                                         FM::smhFileManager, nullptr, static_cast<DynamicTextureHandle>(data.muiTexture),
                                         image);
        if (answer != GR_IMAGE_RESULT_QUEUED)
            SaveError(CodecError(answer));
        return;
    }
    SaveToService();
}

// Reached directly from EnterSave for a plain image, or from OnImageDone once a texture has been
// encoded into the record's buffer.
void FileManager_SaveModule::SaveToService()
{
    const FM::FileData& data = *FM::GetFileData();
    char name[kNameSize];
    CreateFileName(name, FILETYPE_IMAGE, mParams.muiIndex);
    const uint32_t size = static_cast<uint32_t>(FM::kHeaderSize) + data.muiSize;
    // mpServiceData holds a single pointer, so an earlier buffer has to be let go before the new
    // one replaces it.
    ReleaseServiceData();
    auto* buffer = static_cast<uint8_t*>(gpAPISaveGame->AllocSaveGameData(size));
    if (buffer == nullptr) {
        SaveError(MapServiceResult(SGModule::kResultFailed, gpAPISaveGame->GetActiveDeviceState()));
        return;
    }
    // The buffer outlives this call: it is released on the saved notice or in SaveError, not when
    // the request has been queued.
    mpServiceData = buffer;
    data.WriteHeader(buffer);
    if (data.mpData != nullptr)
        std::memcpy(buffer + FM::kHeaderSize, data.mpData, data.muiSize);
    char16_t displayName[SGM::kDisplayNameUnits];
    SGM::FormatDisplayName(displayName, SGM::kDisplayNameUnits);
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->SaveGame(name, displayName, kSaveWord, buffer, size, SAVEGAME_FLAGS_NONE);
    // Only a queued request is left to be ended by a notice; any other answer is the result itself
    // and is mapped on the spot.
    if (answer != SGModule::kRequestQueued)
        SaveError(MapServiceResult(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState()));
}

void FileManager_SaveModule::EnterSaveDone(uint32_t)
{
    // Notify reads the index and error flag of this job, so it comes before the module is let go
    // idle.
    Notify();
    FM::ClearFileData();
    EndOperation();
}

// --- Answers of the services --------------------------------------------------------------

void FileManager_SaveModule::OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState)
{
    const bool ok = result == SAVEGAME_RESULT_SUCCESS;
    if (id == SGModule::kMsgServiceSaved && ok) {
        // A success notice that arrives in another state is dropped, so it cannot finish the job a
        // second time.
        if (CurrentState() != STATE_SAVE)
            return;
        ReleaseServiceData();
        Finish();
    } else if (!ok && (id == SGModule::kMsgServiceSaved || id == SGModule::kMsgServiceListed)) {
        // A failed listing ends the job just like a failed write; a successful listing needs no
        // action.
        SaveError(MapServiceResult(result, deviceState));
    }
}

void FileManager_SaveModule::OnImageDone(uint8_t, uint8_t result)
{
    if (result != kImageSuccess) {
        SaveError(CodecError(result));
        return;
    }
    // For the dynamic texture type the file is already written. Otherwise only the encoding is
    // done, and the image still has to be stored.
    if (mParams.muiType == FILETYPE_DYNAMICTEXTURE)
        Finish();
    else
        SaveToService();
}

// The graphics service named the written file: its table entry is the
// file's index.
void FileManager_SaveModule::OnImageFileName(const char* name)
{
    // AddFilename returns 0 for a name that is already there, so the index is found by searching
    // instead of from its result. If the name is not in the table, muiIndex stays as requested.
    AddFilename(name);
    for (uint32_t i = 0; i < kMaxFiles; ++i)
        if (std::strncmp(smFileManagerSaveData.maNames[i], name, kNameSize) == 0)
            mParams.muiIndex = i;
}

// --- Errors -------------------------------------------------------------------------------

uint32_t FileManager_SaveModule::MapServiceResult(uint8_t result, uint8_t deviceState) const
{
    // The same failed result means different things by state: while checking it depends on whether
    // a device is selected, while saving on the device state.
    const uint32_t state = CurrentState();
    switch (result) {
    case SGModule::kResultFailed:
        if (state == STATE_CHECKEXISTING)
            return SGM::smbDeviceSelected ? SAVEERROR_FAILED : SAVEERROR_NODEVICE;
        if (state != STATE_SAVE)
            return SAVEERROR_OTHER;
        // Device state 4 picks entry 2, error 6, and so pop-up 19. States outside 2 to 6 give the
        // general failure, pop-up 2.
        if (deviceState >= kFirstWriteDeviceState && deviceState < kFirstWriteDeviceState + kWriteDeviceStateCount)
            return kWriteFailureErrors[deviceState - kFirstWriteDeviceState];
        return SAVEERROR_FAILED;
    case SGModule::kResultNeedsFormat:
        return SAVEERROR_NEEDSFORMAT;
    case SGModule::kResultDeviceError:
        return SAVEERROR_FAILED;
    case SGModule::kResultNoDevice:
        return SAVEERROR_NODEVICE;
    default:
        return SAVEERROR_OTHER;
    }
}

// Records the error and leaves in one of three ways: no pop-up finishes at once, pop-up 2 is shown
// and finishes without waiting, and any other pop-up keeps the job open until OnAnswer.
void FileManager_SaveModule::SaveError(uint32_t error)
{
    mbError = true;
    muiErrorCode = static_cast<uint8_t>(error);
    gpAPI3DS->AllowSleepAndPower(true);
    StopIndicator();
    ReleaseServiceData();
    const uint32_t popup = error < kSaveErrorCount ? kSaveErrorPopups[error] : 0;
    if (popup == 0) {
        Finish();
        return;
    }
    if (popup == kPopupFailure) {
        ShowPopup(kPopupFailure);
        Finish();
        return;
    }
    ShowAnswered(popup);
}

void FileManager_SaveModule::OnAnswer(bool yes, uint32_t kind)
{
    // Agreeing to format leads to a second question, and the first one is remembered so it can
    // return if that is refused. Other answers finish the job with mbError still set.
    if (kind == kPopupNeedsFormat && yes) {
        muiPendingPopup = kPopupNeedsFormat;
        ShowAnswered(kPopupConfirmDelete);
        return;
    }
    Finish();
}

// --- End of a job -------------------------------------------------------------------------

void FileManager_SaveModule::Notify()
{
    const GameObjHandle requester = mParams.mhRequester;
    if (requester == kNoGameObjHandle)
        return;
    // The notice carries only 0 or 1, not the error code. The index may be the one OnImageFileName
    // found rather than the one requested.
    SavedNotice saved{mParams.muiIndex, static_cast<uint8_t>(mbError ? 1 : 0)};
    if (SGM::IsAutoSave())
        PostNotice(kMsgSaved, &saved, sizeof(saved));
    else
        gpAPILogic->SendMessage(requester, nullptr, kMsgDoneNoSave, &saved);
}
