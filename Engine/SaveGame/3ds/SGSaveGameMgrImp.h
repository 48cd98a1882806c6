// The save-game manager on this platform: jobs run on the save thread over
// the save-data archive "data:", each under GEEngineMgrImp::smSaveGameCS so
// that the application is never suspended in the middle of one. A save file
// holds the 4-byte header value (little-endian) followed by the data.
#pragma once

#include <cstdint>

#include "Engine/SaveGame/3ds/SGSaveGameMgrThread.h"
#include "Engine/SaveGame/SGSaveGameMgrBC.h"
#include "nn/result.h"

namespace nn::fs {
class FileInputStream;
class FileOutputStream;
struct DirectoryEntry;
} // namespace nn::fs

class SGSaveGameMgrImp : public SGSaveGameMgrBC {
public:
    // Data is written in pieces of this size, with a pause before each.
    static constexpr unsigned kWritePieceSize = 16384;
    static constexpr unsigned kHeaderSize = 4;

    // Starts the save thread.
    SGSaveGameMgrImp();
    ~SGSaveGameMgrImp() override;

    // Per frame: reports a finished job to game logic.
    void Update(float step);
    // Waits for the job in progress, then stops and joins the save thread.
    void Terminate();

    // 0 when the archive has at least that many free bytes, 2 otherwise or
    // when its free space cannot be read.
    int HasEnoughRoomFor(unsigned bytes);

    // Result and storage state for a failed platform file-system result.
    static SGSaveGameResultInfo GetSavegameResultFromNNResult(nn::Result result);
    // Pause before each written piece: longer while streamed audio starves.
    static unsigned GetSaveThrottleMs(unsigned urgentStreamingTasks);

    // Save thread: waits for the next job and runs it under the save lock.
    void ProcessNextJob();

    // The archive is mounted by the first job and stays mounted.
    static bool smbNANDMounted;

private:
    bool MountArchive();
    uint8_t RunJob(uint8_t jobCode);
    uint8_t ThreadFnSave();
    uint8_t ThreadFnLoad();
    uint8_t ThreadFnDelete();
    uint8_t ThreadFnSaveExists();
    uint8_t ThreadFnRefreshGameList();
    uint8_t ThreadFnQuit();

    nn::Result WriteSaveFile(const char16_t* path);
    nn::Result WriteSaveData(nn::fs::FileOutputStream& file);
    uint8_t ReadSaveData(nn::fs::FileInputStream& file, uint8_t* data, uint32_t size);
    uint8_t ListArchive(const char16_t* path, nn::fs::DirectoryEntry* entries);
    uint8_t ListSave(const char16_t* entryName, SGSaveGameInfo& info);
    // Stores the storage state of a failed result and returns its result.
    uint8_t Fail(nn::Result result);
    // The same for a file known to be there (open, or just listed): only
    // the opening of a file may find it missing, so a not-found here is a
    // failure of the access.
    uint8_t FailExistingFile(nn::Result result);
    void StopThread();
    void WaitForJobEnd() override;

    SGSaveGameMgrThread mThread;
    bool mbThreadStopped = false;
};

extern SGSaveGameMgrImp* gpSaveGameMgrPtr;
