/*
 * Runs the save, load, delete, exists and list jobs on a thread of its own. Each release of the
 * job semaphore lets ProcessNextJob take the code in mucJobCode, mount the archive if needed, run
 * the matching function under the save lock and store its outcome in mResultInfo. Setting the code
 * back to JOB_IDLE comes last and hands the results over to the other thread. Failed platform
 * results go through Fail, which splits them into a result and a device state. Stopping uses the
 * same path, with JOB_QUIT as the last job.
 */
#include "Engine/SaveGame/3ds/SGSaveGameMgrImp.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/GECallTrace.h"
#include "nn/applet.h"
#include "nn/fs.h"
#include "nn/os.h"

bool SGSaveGameMgrImp::smbNANDMounted = false;

namespace {

constexpr const char* kArchiveName = "data:";
// Wide path sizes, terminator included: files, and files to delete.
constexpr size_t kPathSize = 262;
constexpr size_t kDeletePathSize = 270;
// A save is written under its name with this suffix, then replaces the
// previous file. Names of saves have at most 16 characters, so no save
// can end with these 17.
constexpr char kTempSuffix[] = ".savegame-writing";
constexpr size_t kTempSuffixLength = sizeof(kTempSuffix) - 1;
// The save and, while it is written, its temporary copy.
constexpr int32_t kArchiveMaxFiles = 2;
constexpr unsigned kTerminateWaitMs = 10;
// A transfer the file system reported as done but that moved fewer bytes.
constexpr nn::Result kResultIncomplete = nn::Result::MakeFailure(0, 0);

// "data:/" + name + suffix, widened; false when it does not fit.
bool MakeFilePath(char16_t* out, size_t capacity, const char* name, const char* suffix)
{
    // Sized for the larger of the two capacities. A longer path is cut here, but snprintf still
    // returns its full length, so the check below refuses it.
    char path[kDeletePathSize];
    const int length = std::snprintf(path, sizeof(path), "%s/%s%s", kArchiveName, name, suffix);
    // The length leaves out the terminator, so a length equal to the capacity is refused too: 262
    // units hold at most 261 characters.
    if (length < 0 || static_cast<size_t>(length) >= capacity)
        return false;
    // Runs up to and including the terminator. The cast keeps bytes above 0x7F from being
    // sign-extended: 0xE9 becomes 0x00E9.
    for (int i = 0; i <= length; ++i)
        out[i] = static_cast<unsigned char>(path[i]);
    return true;
}

// A directory entry's name as bytes, cut to the capacity; characters no
// byte can hold become '?'.
void NarrowName(const char16_t* wide, char* out, size_t capacity)
{
    size_t i = 0;
    // One place is kept for the terminator: a capacity of 128 takes at most 127 characters.
    for (; i + 1 < capacity && wide[i] != u'\0'; ++i)
        out[i] = wide[i] <= 0xFF ? static_cast<char>(wide[i]) : '?';
    out[i] = '\0';
}

bool IsTempName(const char16_t* name)
{
    size_t length = 0;
    while (name[length] != u'\0')
        ++length;
    // A shorter name would put the tail pointer before the start of the name.
    if (length < kTempSuffixLength)
        return false;
    const char16_t* tail = name + length - kTempSuffixLength;
    for (size_t i = 0; i < kTempSuffixLength; ++i) {
        if (tail[i] != static_cast<unsigned char>(kTempSuffix[i]))
            return false;
    }
    return true;
}

// ListArchive uses this test both to count the saves and to fill their entries, so the two passes
// agree.
bool IsSaveEntry(const nn::fs::DirectoryEntry& entry)
{
    return !entry.attributes.isDirectory && !IsTempName(entry.entryName);
}

void PutU32(uint8_t* out, uint32_t value)
{
    // Lowest byte first whatever the processor's order: 0x11223344 is stored as 44 33 22 11.
    for (unsigned i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* in)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

nn::Result WriteAll(nn::fs::FileOutputStream& file, const void* data, size_t size, bool flush)
{
    int32_t written = 0;
    const nn::Result result = file.TryWrite(&written, data, size, flush);
    if (result.IsFailure())
        return result;
    // A short write is made a failure, so that an incomplete temporary file never replaces a save.
    // Its description 0 lies in none of the mapped ranges and is reported as
    // SAVEGAME_RESULT_FAILED.
    return static_cast<size_t>(written) == size ? nn::ResultSuccess() : kResultIncomplete;
}

// Unformatted or damaged archive: it is formatted and mounted again.
bool NeedsFormat(nn::Result result)
{
    const uint32_t description = result.GetDescription();
    // Both ends are included. The last ten descriptions, 390 to 399, are those
    // GetSavegameResultFromNNResult reports as damaged.
    return result.GetModule() == nn::fs::kModuleFs && description >= 340 && description <= 399;
}

} // namespace

SGSaveGameMgrImp::SGSaveGameMgrImp() : mThread(this)
{
    GECallTrace::Record("SGSaveGameMgrImp::SGSaveGameMgrImp");
    // The host makes an OS object's state on its first use, from the current
    // heap: the job semaphore's is made here, before the thread waits on it.
    mJobSemaphore.WaitFor(0);
    // The new thread may enter ProcessNextJob at once, so whatever it uses has to be ready before
    // this call.
    mThread.Create(SGSaveGameMgrThread::kPriority, SGSaveGameMgrThread::kStackSize + BUThreadBC::GetExtraStackSize(),
                   "SaveGameMgrThread");
}

SGSaveGameMgrImp::~SGSaveGameMgrImp()
{
    GECallTrace::Record("SGSaveGameMgrImp::~SGSaveGameMgrImp");
    StopThread();
}

void SGSaveGameMgrImp::Update(float)
{
    GECallTrace::Record("SGSaveGameMgrImp::Update");
    ReportFinishedJob();
}

void SGSaveGameMgrImp::Terminate()
{
    GECallTrace::Record("SGSaveGameMgrImp::Terminate");
    StopThread();
}

void SGSaveGameMgrImp::StopThread()
{
    // Terminate and the destructor both end up here; the second call must not join the thread
    // again.
    if (mbThreadStopped)
        return;
    // Without this wait the quit code could overwrite that of a running job, or be overwritten by
    // the JOB_IDLE the job stores at its end.
    WaitForJobEnd();
    mbThreadStopped = true;
    // Stored before the semaphore is released, so that the woken thread finds the quit code.
    mucJobCode.store(JOB_QUIT, std::memory_order_release);
    mJobSemaphore.Release();
    mThread.JoinThread();
}

void SGSaveGameMgrImp::WaitForJobEnd()
{
    // A stopped thread runs no job: nothing to wait for.
    if (mbThreadStopped)
        return;
    while (!IsJobFinished())
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kTerminateWaitMs));
}

