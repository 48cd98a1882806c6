/*
 * Serves requests to load, count, delete and save picture files, and keeps the one shared record
 * of the file in hand. HandleMessage passes a request to RequestLoad or RequestSave, which refuse
 * it if a module is running or pending; otherwise they give the parameters to the load or save
 * module and switch it into the single slot, until OnJobDone returns the manager to idle. The
 * static record owns an image buffer or a texture, its kind telling which, so old content must be
 * released before it is replaced. A save works on the current record, so SetFileData has to come
 * before SaveFile.
 */
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"

#include <cstring>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using SGM = SaveGameManager;
using SGModule = SaveGameManager_Module;
using Load = FileManager_LoadModule;
using Save = FileManager_SaveModule;

constexpr uint32_t kStateCount = 1;
constexpr uint32_t kIdleState = 0;
constexpr uint32_t kSlot = 0;
constexpr uint32_t kPackagePausableNone = 0;
constexpr uint32_t kNoTexture = static_cast<uint32_t>(kNoDynamicTexture);

// The file data is static and may be cleared once the engine has gone.
void DestroyTexture(uint32_t texture)
{
    if (texture != kNoTexture && gpAPIGraphics != nullptr)
        gpAPIGraphics->DynamicTextureDestroy(static_cast<DynamicTextureHandle>(texture));
}

} // namespace

FileManager::FileData FileManager::smFileData;

BaseObject* GLInstanciateFileManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FileManager>(args, first, second);
}

// --- File records -------------------------------------------------------------------------

void FileManager::FileData::WriteHeader(uint8_t* out) const
{
    // The field order is the file format and must match ReadFile. Version, size, kind and padding
    // take 12 bytes and the fields after the time 28, which leaves 8 of the 48 for the time.
    SaveRecordWriter header(out, kHeaderSize);
    header.U32(muiVersion).U32(muiHeaderSize).U8(muiKind).Pad(3);
    SysTimeRecord::Write(header, mTime);
    header.U32(muiTexture).U16(muiWidth).U16(muiHeight);
    header.U32(static_cast<uint32_t>(kHeaderSize));
    header.U32(muiSize).U32(muiFormat).U32(muiField40).U32(muiField44);
}

bool FileManager::FileData::ReadFile(const uint8_t* file, size_t size, uint32_t type)
{
    if (file == nullptr || size < kHeaderSize)
        return false;
    SaveRecordReader header(file, kHeaderSize);
    // Parsed into a local record, so a file that fails a check leaves this one unchanged.
    FileData read;
    read.muiVersion = header.U32();
    read.muiHeaderSize = header.U32();
    read.muiKind = header.U8();
    header.Skip(3);
    SysTimeRecord::Read(header, read.mTime);
    read.muiTexture = header.U32();
    read.muiWidth = header.U16();
    read.muiHeight = header.U16();
    // The stored data offset is read only to move past it.
    header.U32();
    read.muiSize = header.U32();
    read.muiFormat = header.U32();
    read.muiField40 = header.U32();
    read.muiField44 = header.U32();
    if (read.muiVersion != kHeaderVersion || read.muiHeaderSize != kHeaderSize || read.muiKind != type)
        return false;
    if (read.muiKind == KIND_IMAGE) {
        // The data must be exactly what follows the header, of a picture
        // a texture can hold.
        if (size - kHeaderSize != read.muiSize || read.muiSize == 0)
            return false;
        if (read.muiWidth == 0 || read.muiHeight == 0 || read.muiWidth > kMaxPictureSide ||
            read.muiHeight > kMaxPictureSide)
            return false;
        // A raw picture must have exactly four bytes per pixel: 64 by 32 needs 8192. With both
        // sides capped at 1024 the product is at most 4194304, well inside 32 bits. Other formats
        // are not measured against their dimensions.
        if (read.muiFormat == kFormatRaw &&
            read.muiSize != static_cast<uint32_t>(read.muiWidth) * read.muiHeight * kRawBytesPerPixel)
            return false;
    }
    read.mpData = nullptr;
    *this = read;
    return true;
}

void FileManager::SetFileData(const ImageFileData& image)
{
    ClearFileData();
    smFileData.muiKind = KIND_IMAGE;
    gpAPIEngine->GetSysClock(&smFileData.mTime);
    smFileData.muiWidth = image.muiWidth;
    smFileData.muiHeight = image.muiHeight;
    smFileData.muiSize = image.muiSize;
    smFileData.muiFormat = image.muiFormat;
    // The request carries no pixels, so the buffer starts uninitialised and has to be filled
    // through the record's mpData.
    smFileData.mpData = image.muiSize != 0 ? new uint8_t[image.muiSize] : nullptr;
    smuiFileDataSize = static_cast<uint32_t>(kHeaderSize) + image.muiSize;
}

