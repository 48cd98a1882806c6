/*
 * Runs one loading, counting or deleting job for stored pictures as a state machine driven by
 * messages. SetLoadParams picks the job with one flag; after device selection, Dispatch turns that
 * flag into a state whose enter function usually sends a request and returns. The answer comes
 * back through OnServiceNotice or OnImageDone, which move the job on or hand it to LoadError.
 * Files of the save service and pictures of the album take separate paths that meet again in
 * Finish. EnterLoadDone then notifies the requester and either starts the next file of a block or
 * ends the job.
 */
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_LoadModule.h"

#include <cstdio>
#include <cstring>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Engine/GameLogic/GLAPIGraphics.h"

namespace {

using SGM = SaveGameManager;
using SGModule = SaveGameManager_Module;
using Self = FileManager_LoadModule;
using FM = FileManager;

constexpr uint32_t kSlot = 0;
// The graphics service's mark for no texture, in the type of muiLoadTexture so that the two
// compare directly.
constexpr uint32_t kNoTexture = static_cast<uint32_t>(kNoDynamicTexture);
constexpr char kFamilyPrefix[] = "KVR300_File_";

// Pop-ups of load errors.
constexpr uint32_t kPopupCorrupt = 13;
constexpr uint32_t kPopupNoDevice = 7;
constexpr uint32_t kPopupAccess = 3;
constexpr uint32_t kPopupLoadWarning = 12;
constexpr uint32_t kPopupNoSdCard = 21;
// The three retry questions come up only while mbAskRetry is set; otherwise LoadError finishes
// without asking.
constexpr uint32_t kPopupRetryAlbumFull = 26;
constexpr uint32_t kPopupRetryNotFound = 25;
constexpr uint32_t kPopupRetryWriteProtected = 28;

struct ResultMap {
    uint8_t muiFrom;
    uint32_t muiTo;
};
// Result 13 becomes LOADERROR_NOSDCARD, for example, while a number without a row, such as 5, ends
// as LOADERROR_OTHER in CodecError.
constexpr ResultMap kCodecLoadErrors[] = {{4, FileManager_Module::LOADERROR_OTHER},
                                          {6, FileManager_Module::LOADERROR_ALBUMFULL},
                                          {10, FileManager_Module::LOADERROR_NOTFOUNDINALBUM},
                                          {11, FileManager_Module::LOADERROR_NEEDSFORMAT},
                                          {12, FileManager_Module::LOADERROR_CORRUPT},
                                          {13, FileManager_Module::LOADERROR_NOSDCARD},
                                          {18, FileManager_Module::LOADERROR_WRITEPROTECTED}};

uint32_t CodecError(uint8_t result)
{
    for (const ResultMap& row : kCodecLoadErrors)
        if (row.muiFrom == result)
            return row.muiTo;
    return FileManager_Module::LOADERROR_OTHER;
}

} // namespace

// The working states get an enter function and nothing else: work starts on entry, and the answers
// of the services carry the job on from there.
FileManager_LoadModule::FileManager_LoadModule(FileManager& manager, FileManager_SelectDeviceModule& selectDevice)
    : FileManager_Module(STATE_COUNT, manager, selectDevice), muiLoadTexture(kNoTexture)
{
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_SELECTDEVICE, nullptr, static_cast<TransitionFn>(&Self::EnterSelectDevice), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_CHECKEXISTING, nullptr, static_cast<TransitionFn>(&Self::EnterCheckExisting), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_LOAD, nullptr, static_cast<TransitionFn>(&Self::EnterLoad), nullptr, nullptr, nullptr, nullptr,
               none);
    SetStateFn(STATE_LOADBLOCK, nullptr, static_cast<TransitionFn>(&Self::EnterLoadBlock), nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_FILECOUNT, nullptr, static_cast<TransitionFn>(&Self::EnterFileCount), nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_LOADDONE, nullptr, static_cast<TransitionFn>(&Self::EnterLoadDone), nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_DELETE, nullptr, static_cast<TransitionFn>(&Self::EnterDelete), nullptr, nullptr, nullptr, nullptr,
               none);
    SetStateFn(STATE_DELETEALLFILES, nullptr, static_cast<TransitionFn>(&Self::EnterDeleteAllFiles), nullptr, nullptr,
               nullptr, nullptr, none);
    // Nothing runs here: the base class moves on to DoneState when the indicator's timer fires.
    SetStateFn(STATE_WAIT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, none);
}

