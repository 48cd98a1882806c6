#include <cstdint>

#include <gtest/gtest.h>

#include "SeStreamMgrFixture.h"
#include "StreamManager/CSeDeviceBase.h"

namespace {

constexpr uint32_t kFile = 7;

class CSeStreamMgrTest : public SeStreamMgrTest {};

TEST_F(CSeStreamMgrTest, DestroyedSlotIsReusedAndUnknownIdsAreRefused)
{
    EXPECT_EQ(MakeDevice(DeviceSettings()), 0);
    EXPECT_EQ(MakeDevice(DeviceSettings()), 1);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(0), SE_Success);
    EXPECT_EQ(MakeDevice(DeviceSettings()), 0);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(5), SE_InvalidParameter);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(1), SE_Success);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(1), SE_InvalidParameter);
}

TEST_F(CSeStreamMgrTest, DeviceSettingsAreChecked)
{
    struct Case {
        const char* what;
        uint32_t ioMemory;
        uint32_t granularity;
        uint32_t maxConcurrentIO;
        uint32_t flags;
        bool made;
    };
    const Case cases[] = {
        {"program settings", 12 * kGranularity, kGranularity, 8, SE_SCHEDULER_DEFERRED_LINED_UP, true},
        {"no I/O memory", 0, kGranularity, 8, SE_SCHEDULER_DEFERRED_LINED_UP, true},
        {"I/O memory below one block", 20 * 1024, kGranularity, 8, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"granularity 0", 12 * kGranularity, 0, 8, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"no transfer allowed", 12 * kGranularity, kGranularity, 0, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"too many transfers", 12 * kGranularity, kGranularity, 1025, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"no scheduler", 12 * kGranularity, kGranularity, 8, 0, false},
    };
    for (const Case& c : cases) {
        SeDeviceSettings settings = DeviceSettings(c.ioMemory, c.maxConcurrentIO);
        settings.uGranularity = c.granularity;
        settings.uSchedulerTypeFlags = c.flags;
        const int32_t id = MakeDevice(settings);
        EXPECT_EQ(id != SE_INVALID_DEVICE_ID, c.made) << c.what;
        if (id != SE_INVALID_DEVICE_ID)
            SE::StreamMgr::DestroyDevice(uint32_t(id));
    }
}

TEST_F(CSeStreamMgrTest, ProgramDeviceHasTwelveBlocksAndViews)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    CSeIOMemMgr& memory = CSeStreamMgr::GetDevice(0)->IOMem();
    EXPECT_EQ(memory.NumBlocks(), 12u);
    EXPECT_EQ(memory.NumViewsAvail(), 12u);
    EXPECT_FALSE(memory.UseCache());
}

TEST_F(CSeStreamMgrTest, CacheRatioGivesMoreViews)
{
    SeDeviceSettings settings = DeviceSettings();
    settings.fMaxCacheRatio = 1.5f;
    ASSERT_EQ(MakeDevice(settings), 0);
    CSeIOMemMgr& memory = CSeStreamMgr::GetDevice(0)->IOMem();
    EXPECT_EQ(memory.NumViewsAvail(), 18u);
    EXPECT_TRUE(memory.UseCache());
}

TEST_F(CSeStreamMgrTest, AutomaticStreamArgumentsAreCheckedBeforeTheResolver)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    Hook().AddFile(kFile, 1000);
    struct Case {
        float throughput;
        SePriority priority;
    };
    for (const Case& c : {Case{1.0f, 101}, Case{1.0f, -1}, Case{-1.0f, 50}}) {
        SeAutoStmHeuristics heuristics;
        heuristics.fThroughput = c.throughput;
        heuristics.priority = c.priority;
        SE::ISeAutoStream* stream = nullptr;
        EXPECT_EQ(Mgr().CreateAuto(kFile, nullptr, heuristics, nullptr, stream, true), SE_InvalidParameter);
    }
    EXPECT_TRUE(Hook().Opens().empty());
}

TEST_F(CSeStreamMgrTest, ResolverErrorsPassThrough)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    SE::ISeStdStream* stream = nullptr;
    EXPECT_EQ(Mgr().CreateStd(99u, nullptr, SE_OpenModeRead, stream, true), SE_FileNotFound);
    EXPECT_EQ(Mgr().CreateStd("missing", nullptr, SE_OpenModeRead, stream, true), SE_FileNotFound);
    EXPECT_EQ(Mgr().CreateStd(static_cast<const char*>(nullptr), nullptr, SE_OpenModeRead, stream, true),
              SE_InvalidParameter);
}

TEST_F(CSeStreamMgrTest, BadHookBlockSizeRefusesEveryStreamAndClosesTheFile)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    Hook().AddFile(kFile, 1000);
    Hook().m_uBlockSize = 3000;
    const uint32_t used = Used();
    SE::ISeStdStream* stdStream = nullptr;
    EXPECT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, stdStream, true), SE_Fail);
    SeAutoStmHeuristics heuristics;
    heuristics.priority = 50;
    SE::ISeAutoStream* autoStream = nullptr;
    EXPECT_EQ(Mgr().CreateAuto(kFile, nullptr, heuristics, nullptr, autoStream, true), SE_Fail);
    EXPECT_EQ(Hook().Closes(), 2u);
    EXPECT_EQ(Used(), used);
}

TEST_F(CSeStreamMgrTest, DeviceWithoutIOMemoryRefusesAutomaticStreams)
{
    ASSERT_EQ(MakeDevice(DeviceSettings(0)), 0);
    Hook().AddFile(kFile, 1000);
    SeAutoStmHeuristics heuristics;
    heuristics.priority = 50;
    SE::ISeAutoStream* autoStream = nullptr;
    EXPECT_EQ(Mgr().CreateAuto(kFile, nullptr, heuristics, nullptr, autoStream, true), SE_Fail);
    SE::ISeStdStream* stdStream = nullptr;
    ASSERT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, stdStream, true), SE_Success);
    stdStream->Destroy();
}

TEST_F(CSeStreamMgrTest, CreateReturnsTheExistingManager)
{
    SeStreamMgrSettings settings;
    SE::StreamMgr::GetDefaultSettings(settings);
    EXPECT_EQ(SE::StreamMgr::Create(settings), SE::ISeStreamMgr::m_pStreamMgr);
    DestroyManager();
    EXPECT_EQ(SE::ISeStreamMgr::m_pStreamMgr, nullptr);
    EXPECT_EQ(CSeStreamMgr::m_streamMgrPoolId, SE_INVALID_POOL_ID);
}

} // namespace
