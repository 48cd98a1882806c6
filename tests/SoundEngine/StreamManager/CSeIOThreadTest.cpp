// The I/O thread's scheduling: which stream each wake-up serves, the gate
// on transfers in flight, the wait for I/O memory, and stopping with
// transfers in flight.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SeStreamMgrFixture.h"

namespace CSeIOThreadTest_cpp {

namespace {

constexpr uint32_t kPlugFile = 1;
constexpr uint32_t kBlock = 0x8000;

class CSeIOThreadTest : public SeStreamMgrTest {
protected:
    SE::ISeStdStream* OpenStd(uint32_t fileID, uint32_t size)
    {
        Hook().AddFile(fileID, size);
        SE::ISeStdStream* stream = nullptr;
        EXPECT_EQ(Mgr().CreateStd(fileID, nullptr, SE_OpenModeRead, stream, true), SE_Success);
        return stream;
    }

    SE::ISeAutoStream* OpenAuto(uint32_t fileID, uint32_t size, float throughput)
    {
        Hook().AddFile(fileID, size);
        SeAutoStmHeuristics heuristics;
        heuristics.fThroughput = throughput;
        heuristics.priority = 50;
        SE::ISeAutoStream* stream = nullptr;
        EXPECT_EQ(Mgr().CreateAuto(fileID, nullptr, heuristics, nullptr, stream, true), SE_Success);
        return stream;
    }