int SGSaveGameMgrImp::HasEnoughRoomFor(unsigned bytes)
{
    // Both sides are compared as signed 64-bit values, which hold the whole range of bytes.
    int64_t freeBytes = 0;
    const nn::Result result = nn::fs::GetArchiveFreeBytes(&freeBytes, kArchiveName);
    const bool enough = result.IsSuccess() && freeBytes >= static_cast<int64_t>(bytes);
    SetQueryResult(enough ? SAVEGAME_RESULT_SUCCESS : SAVEGAME_RESULT_FAILED);
    return mucQueryResult;
}

SGSaveGameResultInfo SGSaveGameMgrImp::GetSavegameResultFromNNResult(nn::Result result)
{
    struct Range {
        uint32_t first;
        uint32_t last;
        uint8_t deviceState;
        uint8_t result;
    };
    // Tested in this order.
    static constexpr Range kRanges[] = {
        {130, 179, DEVICE_STATE_NOT_ACCESSIBLE, SAVEGAME_RESULT_FAILED},
        {280, 339, DEVICE_STATE_NOT_ACCESSIBLE, SAVEGAME_RESULT_FAILED},
        {390, 399, DEVICE_STATE_NORMAL, SAVEGAME_RESULT_DAMAGED},
        {100, 129, DEVICE_STATE_NORMAL, SAVEGAME_RESULT_NOT_FOUND},
        {200, 219, DEVICE_STATE_FULL, SAVEGAME_RESULT_FAILED},
    };
    const SGSaveGameResultInfo failed{SAVEGAME_RESULT_FAILED, DEVICE_STATE_NORMAL};
    // The ranges below apply only to descriptions of the file-system module; another module's
    // number could fall into them by chance.
    if (result.GetModule() != nn::fs::kModuleFs)
        return failed;
    const uint32_t description = result.GetDescription();
    // Both ends of a range count. Description 205 gives a full device and a failed result, 395 a
    // damaged save on a normal device; 250 is in no range and gives the plain failure. As the
    // ranges do not overlap, at most one matches.
    for (const Range& range : kRanges) {
        if (description >= range.first && description <= range.last)
            return {range.result, range.deviceState};
    }
    return failed;
}

