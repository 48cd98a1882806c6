// The picture files kept beside the save: photos of a save slot, stored
// either through the engine's save service as a 48-byte header and the image
// data (type 0) or as picture files written by the graphics service from a
// dynamic texture (type 1). Requests arrive as messages; one job (a load,
// block load, count, delete, delete-all or save) runs at a time as steps over
// the services, whose answers come back as messages. The names of the slot's
// files live in a table that goes into the save slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

struct BaseArgs;

class FileManager : public BaseLogic {
public:
    enum FileType_e : uint32_t { FILETYPE_IMAGE = 0, FILETYPE_DYNAMICTEXTURE = 1, FILETYPE_SLOT = 2 };
    // Bit numbers of the load job's flags.
    enum FileManagerLoadFlags_e : uint32_t {
        LOADFLAG_ONE = 0,
        LOADFLAG_BLOCK = 1,
        LOADFLAG_COUNT = 2,
        LOADFLAG_DELETE = 3,
        LOADFLAG_DELETEALL = 4,
    };
    enum Job_e : uint8_t { JOB_NONE = 0, JOB_LOAD = 1, JOB_SAVE = 2 };
    enum Step_e : uint8_t {
        STEP_IDLE = 0,
        STEP_LIST = 1,
        STEP_LOAD = 2,
        STEP_LOADBLOCK = 3,
        STEP_DELETE = 6,
        STEP_DELETEALL = 7,
        STEP_SAVE = 9,
        STEP_ASKING = 10,
        STEP_WAIT = 11,
    };
    // Content kinds of a file record.
    enum FileDataKind_e : uint8_t { KIND_IMAGE = 0, KIND_DYNAMICTEXTURE = 1, KIND_NONE = 2 };

    // Requests: FileMgrMsgParameters.
    static constexpr uint32_t kMsgLoad = 0x139309A9;
    static constexpr uint32_t kMsgLoadBlock = 0xEACAA0C4;
    static constexpr uint32_t kMsgCount = 0x15C242F8;
    static constexpr uint32_t kMsgDelete = 0xCAEABB01;
    static constexpr uint32_t kMsgSave = 0x63F3D76A;
    // New game from scratch in the current slot: its files go.
    static constexpr uint32_t kMsgDeleteAll = 0xBC0C941A;
    static constexpr uint32_t kMsgDeviceUnselected = 29;
    static constexpr uint32_t kMsgDeviceUnselected2 = 0x3914D2B0;
    // Notices to the requester.
    static constexpr uint32_t kMsgLoaded = 0x19D0BE14;     // {u8 code, u8 error}, auto-save on
    static constexpr uint32_t kMsgDoneNoSave = 0x1B991ADD; // load or save notice, auto-save off
    static constexpr uint32_t kMsgCounted = 0xBAC241F1;    // {u32 count}
    static constexpr uint32_t kMsgDeleted = 0x6FD75814;    // {u8 deleted from the album}
    static constexpr uint32_t kMsgLoadDone = 0xF9FB0115;   // {u8 code, u8 error}
    static constexpr uint32_t kMsgBlockDone = 0xD7FC468E;
    static constexpr uint32_t kMsgSaved = 0xC6F8D6B6;       // {u32 index, u8 error}
    static constexpr uint32_t kMsgPopupAnswer = 0xB760215C; // {u32 answer (0 yes), u32 kind}
    // Service notices: save {u8 result, u8 device state}; graphics
    // {u8 operation, u8 result} and {char[260] name of the written file}.
    static constexpr uint32_t kMsgServiceSaved = 9;
    static constexpr uint32_t kMsgServiceLoaded = 10;
    static constexpr uint32_t kMsgServiceDeleted = 23;
    static constexpr uint32_t kMsgServiceListed = 26;
    static constexpr uint32_t kMsgImageDone = 158;
    static constexpr uint32_t kMsgImageFileName = 163;
    static constexpr uint8_t kImageOperationDelete = 7;
    static constexpr uint8_t kImageSuccess = 5;
    static constexpr uint32_t kIndicatorTimerId = 0xF11E;
    static constexpr float kIndicatorSeconds = 1.0f;