FileManager_LoadModule::~FileManager_LoadModule()
{
    // A texture not yet handed to the record still belongs to this module.
    DestroyLoadTexture();
}

// These switches are static and outlast a job. They arm the question for the next album error;
// with ask false, the answer to the album-full question turns mbAskRetry off, and later album
// errors finish silently with the saved answer, which starts as yes.
void FileManager_LoadModule::AskRetryOperationAgainIfAnswerNo(bool ask)
{
    mbAskRetryAfterNo = ask;
    mbAskRetry = true;
    mbDeleteFromDBSavedAnswer = true;
}

// Replaces the flags rather than adding to them, so a job has one purpose: LOADFLAG_DELETE, bit 3,
// leaves muiFlags at 8.
void FileManager_LoadModule::SetLoadParams(const FileMgrMsgParameters& params, uint32_t flag)
{
    SetParams(params);
    muiFlags = 1u << flag;
    ResetJob();
}

// Clears results and block progress but leaves mParams and muiFlags alone, because a retry from
// OnAnswer still needs them.
void FileManager_LoadModule::ResetJob()
{
    muiErrorCode = 0;
    mbError = false;
    mbDeletedFromAlbum = false;
    muiPendingPopup = kNoPopup;
    muiCount = 0;
    muiBlockLoaded = 0;
    muiBlockNext = 0;
    mszCurrentName[0] = '\0';
}

// --- States -------------------------------------------------------------------------------

void FileManager_LoadModule::EnterSelectDevice(uint32_t)
{
    // The setting lives in the save manager and may hold an earlier job's value, so it is set on
    // each start.
    SetMustConfirmOverwrite(false);
    SelectDevice();
}

// Continues the job once the module started by SelectDevice is done. Only a failed selection shows
// a pop-up; other states without a device end the job quietly, and both report LOADERROR_OTHER.
void FileManager_LoadModule::OnSelectDeviceDone(DeviceStates_e state)
{
    if (state == SGModule::kDeviceSelected) {
        SetNextState(STATE_CHECKEXISTING, kSlot);
        return;
    }
    if (state == SGModule::kDeviceSelectionFailed)
        ShowPopup(kPopupDeviceSelectionFailed);
    Fail(LOADERROR_OTHER);
}

void FileManager_LoadModule::EnterCheckExisting(uint32_t)
{
    StartIndicator();
    // Blocks and counts of stored files, and the slot's delete, read the
    // service's list; pictures of the album are known by the table.
    const bool listed =
        mParams.muiType != FILETYPE_DYNAMICTEXTURE && (HasFlag(LOADFLAG_BLOCK) || HasFlag(LOADFLAG_COUNT));
    // Loading or deleting a single file works from its name alone, so those jobs skip the list
    // request.
    if (!listed && !HasFlag(LOADFLAG_DELETEALL)) {
        Dispatch();
        return;
    }
    SGM::TakeSaveService();
    // The list may be ready at once or be announced later by kMsgServiceListed; both ways lead to
    // Dispatch. Any other answer counts as kResultFailed, which becomes LOADERROR_FAILED in this
    // state.
    const uint32_t answer = gpAPISaveGame->RefreshGameList();
    if (answer == SGModule::kRequestDone)
        Dispatch();
    else if (answer != SGModule::kRequestQueued)
        LoadError(MapServiceResult(SGModule::kResultFailed));
}

// LOADFLAG_ONE has no test of its own and falls through to STATE_LOAD.
void FileManager_LoadModule::Dispatch()
{
    const uint32_t next = HasFlag(LOADFLAG_DELETEALL) ? STATE_DELETEALLFILES
                          : HasFlag(LOADFLAG_BLOCK)   ? STATE_LOADBLOCK
                          : HasFlag(LOADFLAG_COUNT)   ? STATE_FILECOUNT
                          : HasFlag(LOADFLAG_DELETE)  ? STATE_DELETE
                                                      : STATE_LOAD;
    SetNextState(next, kSlot);
}

