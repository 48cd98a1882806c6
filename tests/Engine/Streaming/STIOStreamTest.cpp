/*
 * Reads a patterned file back through streams and compares the bytes, positions and errors with
 * the copy the fixture mounted. The first fixture has a worker running beside the test, so a
 * blocking read may wait for its block. The second leaves the worker to the test: a stream call
 * queues tasks, the test pops and runs them, and the offsets they carry show what the stream asked
 * for. In that second group a step's expectations depend on which tasks have been run before it,
 * so the order of calls is part of the test.
 */
#include "Engine/Streaming/STIOStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "STIOTestFixture.h"
#include "host/faults.h"
#include "host/host.h"

namespace STIOStreamTest_cpp {

namespace {

// Has to match the stream's own block size: the stepped tests expect queued reads at multiples of
// it, and the case tables place their offsets around its boundaries.
constexpr uint32_t kBlock = 0x20000;
// Eight blocks end at 0x100000, so block 8 is a short one of 0xA345 bytes. The odd size also keeps
// the end of the file off any alignment.
constexpr uint32_t kFileSize = 0x10A345; // a little over 8 blocks
constexpr uint32_t kOpenRead = 0x01;
constexpr uint32_t kOpenReadAhead = 0x10;
constexpr uint32_t kOpenMayBeMissing = 0x100;

// Fixture for the tests that make blocking calls. It mounts one large and one empty file and keeps
// the large one's bytes for comparison.
class STIOStreamTest : public STIOThreadedTest {
protected:
    void SetUp() override
    {
        STIOThreadedTest::SetUp();
        mFile = Pattern(kFileSize);
        Mount({{"Data/Big.pak", mFile}, {"Data/Empty.pak", {}}});
    }

    // Reads length bytes at offset and compares them with the file.
    void ExpectRead(STIOStream& stream, uint64_t offset, uint32_t length, const char* what)
    {
        // An ASSERT in this helper returns from the helper, not from the test that called it, so a
        // caller's loop goes on to its next case after a failure here.
        ASSERT_EQ(stream.SetPos(offset, BUStream::kOriStart), offset) << what;
        // The spare byte makes room for the shift by one below, and keeps the vector non-empty for
        // a read of length 0. The 0xEE fill makes a byte that was never written likely to differ
        // from the file.
        std::vector<unsigned char> bytes(length + 1, 0xEE);
        // Odd addresses too: the destination need not suit a direct read.
        unsigned char* dst = bytes.data() + (offset & 1);
        ASSERT_EQ(stream.Read(dst, length), length) << what << " at " << offset << " + " << length;
        EXPECT_EQ(std::memcmp(dst, mFile.data() + offset, length), 0) << what << " at " << offset;
        // The position has to advance by exactly the length read, however many blocks the read
        // touched.
        EXPECT_EQ(stream.GetPos(), offset + length) << what;
        EXPECT_FALSE(stream.Fail()) << what;
    }

    // The expected contents of Big.pak. A test that compares against it relies on the mounted file
    // being made from the same bytes.
    romwriter::Bytes mFile;
};

// With the third argument true the open has finished when the call returns, so the size is there
// at once. The stepped fixture passes false and sees kUnknownSize until the open task has run.
TEST_F(STIOStreamTest, ASynchronousOpenKnowsTheSize)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead | kOpenReadAhead, true, 0, 0, nullptr, 0, 0));
    EXPECT_EQ(stream.GetSize(), kFileSize);
    EXPECT_EQ(stream.GetError(), STIOERROR_NONE);
    EXPECT_FALSE(stream.Fail());
}

// The flag for a file that may be missing turns the failure into an error on the stream; without
// it the same open is fatal, as the last test shows. After the failure both kinds of read return 0
// instead of waiting for a block that will not come.
TEST_F(STIOStreamTest, AMissingFileFailsWithErrorFiveAndFreesTheBuffers)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    EXPECT_FALSE(stream.OpenStream("L:/Gone.pak", kOpenRead | kOpenMayBeMissing, true, 0, 0, nullptr, 0, 0));
    EXPECT_EQ(stream.GetError(), STIOERROR_MISSING_FILE);
    EXPECT_TRUE(stream.Fail());
    EXPECT_FALSE(stream.HasAnyBufferReady());
    unsigned char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    EXPECT_EQ(stream.ReadAsync(&byte, 1, 0, false), 0u);
}

