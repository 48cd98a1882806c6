// Fixture for the tests of the streaming worker, its tasks, the I/O streams
// and the ring buffers: a temporary game card with the given files and a
// stream manager of the test's own as the engine's. Stepped tests leave the
// worker's thread unstarted and run its queue on the test's thread
// (RunOne, Drain); threaded tests start it, as the engine does.
#pragma once

#include <nn/fs.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOTask.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "Engine/Streaming/STWorkerThread.h"
#include "support/HostTest.h"
#include "support/writer/PackageWriter.h"

// The engine's stream manager, with its worker in reach of the tests.
class STIOTestMgr : public STStreamMgr {
public:
    STWorkerThread& Worker() { return mWorkers[0]; }
    // Whether any file is still open.
    bool HasFiles() const { return mpFiles != nullptr; }
    // A record in the cache index, as an earlier use of the cache left it.
    void AddRecord(const char* cachePath, uint32_t size, uint32_t priority)
    {
        STCacheRecord* record = NewRecord();
        ASSERT_NE(record, nullptr);
        std::strncpy(record->path, cachePath, kMaxPath - 1);
        record->size = size;
        record->priority = priority;
        record->used = true;
    }
    bool HasRecord(const char* cachePath)
    {
        uint32_t size = 0;
        uint32_t priority = 0;
        return GetCacheRecord(cachePath, size, priority, nullptr, 0);
    }
    int CountFiles() const
    {
        int count = 0;
        for (const STFile* file = mpFiles; file != nullptr; file = file->GetNext())
            ++count;
        return count;
    }
};

class STIOTest : public HostTest {
protected:
    virtual bool Threaded() const { return false; }

    void SetUp() override
    {
        HostTest::SetUp();
        mpPreviousMgr = gpStreamMgrPtr;
        mpMgr = std::make_unique<STIOTestMgr>();
        gpStreamMgrPtr = mpMgr.get();
        if (Threaded()) {
            ASSERT_TRUE(mpMgr->Init());
            return;
        }
        STIOTask::StaticInit();
        STFile::StaticInit();
        mpMgr->MapDeviceDrive('L', "/Data/");
    }

    void TearDown() override
    {
        mpMgr->Quit();
        mpMgr.reset();
        gpStreamMgrPtr = mpPreviousMgr;
        nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        HostTest::TearDown();
    }

    // Writes the files under the card's root, then mounts it for at most
    // maxFiles open files.
    void Mount(const std::vector<std::pair<std::string, romwriter::Bytes>>& files, int32_t maxFiles = 8)
    {
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", path, bytes));
        ASSERT_TRUE(nn::fs::MountRom(maxFiles, 8, mRomWork, sizeof mRomWork).IsSuccess());
    }

    // A pattern that differs from block to block.
    static romwriter::Bytes Pattern(size_t n)
    {
        romwriter::Bytes bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 17) * 13 + (i >> 8));
        return bytes;
    }

    STIOTestMgr& Mgr() { return *mpMgr; }
    STWorkerThread& Worker() { return mpMgr->Worker(); }

    // Stepped tests: runs the next task on the test's thread; false when
    // the queue is empty.
    bool RunOne()
    {
        STIOTask* task = Worker().PopOptimalTask();
        if (task == nullptr)
            return false;
        Worker().RunTask(task);
        return true;
    }

    // Runs tasks until the queue is empty; returns how many ran.
    int Drain()
    {
        int runs = 0;
        while (RunOne())
            ++runs;
        return runs;
    }

private:
    std::unique_ptr<STIOTestMgr> mpMgr;
    STStreamMgr* mpPreviousMgr = nullptr;
    alignas(8) unsigned char mRomWork[4096] = {};
};

class STIOThreadedTest : public STIOTest {
protected:
    bool Threaded() const override { return true; }
};

// Caller memory aligned as the worker's direct reads want it.
class AlignedBytes {
public:
    explicit AlignedBytes(size_t size, size_t skew = 0) : mStorage(size + skew + 32, 0xEE)
    {
        const uintptr_t base = reinterpret_cast<uintptr_t>(mStorage.data());
        mpData = mStorage.data() + ((32 - base % 32) % 32) + skew;
    }
    unsigned char* data() { return mpData; }

private:
    std::vector<unsigned char> mStorage;
    unsigned char* mpData;
};