void FileManager::SetFileData(const DynamicTextureFileData& texture)
{
    ClearFileData();
    smFileData.muiKind = KIND_DYNAMICTEXTURE;
    gpAPIEngine->GetSysClock(&smFileData.mTime);
    // The record takes the texture over: the next ClearFileData destroys it.
    smFileData.muiTexture = texture.muiTexture;
    smFileData.muiFormat = texture.muiFormat;
    smuiFileDataSize = kDynamicTextureRecordSize;
}

void FileManager::SetFileData(const FileData* record)
{
    // Passing the shared record itself must do nothing, since clearing it would release the very
    // content to be copied.
    if (record == nullptr || record == &smFileData)
        return;
    ClearFileData();
    if (record->muiKind == KIND_IMAGE) {
        smFileData = *record;
        // The struct copy above also copied the caller's pointer. Replacing it with a new buffer
        // keeps the two records from owning, and later freeing, the same memory.
        smFileData.mpData = record->muiSize != 0 ? new uint8_t[record->muiSize] : nullptr;
        if (smFileData.mpData != nullptr && record->mpData != nullptr)
            std::memcpy(smFileData.mpData, record->mpData, record->muiSize);
        smuiFileDataSize = static_cast<uint32_t>(kHeaderSize) + record->muiSize;
        return;
    }
    if (record->muiKind == KIND_DYNAMICTEXTURE) {
        // The texture handle is taken without duplicating the texture, so this record will destroy
        // it when cleared.
        smFileData = *record;
        smFileData.mpData = nullptr;
        smuiFileDataSize = kDynamicTextureRecordSize;
        return;
    }
    smFileData.muiVersion = record->muiVersion;
    smFileData.muiHeaderSize = record->muiHeaderSize;
    smFileData.muiKind = record->muiKind;
}

void FileManager::ClearFileData()
{
    // The kind decides what is released, so it must always agree with the content. The reset to
    // KIND_NONE afterwards makes a second call harmless.
    if (smFileData.muiKind == KIND_IMAGE)
        delete[] smFileData.mpData;
    else if (smFileData.muiKind == KIND_DYNAMICTEXTURE)
        DestroyTexture(smFileData.muiTexture);
    smFileData = FileData{};
    smuiFileDataSize = kHeaderSize;
}

void FileManager::TakeLoadedRecord(const FileData& header)
{
    // The header must be a separate object from the shared record, which is wiped here before the
    // copy.
    ClearFileData();
    smFileData = header;
    smFileData.mpData = nullptr;
    // The size counts the whole file although no image data is held yet: 8192 bytes of data give
    // 8240.
    smuiFileDataSize = header.muiKind == KIND_DYNAMICTEXTURE ? kDynamicTextureRecordSize
                                                             : static_cast<uint32_t>(kHeaderSize) + header.muiSize;
}

void FileManager::TakeLoadedTexture(uint32_t texture)
{
    // Only the old content is released here. ClearFileData would also wipe the time, dimensions
    // and format, which stay valid for the picture now held as a texture.
    if (smFileData.muiKind == KIND_IMAGE)
        delete[] smFileData.mpData;
    else if (smFileData.muiKind == KIND_DYNAMICTEXTURE)
        DestroyTexture(smFileData.muiTexture);
    smFileData.mpData = nullptr;
    smFileData.muiKind = KIND_DYNAMICTEXTURE;
    smFileData.muiTexture = texture;
    smuiFileDataSize = kDynamicTextureRecordSize;
}

bool FileManager::SaveFile(FileType_e type, uint32_t index, GameObjHandle requester)
{
    // A result of true means that the request was sent, not that the file was saved; the outcome
    // reaches the requester as a message.
    if (!SGM::IsAutoSave())
        return false;
    FileMgrMsgParameters params{requester, type, index, 0, 0};
    if (params.mhRequester == kNoGameObjHandle)
        params.mhRequester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    gpAPILogic->SendMessage(smhFileManager, nullptr, kMsgSave, &params);
    return true;
}

// --- Object -------------------------------------------------------------------------------

FileManager::FileManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mLoadModule(*this, mSelectDeviceModule), mSaveModule(*this, mSelectDeviceModule)
{
    // The idle state has no functions at all: the work is done by the modules, and this state is
    // just where the manager rests between jobs.
    SetStateFn(kIdleState, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoState);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhFileManager = mhSelf;
}

FileManager::~FileManager()
{
    // The shared handle may by now belong to a newer manager, whose registration must survive this
    // one's destruction.
    if (smhFileManager == mhSelf) {
        smhFileManager = kNoGameObjHandle;
        SaveDataManager::UnregisterFileManager();
    }
}

void FileManager::Init()
{
    BaseLogic::Init();
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableNone);
    mLoadModule.RegisterOwner(this, nullptr, kSelf);
    mSaveModule.RegisterOwner(this, nullptr, kSelf);
    ClearFileData();
    SetNextState(kNoState, kSlot);
    SaveDataManager::RegisterFileManager(mhSelf);
}