void FileManager_LoadModule::EnterLoad(uint32_t)
{
    if (mParams.muiType == FILETYPE_IMAGE) {
        // Asked by its whole name: the list holds only the first entries.
        CreateFileName(mszCurrentName, FILETYPE_IMAGE, mParams.muiIndex);
        SGM::TakeSaveService();
        const uint32_t answer = gpAPISaveGame->LoadGame(mszCurrentName);
        // When queued, the state stays as it is until kMsgServiceLoaded arrives; any other answer
        // is handled here as the final result.
        if (answer != SGModule::kRequestQueued)
            LoadError(MapServiceResult(static_cast<uint8_t>(answer)));
        return;
    }
    // An index past the table becomes an empty name, so it ends as not found, like a free place in
    // the table.
    const char* name = mParams.muiIndex < kMaxFiles ? smFileManagerSaveData.maNames[mParams.muiIndex] : "";
    if (mParams.muiType != FILETYPE_DYNAMICTEXTURE || name[0] == '\0') {
        FM::ClearFileData();
        LoadError(LOADERROR_NOTFOUND);
        return;
    }
    LoadFromAlbum(name);
}

// Loads one file per entry into this state; EnterLoadDone comes back for the next. With matches at
// positions 0, 3, 4 and 6, an index of 2 and a count of 2, the first step skips two matches, loads
// 4 and sets muiBlockNext to 5. The second step starts there without skipping, loads 6 and clears
// the flag.
void FileManager_LoadModule::EnterLoadBlock(uint32_t)
{
    char prefix[kNameSize];
    CreateFileNameShort(prefix, mParams.muiType);
    const bool album = mParams.muiType == FILETYPE_DYNAMICTEXTURE;
    int32_t found = album ? FindInTable(prefix, muiBlockNext) : FindListed(prefix, muiBlockNext);
    // The first step skips the files before the requested index.
    for (uint32_t skip = muiBlockLoaded == 0 ? mParams.muiIndex : 0; skip > 0 && found >= 0; --skip) {
        const uint32_t next = static_cast<uint32_t>(found) + 1;
        found = album ? FindInTable(prefix, next) : FindListed(prefix, next);
    }
    if (found < 0) {
        // The files ran out before the count was reached. If earlier ones were loaded, the
        // requester gets the error and then kMsgBlockDone; if none was, it gets only kMsgLoadDone.
        muiFlags &= ~(1u << LOADFLAG_BLOCK);
        FM::ClearFileData();
        Fail(LOADERROR_NOTFOUND);
        return;
    }
    muiBlockNext = static_cast<uint32_t>(found) + 1;
    ++muiBlockLoaded;
    // Cleared before the last file is loaded, since EnterLoadDone and Notify take the flag to mean
    // that more files follow. A count of 0 or 1 loads one file.
    if (muiBlockLoaded >= mParams.muiCount)
        muiFlags &= ~(1u << LOADFLAG_BLOCK);
    if (album) {
        LoadFromAlbum(smFileManagerSaveData.maNames[found]);
        return;
    }
    std::snprintf(mszCurrentName, kNameSize, "%s", gpAPISaveGame->GetGameFilename(static_cast<uint32_t>(found)));
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->LoadGame(mszCurrentName);
    if (answer != SGModule::kRequestQueued)
        LoadError(MapServiceResult(static_cast<uint8_t>(answer)));
}

// The texture gets a fixed size, unlike in HandleFileLoaded, where the record gives width and
// height. It belongs to this module until OnImageDone hands it over, and LoadError destroys it if
// the load fails.
void FileManager_LoadModule::LoadFromAlbum(const char* name)
{
    std::snprintf(mszCurrentName, kNameSize, "%s", name);
    DestroyLoadTexture();
    muiLoadTexture = static_cast<uint32_t>(gpAPIGraphics->DynamicTextureCreate(kLoadTextureWidth, kLoadTextureHeight));
    const uint8_t answer = gpAPIGraphics->DynamicTextureLoadFromFile(
        FM::smhFileManager, nullptr, static_cast<GRImageFormat_e>(FM::GetFileData()->muiFormat), mszCurrentName,
        static_cast<DynamicTextureHandle>(muiLoadTexture));
    if (answer != GR_IMAGE_RESULT_QUEUED)
        LoadError(CodecError(answer));
}

