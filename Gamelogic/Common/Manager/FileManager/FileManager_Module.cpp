/*
 * Gives the file manager's jobs their common ground: file names, the table of names, and the
 * course of a job from activation to its end. Activate starts a job at state 0, and
 * HandleMessageWhenActive filters messages before passing them to the derived module's handlers.
 * Those handlers end a job with Finish or Fail, which wait for the indicator's timer if it still
 * runs. The derived module's last state calls EndOperation, which gives back what the job holds
 * and tells the manager. The name table is static, so the jobs share it, and names are built for
 * the current save slot.
 */
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_Module.h"

#include <cstdio>
#include <cstring>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_SelectDeviceModule.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using SGM = SaveGameManager;
using SGModule = SaveGameManager_Module;

// Marks that no busy flag is held, so a real key must not be 0.
constexpr uint32_t kNoBusyKey = 0;
// Values of muiDeviceBehaviour: both drop the chosen device, and the second also forces the
// selection menu.
constexpr uint32_t kForgetDevice = 1;
constexpr uint32_t kForgetDeviceShowMenu = 2;
constexpr uint32_t kSlot = 0;
constexpr uint32_t kNoRequiredBytes = 0;
constexpr uint32_t kNoFrames = 0;

// Slot 1 and index 12 give KVR300_File_Slot_1_Image_12 here and i_1_12 for an album picture. The
// prefix formats stop before the index, at KVR300_File_Slot_1_Image_ and i_1_.
constexpr char kImageNameFormat[] = "KVR300_File_Slot_%u_Image_%u%s";
constexpr char kImagePrefixFormat[] = "KVR300_File_Slot_%u_Image_%s";
constexpr char kSlotPrefixFormat[] = "KVR300_File_Slot_%u_%s";
constexpr char kTextureNameFormat[] = "i_%u_%u%s";
constexpr char kTexturePrefixFormat[] = "i_%u_%s";

uint32_t Slot()
{
    return SGM::smuiCurrentSaveSlot;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// What the services, the pop-ups and the requester send to a running job.
bool IsJobMessage(uint32_t id)
{
    switch (id) {
    case SGModule::kMsgCancel:
    case SGModule::kMsgPopupAnswer:
    case SGModule::kMsgServiceSaved:
    case SGModule::kMsgServiceLoaded:
    case SGModule::kMsgServiceDeleted:
    case SGModule::kMsgServiceListed:
    case SGModule::kMsgDeviceSelectionDone:
    case FileManager_Module::kMsgImageDone:
    case FileManager_Module::kMsgImageFileName:
        return true;
    default:
        return false;
    }
}

} // namespace

FileManagerSaveData FileManager_Module::smFileManagerSaveData;

// --- Name table ---------------------------------------------------------------------------

bool FileManager_Module::IsNumberedName(const char* name, const char* prefix)
{
    if (!StartsWith(name, prefix))
        return false;
    const char* digits = name + std::strlen(prefix);
    // A bare prefix is no name. With the prefix i_1_, the name i_1_12 passes and i_1_12b fails at
    // its last character.
    if (*digits == '\0')
        return false;
    for (; *digits != '\0'; ++digits)
        if (*digits < '0' || *digits > '9')
            return false;
    return true;
}

// The buffer must hold kNameSize characters. Types other than FILETYPE_DYNAMICTEXTURE get an image
// name.
void FileManager_Module::CreateFileName(char* out, uint32_t type, uint32_t index)
{
    if (type == FILETYPE_DYNAMICTEXTURE) {
        std::snprintf(out, kNameSize, kTextureNameFormat, Slot(), index, "");
        return;
    }
    std::snprintf(out, kNameSize, kImageNameFormat, Slot(), index, "");
}

// The underscore at the end keeps slots apart: i_1_ does not match a name that begins with i_10_.
// The slot prefix covers the slot's images as well.
void FileManager_Module::CreateFileNameShort(char* out, uint32_t type)
{
    const char* format = type == FILETYPE_IMAGE            ? kImagePrefixFormat
                         : type == FILETYPE_DYNAMICTEXTURE ? kTexturePrefixFormat
                                                           : kSlotPrefixFormat;
    std::snprintf(out, kNameSize, format, Slot(), "");
}

