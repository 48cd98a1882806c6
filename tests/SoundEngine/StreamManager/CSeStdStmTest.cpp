/*
 * Checks standard streams, which read into a buffer the client supplies. The hook holds transfers
 * until the test completes them, so a waited read that needs a transfer runs on a second thread
 * while the test's thread answers it. Where no completion is needed, because the open or the read
 * is refused, the waited call is made directly under a deadline. The hook's flags have to be set
 * before the stream is opened, since the helper and the manager look at them from then on.
 */
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SeStreamMgrFixture.h"
#include "StreamManager/CSeDeviceBase.h"

namespace CSeStdStmTest_cpp {

namespace {

constexpr uint32_t kFile = 3;
constexpr uint32_t kKiB = 1024;

class CSeStdStmTest : public SeStreamMgrTest {
protected:
    void SetUp() override
    {
        SeStreamMgrTest::SetUp();
        // A fatal failure in the base SetUp only ends that call, so it is checked before the
        // device is made.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    }

    // The last argument asks for an open at once unless the hook defers opens, so m_bDeferOpens
    // must be set before this is called.
    SE::ISeStdStream* Open(uint32_t size)
    {
        Hook().AddFile(kFile, size);
        SE::ISeStdStream* stream = nullptr;
        EXPECT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, stream, !Hook().m_bDeferOpens), SE_Success);
        return stream;
    }
};

// The request for 100 KiB is cut to the file's 70 KiB, and Read reports that size at once, before
// a byte has arrived. The transfers are then 32, 32 and 6 KiB, the last one at 64 KiB.
TEST_F(CSeStdStmTest, ReadPastTheEndIsCutIntoGranularityTransfers)
{
    SE::ISeStdStream* stream = Open(70 * kKiB);
    std::vector<uint8_t> buffer(100 * kKiB);
    uint32_t size = 0;
    ASSERT_EQ(stream->Read(buffer.data(), uint32_t(buffer.size()), false, 50, 0.0f, size), SE_Success);
    EXPECT_EQ(size, 70 * kKiB);
    Hook().WaitForReads(3);
    EXPECT_EQ(Hook().RequestAt(0).requested, 32 * kKiB);
    EXPECT_EQ(Hook().RequestAt(1).requested, 32 * kKiB);
    EXPECT_EQ(Hook().RequestAt(2).requested, 6 * kKiB);
    EXPECT_EQ(Hook().RequestAt(2).position, 64 * kKiB);
    EXPECT_EQ(stream->GetStatus(), SE_StmStatusPending);
    Hook().CompleteAll();
    EXPECT_EQ(stream->GetStatus(), SE_StmStatusCompleted);
    bool eof = false;
    EXPECT_EQ(stream->GetPosition(&eof), 70 * kKiB);
    EXPECT_TRUE(eof);
    EXPECT_TRUE(std::equal(Hook().File(kFile).begin(), Hook().File(kFile).end(), buffer.begin()));
    // The 30 KiB asked for beyond the end cause no transfer of their own.
    EXPECT_EQ(Hook().ReadCount(), 3u);
    stream->Destroy();
}

// The position moves only over data that is complete from the start. With the second 32 KiB back
// first, it stays at 0 and the read stays pending. The first completion then carries it straight
// to 64 KiB.
TEST_F(CSeStdStmTest, OutOfOrderCompletionIsAccountedInOrder)
{
    SE::ISeStdStream* stream = Open(64 * kKiB);
    std::vector<uint8_t> buffer(64 * kKiB);
    uint32_t size = 0;
    ASSERT_EQ(stream->Read(buffer.data(), uint32_t(buffer.size()), false, 50, 0.0f, size), SE_Success);
    Hook().WaitForReads(2);
    Hook().Complete(1);
    EXPECT_EQ(stream->GetStatus(), SE_StmStatusPending);
    EXPECT_EQ(stream->GetPosition(nullptr), 0u);
    Hook().Complete(0);
    EXPECT_EQ(stream->GetStatus(), SE_StmStatusCompleted);
    EXPECT_EQ(stream->GetPosition(nullptr), 64 * kKiB);
    stream->Destroy();
}

TEST_F(CSeStdStmTest, FailedTransferMakesTheWaitedReadFail)
{
    SE::ISeStdStream* stream = Open(64 * kKiB);
    std::vector<uint8_t> buffer(32 * kKiB);
    SERESULT result = SE_Success;
    // A waited read blocks its caller until the transfer is answered, and the answer comes from
    // the test's thread. `result` is looked at only after the join, which puts the reader's write
    // before the check.
    std::thread reader([&] {
        uint32_t size = 0;
        result = stream->Read(buffer.data(), uint32_t(buffer.size()), true, 50, 0.0f, size);
    });
    Hook().WaitForReads(1);
    Hook().Complete(0, SE_Fail);
    {
        SeDeadline deadline("the waited read's answer to its failed transfer");
        reader.join();
    }
    EXPECT_EQ(result, SE_Fail);
    EXPECT_EQ(stream->GetStatus(), SE_StmStatusError);
    uint32_t size = 0;
    // The error stays with the stream, so a later read is refused as well.
    EXPECT_EQ(stream->Read(buffer.data(), uint32_t(buffer.size()), false, 50, 0.0f, size), SE_Fail);
    stream->Destroy();
}

TEST_F(CSeStdStmTest, ReadAtTheEndAndBlockRules)
{
    SE::ISeStdStream* stream = Open(2048);
    std::vector<uint8_t> buffer(2048);
    // Starting from 7 shows that a refused read sets the size to 0 itself. The request of 1000 is
    // refused because it isn't a multiple of the 512-byte block.
    uint32_t size = 7;
    EXPECT_EQ(stream->Read(buffer.data(), 1000, false, 50, 0.0f, size), SE_Fail);
    EXPECT_EQ(size, 0u);
    int64_t moved = 0;
    // Positions are rounded down to a block: 1000 becomes 512, and the distance reported is the
    // one really moved.
    EXPECT_EQ(stream->SetPosition(1000, SE_MoveBegin, &moved), SE_Success);
    EXPECT_EQ(moved, 512);
    EXPECT_EQ(stream->GetPosition(nullptr), 512u);
    EXPECT_EQ(stream->SetPosition(0, SE_MoveEnd, &moved), SE_Success);
    // A read at the end succeeds with size 0, starts no transfer and leaves the stream idle.
    EXPECT_EQ(stream->Read(buffer.data(), 512, false, 50, 0.0f, size), SE_Success);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(stream->GetStatus(), SE_StmStatusIdle);
    // From position 2048 this would lead to -2048, before the start of the file.
    EXPECT_EQ(stream->SetPosition(-4096, SE_MoveCurrent, &moved), SE_InvalidParameter);
    EXPECT_EQ(stream->SetPosition(0, SeMoveMethod(7), &moved), SE_InvalidParameter);
    // The stream was last moved to its end, where a valid read succeeds with size 0. These
    // failures therefore come from the arguments: a null buffer, a priority above 100 and a
    // negative deadline.
    EXPECT_EQ(stream->Read(nullptr, 512, false, 50, 0.0f, size), SE_InvalidParameter);
    EXPECT_EQ(stream->Read(buffer.data(), 512, false, 101, 0.0f, size), SE_InvalidParameter);
    EXPECT_EQ(stream->Read(buffer.data(), 512, false, 50, -1.0f, size), SE_InvalidParameter);
    EXPECT_EQ(Hook().ReadCount(), 0u);
    stream->Destroy();
}

TEST_F(CSeStdStmTest, DeferredOpenHappensOnTheIOThreadBeforeTheFirstTransfer)
{
    Hook().m_bDeferOpens = true;
    SE::ISeStdStream* stream = Open(4096);
    std::vector<uint8_t> buffer(4096);
    SERESULT result = SE_Fail;
    std::thread reader([&] {
        uint32_t size = 0;
        result = stream->Read(buffer.data(), 4096, true, 50, 0.0f, size);
    });
    Hook().WaitForReads(1);
    // By the time the first transfer arrives the hook has been asked to open twice: first with
    // false, when the stream was made, then with true.
    EXPECT_EQ(Hook().Opens(), (std::vector<bool>{false, true}));
    Hook().Complete(0);
    {
        SeDeadline deadline("the waited read's answer to its transfer");
        reader.join();
    }
    EXPECT_EQ(result, SE_Success);
    stream->Destroy();
}

TEST_F(CSeStdStmTest, FailedDeferredOpenFailsTheFirstRead)
{
    Hook().m_bDeferOpens = true;
    Hook().m_bFailDeferredOpens = true;
    // Creation itself still succeeds, as Open checks. The failed open comes to light in the first
    // read, which must return although no transfer was started.
    SE::ISeStdStream* stream = Open(4096);
    std::vector<uint8_t> buffer(4096);
    uint32_t size = 0;
    {
        SeDeadline deadline("the waited read's answer to its failed open");
        EXPECT_EQ(stream->Read(buffer.data(), 4096, true, 50, 0.0f, size), SE_Fail);
    }
    EXPECT_EQ(Hook().ReadCount(), 0u);
    stream->Destroy();
    DestroyManager();
    // The file was never opened by the manager, so it is never closed.
    EXPECT_EQ(Hook().Closes(), 0u);
}

TEST_F(CSeStdStmTest, RefusedReadCompletesWithError)
{
    // The hook turns the transfer down, so no completion will follow, and the stream has to end
    // the waited read with the refusal itself.
    Hook().m_bRefuseReads = true;
    SE::ISeStdStream* stream = Open(4096);
    std::vector<uint8_t> buffer(4096);
    uint32_t size = 0;
    {
        SeDeadline deadline("the waited read's answer to its refused transfer");
        EXPECT_EQ(stream->Read(buffer.data(), 4096, true, 50, 0.0f, size), SE_Fail);
    }
    EXPECT_EQ(stream->GetStatus(), SE_StmStatusError);
    stream->Destroy();
}

TEST_F(CSeStdStmTest, DestroyWaitsForTransfersInFlightThenTheTaskIsFreed)
{
    SE::ISeStdStream* stream = Open(64 * kKiB);
    std::vector<uint8_t> buffer(64 * kKiB);
    uint32_t size = 0;
    ASSERT_EQ(stream->Read(buffer.data(), uint32_t(buffer.size()), false, 50, 0.0f, size), SE_Success);
    Hook().WaitForReads(2);
    // Destroy blocks until both transfers are back, so it needs its own thread while this one
    // waits for the cancel and then completes them.
    std::thread destroyer([&] { stream->Destroy(); });
    // Every transfer of the stream is cancelled: the hook hears of the first.
    EXPECT_TRUE(Hook().WaitForCancels(1));
    Hook().CompleteAll(SE_Cancelled);
    {
        SeDeadline deadline("the stream's destruction once its transfers came back");
        destroyer.join();
    }
    EXPECT_EQ(Hook().Cancels(), 1u);
    // The file's close is counted after the manager is gone, so that a close made as late as that
    // is included.
    DestroyManager();
    EXPECT_EQ(Hook().Closes(), 1u);
}

} // namespace

} // namespace CSeStdStmTest_cpp
