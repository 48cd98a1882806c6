// Fixture of the tests that run the whole game headless: the host's start-up
// with mapped memory and the virtual clock, a close order after Frames()
// presented frames, a ROM folder the test writes and mounts, and the memory
// manager brought down again after the run.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "host/applet.h"
#include "host/host.h"
#include "nn/fs.h"
#include "support/HostTest.h"
#include "support/TestLogicClasses.h"
#include "support/writer/PackageWriter.h"

extern "C" void nninitStartUp();

class GameRunTest : public HostTest {
protected:
    host::TestOptions Options() const override
    {
        host::TestOptions options;
        options.mapMemory = true;
        return options;
    }

    // The pools and tables that outlive a run are grown once per process,
    // from the C library, so that nothing of them lies in a test's heap.
    static void SetUpTestSuite() { GEEngineMgr::StaticInitContainers(); }

    virtual unsigned Frames() const = 0;

    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
        host::MarkMainThread();
        mpPreviousRecord = BUThreadDataMgr::GetTlsValue();
        BUThreadDataMgr::SetTlsValue(&mRecord);
        host::SetClock(std::make_shared<host::VirtualClock>());
        host::Config().frames = Frames();
        nninitStartUp();
        mpMemoryMgr = gpMemoryMgr;
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        TestLogicClasses::Clear();
    }

    void TearDown() override
    {
        TestLogicClasses::Clear();
        if (mbMounted)
            nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        host::Applet().Reset();
        host::SetClock(nullptr);
        gpMemoryMgr = mpMemoryMgr;
        BUDbvtNodePool::sPool.~BUPool();
        gpMemoryMgr->~MMMemoryMgr();
        gpMemoryMgr = nullptr;
        new (&BUDbvtNodePool::sPool) BUPool<BUDbvtNode<void>, 16, false>();
        BUThreadDataMgr::SetTlsValue(mpPreviousRecord);
        HostTest::TearDown();
    }

    bool WriteRom(const char* path, const romwriter::Bytes& bytes)
    {
        return romwriter::WriteRomFile(Root() + "/rom", path, bytes);
    }

    bool MountRom()
    {
        mbMounted = nn::fs::MountRom(4, 4, mRomWork, sizeof mRomWork).IsSuccess();
        return mbMounted;
    }

    // Runs the engine. What the test allocates afterwards comes from the C
    // library, so that nothing of it outlives the memory manager.
    bool RunEngine()
    {
        gpMemoryMgr = mpMemoryMgr;
        const bool initialised = GEEngineMgr::Run();
        gpMemoryMgr = nullptr;
        return initialised;
    }

private:
    MTThreadData mRecord;
    void* mpPreviousRecord = nullptr;
    MMMemoryMgr* mpMemoryMgr = nullptr;
    alignas(8) unsigned char mRomWork[4096] = {};
    bool mbMounted = false;
};
