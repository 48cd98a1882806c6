/*
 * Queues one save, load, delete, exists or list job at a time for a save thread and reports its
 * end to game logic. A request checks the state, and the name where the caller gives one, stores
 * what the job needs, then publishes the job code and releases the semaphore. ReportFinishedJob
 * later finds the code back at idle, resets the state and sends the message for that kind of job.
 * Because the state stays set until that report, a new request is refused even when the thread has
 * already ended the previous job.
 */
#include "Engine/SaveGame/SGSaveGameMgrBC.h"

#include <cstring>
#include <new>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

namespace {
// The list job's archive name, kept as its current file name.
constexpr const char* kArchiveName = "data:";
} // namespace

SGSaveGameMgrBC::SGSaveGameMgrBC() : mGameInfos(kMaxListedSaves, kMaxListedSaves, false) {}

SGSaveGameMgrBC::~SGSaveGameMgrBC()
{
    // Nothing here waits for the save thread, so it must have stopped using the job and the
    // buffers before this destructor runs.
    ClearGameInfo();
    delete mpSaveJob;
    delete[] mpLoadedData;
    ReleaseCurrentSavingData();
}

int SGSaveGameMgrBC::Refuse()
{
    // The failure goes into the query result and not into mResultInfo, which may belong to a job
    // still in progress.
    SetQueryResult(SAVEGAME_RESULT_FAILED);
    return kRequestRefused;
}

void SGSaveGameMgrBC::SetQueryResult(uint8_t result)
{
    mucQueryResult = result;
    mbQueryResultLatest = true;
}

bool SGSaveGameMgrBC::CanQueue(const char* name) const
{
    if (mucState != STATE_NONE || name == nullptr)
        return false;
    // The scan stops after 17 characters: a name of 16 passes, while a longer one gives 17 and is
    // refused.
    const size_t length = strnlen(name, kMaxNameLength + 1);
    return length != 0 && length <= kMaxNameLength;
}

void SGSaveGameMgrBC::QueueJob(const char* name, uint8_t state, uint8_t jobCode)
{
    mucState = state;
    mResultInfo.mucDeviceState = DEVICE_STATE_NORMAL;
    SetCurrentFilename(name);
    // The release store comes after the name and the job data, so a thread that loads the code
    // with acquire sees them complete. The semaphore follows last, so the code is already there
    // when the thread wakes.
    mucJobCode.store(jobCode, std::memory_order_release);
    mJobSemaphore.Release();
}

int SGSaveGameMgrBC::SaveGame(const char* name, const char16_t* title, unsigned headerValue, const void* data,
                              unsigned size, SaveGameFlags_e flags)
{
    if (!CanQueue(name))
        return Refuse();
    // Only the title and data pointers are stored, so both blocks must outlive the job. Allocating
    // before the old job is freed means a failure leaves that job untouched.
    SaveJob* job = new (std::nothrow) SaveJob{title, headerValue, static_cast<const uint8_t*>(data), size, flags};
    if (job == nullptr)
        return Refuse();
    // This frees the buffer of the previous save, so SetCurrentSavingData has to be called after
    // this request and not before it.
    ReleaseCurrentSavingData();
    delete mpSaveJob;
    mpSaveJob = job;
    QueueJob(name, STATE_SAVE, JOB_SAVE);
    return kRequestQueued;
}

int SGSaveGameMgrBC::LoadGame(const char* name)
{
    if (!CanQueue(name))
        return Refuse();
    ReleaseGameData(mpLoadedData);
    QueueJob(name, STATE_LOAD, JOB_LOAD);
    return kRequestQueued;
}

int SGSaveGameMgrBC::DeleteGame(const char* name)
{
    if (!CanQueue(name))
        return Refuse();
    QueueJob(name, STATE_DELETE, JOB_DELETE);
    return kRequestQueued;
}

int SGSaveGameMgrBC::SaveGameExists(const char* name)
{
    if (!CanQueue(name))
        return Refuse();
    QueueJob(name, STATE_EXISTS, JOB_EXISTS);
    return kRequestQueued;
}

int SGSaveGameMgrBC::RefreshGameList(bool)
{
    if (mucState != STATE_NONE)
        return Refuse();
    // The old entries go at once, so pointers obtained from GetGameInfo are invalid from here on.
    ClearGameInfo();
    QueueJob(kArchiveName, STATE_LIST, JOB_LIST);
    return kRequestQueued;
}