// Sends no request and finishes at once. Table names must have digits after the prefix, while
// listed files are matched by the prefix alone.
void FileManager_LoadModule::EnterFileCount(uint32_t)
{
    char prefix[kNameSize];
    CreateFileNameShort(prefix, mParams.muiType);
    muiCount = 0;
    if (mParams.muiType == FILETYPE_DYNAMICTEXTURE) {
        // Pictures of the album are known by the table only.
        for (const char* name : smFileManagerSaveData.maNames)
            muiCount += IsNumberedName(name, prefix) ? 1 : 0;
    } else {
        for (int32_t at = FindListed(prefix, 0); at >= 0; at = FindListed(prefix, static_cast<uint32_t>(at) + 1))
            ++muiCount;
    }
    Finish();
}

// Reached by a delete request, and also from a load whose file the player agreed to delete after
// an error. Data still held from that load is given back first.
void FileManager_LoadModule::EnterDelete(uint32_t)
{
    ReleaseServiceData();
    // A delete request names the file by index; a file that failed to
    // load is deleted by the name it was loaded under.
    char name[kNameSize];
    if (!HasFlag(LOADFLAG_DELETE) && mszCurrentName[0] != '\0') {
        std::snprintf(name, kNameSize, "%s", mszCurrentName);
    } else if (mParams.muiType == FILETYPE_DYNAMICTEXTURE) {
        const char* entry = mParams.muiIndex < kMaxFiles ? smFileManagerSaveData.maNames[mParams.muiIndex] : "";
        std::snprintf(name, kNameSize, "%s", entry);
    } else {
        CreateFileName(name, FILETYPE_IMAGE, mParams.muiIndex);
    }
    if (name[0] == '\0') {
        LoadError(LOADERROR_NOTFOUND);
        return;
    }
    // The name decides the service: KVR300_File_Slot_0_Image_3 goes to the save service, i_0_3 to
    // the album. Leaving the terminator out of the size makes this a comparison of the first
    // twelve characters.
    const bool album = std::strncmp(name, kFamilyPrefix, sizeof(kFamilyPrefix) - 1) != 0;
    if (album) {
        const uint8_t answer = gpAPIGraphics->DynamicTextureDeleteFile(FM::smhFileManager, nullptr, name);
        if (answer != GR_IMAGE_RESULT_QUEUED)
            LoadError(CodecError(answer));
        return;
    }
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->DeleteGame(name);
    if (answer != SGModule::kRequestQueued)
        LoadError(MapServiceResult(static_cast<uint8_t>(answer)));
}

// Only the current slot's files: the other slots keep their pictures.
void FileManager_LoadModule::EnterDeleteAllFiles(uint32_t)
{
    char prefix[kNameSize];
    CreateFileNameShort(prefix, FILETYPE_SLOT);
    // One file goes per pass: a successful delete returns to STATE_CHECKEXISTING, the list is read
    // again and Dispatch comes back here. The search starts at 0 each time because positions in
    // the new list may differ. With three files, the fourth pass finds none and finishes.
    const int32_t found = FindListed(prefix, 0);
    if (found < 0) {
        Finish();
        return;
    }
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->DeleteGame(gpAPISaveGame->GetGameFilename(static_cast<uint32_t>(found)));
    if (answer != SGModule::kRequestQueued)
        LoadError(MapServiceResult(static_cast<uint8_t>(answer)));
}

// Notify comes first because it reads the flags that are cleared below. An error ends a block even
// when files remain.
void FileManager_LoadModule::EnterLoadDone(uint32_t)
{
    Notify();
    if (HasFlag(LOADFLAG_BLOCK) && !mbError) {
        // The next file of the block, with the indicator's second again.
        StartIndicator();
        SetNextState(STATE_LOADBLOCK, kSlot);
        return;
    }
    // The texture of a finished load already belongs to the record, so this catches only one left
    // by an unfinished load, such as a cancelled one.
    DestroyLoadTexture();
    muiFlags = 0;
    EndOperation();
}

// --- Answers of the services --------------------------------------------------------------