    std::vector<uint8_t> mBuffer = std::vector<uint8_t>(16 * kBlock);
};

struct Contender {
    uint32_t fileID;
    SePriority priority;
    float deadlineMs;
};

struct TraceCase {
    const char* what;
    std::vector<Contender> streams; // in creation order
    std::vector<uint32_t> served;   // files in the order they are read
};

// One transfer at a time: a first stream holds the slot while the others
// ask, then every completion lets the scheduler choose once.
TEST_F(CSeIOThreadTest, SchedulerDecisionTraces)
{
    const TraceCase cases[] = {
        {"deadline 0: higher priority, then the longer wait", {{2, 50, 0.0f}, {3, 80, 0.0f}, {4, 80, 0.0f}}, {3, 4, 2}},
        {"deadline 0 beats any deadline, then the smaller deadline",
         {{2, 50, 0.0f}, {3, 90, 1000.0f}, {4, 90, 500.0f}},
         {2, 4, 3}},
        {"smaller deadline whatever the priority", {{2, 90, 800.0f}, {3, 10, 200.0f}}, {3, 2}},
    };
    for (const TraceCase& c : cases) {
        ASSERT_EQ(MakeDevice(DeviceSettings(12 * kBlock, 1)), 0) << c.what;
        SE::ISeStdStream* plug = OpenStd(kPlugFile, kBlock);
        uint32_t size = 0;
        const size_t before = Hook().ReadCount();
        ASSERT_EQ(plug->Read(mBuffer.data(), kBlock, false, 50, 0.0f, size), SE_Success);
        Hook().WaitForReads(before + 1);
        std::vector<SE::ISeStdStream*> streams;
        int64_t tick = 1000;
        for (const Contender& contender : c.streams) {
            Clock().SetTicks(tick += 1000);
            streams.push_back(OpenStd(contender.fileID, kBlock));
            ASSERT_EQ(streams.back()->Read(mBuffer.data() + streams.size() * kBlock, kBlock, false, contender.priority,
                                           contender.deadlineMs, size),
                      SE_Success);
        }
        std::vector<uint32_t> served;
        size_t next = before + 1;
        for (size_t i = 0; i < c.streams.size(); ++i) {
            Hook().Complete(next - 1);
            Hook().WaitForReads(next + 1);
            served.push_back(Hook().RequestAt(next).fileID);
            ++next;
        }
        Hook().Complete(next - 1);
        EXPECT_EQ(served, c.served) << c.what;
        plug->Destroy();
        for (SE::ISeStdStream* stream : streams)
            stream->Destroy();
        ASSERT_EQ(SE::StreamMgr::DestroyDevice(0), SE_Success);
    }
}

TEST_F(CSeIOThreadTest, OneTransferInFlightAtATime)
{
    ASSERT_EQ(MakeDevice(DeviceSettings(12 * kBlock, 1)), 0);
    SE::ISeStdStream* a = OpenStd(2, 2 * kBlock);
    SE::ISeStdStream* b = OpenStd(3, 2 * kBlock);
    uint32_t size = 0;
    ASSERT_EQ(a->Read(mBuffer.data(), 2 * kBlock, false, 50, 0.0f, size), SE_Success);
    ASSERT_EQ(b->Read(mBuffer.data() + 2 * kBlock, 2 * kBlock, false, 50, 0.0f, size), SE_Success);
    for (size_t i = 0; i < 4; ++i) {
        Hook().WaitForReads(i + 1);
        Hook().Complete(i);
    }
    EXPECT_EQ(Hook().InFlightAtRead(), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(a->GetStatus(), SE_StmStatusCompleted);
    EXPECT_EQ(b->GetStatus(), SE_StmStatusCompleted);
    a->Destroy();
    b->Destroy();
}

TEST_F(CSeIOThreadTest, AutomaticStreamsWaitForMemoryWhileStandardStreamsGoOn)
{
    ASSERT_EQ(MakeDevice(DeviceSettings(2 * kBlock)), 0);
    SE::ISeAutoStream* automatic = OpenAuto(10, 8 * kBlock, 1000.0f);
    ASSERT_EQ(automatic->Start(), SE_Success);
    Hook().WaitForReads(2);
    SE::ISeStdStream* standard = OpenStd(11, kBlock);
    uint32_t size = 0;
    ASSERT_EQ(standard->Read(mBuffer.data(), kBlock, false, 50, 0.0f, size), SE_Success);
    Hook().WaitForReads(3);
    EXPECT_EQ(Hook().RequestAt(2).fileID, 11u);
    Hook().CompleteAll();
    EXPECT_EQ(standard->GetStatus(), SE_StmStatusCompleted);
    void* data = nullptr;
    ASSERT_EQ(automatic->GetBuffer(data, size, false), SE_DataReady);
    EXPECT_EQ(Hook().ReadCount(), 3u);
    // A released block lets the automatic stream read on.
    ASSERT_EQ(automatic->ReleaseBuffer(), SE_Success);
    Hook().WaitForReads(4);
    EXPECT_EQ(Hook().RequestAt(3).fileID, 10u);
    EXPECT_EQ(Hook().RequestAt(3).position, 2u * kBlock);
    automatic->Destroy();
    standard->Destroy();
    Hook().CompleteAll(SE_Cancelled);
}

// The stop waits for transfers that the test completes from its own thread:
// more room for the test clock's sleep records, on a larger heap.
class CSeIOThreadStopTest : public CSeIOThreadTest {
protected:
    int SleepRoom() const override { return 1 << 19; }
    unsigned HeapBytes() const override { return 0x1000000; }
};

TEST_F(CSeIOThreadStopTest, StoppingWithTransfersInFlightEndsWithoutLeaks)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    SE::ISeAutoStream* automatic = OpenAuto(10, 8 * kBlock, 100.0f);
    ASSERT_EQ(automatic->Start(), SE_Success);
    Hook().WaitForReads(3);
    SE::ISeStdStream* standard = OpenStd(11, 2 * kBlock);
    uint32_t size = 0;
    ASSERT_EQ(standard->Read(mBuffer.data(), 2 * kBlock, false, 50, 0.0f, size), SE_Success);
    Hook().WaitForReads(5);
    automatic->Destroy();
    std::thread client([&] { standard->Destroy(); });
    // The reads stay in flight until both streams have cancelled them (one
    // Cancel each, for all of the stream's reads at once), and the stop waits
    // for them. The fixture's DestroyManager completes reads as they come,
    // which could leave the standard stream nothing to cancel: the manager
    // is destroyed directly.
    std::atomic<bool> stopped{false};
    std::thread shutdown([&] {
        SE::ISeStreamMgr::m_pStreamMgr->Destroy();
        stopped.store(true);
    });
    EXPECT_TRUE(Hook().WaitForCancels(2));
    EXPECT_FALSE(stopped.load());
    EXPECT_EQ(Hook().CancelAllFlags(), (std::vector<bool>{true, true}));
    Hook().CompleteAll(SE_Cancelled);
    SeDeadline deadline("the streams' and the manager's end once their reads came back");
    client.join();
    shutdown.join();
    EXPECT_EQ(Hook().Closes(), 2u);
    EXPECT_EQ(Hook().ReadCount(), 5u);
}

} // namespace

} // namespace CSeIOThreadTest_cpp