// Returns the new count, or 0 when nothing was added: an empty name, one already present, or a
// full table. With places 0 and 2 taken, a new name goes to place 1 and the result is 3.
uint32_t FileManager_Module::AddFilename(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    // The first free place is only remembered, because the same name may still stand behind a gap.
    int32_t free = -1;
    for (uint32_t i = 0; i < kMaxFiles; ++i) {
        const char* entry = smFileManagerSaveData.maNames[i];
        if (std::strncmp(entry, name, kNameSize) == 0)
            return 0;
        if (entry[0] == '\0' && free < 0)
            free = static_cast<int32_t>(i);
    }
    if (free < 0)
        return 0;
    char* entry = smFileManagerSaveData.maNames[free];
    std::strncpy(entry, name, kNameSize - 1);
    entry[kNameSize - 1] = '\0';
    ++smFileManagerSaveData.muiCount;
    return smFileManagerSaveData.muiCount;
}

// Leaves a gap instead of moving the later names up, since requests name a picture by its index.
void FileManager_Module::DeleteFilename(uint32_t index)
{
    if (index >= kMaxFiles || smFileManagerSaveData.maNames[index][0] == '\0')
        return;
    std::memset(smFileManagerSaveData.maNames[index], 0, kNameSize);
    if (smFileManagerSaveData.muiCount > 0)
        --smFileManagerSaveData.muiCount;
}

// An empty name counts as found while the table has a free place.
bool FileManager_Module::IsInTable(const char* name)
{
    for (const char* entry : smFileManagerSaveData.maNames)
        if (std::strncmp(entry, name, kNameSize) == 0)
            return true;
    return false;
}

// Takes over a stored table and wipes names that do not fit the current slot, so the slot must be
// set beforehand.
void FileManager_Module::SetLoadedTable(const FileManagerSaveData& data)
{
    smFileManagerSaveData = data;
    char images[kNameSize];
    char textures[kNameSize];
    CreateFileNameShort(images, FILETYPE_IMAGE);
    CreateFileNameShort(textures, FILETYPE_DYNAMICTEXTURE);
    for (char* name : smFileManagerSaveData.maNames) {
        // Terminated before the checks, which read the name as a string.
        name[kNameSize - 1] = '\0';
        if (!IsNumberedName(name, images) && !IsNumberedName(name, textures))
            std::memset(name, 0, kNameSize);
    }
    smFileManagerSaveData.Validate();
}