void FileManager_LoadModule::OnServiceNotice(uint32_t id, uint8_t result, uint8_t)
{
    const bool ok = result == SAVEGAME_RESULT_SUCCESS;
    const uint32_t state = CurrentState();
    switch (id) {
    case SGModule::kMsgServiceListed:
        // A list that arrives in another state is one the job no longer waits for, so it is
        // dropped; loaded files are treated alike below.
        if (state != STATE_CHECKEXISTING)
            return;
        ok ? Dispatch() : LoadError(MapServiceResult(result));
        return;
    case SGModule::kMsgServiceLoaded:
        if (state == STATE_LOAD || state == STATE_LOADBLOCK)
            HandleFileLoaded(result);
        return;
    case SGModule::kMsgServiceDeleted:
        if (!ok) {
            LoadError(MapServiceResult(result));
        } else if (state == STATE_DELETEALLFILES) {
            // The list again, and the next file of the slot.
            SetNextState(STATE_CHECKEXISTING, kSlot);
        } else if (state == STATE_DELETE) {
            // Set for files of the save service too, since kMsgDeleted reports both kinds.
            mbDeletedFromAlbum = true;
            Finish();
        }
        return;
    default:
        return;
    }
}

// Turns the service's buffer into a record and a texture. For a picture the codec is only started
// here, and OnImageDone completes the job.
void FileManager_LoadModule::HandleFileLoaded(uint8_t result)
{
    if (result != SAVEGAME_RESULT_SUCCESS && result != SGModule::kResultSucceededWithWarning) {
        LoadError(MapServiceResult(result));
        return;
    }
    uint32_t size = 0;
    // The buffer stays held in mpServiceData until ReleaseServiceData gives it back. A null buffer
    // is read with size 0.
    mpServiceData = gpAPISaveGame->GetLoadedGameData(&size);
    FM::FileData loaded;
    if (!loaded.ReadFile(static_cast<const uint8_t*>(mpServiceData), mpServiceData != nullptr ? size : 0,
                         mParams.muiType == FILETYPE_DYNAMICTEXTURE ? FM::KIND_DYNAMICTEXTURE : FM::KIND_IMAGE)) {
        ReleaseServiceData();
        // There is no Finish here: the job stays in its state until the player answers the pop-up.
        mbError = true;
        StopIndicator();
        ShowAnswered(kPopupWrongFile);
        return;
    }
    if (loaded.muiKind == FM::KIND_DYNAMICTEXTURE) {
        // No texture is made for this kind, so the record says so and the buffer can go back at
        // once.
        loaded.muiTexture = kNoTexture;
        FM::TakeLoadedRecord(loaded);
        ReleaseServiceData();
        Finish();
        return;
    }
    // The picture goes into a texture of its size; the codec reports.
    FM::TakeLoadedRecord(loaded);
    DestroyLoadTexture();
    muiLoadTexture = static_cast<uint32_t>(gpAPIGraphics->DynamicTextureCreate(loaded.muiWidth, loaded.muiHeight));
    // The image points into the service's buffer just past the header, so the buffer must stay
    // held until the codec reports.
    GRImageData image{loaded.muiWidth, loaded.muiHeight, static_cast<uint8_t*>(mpServiceData) + FM::kHeaderSize,
                      loaded.muiSize, static_cast<GRImageFormat_e>(loaded.muiFormat)};
    const uint8_t answer = gpAPIGraphics->DynamicTextureLoadImage(
        FM::smhFileManager, nullptr, image, static_cast<DynamicTextureHandle>(muiLoadTexture));
    if (answer != GR_IMAGE_RESULT_QUEUED)
        LoadError(CodecError(answer));
    // Shown without a receiver, so no answer is awaited and the load goes on.
    if (result == SGModule::kResultSucceededWithWarning)
        HUDPopupManager::ShowError(kPopupLoadWarning, kNoGameObjHandle);
}

// Completes album loads, album deletes and the pictures decoded from stored files.
void FileManager_LoadModule::OnImageDone(uint8_t operation, uint8_t result)
{
    const bool ok = result == kImageSuccess;
    if (!ok) {
        LoadError(CodecError(result));
        return;
    }
    if (operation == kImageOperationDelete) {
        mbDeletedFromAlbum = true;
        Finish();
        return;
    }
    // The texture now holds the picture: the record keeps it.
    FM::TakeLoadedTexture(muiLoadTexture);
    // Cleared so that a later DestroyLoadTexture cannot destroy the texture the record now holds.
    muiLoadTexture = kNoTexture;
    ReleaseServiceData();
    Finish();
}