// The stream's reads must give the file's bytes whatever the buffers hold:
// inside a block, across block ends, whole aligned blocks (read straight
// into the caller's memory), backwards seeks and the end of the file.
TEST_F(STIOStreamTest, ReadsAtAnyPositionGiveTheFilesBytes)
{
    struct Case {
        const char* what;
        uint64_t offset;
        uint32_t length;
    };
    // The order matters, because one stream goes through the whole table and each case starts with
    // the buffers the one before it left. The unaligned case, for example, ends at 0x20003 +
    // 0x60000 + 77 = 0x80050, and the next goes back to 0x10.
    const Case cases[] = {
        {"start", 0, 100},
        {"inside block 0", 0x1000, 0x800},
        {"up to a block end", 0x1F000, 0x1000},
        {"across a block end", 0x1FFF0, 0x20},
        {"a whole block", 0x40000, kBlock},
        {"several blocks, aligned", 0x20000, 3 * kBlock},
        {"several blocks, unaligned", 0x20003, 3 * kBlock + 77},
        {"back to the start", 0x10, 0x10},
        {"the last block", 0x100000, kFileSize - 0x100000},
        {"the last byte", kFileSize - 1, 1},
        {"from block 1 to the end", kBlock, kFileSize - kBlock},
        {"the whole file", 0, kFileSize},
    };
    // One buffer leaves no room for read-ahead, two allow it, and three add a spare; the bytes
    // must not depend on which it is.
    for (uint32_t buffers : {1u, 2u, 3u}) {
        STIOStream stream(STIOStream::PRIORITY_40, buffers);
        ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead | kOpenReadAhead, true, 0, 0, nullptr, 0, 0));
        for (const Case& c : cases)
            ExpectRead(stream, c.offset, c.length, c.what);
    }
}

TEST_F(STIOStreamTest, RandomReadsAndSeeksGiveTheFilesBytes)
{
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (uint32_t buffers : {1u, 2u}) {
        STIOStream stream(STIOStream::PRIORITY_20, buffers);
        ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
        for (int i = 0; i < 200; ++i) {
            // About a quarter of the reads may span several blocks; the others stay under 600
            // bytes and mostly fall within one block. A length of 0 can come up and must read as 0
            // bytes.
            const uint32_t length = random() % 4 == 0 ? random() % (3 * kBlock) : random() % 600;
            // The + 1 lets a read end exactly at the end of the file, and keeps the divisor above
            // zero. No request goes past the end, where a read would deliver nothing.
            const uint64_t offset = random() % (kFileSize - length + 1);
            ExpectRead(stream, offset, length, "random");
        }
    }
}

TEST_F(STIOStreamTest, SequentialReadsInSmallPiecesAndIntegersFollowTheFile)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead | kOpenReadAhead, true, 0, 0, nullptr, 0, 0));
    std::vector<unsigned char> bytes(kFileSize);
    uint32_t done = 0;
    // The step gives pieces of 1, 4, 13, 40, 121, 364, 1093, 1281 and so on. The remainder plus
    // one stays within 1 to 1999, so a piece is never empty and the loop must come to an end.
    for (uint32_t piece = 1; done < kFileSize; piece = piece * 3 % 1999 + 1) {
        // The last piece is cut to what is left, since a read that reaches past the end returns 0
        // instead of the remaining bytes.
        const uint32_t n = piece < kFileSize - done ? piece : kFileSize - done;
        ASSERT_EQ(stream.Read(bytes.data() + done, n), n) << done;
        done += n;
    }
    EXPECT_EQ(bytes, std::vector<unsigned char>(mFile.begin(), mFile.end()));
    EXPECT_FALSE(stream.Fail());
}

