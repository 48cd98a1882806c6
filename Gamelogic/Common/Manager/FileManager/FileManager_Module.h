// Base of the file manager's load and save modules: one job over the save
// service or the graphics service's picture files, from device selection to
// the notice to its requester. It keeps the job's parameters, requester,
// error, indicator timer and busy flag, and the table of the slot's file
// names, which goes into the save slot. Device selection runs in the
// module's slot as the file manager's select-device module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/SaveGame/SGSaveGameMgrBC.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

class FileManager;
class FileManager_SelectDeviceModule;

class FileManager_Module : public BaseModule, public SaveGameManager_SelectDeviceModule::Owner {
public:
    enum FileType_e : uint32_t { FILETYPE_IMAGE = 0, FILETYPE_DYNAMICTEXTURE = 1, FILETYPE_SLOT = 2 };

    enum LoadErrors_e : uint32_t {
        LOADERROR_CORRUPT = 0,
        LOADERROR_NEEDSFORMAT = 1,
        LOADERROR_FAILED = 2,
        LOADERROR_NODEVICE = 3,
        LOADERROR_ALBUMFULL = 4,
        LOADERROR_NOTFOUNDINALBUM = 5,
        LOADERROR_WRITEPROTECTED = 6,
        LOADERROR_NOTFOUND = 7,
        LOADERROR_WARNING = 8,
        LOADERROR_NOSDCARD = 9,
        LOADERROR_ACCESS = 10,
        LOADERROR_OTHER = 11,
    };

    enum SaveErrors_e : uint32_t {
        SAVEERROR_NONE = 0,
        SAVEERROR_NEEDSFORMAT = 1,
        SAVEERROR_FAILED = 2,
        SAVEERROR_NODEVICE = 3,
        SAVEERROR_TABLEFULL = 15,
        SAVEERROR_OTHER = 16,
    };

    // Payload of the load and save requests.
    struct FileMgrMsgParameters {
        GameObjHandle mhRequester;
        uint32_t muiType;
        uint32_t muiIndex;
        // Files to load in a block.
        uint32_t muiCount;
        // 0 keep the device; 1 forget it; 2 forget it and show the menu.
        uint32_t muiDeviceBehaviour;
    };

    using PopupAnswer = SaveGameManager_Module::PopupAnswer;

    // The end notice of a load or save while auto-save is off, sent directly.
    static constexpr uint32_t kMsgDoneNoSave = 0x1B991ADD;

    // Graphics service notices: {u8 operation, u8 result} and the name of
    // the written file.
    static constexpr uint32_t kMsgImageDone = 158;
    static constexpr uint32_t kMsgImageFileName = 163;
    static constexpr uint8_t kImageOperationDelete = 7;
    static constexpr uint8_t kImageSuccess = 5;
    static constexpr uint32_t kIndicatorTimerId = 0xF11E;
    static constexpr float kIndicatorSeconds = 1.0f;

    static constexpr uint32_t kMaxFiles = FileManagerSaveData::kFileCount;
    static constexpr uint32_t kNameSize = FileManagerSaveData::kNameSize;

    // Pop-up kinds of both modules.
    static constexpr uint32_t kPopupFailure = 2;
    static constexpr uint32_t kPopupDeviceSelectionFailed = 8;
    static constexpr uint32_t kPopupWrongFile = 15;
    static constexpr uint32_t kPopupNeedsFormat = 16;
    static constexpr uint32_t kPopupConfirmDelete = 22;
    static constexpr uint32_t kPopupConfirmDeleteFromAlbum = 30;
    static constexpr uint32_t kPopupRetry = 31;
    static constexpr uint32_t kNoPopup = SaveGameManager_Module::kNoPopup;

    FileManager_Module(uint32_t stateCount, FileManager& manager, FileManager_SelectDeviceModule& selectDevice);
    ~FileManager_Module() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // The save game manager's static flags.
    void SetDeviceSelected(bool selected) override;
    void SetForceDisplaySelectDeviceMenu(bool force) override;
    void SetMustConfirmOverwrite(bool confirm) override;
    bool IsMustConfirmOverwrite() const override;

    // Takes a request's parameters before the module is switched on.
    void SetParams(const FileMgrMsgParameters& params);
    const FileMgrMsgParameters& GetParams() const { return mParams; }
    bool IsTimerRunning() const { return mbTimerRunning; }

    // Name table. Names are compared whole: 0 when the name is already
    // there, empty or the table full, else the new count.
    static uint32_t AddFilename(const char* name);
    static void DeleteFilename(uint32_t index);
    static bool CanAddFile() { return smFileManagerSaveData.muiCount < kMaxFiles; }
    // True when the name is one of the table's.
    static bool IsInTable(const char* name);
    // The type's full name of the file index in the current slot.
    static void CreateFileName(char* out, uint32_t type, uint32_t index);
    // The prefix every file of the type in the current slot starts with.
    static void CreateFileNameShort(char* out, uint32_t type);
    // Takes a table from a save slot: every name terminated, names that are
    // not this slot's pictures dropped, the count recomputed.
    static void SetLoadedTable(const FileManagerSaveData& data);

    // The live table of the slot's file names.
    static FileManagerSaveData smFileManagerSaveData;

protected:
    // The service's notice of an ended job, the graphics service's, and a
    // pop-up's answer.
    virtual void OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState) = 0;
    virtual void OnImageDone(uint8_t operation, uint8_t result) = 0;
    virtual void OnImageFileName(const char* name);
    virtual void OnAnswer(bool yes, uint32_t kind) = 0;
    virtual uint32_t DoneState() const = 0;
    virtual uint32_t WaitState() const = 0;

    // Position in the service's list of the next name with the prefix, from
    // first; -1 when none. Only the first kMaxFiles entries are looked at.
    static int32_t FindListed(const char* prefix, uint32_t first);
    // The same in the name table, for pictures of the album.
    static int32_t FindInTable(const char* prefix, uint32_t first);
    // True when the text after the prefix is a decimal number and nothing else.
    static bool IsNumberedName(const char* name, const char* prefix);

    // Switches to the select-device module, which asks for no room.
    void SelectDevice();
    void StartIndicator();
    void StopIndicator();
    static void ShowPopup(uint32_t kind);
    void ShowAnswered(uint32_t kind);
    // To the done state, or to the wait state while the timer runs.
    void Finish();
    void Fail(uint32_t code);
    // The done state's common part: select device let go, indicator off,
    // service data released, module and manager idle.
    void EndOperation();
    void PostNotice(uint32_t id, const void* data, uint32_t length);
    void ReleaseServiceData();
    uint32_t CurrentState() const { return GetCurrentState(0); }

    FileManager& mManager;
    FileManager_SelectDeviceModule& mSelectDevice;
    FileMgrMsgParameters mParams{};
    uint8_t muiErrorCode = 0;
    bool mbError = false;
    // The pop-up shown again after a refused confirmation.
    uint32_t muiPendingPopup = kNoPopup;
    // The answered pop-up on screen; only its answer is taken.
    uint32_t muiAsked = kNoPopup;
    // The file loaded by, or the buffer handed to, the save service.
    void* mpServiceData = nullptr;
    uint32_t muiTimer = 0;
    bool mbTimerRunning = false;
    uint32_t muiBusyKey = 0;
};