// --- Errors -------------------------------------------------------------------------------

uint32_t FileManager_LoadModule::MapServiceResult(uint8_t result) const
{
    const uint32_t state = CurrentState();
    switch (result) {
    // A plain failure is read by what the job was doing: while listing it shows a pop-up and ends,
    // while loading it offers another try, and elsewhere, as in a delete, it ends without a
    // pop-up.
    case SGModule::kResultFailed:
        return state == STATE_CHECKEXISTING                      ? LOADERROR_FAILED
               : state == STATE_LOAD || state == STATE_LOADBLOCK ? LOADERROR_ACCESS
                                                                 : LOADERROR_OTHER;
    case SGModule::kResultCorrupt:
        return LOADERROR_CORRUPT;
    case SGModule::kResultNeedsFormat:
        return LOADERROR_NEEDSFORMAT;
    case SGModule::kResultDeviceError:
        return LOADERROR_FAILED;
    case SGModule::kResultNoDevice:
        return LOADERROR_NODEVICE;
    case SGModule::kResultNotFound:
        return LOADERROR_NOTFOUND;
    case SGModule::kResultSucceededWithWarning:
        return LOADERROR_WARNING;
    default:
        return LOADERROR_OTHER;
    }
}

// Failures reported by the services meet here. Cases that call ShowAnswered leave the job in its
// state until OnAnswer; the others, apart from a warning, finish now. Stopping the indicator first
// also stops its timer, so Finish does not wait for it.
void FileManager_LoadModule::LoadError(uint32_t error)
{
    StopIndicator();
    DestroyLoadTexture();
    muiErrorCode = static_cast<uint8_t>(error);
    // A warning keeps its code but is no error, so a load that then succeeds reports the code with
    // an error byte of 0.
    mbError = error != LOADERROR_WARNING;
    switch (error) {
    case LOADERROR_CORRUPT:
        ShowAnswered(kPopupCorrupt);
        return;
    case LOADERROR_NEEDSFORMAT:
        ShowAnswered(kPopupNeedsFormat);
        return;
    case LOADERROR_FAILED:
        ShowPopup(kPopupFailure);
        Finish();
        return;
    case LOADERROR_NODEVICE:
        ShowAnswered(kPopupNoDevice);
        return;
    case LOADERROR_ALBUMFULL:
    case LOADERROR_NOTFOUNDINALBUM:
    case LOADERROR_WRITEPROTECTED:
        if (mbAskRetry) {
            ShowAnswered(error == LOADERROR_ALBUMFULL         ? kPopupRetryAlbumFull
                         : error == LOADERROR_NOTFOUNDINALBUM ? kPopupRetryNotFound
                                                              : kPopupRetryWriteProtected);
            return;
        }
        // With no question to ask, the last saved answer stands in for the player's.
        mbDeletedFromAlbum = mbDeleteFromDBSavedAnswer;
        Finish();
        return;
    case LOADERROR_NOTFOUND:
        FM::ClearFileData();
        Finish();
        return;
    case LOADERROR_WARNING:
        // Passed on as a success so that HandleFileLoaded does not show the same warning a second
        // time.
        HandleFileLoaded(SAVEGAME_RESULT_SUCCESS);
        HUDPopupManager::ShowError(kPopupLoadWarning, kNoGameObjHandle);
        return;
    case LOADERROR_NOSDCARD:
        ShowAnswered(kPopupNoSdCard);
        return;
    case LOADERROR_ACCESS:
        ShowAnswered(kPopupAccess);
        return;
    default:
        Finish();
        return;
    }
}