// A seek just before a block end leaves the refilled window holding only
// the first bytes of the integer: the rest comes from the next block.
TEST_F(STIOStreamTest, IntegersAcrossABlockEndAfterASeekFollowTheFile)
{
    // Puts the value together with the lowest byte first, from the file's copy and not through the
    // stream, so it doesn't depend on how the stream joins two blocks.
    const auto expected = [this](uint64_t at, uint32_t size) {
        uint32_t value = 0;
        for (uint32_t i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(mFile[at + i]) << (8 * i);
        return value;
    };
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead | kOpenReadAhead, true, 0, 0, nullptr, 0, 0));
    for (const uint64_t blockEnd : {uint64_t{kBlock}, uint64_t{3 * kBlock}}) {
        // With before = 1 the integer starts at 0x1FFFF: one byte comes from block 0 and three
        // from block 1. With before = 4 the 32-bit read ends exactly at the block end, the edge
        // case that needs nothing from the next block.
        for (uint64_t before = 1; before <= 4; ++before) {
            const uint64_t at = blockEnd - before;
            stream.SetPos(at, BUStream::kOriStart);
            EXPECT_EQ(stream.ReadInt32(), expected(at, 4)) << at;
            EXPECT_EQ(stream.GetPos(), at + 4) << at;
            // The 32-bit read moved the position on, for before = 1 to 3 into the next block, so
            // this seek also tests going back over the block end.
            stream.SetPos(at, BUStream::kOriStart);
            // The cast drops a sign extension, which would otherwise make values from 0x8000 up
            // differ from the unsigned expected value.
            EXPECT_EQ(static_cast<uint16_t>(stream.ReadInt16()), expected(at, 2)) << at;
            EXPECT_EQ(stream.GetPos(), at + 2) << at;
        }
    }
    EXPECT_FALSE(stream.Fail());
}

// A request with a partial first block, whole blocks and a partial last
// block, into memory aligned where its whole blocks start (so they go
// straight in with one read): the file's bytes, and the reads after it
// carry on from its end.
TEST_F(STIOStreamTest, ARequestOfWholeBlocksWithPartialEndsGivesTheFilesBytes)
{
    struct Case {
        const char* what;
        uint64_t offset;
        uint32_t length;
    };
    // The third case starts at 0xBF000 and takes 0x1000 bytes of block 5, blocks 6 and 7 whole,
    // and the 0xA345 bytes of block 8: 0x4B345 in total, up to the end of the file.
    const Case cases[] = {
        {"partial, 3 whole, partial", kBlock - 0x1000, 0x1000 + 3 * kBlock + 0x800},
        {"whole blocks only", kBlock, 4 * kBlock},
        {"partial, whole, the file's short last block", 6 * kBlock - 0x1000, kFileSize - (6 * kBlock - 0x1000)},
        {"whole, partial", 0, kBlock + 0x10},
    };
    for (uint32_t buffers : {1u, 2u, 3u}) {
        STIOStream stream(STIOStream::PRIORITY_40, buffers);
        ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead | kOpenReadAhead, true, 0, 0, nullptr, 0, 0));
        for (const Case& c : cases) {
            // The bytes before the first block boundary: offset 0x1F000 gives 0x1000. The outer
            // remainder turns a full kBlock into 0 for an offset that is already on a boundary.
            const uint32_t head = static_cast<uint32_t>((kBlock - c.offset % kBlock) % kBlock);
            // The shift makes head plus shift a multiple of 32, so that the destination of the
            // first whole block is aligned even if the start of the request is not. The outer
            // remainder turns a shift of 32 into 0.
            AlignedBytes dst(c.length, (32 - head % 32) % 32);
            ASSERT_EQ(stream.SetPos(c.offset, BUStream::kOriStart), c.offset);
            ASSERT_EQ(stream.Read(dst.data(), c.length), c.length) << c.what << ", " << buffers << " buffers";
            EXPECT_EQ(std::memcmp(dst.data(), mFile.data() + c.offset, c.length), 0) << c.what;
            EXPECT_EQ(stream.GetPos(), c.offset + c.length) << c.what;
            const uint64_t next = c.offset + c.length;
            // Only the case that runs to the end of the file has nothing after it; there the
            // follow-up is a read of 0 bytes, which must return 0.
            const uint32_t more = next + 0x100 <= kFileSize ? 0x100 : 0;
            unsigned char after[0x100];
            ASSERT_EQ(stream.Read(after, more), more) << c.what;
            EXPECT_EQ(std::memcmp(after, mFile.data() + next, more), 0) << c.what;
            EXPECT_FALSE(stream.Fail()) << c.what;
        }
    }
}

