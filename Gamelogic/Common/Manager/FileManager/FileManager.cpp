#include "Gamelogic/Common/Manager/FileManager/FileManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"
#include "Gamelogic/Common/Util/DynamicTextureStandIn.h"
#include "Gamelogic/Common/Util/HUDGameNameStandIn.h"
#include "Gamelogic/Common/Util/SaveGameHUDStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

using SGM = SaveGameManager;

constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr uint32_t kNoStates = 0;
constexpr uint32_t kNoBusyKey = 0;
constexpr uint32_t kAnswerYes = 0;
constexpr uint32_t kForgetDevice = 1;
constexpr uint32_t kForgetDeviceShowMenu = 2;
constexpr uint32_t kPackagePausableNone = 0;
constexpr uint32_t kRequestDone = 0;
constexpr uint32_t kRequestQueued = 1;
constexpr uint32_t kNoTexture = DynamicTextureStandIn::kNoTexture;
constexpr uint32_t kNoFrames = 0;
constexpr uint32_t kDisplayNameUnits = 256;

// Service results.
constexpr uint8_t kResultSuccess = 0;
constexpr uint8_t kResultFailed = 2;
constexpr uint8_t kResultCorrupt = 3;
constexpr uint8_t kResultNeedsFormat = 4;
constexpr uint8_t kResultDeviceError = 5;
constexpr uint8_t kResultNoDevice = 6;
constexpr uint8_t kResultNotFound = 7;
constexpr uint8_t kResultSucceededWithWarning = 8;

// Load errors and the pop-ups they show.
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

// Pop-ups of save errors 0 to 15; 0 shows none.
constexpr uint32_t kSaveErrorPopups[] = {0, 16, 2, 7, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29};
constexpr uint32_t kSaveErrorCount = sizeof(kSaveErrorPopups) / sizeof(kSaveErrorPopups[0]);

struct ResultMap {
    uint8_t muiFrom;
    uint32_t muiTo;
};
constexpr ResultMap kCodecLoadErrors[] = {
    {4, LOADERROR_OTHER},    {6, LOADERROR_ALBUMFULL}, {10, LOADERROR_NOTFOUNDINALBUM}, {11, LOADERROR_NEEDSFORMAT},
    {12, LOADERROR_CORRUPT}, {13, LOADERROR_NOSDCARD}, {18, LOADERROR_WRITEPROTECTED}};
constexpr ResultMap kCodecSaveErrors[] = {{6, 12}, {7, 9},  {8, 10}, {9, 13}, {10, 11}, {11, 1},
                                          {13, 8}, {14, 5}, {15, 6}, {16, 7}, {17, 4},  {18, 14}};
// Save failures while writing, by device state 2 to 6.
constexpr uint32_t kWriteFailureErrors[] = {5, 8, 6, 7, 4};
constexpr uint8_t kFirstWriteDeviceState = 2;
constexpr uint8_t kWriteDeviceStateCount = sizeof(kWriteFailureErrors) / sizeof(kWriteFailureErrors[0]);

template <size_t N>
uint32_t Map(const ResultMap (&table)[N], uint8_t result, uint32_t otherwise)
{
    for (const ResultMap& row : table)
        if (row.muiFrom == result)
            return row.muiTo;
    return otherwise;
}

// Pop-ups of load errors that wait for an answer.
constexpr uint32_t kPopupCorrupt = 13;
constexpr uint32_t kPopupNeedsFormat = 16;
constexpr uint32_t kPopupNoDevice = 7;
constexpr uint32_t kPopupAccess = 3;
constexpr uint32_t kPopupLoadWarning = 12;
constexpr uint32_t kPopupNoSdCard = 21;
constexpr uint32_t kPopupRetryAlbumFull = 26;
constexpr uint32_t kPopupRetryNotFound = 25;
constexpr uint32_t kPopupRetryWriteProtected = 28;

constexpr char kFamilyPrefix[] = "KVR300_File_";
constexpr char kImageNameFormat[] = "KVR300_File_Slot_%u_Image_%u%s";
constexpr char kImagePrefixFormat[] = "KVR300_File_Slot_%u_Image_%s";
constexpr char kSlotPrefixFormat[] = "KVR300_File_Slot_%u_%s";
constexpr char kTextureNameFormat[] = "i_%u_%u%s";
constexpr char kTexturePrefixFormat[] = "i_%u_%s";

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// True when the text after the prefix is a decimal number and nothing else.
bool IsNumberedName(const char* name, const char* prefix)
{
    if (!StartsWith(name, prefix))
        return false;
    const char* digits = name + std::strlen(prefix);
    if (*digits == '\0')
        return false;
    for (; *digits != '\0'; ++digits)
        if (*digits < '0' || *digits > '9')
            return false;
    return true;
}