    static constexpr uint32_t kMaxFiles = FileManagerSaveData::kFileCount;
    static constexpr uint32_t kNameSize = FileManagerSaveData::kNameSize;
    static constexpr size_t kHeaderSize = 48;
    static constexpr uint32_t kHeaderVersion = 1;
    // A picture file's texture: the size a load creates, and the largest
    // side a stored picture may claim.
    static constexpr uint32_t kLoadTextureWidth = 512;
    static constexpr uint32_t kLoadTextureHeight = 256;
    static constexpr uint32_t kMaxPictureSide = 1024;
    static constexpr uint32_t kRawBytesPerPixel = 4;
    static constexpr uint32_t kFormatRaw = 0;
    // Total sizes of a record without image data.
    static constexpr uint32_t kDynamicTextureRecordSize = 68;

    // Pop-up kinds.
    static constexpr uint32_t kPopupFailure = 2;
    static constexpr uint32_t kPopupDeviceSelectionFailed = 8;
    static constexpr uint32_t kPopupWrongFile = 15;
    static constexpr uint32_t kPopupConfirmDelete = 22;
    static constexpr uint32_t kPopupConfirmDeleteFromAlbum = 30;
    static constexpr uint32_t kPopupRetry = 31;

    struct FileMgrMsgParameters {
        GameObjHandle mhRequester;
        uint32_t muiType;
        uint32_t muiIndex;
        // Files to load in a block.
        uint32_t muiCount;
        // 0 keep the device; 1 forget it; 2 forget it and show the menu.
        uint32_t muiDeviceBehaviour;
    };

    struct PopupAnswer {
        uint32_t muiAnswer;
        uint32_t muiKind;
    };

    struct ImageFileData {
        uint16_t muiWidth;
        uint16_t muiHeight;
        uint32_t muiSize;
        uint32_t muiFormat;
    };

    struct DynamicTextureFileData {
        uint32_t muiTexture;
        uint32_t muiFormat;
    };

    // The file being saved or just loaded; its first 48 bytes are the header
    // of a type-0 file. The image data stays in memory beside it.
    struct FileData {
        uint32_t muiVersion = kHeaderVersion;
        uint32_t muiHeaderSize = kHeaderSize;
        uint8_t muiKind = KIND_NONE;
        SysTime mTime{};
        uint32_t muiTexture = 0xFFFFFFFF;
        uint16_t muiWidth = 0;
        uint16_t muiHeight = 0;
        uint32_t muiSize = 0;
        uint32_t muiFormat = 0;
        uint32_t muiField40 = 0;
        uint32_t muiField44 = 0;
        uint8_t* mpData = nullptr;

        // The header as stored: the data address word holds the data's
        // offset, never a pointer.
        void WriteHeader(uint8_t* out) const;
        // A stored file of size bytes: its header read and checked against
        // the requested type (version, header size, kind, dimensions and the
        // data that follows it); false for anything else.
        bool ReadFile(const uint8_t* file, size_t size, uint32_t type);
    };

    explicit FileManager(const BaseArgs* args);
    ~FileManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    Job_e GetJob() const { return meJob; }
    uint8_t GetStep() const { return muiStep; }

    // Asks for a save of the current record; false, and nothing sent, when
    // auto-save is off.
    static bool SaveFile(FileType_e type, uint32_t index, GameObjHandle requester);
    static void SetFileData(const ImageFileData& image);
    static void SetFileData(const DynamicTextureFileData& texture);
    // A loaded record: an image gets a buffer of its size (its bytes copied
    // when the record carries them), a texture is taken as it is, any other
    // kind keeps only the first three fields.
    static void SetFileData(const FileData* record);
    static void ClearFileData();
    static FileData* GetFileData() { return &smFileData; }
    static uint32_t GetFileDataSize() { return smuiFileDataSize; }