// The card fails while a request is under way (the start of it is held by
// a buffer): the read reports the failure and delivers nothing.
TEST_F(STIOStreamTest, ARequestWhoseReadFailsMidwayReportsTheFailure)
{
    for (uint32_t buffers : {1u, 2u}) {
        STIOStream stream(STIOStream::PRIORITY_40, buffers);
        ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
        unsigned char first[0x10];
        // Brings block 0 into a buffer before the fault is set, so that the next request can begin
        // with buffered bytes and fail later on.
        ASSERT_EQ(stream.Read(first, sizeof first), sizeof first);
        std::string error;
        ASSERT_TRUE(host::Faults().Add("fs:rom:read", error)) << error;
        // The request runs from 0x10 to 0x60300: the other 0x1FFF0 bytes of block 0, blocks 1 and
        // 2 whole, and 0x300 bytes of block 3.
        const uint32_t length = (kBlock - 0x10) + 2 * kBlock + 0x300;
        // The shift of 0x10 plus the 0x1FFF0 bytes left of block 0 comes to 0x20000, so the whole
        // blocks start at an aligned address.
        AlignedBytes dst(length, 0x10);
        const unsigned int read = stream.Read(dst.data(), length);
        // Cleared before the checks, so that the next pass of the loop opens its stream and reads
        // its first bytes without the fault.
        host::Faults().Clear();
        EXPECT_EQ(read, 0u) << buffers << " buffers";
        EXPECT_TRUE(stream.Fail());
        EXPECT_EQ(stream.GetError(), STIOERROR_READ_FAILED);
        // The position stays where the failed request began, although its first bytes were in a
        // buffer: the request counts as a whole or not at all.
        EXPECT_EQ(stream.GetPos(), sizeof first);
    }
}