unsigned SGSaveGameMgrImp::GetSaveThrottleMs(unsigned urgentStreamingTasks)
{
    if (urgentStreamingTasks == 0)
        return 100;
    // One task gives 400 ms, two 600 and three 800; from four on the limit of 900 holds.
    return std::min(200u * (urgentStreamingTasks + 1), 900u);
}

uint8_t SGSaveGameMgrImp::Fail(nn::Result result)
{
    const SGSaveGameResultInfo mapped = GetSavegameResultFromNNResult(result);
    // Only the device state is stored here. The result is returned up to ProcessNextJob, which
    // stores it when the job ends.
    mResultInfo.mucDeviceState = mapped.mucDeviceState;
    return mapped.mucLastResult;
}

uint8_t SGSaveGameMgrImp::FailExistingFile(nn::Result result)
{
    const uint8_t mapped = Fail(result);
    // The device state stored by Fail stays; only the result changes. Description 110 while
    // reading an open file thus gives failed, not not-found.
    if (mapped == SAVEGAME_RESULT_NOT_FOUND)
        return SAVEGAME_RESULT_FAILED;
    return mapped;
}

void SGSaveGameMgrImp::ProcessNextJob()
{
    // Takes one count of the semaphore, so each release runs one job.
    mJobSemaphore.WaitFor(1);
    // Pairs with a release store of the code, such as the one in StopThread: what was written
    // before that store is visible from here on.
    const uint8_t jobCode = mucJobCode.load(std::memory_order_acquire);
    // Quitting touches no file: it needs neither the lock nor the archive.
    if (jobCode == JOB_QUIT) {
        mResultInfo.mucLastResult = ThreadFnQuit();
        mucJobCode.store(JOB_IDLE, std::memory_order_release);
        return;
    }
    // Held to the end of the function, so it covers the mount, the job and the storing of its
    // result.
    BUScopedLock lock(GEEngineMgrImp::smSaveGameCS);
    if (!MountArchive())
        mResultInfo.mucLastResult = SAVEGAME_RESULT_FAILED;
    else
        mResultInfo.mucLastResult = RunJob(jobCode);
    // Has to stay last: the release store makes the result and any loaded data visible to a thread
    // that sees JOB_IDLE.
    mucJobCode.store(JOB_IDLE, std::memory_order_release);
}

bool SGSaveGameMgrImp::MountArchive()
{
    // Only a successful mount sets the flag, so after a failure the next job tries again.
    if (smbNANDMounted)
        return true;
    nn::Result result = nn::fs::MountSaveData(kArchiveName);
    // Formatting erases the saves, so it is kept to the results NeedsFormat accepts; after any
    // other failure the archive is left as it is.
    if (result.IsFailure() && NeedsFormat(result)) {
        nn::fs::Unmount(kArchiveName);
        nn::fs::FormatSaveData(kArchiveMaxFiles, 0, false);
        result = nn::fs::MountSaveData(kArchiveName);
    }
    smbNANDMounted = result.IsSuccess();
    return smbNANDMounted;
}

uint8_t SGSaveGameMgrImp::RunJob(uint8_t jobCode)
{
    switch (jobCode) {
    case JOB_SAVE:
        return ThreadFnSave();
    case JOB_LOAD:
        return ThreadFnLoad();
    case JOB_DELETE:
        return ThreadFnDelete();
    case JOB_EXISTS:
        return ThreadFnSaveExists();
    case JOB_LIST:
        return ThreadFnRefreshGameList();
    default:
        // A code without a function here keeps the previous result.
        return mResultInfo.mucLastResult;
    }
}

uint8_t SGSaveGameMgrImp::ThreadFnQuit()
{
    // The thread's loop tests this request after ProcessNextJob returns, and then ends.
    mThread.RequestStop();
    return SAVEGAME_RESULT_SUCCESS;
}

// The save goes to a temporary file that replaces the previous one only
// once it is completely written: a failed save leaves the previous intact.
uint8_t SGSaveGameMgrImp::ThreadFnSave()
{
    char16_t path[kPathSize];
    char16_t tempPath[kPathSize];
    // Both paths are made before any file is touched; the temporary one needs 17 more characters
    // and may be the one that does not fit.
    if (mpSaveJob == nullptr || !MakeFilePath(path, kPathSize, mszCurrentFilename, "") ||
        !MakeFilePath(tempPath, kPathSize, mszCurrentFilename, kTempSuffix))
        return SAVEGAME_RESULT_FAILED;
    // Whatever an interrupted save left there goes first: the file starts empty.
    nn::fs::TryDeleteFile(tempPath);
    // WriteSaveFile finalizes the stream before it returns, so the rename below works on a file no
    // longer being written.
    nn::Result result = WriteSaveFile(tempPath);
    if (result.IsSuccess())
        result = nn::fs::TryRenameFile(tempPath, path);
    if (result.IsFailure()) {
        // The outcome of this cleanup is ignored: the job reports the failure that led here.
        nn::fs::TryDeleteFile(tempPath);
        return Fail(result);
    }
    return SAVEGAME_RESULT_SUCCESS;
}