uint8_t* SGSaveGameMgrBC::AllocSaveGameData(unsigned size)
{
    return new (std::nothrow) uint8_t[size];
}

void SGSaveGameMgrBC::ReleaseGameData(void* data)
{
    if (data == nullptr)
        return;
    // The game frees its save buffer when its objects go at quit, which may
    // be while the save thread still writes from it.
    if (mpSaveJob != nullptr && mpSaveJob->mpData == data)
        WaitForJobEnd();
    if (data == mpLoadedData) {
        mpLoadedData = nullptr;
        muiLoadedSize = 0;
    }
    // The block must come from AllocSaveGameData or another new uint8_t[], because it is freed as
    // such an array.
    delete[] static_cast<uint8_t*>(data);
}

const uint8_t* SGSaveGameMgrBC::GetLoadedGameData(unsigned* size) const
{
    if (size != nullptr)
        *size = muiLoadedSize;
    return mpLoadedData;
}

void SGSaveGameMgrBC::ClearGameInfo()
{
    for (unsigned i = 0; i < mGameInfos.GetCount(); ++i)
        delete mGameInfos[i];
    mGameInfos.SetCount(0);
}

void SGSaveGameMgrBC::InitGameInfo(unsigned count)
{
    ClearGameInfo();
    mGameInfos.SetCount(count);
    for (unsigned i = 0; i < mGameInfos.GetCount(); ++i) {
        mGameInfos[i] = new (std::nothrow) SGSaveGameInfo{};
        // The list is cut at the first failed entry, so no entry within the count is null: if the
        // third allocation fails, the count becomes 2.
        if (mGameInfos[i] == nullptr) {
            mGameInfos.SetCount(i);
            return;
        }
    }
}

const SGSaveGameInfo* SGSaveGameMgrBC::GetGameInfo(unsigned index) const
{
    return index < mGameInfos.GetCount() ? mGameInfos[index] : nullptr;
}

void SGSaveGameMgrBC::SetCurrentFilename(const char* name)
{
    // strncpy writes no terminator when the name fills all 259 bytes, so the last byte is set
    // separately.
    std::strncpy(mszCurrentFilename, name, kFilenameSize - 1);
    mszCurrentFilename[kFilenameSize - 1] = '\0';
}

void SGSaveGameMgrBC::SetCurrentSavingData(uint8_t* data, unsigned size)
{
    // The buffer already held is freed first, so data must not be that same buffer.
    ReleaseCurrentSavingData();
    mpCurrentSavingData = data;
    muiCurrentSavingSize = size;
}

void SGSaveGameMgrBC::ReleaseCurrentSavingData()
{
    delete[] mpCurrentSavingData;
    mpCurrentSavingData = nullptr;
    muiCurrentSavingSize = 0;
}

// The receiver is resolved as game logic names objects, any type: 0x80000001
// is the running logic's object; the query handles find nothing, as there
// is no query record here.
void SGSaveGameMgrBC::SendMessage(unsigned id, void* payload)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    GOGameObj* receiver = gpGameObjMgrPtr->GetObj(mLogicSaveGameMgr, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    if (receiver != nullptr)
        receiver->SendMessage(id, payload);
}

unsigned SGSaveGameMgrBC::GetMessageForState(uint8_t state)
{
    switch (state) {
    case STATE_SAVE:
        return kMessageSaved;
    case STATE_LOAD:
        return kMessageLoaded;
    case STATE_DELETE:
        return kMessageDeleted;
    case STATE_LIST:
        return kMessageListed;
    case STATE_EXISTS:
        return kMessageExists;
    default:
        return 0;
    }
}

void SGSaveGameMgrBC::ReportFinishedJob()
{
    if (mucState == STATE_NONE || !IsJobFinished())
        return;
    // The message is chosen before the state is cleared, and the state is cleared before sending,
    // so the receiver can queue its next job from the handler. The payload is the member itself
    // and not a copy: a job queued there resets its device state.
    const unsigned message = GetMessageForState(mucState);
    mucState = STATE_NONE;
    mbQueryResultLatest = false;
    SendMessage(message, &mResultInfo);
}