struct SavedNotice {
    uint32_t muiIndex;
    uint8_t muiError;
};

uint32_t Slot()
{
    return SGM::smuiCurrentSaveSlot;
}

} // namespace

FileManager::FileData FileManager::smFileData;
FileManagerSaveData FileManager::smFileManagerSaveData;

BaseObject* GLInstanciateFileManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FileManager>(args, first, second);
}

// --- File records -------------------------------------------------------------------------

void FileManager::FileData::WriteHeader(uint8_t* out) const
{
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
    FileData read;
    read.muiVersion = header.U32();
    read.muiHeaderSize = header.U32();
    read.muiKind = header.U8();
    header.Skip(3);
    SysTimeRecord::Read(header, read.mTime);
    read.muiTexture = header.U32();
    read.muiWidth = header.U16();
    read.muiHeight = header.U16();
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
    smFileData.mpData = image.muiSize != 0 ? new uint8_t[image.muiSize] : nullptr;
    smuiFileDataSize = static_cast<uint32_t>(kHeaderSize) + image.muiSize;
}

void FileManager::SetFileData(const DynamicTextureFileData& texture)
{
    ClearFileData();
    smFileData.muiKind = KIND_DYNAMICTEXTURE;
    gpAPIEngine->GetSysClock(&smFileData.mTime);
    smFileData.muiTexture = texture.muiTexture;
    smFileData.muiFormat = texture.muiFormat;
    smuiFileDataSize = kDynamicTextureRecordSize;
}