// Returns a position or -1. Callers go on to the next match by passing the last position plus one.
int32_t FileManager_Module::FindInTable(const char* prefix, uint32_t first)
{
    for (uint32_t i = first; i < kMaxFiles; ++i)
        if (IsNumberedName(smFileManagerSaveData.maNames[i], prefix))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FileManager_Module::FindListed(const char* prefix, uint32_t first)
{
    const uint32_t listed = gpAPISaveGame->GetGameCount();
    // Positions from kMaxFiles on are not searched, so a file listed there has to be requested by
    // its full name.
    const uint32_t count = listed < kMaxFiles ? listed : kMaxFiles;
    for (uint32_t i = first; i < count; ++i) {
        const char* name = gpAPISaveGame->GetGameFilename(i);
        if (name != nullptr && StartsWith(name, prefix))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// --- Module -------------------------------------------------------------------------------

FileManager_Module::FileManager_Module(uint32_t stateCount, FileManager& manager,
                                       FileManager_SelectDeviceModule& selectDevice)
    : BaseModule(stateCount), mManager(manager), mSelectDevice(selectDevice)
{}

// Covers a module destroyed while still active: its busy flag and the service's buffer would
// otherwise stay held.
FileManager_Module::~FileManager_Module()
{
    if (muiBusyKey != kNoBusyKey)
        GameStateManager::RemoveBusyFlag(muiBusyKey);
    ReleaseServiceData();
}

void FileManager_Module::SetParams(const FileMgrMsgParameters& params)
{
    mParams = params;
    if (params.muiDeviceBehaviour == kForgetDevice || params.muiDeviceBehaviour == kForgetDeviceShowMenu)
        SetDeviceSelected(false);
    if (params.muiDeviceBehaviour == kForgetDeviceShowMenu)
        SetForceDisplaySelectDeviceMenu(true);
}

// The key check keeps a second activation from adding another flag and losing the first key. State
// 0 must be the derived module's starting state.
void FileManager_Module::Activate(LogicModuleEnabled_MsgData&)
{
    if (muiBusyKey == kNoBusyKey)
        muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_PHOTO);
    muiErrorCode = 0;
    mbError = false;
    muiPendingPopup = kNoPopup;
    muiAsked = kNoPopup;
    SetNextState(0, kSlot);
}

void FileManager_Module::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (muiBusyKey == kNoBusyKey)
        return;
    GameStateManager::RemoveBusyFlag(muiBusyKey);
    muiBusyKey = kNoBusyKey;
}

uint32_t FileManager_Module::HandleMessageWhenActive(uint32_t id, void* data)
{
    // Between its end and its switch-off the module takes nothing more.
    const uint32_t state = CurrentState();
    // A state number outside the table means that no job is running, as after EndOperation.
    if (state == DoneState() || state >= GetStateCount())
        return 0;
    // Handled ahead of the checks below, because a job in the wait state depends on this message
    // to move on. In other states it only clears mbTimerRunning, and a later Finish goes straight
    // to the done state.
    if (id == GOTimer::kMsgTimerFired) {
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer == nullptr || timer->id != kIndicatorTimerId)
            return 0;
        mbTimerRunning = false;
        timer->reply = GOTimer::kReplyDelete;
        if (state == WaitState())
            SetNextState(DoneState(), kSlot);
        return 1;
    }
    // Once it is finishing, late notices and answers cannot take it back.
    const uint32_t next = GetNextState(kSlot);
    if (next == DoneState() || next == WaitState())
        return IsJobMessage(id) ? 1 : 0;
    // While device selection runs in this slot, its messages are its own,
    // a cancel too.
    if (GetCurrentModule(kSlot) != nullptr)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (id) {
    case SGModule::kMsgCancel:
        // The requester is told at the end, with the error flag.
        muiAsked = kNoPopup;
        // Stopped before Finish, so that a cancelled job does not sit out the indicator's time.
        StopIndicator();
        mbError = true;
        Finish();
        return 1;
    case SGModule::kMsgServiceSaved:
    case SGModule::kMsgServiceLoaded:
    case SGModule::kMsgServiceDeleted:
    case SGModule::kMsgServiceListed:
        // The first byte is the result and the second the device state, so a notice must carry at
        // least two bytes.
        if (bytes != nullptr)
            OnServiceNotice(id, bytes[0], bytes[1]);
        return 1;
    case kMsgImageDone:
        if (bytes != nullptr)
            OnImageDone(bytes[0], bytes[1]);
        return 1;
    case kMsgImageFileName:
        if (data != nullptr) {
            char name[kNameSize];
            // Copies a full kNameSize bytes whatever the name's length, so the sender's buffer
            // must be that long.
            std::memcpy(name, data, kNameSize);
            name[kNameSize - 1] = '\0';
            OnImageFileName(name);
        }
        return 1;
    case SGModule::kMsgPopupAnswer: {
        if (data == nullptr)
            return 1;
        const auto* answer = static_cast<const PopupAnswer*>(data);
        // Only the question last asked by ShowAnswered is open; an answer to another pop-up, or a
        // second one to the same, is taken and ignored.
        if (muiAsked == kNoPopup || answer->muiKind != muiAsked)
            return 1;
        // Cleared before OnAnswer, which may ask a new question; clearing it afterwards would lose
        // that one.
        muiAsked = kNoPopup;
        OnAnswer(answer->muiAnswer == SGModule::kAnswerYes, answer->muiKind);
        return 1;
    }
    default:
        return 0;
    }
}

