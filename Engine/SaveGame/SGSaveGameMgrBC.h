// Portable part of the save-game manager: the jobs game logic queues (save,
// load, delete, exists, list), one at a time, their results and the
// message that reports each ended job to the logic save-game manager.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUSemaphore.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/SaveGame/SGSaveGameInfo.h"

enum SaveGameResults_e : uint8_t {
    SAVEGAME_RESULT_SUCCESS = 0,
    SAVEGAME_RESULT_FAILED = 2,
    SAVEGAME_RESULT_DAMAGED = 3,
    SAVEGAME_RESULT_NOT_FOUND = 7,
};

enum DeviceStates_e : uint8_t {
    DEVICE_STATE_NORMAL = 0,
    DEVICE_STATE_NOT_ACCESSIBLE = 1,
    DEVICE_STATE_FULL = 6,
};

// Kept with a save job; this platform does not use them.
enum SaveGameFlags_e : uint8_t {
    SAVEGAME_FLAGS_NONE = 0,
};

// Payload of the messages that report an ended job.
struct SGSaveGameResultInfo {
    uint8_t mucLastResult = SAVEGAME_RESULT_SUCCESS;
    uint8_t mucDeviceState = DEVICE_STATE_NORMAL;
};

class SGSaveGameMgrBC {
public:
    // Answers of the requests.
    static constexpr int kRequestQueued = 1;
    static constexpr int kRequestRefused = 2;
    static constexpr unsigned kMaxNameLength = 16;
    static constexpr unsigned kFilenameSize = 260;
    static constexpr GameObjHandle kNoReceiver = kNoGameObjHandle;
    static constexpr unsigned kMaxListedSaves = 16;

    // The job in progress, as game logic sees it.
    enum States_e : uint8_t {
        STATE_NONE = 0,
        STATE_SAVE = 1,
        STATE_LOAD = 2,
        STATE_DELETE = 3,
        STATE_LIST = 6,
        STATE_EXISTS = 10,
    };

    // The work handed to the save thread.
    enum JobCodes_e : uint8_t {
        JOB_SAVE = 0,
        JOB_LOAD = 1,
        JOB_DELETE = 2,
        JOB_EXISTS = 3,
        JOB_LIST = 4,
        JOB_QUIT = 5,
        JOB_IDLE = 6,
    };

    // Messages sent to the logic save-game manager when a job ends.
    static constexpr unsigned kMessageSaved = 9;
    static constexpr unsigned kMessageLoaded = 10;
    static constexpr unsigned kMessageDeleted = 23;
    static constexpr unsigned kMessageListed = 26;
    static constexpr unsigned kMessageExists = 85;

    SGSaveGameMgrBC();
    virtual ~SGSaveGameMgrBC();
    SGSaveGameMgrBC(const SGSaveGameMgrBC&) = delete;
    SGSaveGameMgrBC& operator=(const SGSaveGameMgrBC&) = delete;

    // Requests: 1 when queued, 2 when refused (a job is pending or not yet
    // reported, or the name is empty or longer than 16 characters). The
    // data of a save stays the caller's until the job has been reported.
    int SaveGame(const char* name, const char16_t* title, unsigned headerValue, const void* data, unsigned size,
                 SaveGameFlags_e flags);
    int LoadGame(const char* name);
    int DeleteGame(const char* name);
    int SaveGameExists(const char* name);
    int RefreshGameList(bool);

    // Bytes a save of n bytes needs, as told to game logic.
    static unsigned GetSaveGameTotalSize(unsigned size) { return size + 5; }

    static uint8_t* AllocSaveGameData(unsigned size);
    // Frees data; forgets the loaded data when it is that block. A save job
    // still writing from the block ends first.
    void ReleaseGameData(void* data);
    const uint8_t* GetLoadedGameData(unsigned* size) const;

    void SetLogicSaveGameMgr(GameObjHandle handle) { mLogicSaveGameMgr = handle; }
    GameObjHandle GetLogicSaveGameMgr() const { return mLogicSaveGameMgr; }

    void ClearGameInfo();
    // A list of count empty entries (shorter when memory runs out).
    void InitGameInfo(unsigned count);
    unsigned GetGameInfoCount() const { return mGameInfos.GetCount(); }
    const SGSaveGameInfo* GetGameInfo(unsigned index) const;

    void SetCurrentFilename(const char* name);
    const char* GetCurrentFilename() const { return mszCurrentFilename; }
    // Hands the manager a buffer to own (from AllocSaveGameData) for the
    // save just queued; the next save request frees it.
    void SetCurrentSavingData(uint8_t* data, unsigned size);
    void ReleaseCurrentSavingData();

    // Sends a message to the logic save-game manager when it can be found.
    void SendMessage(unsigned id, void* payload);

    uint8_t GetState() const { return mucState; }
    // Read by the platform layer before it lets the system suspend us.
    bool IsJobInProgress() const { return mucState != STATE_NONE; }
    // Result of the last job and the storage state that came with it: the
    // payload of the job's message. Valid once the job has been reported.
    const SGSaveGameResultInfo& GetResultInfo() const { return mResultInfo; }
    uint8_t GetLastResult() const { return mResultInfo.mucLastResult; }
    uint8_t GetDeviceState() const { return mResultInfo.mucDeviceState; }
    // Answer of the last refused request or synchronous query; it never
    // replaces the result a job's message carries.
    uint8_t GetQueryResult() const { return mucQueryResult; }
    // The result game logic asks for: the answer of a refusal or room query
    // made since the last reported job, else that job's result.
    uint8_t GetLatestResult() const { return mbQueryResultLatest ? mucQueryResult : mResultInfo.mucLastResult; }

protected:
    struct SaveJob {
        const char16_t* mpTitle;
        uint32_t muiHeaderValue;
        const uint8_t* mpData;
        uint32_t muiSize;
        uint8_t mucFlags;
    };

    // Message that reports the end of a job in the given state; 0 for none.
    static unsigned GetMessageForState(uint8_t state);

    // Returns once the job in progress has ended.
    virtual void WaitForJobEnd() {}
    bool IsJobFinished() const { return mucJobCode.load(std::memory_order_acquire) == JOB_IDLE; }
    void ReportFinishedJob();
    void SetQueryResult(uint8_t result);

    BUArray<SGSaveGameInfo*> mGameInfos;
    GameObjHandle mLogicSaveGameMgr = kNoReceiver;
    uint8_t* mpLoadedData = nullptr;
    uint32_t muiLoadedSize = 0;
    char mszCurrentFilename[kFilenameSize] = {};
    uint8_t* mpCurrentSavingData = nullptr;
    uint32_t muiCurrentSavingSize = 0;
    uint8_t mucState = STATE_NONE;
    SGSaveGameResultInfo mResultInfo;
    uint8_t mucQueryResult = SAVEGAME_RESULT_SUCCESS;
    bool mbQueryResultLatest = false;
    // Written last by the save thread when a job has ended.
    std::atomic<uint8_t> mucJobCode{JOB_IDLE};
    BUSemaphore mJobSemaphore;
    SaveJob* mpSaveJob = nullptr;

private:
    int Refuse();
    bool CanQueue(const char* name) const;
    void QueueJob(const char* name, uint8_t state, uint8_t jobCode);
};