void FileManager::SetFileData(const FileData* record)
{
    if (record == nullptr || record == &smFileData)
        return;
    ClearFileData();
    if (record->muiKind == KIND_IMAGE) {
        smFileData = *record;
        smFileData.mpData = record->muiSize != 0 ? new uint8_t[record->muiSize] : nullptr;
        if (smFileData.mpData != nullptr && record->mpData != nullptr)
            std::memcpy(smFileData.mpData, record->mpData, record->muiSize);
        smuiFileDataSize = static_cast<uint32_t>(kHeaderSize) + record->muiSize;
        return;
    }
    if (record->muiKind == KIND_DYNAMICTEXTURE) {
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
    if (smFileData.muiKind == KIND_IMAGE)
        delete[] smFileData.mpData;
    else if (smFileData.muiKind == KIND_DYNAMICTEXTURE && smFileData.muiTexture != kNoTexture)
        DynamicTextureStandIn::Destroy(smFileData.muiTexture);
    smFileData = FileData{};
    smuiFileDataSize = kHeaderSize;
}

// --- Name table ---------------------------------------------------------------------------

void FileManager::CreateFileName(char* out, uint32_t type, uint32_t index)
{
    if (type == FILETYPE_DYNAMICTEXTURE) {
        std::snprintf(out, kNameSize, kTextureNameFormat, Slot(), index, "");
        return;
    }
    std::snprintf(out, kNameSize, kImageNameFormat, Slot(), index, "");
}

void FileManager::CreateFileNameShort(char* out, uint32_t type)
{
    const char* format = type == FILETYPE_IMAGE            ? kImagePrefixFormat
                         : type == FILETYPE_DYNAMICTEXTURE ? kTexturePrefixFormat
                                                           : kSlotPrefixFormat;
    std::snprintf(out, kNameSize, format, Slot(), "");
}

uint32_t FileManager::AddFilename(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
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

void FileManager::DeleteFilename(uint32_t index)
{
    if (index >= kMaxFiles || smFileManagerSaveData.maNames[index][0] == '\0')
        return;
    std::memset(smFileManagerSaveData.maNames[index], 0, kNameSize);
    if (smFileManagerSaveData.muiCount > 0)
        --smFileManagerSaveData.muiCount;
}

void FileManager::SetLoadedTable(const FileManagerSaveData& data)
{
    smFileManagerSaveData = data;
    char images[kNameSize];
    char textures[kNameSize];
    CreateFileNameShort(images, FILETYPE_IMAGE);
    CreateFileNameShort(textures, FILETYPE_DYNAMICTEXTURE);
    for (char* name : smFileManagerSaveData.maNames) {
        name[kNameSize - 1] = '\0';
        if (!IsNumberedName(name, images) && !IsNumberedName(name, textures))
            std::memset(name, 0, kNameSize);
    }
    smFileManagerSaveData.Validate();
}

void FileManager::AskRetryOperationAgainIfAnswerNo(bool ask)
{
    mbAskRetryAfterNo = ask;
    mbAskRetry = true;
    mbDeleteFromDBSavedAnswer = true;
}

bool FileManager::SaveFile(FileType_e type, uint32_t index, GameObjHandle requester)
{
    if (!SGM::IsAutoSave())
        return false;
    FileMgrMsgParameters params{requester, type, index, 0, 0};
    if (params.mhRequester == kNoGameObjHandle)
        params.mhRequester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    gpAPILogic->SendMessage(smhFileManager, nullptr, kMsgSave, &params);
    return true;
}

int32_t FileManager::FindInTable(const char* prefix, uint32_t first)
{
    for (uint32_t i = first; i < kMaxFiles; ++i)
        if (IsNumberedName(smFileManagerSaveData.maNames[i], prefix))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FileManager::FindListed(const char* prefix, uint32_t first)
{
    const uint32_t listed = gpAPISaveGame->GetGameCount();
    const uint32_t count = listed < kMaxFiles ? listed : kMaxFiles;
    for (uint32_t i = first; i < count; ++i) {
        const char* name = gpAPISaveGame->GetGameFilename(i);
        if (name != nullptr && StartsWith(name, prefix))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// --- Object -------------------------------------------------------------------------------

FileManager::FileManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhFileManager = mhSelf;
}

FileManager::~FileManager()
{
    if (muiBusyKey != kNoBusyKey)
        GameStateManager::RemoveBusyFlag(muiBusyKey);
    ReleaseServiceData();
    DestroyLoadTexture();
    if (smhFileManager == mhSelf) {
        smhFileManager = kNoGameObjHandle;
        SaveDataManager::UnregisterFileManager();
    }
}

void FileManager::Init()
{
    BaseLogic::Init();
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableNone);
    ClearFileData();
    SaveDataManager::RegisterFileManager(mhSelf);
}

uint32_t FileManager::HandleMessage(uint32_t id, void* data)
{
    const auto* params = static_cast<const FileMgrMsgParameters*>(data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (id) {
    case kMsgLoad:
        Request(JOB_LOAD, LOADFLAG_ONE, params);
        return 1;
    case kMsgLoadBlock:
        Request(JOB_LOAD, LOADFLAG_BLOCK, params);
        return 1;
    case kMsgCount:
        Request(JOB_LOAD, LOADFLAG_COUNT, params);
        return 1;
    case kMsgDelete:
        Request(JOB_LOAD, LOADFLAG_DELETE, params);
        return 1;
    case kMsgSave:
        Request(JOB_SAVE, 0, params);
        return 1;
    case kMsgDeleteAll: {
        if (!SGM::IsAutoSave())
            return 1;
        const FileMgrMsgParameters all{kNoGameObjHandle, FILETYPE_SLOT, 0, 0, 0};
        Request(JOB_LOAD, LOADFLAG_DELETEALL, &all);
        return 1;
    }
    case kMsgDeviceUnselected:
    case kMsgDeviceUnselected2:
        SGM::smbDeviceSelected = false;
        return 1;
    case SaveDataManager::kMsgGetDataToSave:
        if (data != nullptr)
            *static_cast<FileManagerSaveData*>(data) = smFileManagerSaveData;
        return 1;
    case SaveDataManager::kMsgSetLoadedData:
        if (data != nullptr)
            SetLoadedTable(*static_cast<const FileManagerSaveData*>(data));
        return 1;
    case kMsgLoaded:
    case kMsgDoneNoSave:
    case kMsgDeleted:
    case kMsgCounted:
    case kMsgSaved:
    case kMsgBlockDone:
    case kMsgLoadDone:
        return 1;
    case kMsgPopupAnswer:
        if (data != nullptr && meJob != JOB_NONE && muiStep == STEP_ASKING)
            OnAnswer(*static_cast<const PopupAnswer*>(data));
        return 1;
    case kMsgServiceSaved:
    case kMsgServiceLoaded:
    case kMsgServiceDeleted:
    case kMsgServiceListed:
        if (bytes != nullptr && meJob != JOB_NONE)
            OnServiceNotice(id, bytes[0], bytes[1]);
        return 1;
    case kMsgImageDone:
        if (bytes != nullptr && meJob != JOB_NONE)
            OnImageDone(bytes[0], bytes[1]);
        return 1;
    case kMsgImageFileName:
        if (data != nullptr && meJob == JOB_SAVE) {
            char name[kNameSize];
            std::memcpy(name, data, kNameSize);
            name[kNameSize - 1] = '\0';
            AddFilename(name);
            for (uint32_t i = 0; i < kMaxFiles; ++i)
                if (std::strncmp(smFileManagerSaveData.maNames[i], name, kNameSize) == 0)
                    mParams.muiIndex = i;
        }
        return 1;
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer == nullptr || timer->id != kIndicatorTimerId)
            return BaseLogic::HandleMessage(id, data);
        mbTimerRunning = false;
        timer->reply = GOTimer::kReplyDelete;
        if (meJob != JOB_NONE && muiStep == STEP_WAIT)
            Done();
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// --- Jobs ---------------------------------------------------------------------------------

void FileManager::Request(Job_e job, uint32_t flag, const FileMgrMsgParameters* params)
{
    if (params == nullptr)
        return;
    if (meJob != JOB_NONE) {
        // One job at a time: the requester hears at once that nothing ran.
        if (job == JOB_SAVE) {
            SavedNotice refused{params->muiIndex, 1};
            gpAPILogic->SendMessage(params->mhRequester, nullptr, kMsgDoneNoSave, &refused);
            return;
        }
        uint8_t refused[2] = {LOADERROR_OTHER, 1};
        gpAPILogic->SendMessage(params->mhRequester, nullptr, kMsgLoadDone, refused);
        return;
    }
    meJob = job;
    muiFlags = job == JOB_LOAD ? 1u << flag : 0u;
    mParams = *params;
    Start();
}

void FileManager::Start()
{
    muiErrorCode = 0;
    mbError = false;
    mbDeletedFromAlbum = false;
    muiPendingPopup = 0;
    muiCount = 0;
    muiBlockLoaded = 0;
    muiBlockNext = 0;
    mszCurrentName[0] = '\0';
    if (mParams.muiDeviceBehaviour == kForgetDevice || mParams.muiDeviceBehaviour == kForgetDeviceShowMenu)
        SGM::smbDeviceSelected = false;
    if (mParams.muiDeviceBehaviour == kForgetDeviceShowMenu)
        SGM::smbForceDisplaySelectDeviceMenu = true;
    if (muiBusyKey == kNoBusyKey)
        muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_PHOTO);
    // The storage is always there on this platform.
    SGM::smbDeviceSelected = true;
    SGM::smbForceDisplaySelectDeviceMenu = false;
    StartIndicator();
    // Blocks and counts of stored files, and the slot's delete, read the
    // service's list; pictures of the album are known by the table.
    const bool listed =
        mParams.muiType != FILETYPE_DYNAMICTEXTURE && (HasFlag(LOADFLAG_BLOCK) || HasFlag(LOADFLAG_COUNT));
    if (meJob == JOB_LOAD && (listed || HasFlag(LOADFLAG_DELETEALL))) {
        RefreshList();
        return;
    }
    Dispatch();
}

void FileManager::RefreshList()
{
    muiStep = STEP_LIST;
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->RefreshGameList();
    if (answer == kRequestDone) {
        Dispatch();
        return;
    }
    if (answer != kRequestQueued)
        meJob == JOB_LOAD ? LoadError(MapServiceLoadResult(kResultFailed))
                          : SaveError(MapServiceSaveResult(kResultFailed, gpAPISaveGame->GetActiveDeviceState()));
}

void FileManager::Dispatch()
{
    if (meJob == JOB_SAVE) {
        Save();
        return;
    }
    if (HasFlag(LOADFLAG_DELETEALL))
        DeleteNextOfSlot();
    else if (HasFlag(LOADFLAG_BLOCK))
        LoadNextOfBlock();
    else if (HasFlag(LOADFLAG_COUNT))
        Count();
    else if (HasFlag(LOADFLAG_DELETE))
        Delete();
    else
        LoadOne();
}

void FileManager::LoadOne()
{
    muiStep = STEP_LOAD;
    if (mParams.muiType == FILETYPE_IMAGE) {
        // Asked by its whole name: the list holds only the first entries.
        CreateFileName(mszCurrentName, FILETYPE_IMAGE, mParams.muiIndex);
        SGM::TakeSaveService();
        const uint32_t answer = gpAPISaveGame->LoadGame(mszCurrentName);
        if (answer != kRequestQueued)
            LoadError(MapServiceLoadResult(static_cast<uint8_t>(answer)));
        return;
    }
    const char* name = mParams.muiIndex < kMaxFiles ? smFileManagerSaveData.maNames[mParams.muiIndex] : "";
    if (mParams.muiType != FILETYPE_DYNAMICTEXTURE || name[0] == '\0') {
        ClearFileData();
        LoadError(LOADERROR_NOTFOUND);
        return;
    }
    LoadFromAlbum(name);
}

void FileManager::LoadNextOfBlock()
{
    muiStep = STEP_LOADBLOCK;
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
        muiFlags &= ~(1u << LOADFLAG_BLOCK);
        ClearFileData();
        muiErrorCode = LOADERROR_NOTFOUND;
        mbError = true;
        Finish();
        return;
    }
    muiBlockNext = static_cast<uint32_t>(found) + 1;
    ++muiBlockLoaded;
    if (muiBlockLoaded >= mParams.muiCount)
        muiFlags &= ~(1u << LOADFLAG_BLOCK);
    if (album) {
        LoadFromAlbum(smFileManagerSaveData.maNames[found]);
        return;
    }
    std::snprintf(mszCurrentName, kNameSize, "%s", gpAPISaveGame->GetGameFilename(static_cast<uint32_t>(found)));
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->LoadGame(mszCurrentName);
    if (answer != kRequestQueued)
        LoadError(MapServiceLoadResult(static_cast<uint8_t>(answer)));
}

void FileManager::LoadFromAlbum(const char* name)
{
    std::snprintf(mszCurrentName, kNameSize, "%s", name);
    muiLoadTexture = DynamicTextureStandIn::Create(kLoadTextureWidth, kLoadTextureHeight, smFileData.muiFormat);
    const uint8_t answer = DynamicTextureStandIn::LoadFromFile(muiLoadTexture, name, smFileData.muiFormat);
    if (answer != DynamicTextureStandIn::kQueued)
        LoadError(Map(kCodecLoadErrors, answer, LOADERROR_OTHER));
}

void FileManager::Count()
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

void FileManager::Delete()
{
    muiStep = STEP_DELETE;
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
    const bool album = std::strncmp(name, kFamilyPrefix, sizeof(kFamilyPrefix) - 1) != 0;
    if (name[0] == '\0') {
        LoadError(LOADERROR_NOTFOUND);
        return;
    }
    if (album) {
        const uint8_t answer = DynamicTextureStandIn::DeleteFile(name);
        if (answer != DynamicTextureStandIn::kQueued)
            LoadError(Map(kCodecLoadErrors, answer, LOADERROR_OTHER));
        return;
    }
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->DeleteGame(name);
    if (answer != kRequestQueued)
        LoadError(MapServiceLoadResult(static_cast<uint8_t>(answer)));
}

// Only the current slot's files: the other slots keep their pictures.
void FileManager::DeleteNextOfSlot()
{
    muiStep = STEP_DELETEALL;
    char prefix[kNameSize];
    CreateFileNameShort(prefix, FILETYPE_SLOT);
    const int32_t found = FindListed(prefix, 0);
    if (found < 0) {
        Finish();
        return;
    }
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->DeleteGame(gpAPISaveGame->GetGameFilename(static_cast<uint32_t>(found)));
    if (answer != kRequestQueued)
        LoadError(MapServiceLoadResult(static_cast<uint8_t>(answer)));
}

void FileManager::Save()
{
    muiStep = STEP_SAVE;
    char name[kNameSize];
    CreateFileName(name, mParams.muiType, mParams.muiIndex);
    bool listed = false;
    for (uint32_t i = 0; i < kMaxFiles && !listed; ++i)
        listed = std::strncmp(smFileManagerSaveData.maNames[i], name, kNameSize) == 0;
    if (!listed && !CanAddFile()) {
        SaveError(SAVEERROR_TABLEFULL);
        return;
    }
    if (mParams.muiType == FILETYPE_DYNAMICTEXTURE) {
        const uint8_t answer = DynamicTextureStandIn::SaveToFile(smFileData.muiTexture, smFileData.muiFormat);
        if (answer != DynamicTextureStandIn::kQueued)
            SaveError(Map(kCodecSaveErrors, answer, SAVEERROR_OTHER));
        return;
    }
    if (smFileData.muiKind == KIND_DYNAMICTEXTURE) {
        // The texture is encoded first; its image comes with message 158.
        const uint8_t answer = DynamicTextureStandIn::SaveImage(smFileData.muiTexture, smFileData.muiFormat);
        if (answer != DynamicTextureStandIn::kQueued)
            SaveError(Map(kCodecSaveErrors, answer, SAVEERROR_OTHER));
        return;
    }
    SaveToService();
}

void FileManager::SaveToService()
{
    char name[kNameSize];
    CreateFileName(name, FILETYPE_IMAGE, mParams.muiIndex);
    const uint32_t size = static_cast<uint32_t>(kHeaderSize) + smFileData.muiSize;
    ReleaseServiceData();
    auto* buffer = static_cast<uint8_t*>(gpAPISaveGame->AllocSaveGameData(size));
    if (buffer == nullptr) {
        SaveError(MapServiceSaveResult(kResultFailed, gpAPISaveGame->GetActiveDeviceState()));
        return;
    }
    mpServiceData = buffer;
    smFileData.WriteHeader(buffer);
    if (smFileData.mpData != nullptr)
        std::memcpy(buffer + kHeaderSize, smFileData.mpData, smFileData.muiSize);
    char16_t displayName[kDisplayNameUnits];
    HUDGameNameStandIn::Format(displayName, kDisplayNameUnits);
    SGM::TakeSaveService();
    const uint32_t answer = gpAPISaveGame->SaveGame(name, displayName, 0, buffer, size, SAVEGAME_FLAGS_NONE);
    if (answer != kRequestQueued)
        SaveError(MapServiceSaveResult(static_cast<uint8_t>(answer), gpAPISaveGame->GetActiveDeviceState()));
}

// --- Answers of the services --------------------------------------------------------------

void FileManager::OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState)
{
    const bool ok = result == kResultSuccess;
    if (meJob == JOB_SAVE) {
        if (id == kMsgServiceSaved && ok) {
            ReleaseServiceData();
            Finish();
        } else if (!ok && (id == kMsgServiceSaved || id == kMsgServiceListed)) {
            SaveError(MapServiceSaveResult(result, deviceState));
        }
        return;
    }
    switch (id) {
    case kMsgServiceListed:
        if (muiStep != STEP_LIST)
            return;
        ok ? Dispatch() : LoadError(MapServiceLoadResult(result));
        return;
    case kMsgServiceLoaded:
        if (muiStep == STEP_LOAD || muiStep == STEP_LOADBLOCK)
            OnLoaded(result);
        return;
    case kMsgServiceDeleted:
        if (!ok) {
            LoadError(MapServiceLoadResult(result));
        } else if (muiStep == STEP_DELETEALL) {
            RefreshList();
        } else if (muiStep == STEP_DELETE) {
            mbDeletedFromAlbum = true;
            Finish();
        }
        return;
    default:
        return;
    }
}

void FileManager::OnLoaded(uint8_t result)
{
    if (result != kResultSuccess && result != kResultSucceededWithWarning) {
        LoadError(MapServiceLoadResult(result));
        return;
    }
    uint32_t size = 0;
    mpServiceData = gpAPISaveGame->GetLoadedGameData(&size);
    FileData loaded;
    if (!loaded.ReadFile(static_cast<const uint8_t*>(mpServiceData), mpServiceData != nullptr ? size : 0,
                         mParams.muiType == FILETYPE_DYNAMICTEXTURE ? KIND_DYNAMICTEXTURE : KIND_IMAGE)) {
        ReleaseServiceData();
        mbError = true;
        StopIndicator();
        ShowAnswered(kPopupWrongFile);
        return;
    }
    if (loaded.muiKind == KIND_DYNAMICTEXTURE) {
        ClearFileData();
        smFileData = loaded;
        smFileData.muiTexture = kNoTexture;
        smuiFileDataSize = kDynamicTextureRecordSize;
        ReleaseServiceData();
        Finish();
        return;
    }
    // The picture goes into a texture of its size; the codec reports.
    ClearFileData();
    smFileData = loaded;
    smuiFileDataSize = static_cast<uint32_t>(kHeaderSize) + loaded.muiSize;
    muiLoadTexture = DynamicTextureStandIn::Create(loaded.muiWidth, loaded.muiHeight, loaded.muiFormat);
    const uint8_t answer = DynamicTextureStandIn::LoadImage(
        muiLoadTexture, static_cast<const uint8_t*>(mpServiceData) + kHeaderSize, loaded.muiSize, loaded.muiFormat);
    if (answer != DynamicTextureStandIn::kQueued)
        LoadError(Map(kCodecLoadErrors, answer, LOADERROR_OTHER));
    if (result == kResultSucceededWithWarning)
        HUDPopupManager::ShowError(kPopupLoadWarning, kNoGameObjHandle);
}

void FileManager::OnImageDone(uint8_t operation, uint8_t result)
{
    const bool ok = result == kImageSuccess;
    if (meJob == JOB_SAVE) {
        if (!ok) {
            SaveError(Map(kCodecSaveErrors, result, SAVEERROR_OTHER));
            return;
        }
        if (mParams.muiType == FILETYPE_DYNAMICTEXTURE)
            Finish();
        else
            SaveToService();
        return;
    }
    if (operation == kImageOperationDelete) {
        if (!ok) {
            LoadError(Map(kCodecLoadErrors, result, LOADERROR_OTHER));
            return;
        }
        mbDeletedFromAlbum = true;
        Finish();
        return;
    }
    if (!ok) {
        LoadError(Map(kCodecLoadErrors, result, LOADERROR_OTHER));
        return;
    }
    // The texture now holds the picture: the record keeps it.
    if (smFileData.muiKind == KIND_IMAGE)
        delete[] smFileData.mpData;
    else if (smFileData.muiKind == KIND_DYNAMICTEXTURE && smFileData.muiTexture != kNoTexture)
        DynamicTextureStandIn::Destroy(smFileData.muiTexture);
    smFileData.mpData = nullptr;
    smFileData.muiKind = KIND_DYNAMICTEXTURE;
    smFileData.muiTexture = muiLoadTexture;
    smuiFileDataSize = kDynamicTextureRecordSize;
    muiLoadTexture = kNoTexture;
    ReleaseServiceData();
    Finish();
}

// --- Errors -------------------------------------------------------------------------------

uint32_t FileManager::MapServiceLoadResult(uint8_t result) const
{
    switch (result) {
    case kResultFailed:
        return muiStep == STEP_LIST                                ? LOADERROR_FAILED
               : muiStep == STEP_LOAD || muiStep == STEP_LOADBLOCK ? LOADERROR_ACCESS
                                                                   : LOADERROR_OTHER;
    case kResultCorrupt:
        return LOADERROR_CORRUPT;
    case kResultNeedsFormat:
        return LOADERROR_NEEDSFORMAT;
    case kResultDeviceError:
        return LOADERROR_FAILED;
    case kResultNoDevice:
        return LOADERROR_NODEVICE;
    case kResultNotFound:
        return LOADERROR_NOTFOUND;
    case kResultSucceededWithWarning:
        return LOADERROR_WARNING;
    default:
        return LOADERROR_OTHER;
    }
}

uint32_t FileManager::MapServiceSaveResult(uint8_t result, uint8_t deviceState) const
{
    switch (result) {
    case kResultFailed:
        if (muiStep == STEP_LIST)
            return SGM::smbDeviceSelected ? SAVEERROR_FAILED : SAVEERROR_NODEVICE;
        if (muiStep != STEP_SAVE)
            return SAVEERROR_OTHER;
        if (deviceState >= kFirstWriteDeviceState && deviceState < kFirstWriteDeviceState + kWriteDeviceStateCount)
            return kWriteFailureErrors[deviceState - kFirstWriteDeviceState];
        return SAVEERROR_FAILED;
    case kResultNeedsFormat:
        return SAVEERROR_NEEDSFORMAT;
    case kResultDeviceError:
        return SAVEERROR_FAILED;
    case kResultNoDevice:
        return SAVEERROR_NODEVICE;
    default:
        return SAVEERROR_OTHER;
    }
}

void FileManager::LoadError(uint32_t error)
{
    StopIndicator();
    DestroyLoadTexture();
    muiErrorCode = static_cast<uint8_t>(error);
    mbError = error != LOADERROR_WARNING;
    switch (error) {
    case LOADERROR_CORRUPT:
        ShowAnswered(kPopupCorrupt);
        return;
    case LOADERROR_NEEDSFORMAT:
        ShowAnswered(kPopupNeedsFormat);
        return;
    case LOADERROR_FAILED:
        HUDPopupManager::ShowError(kPopupFailure, kNoGameObjHandle);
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
        mbDeletedFromAlbum = mbDeleteFromDBSavedAnswer;
        Finish();
        return;
    case LOADERROR_NOTFOUND:
        ClearFileData();
        Finish();
        return;
    case LOADERROR_WARNING:
        OnLoaded(kResultSuccess);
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

void FileManager::SaveError(uint32_t error)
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
        HUDPopupManager::ShowError(kPopupFailure, kNoGameObjHandle);
        Finish();
        return;
    }
    ShowAnswered(popup);
}

void FileManager::OnAnswer(const PopupAnswer& answer)
{
    const bool yes = answer.muiAnswer == kAnswerYes;
    if (meJob == JOB_SAVE) {
        if (answer.muiKind == kPopupNeedsFormat && yes) {
            muiPendingPopup = kPopupNeedsFormat;
            ShowAnswered(kPopupConfirmDelete);
            return;
        }
        Finish();
        return;
    }
    OnLoadAnswer(yes, answer.muiKind);
}

void FileManager::OnLoadAnswer(bool yes, uint32_t kind)
{
    switch (kind) {
    case kPopupAccess:
    case kPopupNoDevice:
        if (!yes)
            break;
        SGM::smbDeviceSelected = false;
        SGM::smbForceDisplaySelectDeviceMenu = true;
        Start();
        return;
    case kPopupCorrupt:
    case kPopupNeedsFormat:
        if (!yes)
            break;
        muiPendingPopup = kind;
        ShowAnswered(kPopupConfirmDelete);
        return;
    case kPopupWrongFile:
        muiPendingPopup = kind;
        ShowAnswered(kPopupConfirmDelete);
        return;
    case kPopupConfirmDelete:
        if (yes) {
            StartIndicator();
            Delete();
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
void FileManager::AfterRetryDeclined()
{
    if (HasFlag(LOADFLAG_DELETE) && mbConfirmDeleteDB) {
        ShowAnswered(kPopupConfirmDeleteFromAlbum);
        return;
    }
    Finish();
}

void FileManager::ShowAnswered(uint32_t kind)
{
    muiStep = STEP_ASKING;
    HUDPopupManager::ShowError(kind, mhSelf);
}

// --- End of a job -------------------------------------------------------------------------

void FileManager::StartIndicator()
{
    SaveGameHUDStandIn::SetSavingIndicator(true);
    if (mbTimerRunning)
        return;
    muiTimer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kIndicatorTimerId, kIndicatorSeconds, false);
    mbTimerRunning = true;
}

void FileManager::StopIndicator()
{
    SaveGameHUDStandIn::SetSavingIndicator(false);
    if (!mbTimerRunning)
        return;
    GLAPIGameObj::TimerKill(muiTimer);
    mbTimerRunning = false;
}

void FileManager::Finish()
{
    if (mbTimerRunning) {
        muiStep = STEP_WAIT;
        return;
    }
    Done();
}

void FileManager::Done()
{
    Notify();
    if (meJob == JOB_LOAD && HasFlag(LOADFLAG_BLOCK) && !mbError) {
        // The next file of the block, with the indicator's second again.
        StartIndicator();
        LoadNextOfBlock();
        return;
    }
    SaveGameHUDStandIn::SetSavingIndicator(false);
    ReleaseServiceData();
    DestroyLoadTexture();
    if (meJob == JOB_SAVE)
        ClearFileData();
    if (muiBusyKey != kNoBusyKey) {
        GameStateManager::RemoveBusyFlag(muiBusyKey);
        muiBusyKey = kNoBusyKey;
    }
    meJob = JOB_NONE;
    muiStep = STEP_IDLE;
    muiFlags = 0;
}

void FileManager::Notify()
{
    const GameObjHandle requester = mParams.mhRequester;
    if (requester == kNoGameObjHandle)
        return;
    const uint8_t result[2] = {muiErrorCode, static_cast<uint8_t>(mbError ? 1 : 0)};
    if (meJob == JOB_SAVE) {
        SavedNotice saved{mParams.muiIndex, static_cast<uint8_t>(mbError ? 1 : 0)};
        if (SGM::IsAutoSave())
            PostNotice(kMsgSaved, &saved, sizeof(saved));
        else
            gpAPILogic->SendMessage(requester, nullptr, kMsgDoneNoSave, &saved);
        return;
    }
    if (HasFlag(LOADFLAG_COUNT)) {
        PostNotice(kMsgCounted, &muiCount, sizeof(muiCount));
    } else if (HasFlag(LOADFLAG_DELETE)) {
        const uint8_t deleted = mbDeletedFromAlbum ? 1 : 0;
        if (mbDeletedFromAlbum && mParams.muiType == FILETYPE_DYNAMICTEXTURE)
            DeleteFilename(mParams.muiIndex);
        PostNotice(kMsgDeleted, &deleted, sizeof(deleted));
    } else if (HasFlag(LOADFLAG_ONE) || muiBlockLoaded != 0) {
        if (SGM::IsAutoSave())
            PostNotice(kMsgLoaded, result, sizeof(result));
        else
            gpAPILogic->SendMessage(requester, nullptr, kMsgDoneNoSave, const_cast<uint8_t*>(result));
    } else {
        PostNotice(kMsgLoadDone, result, sizeof(result));
    }
    if (meJob == JOB_LOAD && muiBlockLoaded != 0 && (!HasFlag(LOADFLAG_BLOCK) || mbError))
        PostNotice(kMsgBlockDone, nullptr, 0);
}

void FileManager::PostNotice(uint32_t id, const void* data, uint32_t length)
{
    gpAPILogic->PostDelayedMessage(mParams.mhRequester, nullptr, id, const_cast<void*>(data), length, kNoFrames,
                                   MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
}

void FileManager::ReleaseServiceData()
{
    if (mpServiceData == nullptr)
        return;
    gpAPISaveGame->ReleaseGameData(mpServiceData);
    mpServiceData = nullptr;
}

void FileManager::DestroyLoadTexture()
{
    if (muiLoadTexture == kNoTexture)
        return;
    DynamicTextureStandIn::Destroy(muiLoadTexture);
    muiLoadTexture = kNoTexture;
}