    // Name table. Names are compared whole.
    static uint32_t AddFilename(const char* name);
    static void DeleteFilename(uint32_t index);
    static bool CanAddFile() { return smFileManagerSaveData.muiCount < kMaxFiles; }
    // The type's full name of the file index in the current slot.
    static void CreateFileName(char* out, uint32_t type, uint32_t index);
    // The prefix every file of the type in the current slot starts with.
    static void CreateFileNameShort(char* out, uint32_t type);
    // Takes a table from a save slot: every name terminated, names that are
    // not this slot's pictures dropped, the count recomputed.
    static void SetLoadedTable(const FileManagerSaveData& data);

    static void AskRetryOperationAgainIfAnswerNo(bool ask);
    static void AskConfirmationAfterErrorOnDelete(bool ask) { mbConfirmDeleteDB = ask; }

    static FileData smFileData;
    static inline uint32_t smuiFileDataSize = kHeaderSize;
    static FileManagerSaveData smFileManagerSaveData;
    static inline GameObjHandle smhFileManager = kNoGameObjHandle;
    static inline bool mbAskRetry = false;
    static inline bool mbAskRetryAfterNo = false;
    static inline bool mbConfirmDeleteDB = false;
    static inline bool mbDeleteFromDBSavedAnswer = false;

private:
    void Request(Job_e job, uint32_t flag, const FileMgrMsgParameters* params);
    void Start();
    void RefreshList();
    void Dispatch();
    void LoadOne();
    void LoadNextOfBlock();
    void LoadFromAlbum(const char* name);
    void Count();
    void Delete();
    void DeleteNextOfSlot();
    void Save();
    void SaveToService();
    void OnLoaded(uint8_t result);
    void OnImageDone(uint8_t operation, uint8_t result);
    void OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState);
    void LoadError(uint32_t error);
    void SaveError(uint32_t error);
    uint32_t MapServiceLoadResult(uint8_t result) const;
    uint32_t MapServiceSaveResult(uint8_t result, uint8_t deviceState) const;
    void OnAnswer(const PopupAnswer& answer);
    void OnLoadAnswer(bool yes, uint32_t kind);
    void ShowAnswered(uint32_t kind);
    void AfterRetryDeclined();
    void StartIndicator();
    void StopIndicator();
    void Finish();
    void Done();
    void Notify();
    void PostNotice(uint32_t id, const void* data, uint32_t length);
    void ReleaseServiceData();
    void DestroyLoadTexture();
    bool HasFlag(uint32_t flag) const { return (muiFlags & (1u << flag)) != 0; }
    // Position in the service's list of the next name with the prefix, from
    // first; -1 when none.
    static int32_t FindListed(const char* prefix, uint32_t first);
    // The same in the name table, for pictures of the album.
    static int32_t FindInTable(const char* prefix, uint32_t first);

    Job_e meJob = JOB_NONE;
    uint8_t muiStep = STEP_IDLE;
    uint32_t muiFlags = 0;
    FileMgrMsgParameters mParams{};
    uint8_t muiErrorCode = 0;
    bool mbError = false;
    uint32_t muiPendingPopup = 0;
    bool mbDeletedFromAlbum = false;
    uint32_t muiCount = 0;
    // Block loads: files loaded, and the list position after the last one.
    uint32_t muiBlockLoaded = 0;
    uint32_t muiBlockNext = 0;
    uint32_t muiLoadTexture = 0xFFFFFFFF;
    // The file being loaded, for a delete the player asks for after it fails.
    char mszCurrentName[kNameSize] = {};
    // The file loaded by, or the buffer handed to, the save service.
    void* mpServiceData = nullptr;
    uint32_t muiTimer = 0;
    bool mbTimerRunning = false;
    uint32_t muiBusyKey = 0;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateFileManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
