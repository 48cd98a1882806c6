/*
 * Drives automatic streams against a hook that leaves each read pending until the test answers it,
 * so the order of transfers can be checked step by step. A typical test opens a stream through the
 * fixture's helper, starts it, waits until the hook has seen a number of reads, completes them,
 * then takes buffers and releases them. Waiting for the reads must come before looking at a
 * request by index, because another thread issues them. Streams destroyed with reads in flight
 * have those reads answered as cancelled. A derived fixture turns on the device's cache to show
 * two streams sharing one transfer.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "SeStreamMgrFixture.h"
#include "StreamManager/CSeAutoStmBase.h"
#include "support/ThreadWait.h"

namespace CSeAutoStmTest_cpp {

namespace {

constexpr uint32_t kFile = 5;
constexpr uint32_t kBlock = 0x8000;
constexpr uint32_t kKiB = 1024;

class CSeAutoStmTest : public SeStreamMgrTest {
protected:
    void SetUp() override
    {
        SeStreamMgrTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be looked up here before a device is made on a manager that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(MakeDevice(Settings()), 0);
    }

    // SetUp calls this while making the device, so a derived fixture changes the device by
    // overriding it and needs no SetUp of its own.
    virtual SeDeviceSettings Settings() const { return DeviceSettings(); }

    // Registers a file of the given size, then creates a stream on it with priority 50. The result
    // is checked against `expected` without stopping the test, so a caller that expects a refusal
    // gets the stream pointer back and must test it for null.
    SE::ISeAutoStream* Open(uint32_t size, float throughput, SeAutoStmBufSettings* buffers = nullptr,
                            uint32_t loopEnd = 0, SERESULT expected = SE_Success, uint32_t fileID = kFile,
                            uint32_t loopStart = 0)
    {
        Hook().AddFile(fileID, size);
        SeAutoStmHeuristics heuristics;
        heuristics.fThroughput = throughput;
        heuristics.uLoopStart = loopStart;
        heuristics.uLoopEnd = loopEnd;
        heuristics.priority = 50;
        SE::ISeAutoStream* stream = nullptr;
        EXPECT_EQ(Mgr().CreateAuto(fileID, nullptr, heuristics, buffers, stream, true), expected);
        return stream;
    }

    // The cast is unchecked: it holds only while the stream really is a CSeAutoStmDeferredLinedUp,
    // so the device must not use another kind of scheduler.
    static uint32_t Buffering(SE::ISeAutoStream* stream)
    {
        return static_cast<CSeAutoStmDeferredLinedUp*>(stream)->GetVirtualBufferingSize();
    }
};

TEST_F(CSeAutoStmTest, BufferSettings)
{
    Hook().m_uBlockSize = 512;
    struct Case {
        const char* what;
        SeAutoStmBufSettings settings;
        SERESULT created;
        uint32_t transfer;
    };
    // Buffer sizes must fit both the hook's block of 512 and the alignment the caller asks for.
    // For 768 the smallest common multiple is 1536, and 21 * 1536 = 32256 is the largest multiple
    // that fits in 32768. The transfer of a refused row is 0 and is not looked at.
    const Case cases[] = {
        {"block 768 aligns to 1536", {0, 0, 768}, SE_Success, 32256},
        {"buffer above the granularity", {2 * kBlock, 0, 0}, SE_Fail, 0},
        {"buffer not a multiple of the alignment", {1000, 0, 0}, SE_Fail, 0},
        {"buffer size given", {8 * kKiB, 0, 0}, SE_Success, 8 * kKiB},
        {"minimum above the buffer", {0, 2 * kBlock, 0}, SE_Fail, 0},
    };
    for (const Case& c : cases) {
        // A copy is needed because the table is const while Open takes a pointer to settings that
        // may be changed.
        SeAutoStmBufSettings settings = c.settings;
        SE::ISeAutoStream* stream = Open(4 * kBlock, 1.0f, &settings, 0, c.created);
        if (stream == nullptr)
            continue;
        // The hook's count runs on over the whole table, so this row's first read has the index
        // the count had before Start.
        const size_t reads = Hook().ReadCount();
        ASSERT_EQ(stream->Start(), SE_Success);
        Hook().WaitForReads(reads + 1);
        EXPECT_EQ(Hook().RequestAt(reads).requested, c.transfer) << c.what;
        // A destroyed stream asks for nothing more: what is in flight comes back.
        stream->Destroy();
        Hook().CompleteAll(SE_Cancelled);
    }
}

// A throughput of 0.5 is raised to 1.0 when the stream is created, and the raised value is what
// GetHeuristics reports and what the nominal buffering is checked with.
TEST_F(CSeAutoStmTest, ThroughputIsAtLeastOneByteAMillisecond)
{
    SE::ISeAutoStream* stream = Open(4 * kBlock, 0.5f);
    SeAutoStmHeuristics heuristics;
    stream->GetHeuristics(heuristics);
    EXPECT_EQ(heuristics.fThroughput, 1.0f);
    EXPECT_EQ(heuristics.uMinNumBuffers, 1u);
    EXPECT_EQ(stream->GetNominalBuffering(), 750u);
    stream->Destroy();
}

TEST_F(CSeAutoStmTest, EmptyFileHasNoMoreData)
{
    SE::ISeAutoStream* stream = Open(0, 10.0f);
    ASSERT_EQ(stream->Start(), SE_Success);
    void* data = nullptr;
    uint32_t size = 0;
    {
        // No transfer will ever arrive to wake a waiting client here, so GetBuffer has to see by
        // itself that the file is empty. The deadline turns an endless wait into a failure, and
        // the braces limit it to this one call.
        SeDeadline deadline("the waited buffer of an empty file");
        EXPECT_EQ(stream->GetBuffer(data, size, true), SE_NoMoreData);
    }
    EXPECT_EQ(Hook().ReadCount(), 0u);
    stream->Destroy();
}

// The file is 32768 + 4096 bytes, which makes one full transfer and one of 4096. Both are
// completed before the client asks, so the calls that don't wait have definite answers.
TEST_F(CSeAutoStmTest, BuffersAreGrantedAndReleasedInOrder)
{
    SE::ISeAutoStream* stream = Open(kBlock + 4 * kKiB, 100.0f);
    ASSERT_EQ(stream->Start(), SE_Success);
    Hook().WaitForReads(2);
    Hook().CompleteAll();
    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(stream->GetBuffer(data, size, false), SE_DataReady);
    EXPECT_EQ(size, kBlock);
    EXPECT_EQ(std::memcmp(data, Hook().File(kFile).data(), size), 0);
    EXPECT_EQ(stream->ReleaseBuffer(), SE_Success);
    // The one granted buffer has already gone back, so a second release has nothing to act on and
    // fails.
    EXPECT_EQ(stream->ReleaseBuffer(), SE_Fail);
    ASSERT_EQ(stream->GetBuffer(data, size, false), SE_DataReady);
    EXPECT_EQ(size, 4 * kKiB);
    EXPECT_EQ(std::memcmp(data, Hook().File(kFile).data() + kBlock, size), 0);
    // The second buffer is still held at this point. Reaching the end of the data doesn't take it
    // away, and the release that follows still succeeds.
    EXPECT_EQ(stream->GetBuffer(data, size, false), SE_NoMoreData);
    EXPECT_EQ(stream->ReleaseBuffer(), SE_Success);
    bool eof = false;
    EXPECT_EQ(stream->GetPosition(&eof), kBlock + 4 * kKiB);
    EXPECT_TRUE(eof);
    stream->Destroy();
}

// The error sticks to the stream: after one failed transfer the waited buffer, the buffering query
// and even a new Start answer SE_Fail, while Destroy still works.
TEST_F(CSeAutoStmTest, FailedTransferStopsTheStream)
{
    SE::ISeAutoStream* stream = Open(4 * kBlock, 1.0f);
    ASSERT_EQ(stream->Start(), SE_Success);
    Hook().WaitForReads(1);
    Hook().Complete(0, SE_Fail);
    void* data = nullptr;
    uint32_t size = 0;
    {
        SeDeadline deadline("the waited buffer after a failed transfer");
        EXPECT_EQ(stream->GetBuffer(data, size, true), SE_Fail);
    }
    uint32_t bytes = 0;
    EXPECT_EQ(stream->QueryBufferingStatus(bytes), SE_Fail);
    EXPECT_EQ(stream->Start(), SE_Fail);
    stream->Destroy();
}

TEST_F(CSeAutoStmTest, LoopEndInsideABufferAndAClientLeavingTheLoop)
{
    // Two transfers at once, so the scheduler waits for a callback.
    DestroyManager();
    // SetUp has already made a manager and a device with other settings. Starting over lets the
    // device with two transfers take id 0, and the resolver has to be set again for the new
    // manager.
    SeStreamMgrSettings manager;
    SE::StreamMgr::GetDefaultSettings(manager);
    ASSERT_NE(SE::StreamMgr::Create(manager), nullptr);
    SE::StreamMgr::SetFileLocationResolver(mpHook.get());
    ASSERT_EQ(MakeDevice(DeviceSettings(12 * kBlock, 2)), 0);

    // The loop ends at 32768 + 8192 = 40960, inside the second block. That transfer still runs on
    // to 65536, but only its bytes up to the loop end count as buffered, which is why the
    // buffering below equals 40960.
    const uint32_t loopEnd = kBlock + 8 * kKiB;
    SE::ISeAutoStream* stream = Open(4 * kBlock, 100.0f, nullptr, loopEnd);
    ASSERT_EQ(stream->Start(), SE_Success);
    Hook().WaitForReads(2);
    EXPECT_EQ(Hook().RequestAt(1).position, kBlock);
    EXPECT_EQ(Buffering(stream), loopEnd);
    // Both transfer slots are taken, so the third read can't start until this completion frees
    // one. It then goes to position 0, the loop start, and not to 65536.
    Hook().Complete(0);
    Hook().WaitForReads(3);
    EXPECT_EQ(Hook().RequestAt(2).position, 0u);
    Hook().CompleteAll();

    void* data = nullptr;
    uint32_t size = 0;
    // Both buffers are taken without a release in between, which moves the client past the loop
    // end to 65536 while the stream has read ahead at position 0.
    ASSERT_EQ(stream->GetBuffer(data, size, false), SE_DataReady);
    ASSERT_EQ(stream->GetBuffer(data, size, false), SE_DataReady);
    // The next buffer is the loop start, but the client goes on at 64 KiB.
    EXPECT_EQ(stream->GetBuffer(data, size, false), SE_NoDataReady);
    SeAutoStmHeuristics heuristics;
    stream->GetHeuristics(heuristics);
    // Asking for the buffer after the loop end made the stream give up its loop, which shows as a
    // loop end of 0.
    EXPECT_EQ(heuristics.uLoopEnd, 0u);
    // Reading goes on from the client's position (reads of the abandoned
    // loop that were in flight are cancelled).
    ASSERT_EQ(stream->ReleaseBuffer(), SE_Success);
    ASSERT_EQ(stream->ReleaseBuffer(), SE_Success);
    // Reads of the old loop may still hold the two slots, so each pass completes whatever is in
    // flight before searching. The search starts at 3 because reads 0 to 2 are already accounted
    // for, and it accepts position 65536 at any later index.
    EXPECT_TRUE(YieldUntil([&] {
        Hook().CompleteAll();
        for (size_t i = 3; i < Hook().ReadCount(); ++i) {
            if (Hook().RequestAt(i).position == 2u * kBlock)
                return true;
        }
        return false;
    }));
    stream->Destroy();
    Hook().CompleteAll(SE_Cancelled);
}

// A loop end past the file is held to the file's size at creation: once the
// file's end is read, the next transfer starts at the loop start.
TEST_F(CSeAutoStmTest, LoopEndPastTheFileIsHeldToItsSize)
{
    SE::ISeAutoStream* stream = Open(4 * kBlock, 1000.0f, nullptr, 6 * kBlock, SE_Success, kFile, kBlock);
    SeAutoStmHeuristics heuristics;
    stream->GetHeuristics(heuristics);
    EXPECT_EQ(heuristics.uLoopStart, kBlock);
    // The asked end of 6 * 32768 = 196608 comes back as 131072, the file's size. This check stops
    // the test on failure, since the fifth read below depends on the loop.
    ASSERT_EQ(heuristics.uLoopEnd, 4 * kBlock);
    ASSERT_EQ(stream->Start(), SE_Success);
    // Nothing is completed before this wait, so the five reads are in flight together, and the
    // device must have the slots and memory for them. Their positions are 0, 32768, 65536 and
    // 98304, then 32768 again.
    Hook().WaitForReads(5);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Hook().RequestAt(i).position, i * kBlock) << i;
    EXPECT_EQ(Hook().RequestAt(4).position, kBlock);
    stream->Destroy();
    Hook().CompleteAll(SE_Cancelled);
}

// A loop that does not lie inside the file (starting at or past its end, or
// not before its own end) is no loop: the stream reads the file once and
// then has no more data, whether the loop came at creation or later.
TEST_F(CSeAutoStmTest, LoopOutsideTheFileIsNoLoopAndTheStreamEnds)
{
    struct Case {
        const char* name;
        uint32_t loopStart;
        uint32_t loopEnd;
    };
    const Case cases[] = {
        {"loop past the file", 5 * kBlock, 6 * kBlock},
        {"loop start at the file's end", 4 * kBlock, 8 * kBlock},
        {"loop start after its end", 2 * kBlock, kBlock},
    };
    // Raising the id before each Open gives the six streams files of their own, 6 to 11, and the
    // same id later finds the bytes to compare with.
    uint32_t fileID = kFile;
    for (const Case& c : cases) {
        for (bool atCreation : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (atCreation ? " at creation" : " set later"));
            SE::ISeAutoStream* stream =
                atCreation ? Open(4 * kBlock, 1000.0f, nullptr, c.loopEnd, SE_Success, ++fileID, c.loopStart)
                           : Open(4 * kBlock, 1000.0f, nullptr, 0, SE_Success, ++fileID);
            SeAutoStmHeuristics heuristics;
            stream->GetHeuristics(heuristics);
            // The loop is set through SetHeuristics and read back, so that both routes are judged
            // by the same checks: start and end must both have become 0.
            if (!atCreation) {
                heuristics.uLoopStart = c.loopStart;
                heuristics.uLoopEnd = c.loopEnd;
                ASSERT_EQ(stream->SetHeuristics(heuristics), SE_Success);
                stream->GetHeuristics(heuristics);
            }
            EXPECT_EQ(heuristics.uLoopStart, 0u);
            EXPECT_EQ(heuristics.uLoopEnd, 0u);
            ASSERT_EQ(stream->Start(), SE_Success);
            uint32_t read = 0;
            // The test's own thread completes the reads, so it must not block in GetBuffer. Each
            // pass completes what is in flight, then takes at most one buffer and compares it at
            // the running offset.
            EXPECT_TRUE(YieldUntil([&] {
                Hook().CompleteAll();
                void* data = nullptr;
                uint32_t size = 0;
                if (stream->GetBuffer(data, size, false) == SE_DataReady) {
                    EXPECT_EQ(std::memcmp(data, Hook().File(fileID).data() + read, size), 0);
                    read += size;
                    stream->ReleaseBuffer();
                }
                return read >= 4 * kBlock;
            }));
            EXPECT_EQ(read, 4 * kBlock);
            void* data = nullptr;
            uint32_t size = 0;
            // This is what tells a stream that ended from one that loops: a looping stream would
            // have another buffer ready or on its way.
            EXPECT_EQ(stream->GetBuffer(data, size, false), SE_NoMoreData);
            stream->Destroy();
            Hook().CompleteAll(SE_Cancelled);
        }
    }
}

// Runs the automatic stream tests' helpers on a device with its cache on, so that two streams
// reading the same file can share a block of I/O memory.
class CSeAutoStmCacheTest : public CSeAutoStmTest {
protected:
    SeDeviceSettings Settings() const override
    {
        SeDeviceSettings settings = DeviceSettings();
        settings.fMaxCacheRatio = 1.5f;
        // Cached data is served only at addresses aligned to the stream's
        // buffer alignment (the hook's block size).
        settings.uIOMemoryAlignment = 512;
        return settings;
    }
};

TEST_F(CSeAutoStmCacheTest, SecondStreamJoinsTheTransferInFlight)
{
    uint32_t fileID = kFile;
    for (SERESULT result : {SE_Success, SE_Fail}) {
        // Each pass uses a new file, otherwise the second pass could be served from the block the
        // first one left in the cache and would start no transfer to fail.
        ++fileID;
        const size_t reads = Hook().ReadCount();
        SE::ISeAutoStream* first = Open(4 * kBlock, 1.0f, nullptr, 0, SE_Success, fileID);
        ASSERT_EQ(first->Start(), SE_Success);
        Hook().WaitForReads(reads + 1);
        SE::ISeAutoStream* second = Open(4 * kBlock, 1.0f, nullptr, 0, SE_Success, fileID);
        ASSERT_EQ(second->Start(), SE_Success);
        // Buffering above 0 means the second stream has attached itself to data on its way. Only
        // then does an unchanged read count prove that it joined the first stream's transfer.
        ASSERT_TRUE(YieldUntil([&] { return Buffering(second) != 0; }));
        EXPECT_EQ(Hook().ReadCount(), reads + 1);
        Hook().Complete(reads, result);
        void* a = nullptr;
        void* b = nullptr;
        uint32_t size = 0;
        const SERESULT expected = result == SE_Success ? SE_DataReady : SE_Fail;
        EXPECT_EQ(first->GetBuffer(a, size, false), expected);
        EXPECT_EQ(second->GetBuffer(b, size, false), expected);
        // In the successful pass, equal addresses show that both clients got the same block and
        // not two copies.
        EXPECT_EQ(a, b);
        first->Destroy();
        second->Destroy();
        // The streams may have started on their next buffers.
        Hook().CompleteAll(SE_Cancelled);
    }
}

} // namespace

} // namespace CSeAutoStmTest_cpp