// Cases that break end the job through the Finish at the bottom; cases that return have asked
// another question, started work again or seen to the end themselves.
void FileManager_LoadModule::OnAnswer(bool yes, uint32_t kind)
{
    switch (kind) {
    case kPopupAccess:
    case kPopupNoDevice:
        if (!yes)
            break;
        // Tried again from the device selection, with the menu forced.
        SetDeviceSelected(false);
        SetForceDisplaySelectDeviceMenu(true);
        // Wipes the error of the failed try; otherwise the new run would be reported as failed
        // even when it succeeds.
        ResetJob();
        SetNextState(STATE_SELECTDEVICE, kSlot);
        return;
    case kPopupCorrupt:
    case kPopupNeedsFormat:
        if (!yes)
            break;
        // Keeps the question to return to if the player declines the delete; muiAsked cannot,
        // because ShowAnswered overwrites it.
        muiPendingPopup = kind;
        ShowAnswered(kPopupConfirmDelete);
        return;
    case kPopupWrongFile:
        muiPendingPopup = kind;
        ShowAnswered(kPopupConfirmDelete);
        return;
    case kPopupConfirmDelete:
        if (yes) {
            // The indicator was stopped before the question was asked, so the delete starts it
            // again.
            StartIndicator();
            SetNextState(STATE_DELETE, kSlot);
        } else {
            ShowAnswered(muiPendingPopup);
        }
        return;
    case kPopupRetryAlbumFull:
        mbAskRetry = mbAskRetryAfterNo;
        AfterRetryDeclined();
        return;
    case kPopupRetryNotFound:
    case kPopupRetryWriteProtected:
        AfterRetryDeclined();
        return;
    case kPopupConfirmDeleteFromAlbum:
        // The answer counts for this job and is kept for later album errors that are not asked
        // about. On a yes, Notify frees the picture's table entry although the delete itself
        // failed.
        mbDeletedFromAlbum = yes;
        mbDeleteFromDBSavedAnswer = yes;
        break;
    case kPopupRetry:
        if (yes) {
            mbAskRetry = true;
            StartIndicator();
            Dispatch();
            return;
        }
        mbAskRetry = mbAskRetryAfterNo;
        AfterRetryDeclined();
        return;
    default:
        break;
    }
    Finish();
}

// A delete may ask whether the picture should leave the album all the same.
void FileManager_LoadModule::AfterRetryDeclined()
{
    if (HasFlag(LOADFLAG_DELETE) && mbConfirmDeleteDB) {
        ShowAnswered(kPopupConfirmDeleteFromAlbum);
        return;
    }
    Finish();
}

// --- End of a job -------------------------------------------------------------------------

void FileManager_LoadModule::Notify()
{
    const GameObjHandle requester = mParams.mhRequester;
    if (requester == kNoGameObjHandle)
        return;
    const uint8_t result[2] = {muiErrorCode, static_cast<uint8_t>(mbError ? 1 : 0)};
    if (HasFlag(LOADFLAG_COUNT)) {
        PostNotice(kMsgCounted, &muiCount, sizeof(muiCount));
    } else if (HasFlag(LOADFLAG_DELETE)) {
        const uint8_t deleted = mbDeletedFromAlbum ? 1 : 0;
        // The entry is freed before the notice is posted, so the table is already up to date when
        // the requester hears of the delete.
        if (mbDeletedFromAlbum && mParams.muiType == FILETYPE_DYNAMICTEXTURE)
            DeleteFilename(mParams.muiIndex);
        PostNotice(kMsgDeleted, &deleted, sizeof(deleted));
    } else if (HasFlag(LOADFLAG_ONE) || muiBlockLoaded != 0) {
        // With auto-save on, the result is posted for later; otherwise it is sent directly under a
        // different id.
        if (SGM::IsAutoSave())
            PostNotice(kMsgLoaded, result, sizeof(result));
        else
            gpAPILogic->SendMessage(requester, nullptr, kMsgDoneNoSave, const_cast<uint8_t*>(result));
    } else {
        // Left for the deletion of all files and for a block that stopped before its first file.
        PostNotice(kMsgLoadDone, result, sizeof(result));
    }
    // Follows the file's own notice, so the requester gets both. A block is over when its count is
    // reached, its files run out or an error occurs.
    if (muiBlockLoaded != 0 && (!HasFlag(LOADFLAG_BLOCK) || mbError))
        PostNotice(kMsgBlockDone, nullptr, 0);
}

// Resetting the handle makes a second call do nothing, so callers need not check for a texture
// first.
void FileManager_LoadModule::DestroyLoadTexture()
{
    if (muiLoadTexture == kNoTexture)
        return;
    gpAPIGraphics->DynamicTextureDestroy(static_cast<DynamicTextureHandle>(muiLoadTexture));
    muiLoadTexture = kNoTexture;
}