// A failed read leaves its error on the shared file until the file's next
// platform read (here: until the end of the test). Reads of other streams
// that need none, served from the block the file's own buffers hold, are
// good all the same: by a stream open before the failure, and by streams
// opened on the file after it (as when the failed read's task still holds
// the file while its stream is reopened).
TEST_F(STIOStreamTest, AnotherStreamsFailedReadDoesNotFailAGoodRead)
{
    STIOStream failing(STIOStream::PRIORITY_40, 1);
    STIOStream sharing(STIOStream::PRIORITY_40, 1);
    ASSERT_TRUE(failing.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    ASSERT_TRUE(sharing.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:rom:read", error)) << error;
    // Block 3 has not been read by either stream, so this read has to go to the platform and meets
    // the fault. A position in a block already held could be served without it.
    ASSERT_EQ(failing.SetPos(3 * kBlock, BUStream::kOriStart), 3 * kBlock);
    unsigned char bytes[0x10];
    const unsigned int read = failing.Read(bytes, sizeof bytes);
    host::Faults().Clear();
    ASSERT_EQ(read, 0u);
    EXPECT_EQ(failing.GetError(), STIOERROR_READ_FAILED);
    // A precondition for the rest of the test: the error must still be on the shared file, or the
    // good reads below would prove nothing.
    ASSERT_EQ(failing.GetFile()->GetError(), STIOERROR_READ_FAILED);

    ExpectRead(sharing, 0x20, 0x10, "a stream open before the failure");
    EXPECT_EQ(sharing.GetError(), STIOERROR_NONE);
    for (uint32_t buffers : {1u, 2u}) {
        STIOStream later(STIOStream::PRIORITY_40, buffers);
        ASSERT_TRUE(later.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
        // The failing stream is still open and holds the file, so the new stream gets that same
        // file with the error on it.
        EXPECT_EQ(later.GetFile(), failing.GetFile());
        ExpectRead(later, 0x20, 0x10, "a stream opened after the failure");
        // Covers 0x3FFF0 to 0x60010: the last 16 bytes of block 1, block 2 whole and the first 16
        // bytes of block 3, the block whose read failed before.
        ExpectRead(later, 2 * kBlock - 0x10, kBlock + 0x20, "across blocks, after the failure");
        EXPECT_EQ(later.GetError(), STIOERROR_NONE) << buffers << " buffers";
    }
}

// A request that reaches past the end is refused whole, not shortened: 10 bytes from 4 before the
// end give 0 and leave the position, and the 4 that exist can then still be read. This doesn't
// count as a failure of the stream.
TEST_F(STIOStreamTest, ReadsPastTheEndDeliverNothing)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    unsigned char bytes[16] = {};
    stream.SetPos(kFileSize - 4, BUStream::kOriStart);
    EXPECT_EQ(stream.Read(bytes, 10), 0u);
    EXPECT_EQ(stream.GetPos(), kFileSize - 4);
    EXPECT_EQ(stream.Read(bytes, 4), 4u);
    EXPECT_EQ(std::memcmp(bytes, mFile.data() + kFileSize - 4, 4), 0);
    EXPECT_EQ(stream.Read(bytes, 1), 0u);
    EXPECT_EQ(stream.GetPos(), kFileSize);
    EXPECT_FALSE(stream.Fail());

    // A read clamped to the end of the file by the base stream's seek.
    EXPECT_EQ(stream.SetPos(kFileSize + 100, BUStream::kOriStart), kFileSize);
    // The asynchronous read keeps the same rule: 10 bytes from 4 before the end are refused, not
    // cut to 4.
    EXPECT_EQ(stream.ReadAsync(bytes, 10, kFileSize - 4, false), 0u);
}

// A size of 0 is a known size, unlike kUnknownSize, and reading from such a file gives 0 bytes
// without setting the failure state.
TEST_F(STIOStreamTest, AnEmptyFileOpensAndReadsNothing)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Empty.pak", kOpenRead | kOpenReadAhead, true, 0, 0, nullptr, 0, 0));
    EXPECT_EQ(stream.GetSize(), 0u);
    unsigned char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    EXPECT_FALSE(stream.Fail());
}

TEST_F(STIOStreamTest, TwoStreamsShareTheFileAndReadIndependently)
{
    STIOStream first(STIOStream::PRIORITY_40, 2);
    STIOStream second(STIOStream::PRIORITY_10, 2);
    ASSERT_TRUE(first.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    ASSERT_TRUE(second.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    EXPECT_EQ(first.GetFile(), second.GetFile());
    // The length of 0x25000 is more than a block, so each read crosses a block end. The second
    // stream reads the mirrored range: for 0xE0000 it starts at 0x10A345 - 0xE0000 - 0x25000 =
    // 0x5345, far from the first.
    for (uint64_t offset : {0x30000ull, 0x10ull, 0xE0000ull}) {
        ExpectRead(first, offset, 0x25000, "first");
        ExpectRead(second, kFileSize - offset - 0x25000, 0x25000, "second");
    }
}

TEST_F(STIOStreamTest, AsynchronousReadsFillTheCallersMemory)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Big.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    // Several destinations in a row, read by one task.
    std::vector<std::vector<unsigned char>> pieces(5, std::vector<unsigned char>(0x9000));
    // The five pieces cover 0x1234 to 0x2E234, so the one task has to go on from block 0 into
    // block 1, and the fourth piece is split between them.
    const uint64_t offset = 0x1234;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        // The last argument is true while more pieces follow, which holds the task back; the final
        // piece passes false and sends it.
        ASSERT_EQ(stream.ReadAsync(pieces[i].data(), 0x9000, offset + i * 0x9000, !last), 0x9000u);
    }
    EXPECT_TRUE(stream.HasAsyncOperationPending());
    // A read of the same range waits for the task and finds its block.
    ExpectRead(stream, offset, 0x10, "after the asynchronous read");
    // The comparison has to come after the blocking read above, which waits for the task; before
    // that the worker may still be writing to the pieces.
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(std::memcmp(pieces[i].data(), mFile.data() + offset + i * 0x9000, 0x9000), 0) << i;
}

// A stream whose worker the test runs: what the stream asks of it.
class STIOStreamSteppedTest : public STIOTest {
protected:
    void SetUp() override
    {
        STIOTest::SetUp();
        mFile = Pattern(kFileSize);
        Mount({{"Data/Big.pak", mFile}});
    }

    // Opens without waiting, then runs the open task by hand. Draining it here leaves the queue
    // empty, so the offsets a test collects afterwards belong to reads it caused itself.
    void Open(STIOStream& stream, uint32_t flags = kOpenRead)
    {
        ASSERT_TRUE(stream.OpenStream("L:/Big.pak", flags, false, STIOStream::kAnyWorker, 0, nullptr, 0, 0));
        EXPECT_EQ(stream.GetSize(), STIOStream::kUnknownSize);
        Drain();
        ASSERT_TRUE(stream.GetFile()->IsOpened());
    }

    // The offsets of the queued reads, in the order the worker takes them.
    std::vector<uint64_t> RunReads()
    {
        // Each task is run before the next is taken, so a task queued while another runs is
        // collected too. The loop ends when the worker has none left to give, and an empty result
        // means nothing was asked for.
        std::vector<uint64_t> offsets;
        while (STIOTask* task = Worker().PopOptimalTask()) {
            offsets.push_back(task->GetOffset());
            Worker().RunTask(task);
        }
        return offsets;
    }

    romwriter::Bytes mFile;
};

TEST_F(STIOStreamSteppedTest, ReadAheadNeedsASecondBuffer)
{
    struct Case {
        uint32_t buffers;
        std::vector<uint64_t> reads;
    };
    // A third buffer doesn't make the stream read further ahead: it still asks for block 0 and the
    // one after it.
    const Case cases[] = {{1, {0}}, {2, {0, kBlock}}, {3, {0, kBlock}}};
    for (const Case& c : cases) {
        STIOStream stream(STIOStream::PRIORITY_40, c.buffers);
        Open(stream);
        stream.UpdateBuf(false, 0);
        // Checked before the tasks run. With one buffer the read of block 0 is queued and yet
        // doesn't count as a pending operation; the read-ahead does.
        EXPECT_EQ(stream.HasAsyncOperationPending(), c.buffers > 1) << c.buffers;
        EXPECT_EQ(RunReads(), c.reads) << c.buffers;
    }
}

TEST_F(STIOStreamSteppedTest, UsingUpABlockRequestsTheOneAfterTheNext)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    Open(stream);
    stream.UpdateBuf(false, 0);
    EXPECT_EQ(RunReads(), (std::vector<uint64_t>{0, kBlock}));
    std::vector<unsigned char> bytes(kBlock);
    // Both blocks were loaded by the tasks run above, so this read can be served without the test
    // running the worker. It ends exactly at the block end, which is what uses the block up.
    ASSERT_EQ(stream.Read(bytes.data(), kBlock), kBlock);
    EXPECT_EQ(std::memcmp(bytes.data(), mFile.data(), kBlock), 0);
    // Block 1 became current when block 0 was used up; block 2 is asked for.
    EXPECT_TRUE(stream.HasAsyncOperationPending());
    EXPECT_EQ(RunReads(), (std::vector<uint64_t>{2 * kBlock}));
}