nn::Result SGSaveGameMgrImp::WriteSaveFile(const char16_t* path)
{
    nn::fs::FileOutputStream file;
    nn::Result result = file.TryInitialize(path, true);
    if (result.IsFailure())
        return result;
    uint8_t header[kHeaderSize];
    PutU32(header, mpSaveJob->muiHeaderValue);
    // Without data, the header's write is the one that is flushed.
    result = WriteAll(file, header, kHeaderSize, mpSaveJob->muiSize == 0);
    if (result.IsSuccess()) {
        // Sleep is held off only while the data is written. WriteSaveData returns its failures, so
        // EnableSleep is reached in every case.
        nn::applet::DisableSleep();
        result = WriteSaveData(file);
        nn::applet::EnableSleep();
    }
    // Reached after a failed write too, before the caller deletes the file.
    file.Finalize();
    return result;
}

// Pieces with a pause before each, so that streamed audio keeps the device.
nn::Result SGSaveGameMgrImp::WriteSaveData(nn::fs::FileOutputStream& file)
{
    const uint8_t* data = mpSaveJob->mpData;
    uint32_t left = mpSaveJob->muiSize;
    // 40000 bytes go out as 16384, 16384 and 7232, each piece flushed; with no urgent audio task
    // the three pauses add 300 ms. A size of 0 writes nothing.
    while (left > 0) {
        // Asked again for each piece, so the pause follows the audio load during a long save.
        // Without an audio manager the shortest pause applies.
        const unsigned tasks = gpAudio2MgrPtr != nullptr ? gpAudio2MgrPtr->GetNbUrgentStreamingTasks() : 0;
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(GetSaveThrottleMs(tasks)));
        const uint32_t piece = std::min(left, static_cast<uint32_t>(kWritePieceSize));
        const nn::Result result = WriteAll(file, data, piece, true);
        if (result.IsFailure())
            return result;
        data += piece;
        left -= piece;
    }
    return nn::ResultSuccess();
}

uint8_t SGSaveGameMgrImp::ThreadFnLoad()
{
    char16_t path[kPathSize];
    if (!MakeFilePath(path, kPathSize, mszCurrentFilename, ""))
        return SAVEGAME_RESULT_FAILED;
    nn::fs::FileInputStream file;
    nn::Result result = file.TryInitialize(path);
    // Here a missing file is a normal answer, so not-found is passed on as it is.
    if (result.IsFailure())
        return Fail(result);
    int64_t size = 0;
    result = file.TryGetSize(&size);
    if (result.IsFailure())
        return FailExistingFile(result);
    // At least one byte has to follow the header.
    if (size <= static_cast<int64_t>(kHeaderSize))
        return SAVEGAME_RESULT_DAMAGED;
    // Checked before the cast below, which would silently drop the upper bits.
    if (size - kHeaderSize > UINT32_MAX)
        return SAVEGAME_RESULT_FAILED;
    const uint32_t dataSize = static_cast<uint32_t>(size - kHeaderSize);
    uint8_t* data = AllocSaveGameData(dataSize);
    if (data == nullptr)
        return SAVEGAME_RESULT_FAILED;
    const uint8_t outcome = ReadSaveData(file, data, dataSize);
    if (outcome != SAVEGAME_RESULT_SUCCESS) {
        // The buffer belongs to this function until it has been read in full; only then does
        // mpLoadedData take it over.
        delete[] data;
        return outcome;
    }
    mpLoadedData = data;
    muiLoadedSize = dataSize;
    return SAVEGAME_RESULT_SUCCESS;
}

uint8_t SGSaveGameMgrImp::ReadSaveData(nn::fs::FileInputStream& file, uint8_t* data, uint32_t size)
{
    // Loading skips the header value; ListSave is what reads it.
    nn::Result result = file.TrySetPosition(kHeaderSize);
    if (result.IsFailure())
        return FailExistingFile(result);
    int32_t read = 0;
    result = file.TryRead(&read, data, size);
    if (result.IsFailure())
        return FailExistingFile(result);
    // Fewer bytes than the file's size promised: the save is damaged.
    return static_cast<uint32_t>(read) == size ? SAVEGAME_RESULT_SUCCESS : SAVEGAME_RESULT_DAMAGED;
}

