// The picture files kept beside the save: photos of a save slot, stored
// either through the engine's save service as a 48-byte header and the image
// data (type 0) or as picture files written by the graphics service from a
// dynamic texture (type 1). Requests arrive as messages; one job (a load,
// block load, count, delete, delete-all or save) runs at a time in the load
// or save module, a step a frame, over the services, whose answers come back
// as messages. The names of the slot's files live in a table that goes into
// the save slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_LoadModule.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_Module.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_SaveModule.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_SelectDeviceModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

struct BaseArgs;

class FileManager : public BaseLogic {
public:
    using FileType_e = FileManager_Module::FileType_e;
    static constexpr FileType_e FILETYPE_IMAGE = FileManager_Module::FILETYPE_IMAGE;
    static constexpr FileType_e FILETYPE_DYNAMICTEXTURE = FileManager_Module::FILETYPE_DYNAMICTEXTURE;
    static constexpr FileType_e FILETYPE_SLOT = FileManager_Module::FILETYPE_SLOT;
    using FileMgrMsgParameters = FileManager_Module::FileMgrMsgParameters;

    enum Job_e : uint8_t { JOB_NONE = 0, JOB_LOAD = 1, JOB_SAVE = 2 };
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
    static constexpr uint32_t kIndicatorTimerId = FileManager_Module::kIndicatorTimerId;

    static constexpr size_t kHeaderSize = 48;
    static constexpr uint32_t kHeaderVersion = 1;
    // The largest side a stored picture may claim.
    static constexpr uint32_t kMaxPictureSide = 1024;
    static constexpr uint32_t kRawBytesPerPixel = 4;
    static constexpr uint32_t kFormatRaw = 0;
    // Total size of a record of a dynamic texture.
    static constexpr uint32_t kDynamicTextureRecordSize = 68;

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

    // The job whose module runs or is about to run.
    Job_e GetJob() const;
    // The running module's state, or its no-state value.
    uint32_t GetStep() const;
    // Called by a module that has ended its job: the manager goes idle.
    void OnJobDone();

    FileManager_LoadModule& GetLoadModule() { return mLoadModule; }
    FileManager_SaveModule& GetSaveModule() { return mSaveModule; }
    FileManager_SelectDeviceModule& GetSelectDeviceModule() { return mSelectDeviceModule; }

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
    // A checked header of a stored file becomes the record, without data.
    static void TakeLoadedRecord(const FileData& header);
    // The texture a picture was loaded into becomes the record.
    static void TakeLoadedTexture(uint32_t texture);

    static FileData smFileData;
    static inline uint32_t smuiFileDataSize = kHeaderSize;
    static inline GameObjHandle smhFileManager = kNoGameObjHandle;

private:
    // A module runs or is about to be switched on.
    bool IsBusy() const;
    void RequestLoad(uint32_t flag, const FileMgrMsgParameters* params);
    void RequestSave(const FileMgrMsgParameters* params);

    // Declared in this order so that the select-device module, registered
    // under the others, goes first.
    FileManager_LoadModule mLoadModule;
    FileManager_SaveModule mSaveModule;
    FileManager_SelectDeviceModule mSelectDeviceModule;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateFileManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