TEST_F(STIOStreamSteppedTest, ReadAheadJumpsToTheNextPredictedRegion)
{
    // The first region lies in block 0 and the second starts at block 8. After block 0 the
    // read-ahead therefore goes to 0x100000 and not to 0x20000. The array is declared before the
    // stream and so outlives it.
    BUStream::OffsetAndSize predicted[] = {{0x0, 0x1000}, {0x100000, 0x2000}};
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    Open(stream);
    stream.SetPredictedOffsets(predicted, 2);
    stream.UpdateBuf(false, 0);
    EXPECT_EQ(RunReads(), (std::vector<uint64_t>{0, 0x100000}));
}

// A seek inside the file asks for the block that holds the position: 0x50010 lies in block 2, so
// the read starts at 0x40000. A seek past the end has no such block, and the worker stays idle.
TEST_F(STIOStreamSteppedTest, SeekingPastTheEndStartsNoRead)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    Open(stream);
    stream.SetPos(kFileSize + 10);
    EXPECT_TRUE(Worker().IsIdle());
    stream.SetPos(0x50010);
    EXPECT_EQ(RunReads(), (std::vector<uint64_t>{0x40000}));
}

TEST_F(STIOStreamSteppedTest, AnAsynchronousReadOfBufferedBytesIsServedAtOnce)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    Open(stream);
    unsigned char bytes[100] = {};
    // The return value is the size accepted, not the size delivered: the bytes arrive when the
    // test runs the task.
    EXPECT_EQ(stream.ReadAsync(bytes, sizeof bytes, 0x30, false), sizeof bytes);
    // The task starts at the requested 0x30 and is not rounded down to the block start, unlike the
    // reads for a seek. It leaves the block in a buffer, which serves the second request without a
    // task.
    EXPECT_EQ(RunReads(), (std::vector<uint64_t>{0x30}));
    EXPECT_TRUE(stream.IsOperationCompleted());
    EXPECT_EQ(std::memcmp(bytes, mFile.data() + 0x30, sizeof bytes), 0);

    unsigned char again[100] = {};
    EXPECT_EQ(stream.ReadAsync(again, sizeof again, 0x100, false), sizeof again);
    EXPECT_TRUE(Worker().IsIdle());
    EXPECT_EQ(std::memcmp(again, mFile.data() + 0x100, sizeof again), 0);
}