uint8_t SGSaveGameMgrImp::ThreadFnDelete()
{
    char16_t path[kDeletePathSize];
    if (!MakeFilePath(path, kDeletePathSize, mszCurrentFilename, ""))
        return SAVEGAME_RESULT_FAILED;
    const nn::Result result = nn::fs::TryDeleteFile(path);
    if (result.IsFailure())
        return Fail(result);
    return SAVEGAME_RESULT_SUCCESS;
}

uint8_t SGSaveGameMgrImp::ThreadFnSaveExists()
{
    char16_t path[kPathSize];
    if (!MakeFilePath(path, kPathSize, mszCurrentFilename, ""))
        return SAVEGAME_RESULT_FAILED;
    nn::fs::FileInputStream file;
    // Being able to open the file is the test: success means the save exists, and a missing one
    // comes back from Fail as not found.
    const nn::Result result = file.TryInitialize(path);
    if (result.IsFailure())
        return Fail(result);
    return SAVEGAME_RESULT_SUCCESS;
}

uint8_t SGSaveGameMgrImp::ThreadFnRefreshGameList()
{
    char16_t path[kPathSize];
    // On the heap, to spare the save thread's 32 KB stack.
    nn::fs::DirectoryEntry* entries = new (std::nothrow) nn::fs::DirectoryEntry[kMaxListedSaves];
    // An empty name gives the archive's root, "data:/". If the allocation failed, the delete[]
    // below gets null, which does nothing.
    if (entries == nullptr || !MakeFilePath(path, kPathSize, "", "")) {
        delete[] entries;
        return SAVEGAME_RESULT_FAILED;
    }
    const uint8_t result = ListArchive(path, entries);
    // ListArchive returns from several places; freeing the entries here covers them all.
    delete[] entries;
    return result;
}

uint8_t SGSaveGameMgrImp::ListArchive(const char16_t* path, nn::fs::DirectoryEntry* entries)
{
    nn::fs::Directory directory;
    nn::Result result = directory.TryInitialize(path);
    if (result.IsFailure())
        return Fail(result);
    int32_t count = 0;
    result = directory.TryRead(&count, entries, kMaxListedSaves);
    directory.Finalize();
    if (result.IsFailure())
        return Fail(result);
    // Counting comes first because InitGameInfo needs the number of entries before any can be
    // filled.
    const unsigned saves = static_cast<unsigned>(std::count_if(entries, entries + count, IsSaveEntry));
    InitGameInfo(saves);
    // The loop below indexes mGameInfos up to this count, so any other number of entries ends the
    // job.
    if (GetGameInfoCount() != saves)
        return SAVEGAME_RESULT_FAILED;
    unsigned next = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsSaveEntry(entries[i]))
            continue;
        // The index moves on only for saves: a folder, save A, a temporary file and save B put A
        // at 0 and B at 1. The first save that fails ends the listing with its result.
        const uint8_t listed = ListSave(entries[i].entryName, *mGameInfos[next++]);
        if (listed != SAVEGAME_RESULT_SUCCESS)
            return listed;
    }
    return SAVEGAME_RESULT_SUCCESS;
}

// Reads the header value of one save and fills its entry.
uint8_t SGSaveGameMgrImp::ListSave(const char16_t* entryName, SGSaveGameInfo& info)
{
    // Filled locally and copied at the end, so a failure leaves the caller's entry unchanged.
    SGSaveGameInfo found{};
    NarrowName(entryName, found.mszFileName, SGSaveGameInfo::kFileNameSize);
    NarrowName(entryName, found.mszDisplayName, SGSaveGameInfo::kDisplayNameSize);
    char16_t path[kPathSize];
    if (!MakeFilePath(path, kPathSize, found.mszFileName, ""))
        return SAVEGAME_RESULT_FAILED;
    // The directory has just listed the file: it is there.
    nn::fs::FileInputStream file;
    nn::Result result = file.TryInitialize(path);
    if (result.IsFailure())
        return FailExistingFile(result);
    uint8_t header[kHeaderSize];
    int32_t read = 0;
    result = file.TryRead(&read, header, kHeaderSize);
    if (result.IsFailure())
        return FailExistingFile(result);
    // A file of fewer than 4 bytes has no whole header value.
    if (read != static_cast<int32_t>(kHeaderSize))
        return SAVEGAME_RESULT_DAMAGED;
    found.muiHeaderValue = GetU32(header);
    info = found;
    return SAVEGAME_RESULT_SUCCESS;
}