void FileManager_Module::OnImageFileName(const char*) {}

// The device settings here and below are statics of the save manager, so a change outlasts this
// job.
void FileManager_Module::SetDeviceSelected(bool selected)
{
    SGM::smbDeviceSelected = selected;
}

void FileManager_Module::SetForceDisplaySelectDeviceMenu(bool force)
{
    SGM::smbForceDisplaySelectDeviceMenu = force;
}

void FileManager_Module::SetMustConfirmOverwrite(bool confirm)
{
    SGM::smbMustConfirmOverwrite = confirm;
}

bool FileManager_Module::IsMustConfirmOverwrite() const
{
    return SGM::smbMustConfirmOverwrite;
}

// The selection module is shared between jobs, so it is made this module's own before it runs. Its
// result comes back through OnSelectDeviceDone.
void FileManager_Module::SelectDevice()
{
    if (mSelectDevice.GetOwnerModule() != this)
        mSelectDevice.SetOwner(this);
    mSelectDevice.SetRequiredBytes(kNoRequiredBytes);
    SetNextModule(&mSelectDevice, kSlot);
}

// The timer sets the shortest time the indicator stays up after a normal end. A call while it runs
// shows the message again but does not extend the time.
void FileManager_Module::StartIndicator()
{
    SGM::ShowSavingMsg();
    if (mbTimerRunning)
        return;
    muiTimer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kIndicatorTimerId, kIndicatorSeconds, false);
    mbTimerRunning = true;
}

// Once the timer is gone, Finish no longer passes through the wait state.
void FileManager_Module::StopIndicator()
{
    SGM::EndSavingMsg();
    if (!mbTimerRunning)
        return;
    GLAPIGameObj::TimerKill(muiTimer);
    mbTimerRunning = false;
}

// For information only: the pop-up has no receiver and muiAsked stays as it is, so the job does
// not wait.
void FileManager_Module::ShowPopup(uint32_t kind)
{
    HUDPopupManager::ShowError(kind, kNoGameObjHandle);
}

// Sends the answer to the file manager's object and replaces any question still open. The caller
// must not finish the job, or the answer would be ignored.
void FileManager_Module::ShowAnswered(uint32_t kind)
{
    muiAsked = kind;
    HUDPopupManager::ShowError(kind, FileManager::smhFileManager);
}

// Goes by way of the wait state while the timer runs; the timer's message then leads to the done
// state.
void FileManager_Module::Finish()
{
    SetNextState(mbTimerRunning ? WaitState() : DoneState(), kSlot);
}

// The code is cut to eight bits, the size it has in the notices.
void FileManager_Module::Fail(uint32_t code)
{
    muiErrorCode = static_cast<uint8_t>(code);
    mbError = true;
    Finish();
}

// The manager is told last, when the selection module, the indicator and the service's buffer have
// been let go. The selection module is released only if this job owns it.
void FileManager_Module::EndOperation()
{
    if (mSelectDevice.GetOwnerModule() == this)
        mSelectDevice.Release();
    StopIndicator();
    ReleaseServiceData();
    muiAsked = kNoPopup;
    SetNextState(kNoState, kSlot);
    mManager.OnJobDone();
}

// Does not check the requester, so callers must make sure there is one.
void FileManager_Module::PostNotice(uint32_t id, const void* data, uint32_t length)
{
    gpAPILogic->PostDelayedMessage(mParams.mhRequester, nullptr, id, const_cast<void*>(data), length, kNoFrames,
                                   MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
}

// Clearing the pointer makes repeated calls harmless, so both the normal end and the destructor
// can use this.
void FileManager_Module::ReleaseServiceData()
{
    if (mpServiceData == nullptr)
        return;
    gpAPISaveGame->ReleaseGameData(mpServiceData);
    mpServiceData = nullptr;
}