TEST_F(STIOStreamSteppedTest, AReadTaskTakesFiveDestinationsAtMost)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    Open(stream);
    std::vector<unsigned char> bytes(6 * 0x100);
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(stream.ReadAsync(bytes.data() + i * 0x100, 0x100, 0x50000 + i * 0x100, true), 0x100u) << i;
    // The five pieces have been gathered but not sent, since each passed true, so nothing is
    // pending yet.
    EXPECT_FALSE(stream.HasAsyncOperationPending());
    // The sixth is refused and the full task goes.
    EXPECT_EQ(stream.ReadAsync(bytes.data() + 0x500, 0x100, 0x50500, true), 0u);
    EXPECT_TRUE(stream.HasAsyncOperationPending());
    // One task carries the five pieces, and its offset is that of the first.
    EXPECT_EQ(RunReads(), (std::vector<uint64_t>{0x50000}));
    EXPECT_TRUE(stream.IsOperationCompleted());
    // The refused piece has to be asked for again by the caller. Its offset 0x50500 lies in block
    // 2, which the task has just brought in, so it is copied at once and the worker stays idle.
    EXPECT_EQ(stream.ReadAsync(bytes.data() + 0x500, 0x100, 0x50500, false), 0x100u);
    EXPECT_TRUE(Worker().IsIdle());
    EXPECT_EQ(std::memcmp(bytes.data(), mFile.data() + 0x50000, bytes.size()), 0);
}

TEST_F(STIOStreamSteppedTest, ClosingCancelsTheReadAheadAndGivesBackTheFile)
{
    // Held by pointer so that the stream can be destroyed in the middle of the test, while its
    // reads are still queued.
    auto stream = std::make_unique<STIOStream>(STIOStream::PRIORITY_40, 2);
    Open(*stream);
    STFile* file = stream->GetFile();
    // Keeps the file alive after the stream has gone, so that its reference count can still be
    // read.
    file->AddRef();
    stream->UpdateBuf(false, 0);
    stream.reset();
    EXPECT_EQ(file->GetRefCount(), 3); // ours and the two queued reads'
    // Cancelled reads stay in the queue until the worker takes them, and each holds a reference
    // until then: running the two brings the count from 3 down to 1.
    EXPECT_EQ(Drain(), 2);
    EXPECT_EQ(file->GetRefCount(), 1);
    Mgr().UnregisterFileAccess(file);
}

TEST_F(STIOStreamSteppedTest, AMissingFileMayNotBeMissingWithoutTheFlag)
{
    // The handler prints the description to stderr, where the exit check below looks for it, and
    // doesn't end the process itself.
    host::SetFatalHandler(
        [](nn::Result result, int) { std::fprintf(stderr, "fatal description %u\n", result.GetDescription()); });
    // The body runs in the child process of the exit check, so the fatal end doesn't take the test
    // program with it. The open doesn't wait, so Drain is there to run its task.
    const auto open = [this] {
        STIOStream stream(STIOStream::PRIORITY_40, 2);
        stream.OpenStream("L:/Gone.pak", kOpenRead, false, 0, 0, nullptr, 0, 0);
        Drain();
    };
    EXPECT_EXIT(open(), ::testing::ExitedWithCode(70), "fatal description 120");
    // The handler is shared by the whole process, so it is removed here and doesn't stay in place
    // for later tests.
    host::SetFatalHandler(nullptr);
}

} // namespace

} // namespace STIOStreamTest_cpp
