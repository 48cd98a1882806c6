// The file manager's reading jobs: load one picture, load a block of them,
// count a slot's files, delete one, or delete every file of the current
// slot. Stored pictures come through the save service and are checked
// before their data is used; pictures of the album come through the
// graphics service and are known by the name table.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/FileManager/FileManager_Module.h"

class FileManager_LoadModule : public FileManager_Module {
public:
    enum State_e : uint32_t {
        STATE_SELECTDEVICE = 0,
        STATE_CHECKEXISTING = 1,
        STATE_LOAD = 2,
        STATE_LOADBLOCK = 3,
        STATE_FILECOUNT = 4,
        STATE_LOADDONE = 5,
        STATE_DELETE = 6,
        STATE_DELETEALLFILES = 7,
        STATE_WAIT = 8,
        STATE_COUNT = 9,
    };

    // Bit numbers of the job's flags.
    enum FileManagerLoadFlags_e : uint32_t {
        LOADFLAG_ONE = 0,
        LOADFLAG_BLOCK = 1,
        LOADFLAG_COUNT = 2,
        LOADFLAG_DELETE = 3,
        LOADFLAG_DELETEALL = 4,
    };

    // Notices to the requester.
    static constexpr uint32_t kMsgLoaded = 0x19D0BE14;   // {u8 code, u8 error}, auto-save on
    static constexpr uint32_t kMsgCounted = 0xBAC241F1;  // {u32 count}
    static constexpr uint32_t kMsgDeleted = 0x6FD75814;  // {u8 deleted from the album}
    static constexpr uint32_t kMsgLoadDone = 0xF9FB0115; // {u8 code, u8 error}
    static constexpr uint32_t kMsgBlockDone = 0xD7FC468E;

    // A picture file's texture: the size a load of the album creates.
    static constexpr uint32_t kLoadTextureWidth = 512;
    static constexpr uint32_t kLoadTextureHeight = 256;

    FileManager_LoadModule(FileManager& manager, FileManager_SelectDeviceModule& selectDevice);
    ~FileManager_LoadModule() override;

    void OnSelectDeviceDone(DeviceStates_e state) override;
    // Takes a request's parameters and its flag before the module is
    // switched on.
    void SetLoadParams(const FileMgrMsgParameters& params, uint32_t flag);
    bool HasFlag(uint32_t flag) const { return (muiFlags & (1u << flag)) != 0; }

    static void AskRetryOperationAgainIfAnswerNo(bool ask);
    static void AskConfirmationAfterErrorOnDelete(bool ask) { mbConfirmDeleteDB = ask; }

    static inline bool mbAskRetry = false;
    static inline bool mbAskRetryAfterNo = false;
    static inline bool mbConfirmDeleteDB = false;
    static inline bool mbDeleteFromDBSavedAnswer = false;

protected:
    void OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState) override;
    void OnImageDone(uint8_t operation, uint8_t result) override;
    void OnAnswer(bool yes, uint32_t kind) override;
    uint32_t DoneState() const override { return STATE_LOADDONE; }
    uint32_t WaitState() const override { return STATE_WAIT; }

private:
    void EnterSelectDevice(uint32_t previous);
    void EnterCheckExisting(uint32_t previous);
    void EnterLoad(uint32_t previous);
    void EnterLoadBlock(uint32_t previous);
    void EnterFileCount(uint32_t previous);
    void EnterLoadDone(uint32_t previous);
    void EnterDelete(uint32_t previous);
    void EnterDeleteAllFiles(uint32_t previous);
    // The job's first state after the list: by the flags.
    void Dispatch();
    void ResetJob();
    void LoadFromAlbum(const char* name);
    void HandleFileLoaded(uint8_t result);
    void LoadError(uint32_t error);
    uint32_t MapServiceResult(uint8_t result) const;
    void AfterRetryDeclined();
    void Notify();
    void DestroyLoadTexture();

    uint32_t muiFlags = 0;
    bool mbDeletedFromAlbum = false;
    uint32_t muiCount = 0;
    // Block loads: files loaded, and the list position after the last one.
    uint32_t muiBlockLoaded = 0;
    uint32_t muiBlockNext = 0;
    uint32_t muiLoadTexture;
    // The file being loaded, for a delete the player asks for after it fails.
    char mszCurrentName[kNameSize] = {};
};