uint32_t FileManager::HandleMessage(uint32_t id, void* data)
{
    // The cast is meaningful for the request messages alone; other messages carry different data,
    // so params must not be read in their cases.
    const auto* params = static_cast<const FileMgrMsgParameters*>(data);
    switch (id) {
    case kMsgLoad:
        RequestLoad(Load::LOADFLAG_ONE, params);
        return 1;
    case kMsgLoadBlock:
        RequestLoad(Load::LOADFLAG_BLOCK, params);
        return 1;
    case kMsgCount:
        RequestLoad(Load::LOADFLAG_COUNT, params);
        return 1;
    case kMsgDelete:
        RequestLoad(Load::LOADFLAG_DELETE, params);
        return 1;
    case kMsgSave:
        RequestSave(params);
        return 1;
    case kMsgDeleteAll: {
        // With auto-save off the message is still consumed, but nothing is deleted.
        if (!SGM::IsAutoSave())
            return 1;
        SGM::TakeSaveService();
        // No requester is named, so nobody is waiting for the result of this job.
        const FileMgrMsgParameters all{kNoGameObjHandle, FILETYPE_SLOT, 0, 0, 0};
        RequestLoad(Load::LOADFLAG_DELETEALL, &all);
        return 1;
    }
    case kMsgDeviceUnselected:
    case kMsgDeviceUnselected2:
        SGM::smbDeviceSelected = false;
        return 1;
    case SaveDataManager::kMsgGetDataToSave:
        // The table of file names is copied out whole for the save slot; kMsgSetLoadedData is the
        // way back in.
        if (data != nullptr)
            *static_cast<FileManagerSaveData*>(data) = FileManager_Module::smFileManagerSaveData;
        return 1;
    case SaveDataManager::kMsgSetLoadedData:
        if (data != nullptr)
            FileManager_Module::SetLoadedTable(*static_cast<const FileManagerSaveData*>(data));
        return 1;
    // Result notices of the jobs, which can arrive here when the manager itself was the requester.
    // They need no action and are marked as handled.
    case Load::kMsgLoaded:
    case FileManager_Module::kMsgDoneNoSave:
    case Load::kMsgDeleted:
    case Load::kMsgCounted:
    case Load::kMsgBlockDone:
    case Load::kMsgLoadDone:
    case Save::kMsgSaved:
        return 1;
    // The running job's: its module takes them.
    case GOTimer::kMsgTimerFired:
    case SGModule::kMsgCancel:
    case SGModule::kMsgPopupAnswer:
    case SGModule::kMsgServiceSaved:
    case SGModule::kMsgServiceLoaded:
    case SGModule::kMsgServiceDeleted:
    case SGModule::kMsgServiceListed:
    case SGModule::kMsgDeviceSelectionDone:
    case FileManager_Module::kMsgImageDone:
    case FileManager_Module::kMsgImageFileName:
        return 0;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

FileManager::Job_e FileManager::GetJob() const
{
    const BaseObject* module = GetCurrentModule(kSlot);
    // A pending module takes precedence over the running one, so a job is reported from the moment
    // it is requested.
    if (GetNextModule(kSlot) != nullptr)
        module = GetNextModule(kSlot);
    if (module == &mLoadModule)
        return JOB_LOAD;
    if (module == &mSaveModule)
        return JOB_SAVE;
    return JOB_NONE;
}

uint32_t FileManager::GetStep() const
{
    // Unlike GetJob this looks at the running module alone, so a job that is still pending has no
    // step yet.
    const BaseObject* module = GetCurrentModule(kSlot);
    return module != nullptr ? module->GetCurrentState(kSlot) : kNoState;
}

bool FileManager::IsBusy() const
{
    return GetCurrentModule(kSlot) != nullptr || GetNextModule(kSlot) != nullptr;
}

void FileManager::RequestLoad(uint32_t flag, const FileMgrMsgParameters* params)
{
    if (params == nullptr)
        return;
    if (IsBusy()) {
        // One job at a time: the requester hears at once that nothing ran.
        uint8_t refused[2] = {FileManager_Module::LOADERROR_OTHER, 1};
        gpAPILogic->SendMessage(params->mhRequester, nullptr, Load::kMsgLoadDone, refused);
        return;
    }
    // The parameters go in before the module is switched on, so they are in place when its first
    // state runs. From then on IsBusy sees the pending module and refuses further requests.
    mLoadModule.SetLoadParams(*params, flag);
    SetNextModule(&mLoadModule, kSlot);
}

void FileManager::RequestSave(const FileMgrMsgParameters* params)
{
    if (params == nullptr)
        return;
    if (IsBusy()) {
        // The refusal names the file's index, so a requester with several saves can tell which one
        // did not run.
        Save::SavedNotice refused{params->muiIndex, 1};
        gpAPILogic->SendMessage(params->mhRequester, nullptr, Save::kMsgDoneNoSave, &refused);
        return;
    }
    mSaveModule.SetSaveParams(*params);
    SetNextModule(&mSaveModule, kSlot);
}

void FileManager::OnJobDone()
{
    // Through the idle state, so that the module leaves the slot.
    SetNextState(kIdleState, kSlot);
}
