// The stream manager over the fake hook, on the engine's memory: a test
// makes the device it needs; tear-down destroys the manager (and with it
// every device) and checks that the engine heaps are back where they were.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeMemoryFixture.h"
#include "../SeTestDeadline.h"
#include "SeFakeIOHook.h"
#include "StreamManager/CSeStreamMgr.h"

class SeStreamMgrTest : public SeMemoryTest {
protected:
    static constexpr uint32_t kGranularity = 0x8000;

    void SetUp() override
    {
        SeMemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        BeforeBaseline();
        mUsedBefore = Used();
        // The hook's records live in the engine heap: made after the count,
        // freed before the check.
        mpHook = std::make_unique<SeFakeIOHook>();
        SeStreamMgrSettings settings;
        SE::StreamMgr::GetDefaultSettings(settings);
        ASSERT_NE(SE::StreamMgr::Create(settings), nullptr);
        SE::StreamMgr::SetFileLocationResolver(mpHook.get());
    }

    // A stopping I/O thread retries every 100 ms; under the test clock those
    // sleeps return at once and are recorded in the engine heap. Room for
    // that many records is made before the heap use is taken.
    virtual int SleepRoom() const { return 1 << 16; }

    void BeforeBaseline()
    {
        for (int i = 0; i < SleepRoom(); ++i)
            Clock().SleepFor(0);
        Clock().ClearSleeps();
    }

    void TearDown() override
    {
        DestroyManager();
        mpHook.reset();
        EXPECT_EQ(Used(), mUsedBefore);
        SeMemoryTest::TearDown();
    }

    // A stream destroyed while the I/O thread was sending its last read
    // leaves that read in flight: the devices stop only once it is back, so
    // reads are completed (cancelled) until the manager is gone.
    void DestroyManager()
    {
        if (SE::ISeStreamMgr::m_pStreamMgr == nullptr)
            return;
        SeDeadline deadline("the stream manager's destruction");
        std::atomic<bool> destroyed{false};
        std::thread drain([&] {
            while (!destroyed.load()) {
                mpHook->CompleteAll(SE_Cancelled);
                std::this_thread::yield();
            }
        });
        SE::ISeStreamMgr::m_pStreamMgr->Destroy();
        destroyed.store(true);
        drain.join();
    }

    // The program's device: deferred, 32 KiB granularity, 750 ms target.
    static SeDeviceSettings DeviceSettings(uint32_t ioMemorySize = 12 * kGranularity, uint32_t maxConcurrentIO = 8)
    {
        SeDeviceSettings settings;
        SE::StreamMgr::GetDefaultDeviceSettings(settings);
        settings.uIOMemorySize = ioMemorySize;
        settings.uGranularity = kGranularity;
        settings.uSchedulerTypeFlags = SE_SCHEDULER_DEFERRED_LINED_UP;
        settings.fTargetAutoStmBufferLength = 750.0f;
        settings.uMaxConcurrentIO = maxConcurrentIO;
        return settings;
    }

    int32_t MakeDevice(const SeDeviceSettings& settings)
    {
        const int32_t id = SE::StreamMgr::CreateDevice(settings, mpHook.get());
        mpHook->m_uDeviceID = uint32_t(id);
        return id;
    }

    SE::ISeStreamMgr& Mgr() { return *SE::ISeStreamMgr::m_pStreamMgr; }

    SeFakeIOHook& Hook() { return *mpHook; }

    std::unique_ptr<SeFakeIOHook> mpHook;
    uint32_t mUsedBefore = 0;
};
