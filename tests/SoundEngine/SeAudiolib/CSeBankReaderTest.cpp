/*
 * Checks the bank reader on its two sources: memory, which it reads in place, and streams from an
 * in-memory stream manager, which it reads through its own buffer. Each test starts with an
 * initialised reader, opens a source with SetFile and consumes it in order with FillData,
 * FillDataEx, Skip and GetData. A stream has to be closed before its manager is replaced, and data
 * from GetData is handed back with ReleaseData where it may be a copy. The fixture checks at the
 * end that no stream is open and that pool use is back where it began.
 */
#include "SoundEngine/SeAudiolib/CSeBankReader.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SeInMemoryStreamMgrStandIn.h"
#include "SeMemoryFixture.h"

namespace CSeBankReaderTest_cpp {

namespace {

constexpr uint32_t kSmallBlock = 2048;
constexpr uint32_t kLargeBlock = 65536;
constexpr uint32_t kFileID = 5;

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is 1
// and byte 2048 is 8. Data read from the wrong block therefore does not compare equal.
std::vector<uint8_t> Pattern(uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

class CSeBankReaderTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        g_DefaultPoolId = SE::MemoryMgr::CreatePool(nullptr, 0, 64, SeMallocDevice, 0);
        // Taken before Init, so the check in TearDown also covers what Init itself allocates.
        mUsed = Used();
        ASSERT_EQ(mReader.Init(), SE_Success);
    }
    void TearDown() override
    {
        // Term comes before the stream check and before the manager goes, so a stream the reader
        // still held would be closed while its manager exists.
        mReader.Term();
        if (mStreams) {
            EXPECT_EQ(mStreams->m_iLiveStreams, 0);
        }
        mStreams.reset();
        EXPECT_EQ(Used(), mUsed);
        SeMemoryTest::TearDown();
    }

    // Replaces the stream manager, which invalidates a reference returned earlier. The old one is
    // destroyed first, because a plain assignment would build the new one while the old still
    // lives.
    SeInMemoryStreamMgrStandIn& Streams(uint32_t blockSize)
    {
        mStreams.reset();
        mStreams = std::make_unique<SeInMemoryStreamMgrStandIn>(blockSize);
        return *mStreams;
    }

    CSeBankReader mReader;
    std::unique_ptr<SeInMemoryStreamMgrStandIn> mStreams;
    uint32_t mUsed = 0;
};

// Positions in the 100 bytes: 10 read and 20 skipped lead to 30, GetData(30) leads to 60, and the
// final GetData(40) ends exactly at 100.
TEST_F(CSeBankReaderTest, InMemoryBankIsReadInPlaceAndNeverPastItsEnd)
{
    const std::vector<uint8_t> bank = Pattern(100);
    const uint32_t used = Used();
    ASSERT_EQ(mReader.SetFile(bank.data(), 100), SE_Success);
    uint8_t head[10];
    ASSERT_EQ(mReader.FillDataEx(head, sizeof head), SE_Success);
    EXPECT_EQ(head[9], bank[9]);
    uint32_t skipped = 0;
    ASSERT_EQ(mReader.Skip(20, skipped), SE_Success);
    EXPECT_EQ(skipped, 20u);
    EXPECT_EQ(mReader.GetData(30), bank.data() + 30);
    // 40 bytes are left: a larger request is refused and consumes nothing.
    EXPECT_EQ(mReader.GetData(41), nullptr);
    // Added to position 60 in 32 bits this size wraps to 59, so a check on that sum alone would
    // let it through.
    EXPECT_EQ(mReader.GetData(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(mReader.GetData(40), bank.data() + 60);
    // Starts at 1 to show that the call writes the 0. At the end FillData succeeds with a short
    // count, while FillDataEx, which demands the full size, fails.
    uint32_t read = 1;
    EXPECT_EQ(mReader.FillData(head, 4, read), SE_Success);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(mReader.FillDataEx(head, 4), SE_BankReadError);
    EXPECT_EQ(mReader.BufferSize(), 0u);
    // No buffer and no other pool memory was needed, since the bank is used where it lies.
    EXPECT_EQ(Used(), used);
}

TEST_F(CSeBankReaderTest, SecondInitIsRefused)
{
    EXPECT_EQ(mReader.Init(), SE_Fail);
}

TEST_F(CSeBankReaderTest, BufferIsTheDeviceBlockButAtLeast32KiB)
{
    struct Case {
        uint32_t block;
        uint32_t buffer;
    };
    for (const Case& c : {Case{kSmallBlock, 32768u}, Case{kLargeBlock, kLargeBlock}}) {
        // SetUp has already initialised the reader and a second Init is refused, so each round
        // terminates it first. The buffer is then sized afresh: 2048 gives 32768, and 65536 stays
        // 65536.
        mReader.Term();
        ASSERT_EQ(mReader.Init(), SE_Success);
        SeInMemoryStreamMgrStandIn& streams = Streams(c.block);
        streams.AddFile(kFileID, false, Pattern(10));
        ASSERT_EQ(mReader.SetFile(kFileID, 0, 0, nullptr, false), SE_Success);
        EXPECT_EQ(mReader.BufferSize(), c.buffer);
        mReader.CloseFile();
        EXPECT_EQ(streams.m_iLiveStreams, 0);
    }
}

TEST_F(CSeBankReaderTest, StreamReadsSpanBufferFillsInOrder)
{
    const std::vector<uint8_t> file = Pattern(200000);
    SeInMemoryStreamMgrStandIn& streams = Streams(kSmallBlock);
    streams.AddFile("bank.bnk", true, file);
    ASSERT_EQ(mReader.SetFile("bank.bnk", 1000, nullptr), SE_Success);
    std::vector<uint8_t> got;
    // Small reads through the buffer, a read larger than the buffer that
    // goes straight to the destination, and reads across refills.
    for (uint32_t size : {7u, 32000u, 40000u, 1u, 33000u, 20000u}) {
        std::vector<uint8_t> part(size);
        ASSERT_EQ(mReader.FillDataEx(part.data(), size), SE_Success) << size;
        got.insert(got.end(), part.begin(), part.end());
    }
    uint32_t skipped = 0;
    ASSERT_EQ(mReader.Skip(40000, skipped), SE_Success);
    EXPECT_EQ(skipped, 40000u);
    // The reads total 125008 bytes, so 200000 - 1000 - 125008 - 40000 leaves 33992. Asking for 10
    // more must return just those. Comparing them with the end of the file also proves that Skip
    // moved by the right amount.
    std::vector<uint8_t> tail(200000 - 1000 - got.size() - 40000);
    uint32_t read = 0;
    ASSERT_EQ(mReader.FillData(tail.data(), static_cast<uint32_t>(tail.size()) + 10, read), SE_Success);
    EXPECT_EQ(read, tail.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin() + 1000));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), file.end() - static_cast<std::ptrdiff_t>(tail.size())));
    mReader.CloseFile();
}

TEST_F(CSeBankReaderTest, GetDataCopiesAcrossTheBufferKeepingAlignmentAndRefusesPastTheFile)
{
    const std::vector<uint8_t> file = Pattern(70000);
    SeInMemoryStreamMgrStandIn& streams = Streams(kSmallBlock);
    streams.AddFile(kFileID, false, file);
    ASSERT_EQ(mReader.SetFile(kFileID, 0, 0, nullptr, false), SE_Success);
    uint32_t skipped = 0;
    // Puts the position at 32763. The next 3 bytes still fit in the first 32768, and the 100 after
    // them start 2 bytes before that boundary, so they need data from two fills.
    ASSERT_EQ(mReader.Skip(32768 - 5, skipped), SE_Success);
    const auto* inPlace = static_cast<const uint8_t*>(mReader.GetData(3));
    ASSERT_NE(inPlace, nullptr);
    const auto* copy = static_cast<const uint8_t*>(mReader.GetData(100));
    ASSERT_NE(copy, nullptr);
    // File offset 32766 is 30 past a multiple of 32, and the copy's address must be as well, so
    // data aligned within the file keeps its alignment in memory.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 32, (32768u - 2) % 32);
    EXPECT_TRUE(std::equal(copy, copy + 100, file.begin() + 32768 - 2));
    mReader.ReleaseData();
    // 70000 - 32866 bytes are left in the file.
    EXPECT_EQ(mReader.GetData(70000 - 32866 + 1), nullptr);
    EXPECT_EQ(mReader.GetData(0xFFFFFFF0u), nullptr);
    // Exactly the remaining 37134 bytes, more than the buffer holds. Ending on the file's last
    // byte shows that the two refused requests moved nothing.
    const auto* last = static_cast<const uint8_t*>(mReader.GetData(70000 - 32866));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[70000 - 32866 - 1], file.back());
    mReader.ReleaseData();
    mReader.CloseFile();
}

TEST_F(CSeBankReaderTest, LanguageSpecificFileFallsBackToTheSharedOne)
{
    SeInMemoryStreamMgrStandIn& streams = Streams(kSmallBlock);
    // The language folder is tried first, then the shared one; the open fails only after both.
    // Without the language flag, as below, just the shared one is tried.
    EXPECT_EQ(mReader.SetFile(kFileID, 0, 3, nullptr, true), SE_FileNotFound);
    EXPECT_EQ(streams.m_opens, (std::vector<std::string>{"5 lang codec 3", "5 shared codec 3"}));
    streams.m_opens.clear();
    EXPECT_EQ(mReader.SetFile(kFileID, 0, 3, nullptr, false), SE_FileNotFound);
    EXPECT_EQ(streams.m_opens, (std::vector<std::string>{"5 shared codec 3"}));

    streams.AddFile("shared.bnk", false, Pattern(64));
    ASSERT_EQ(mReader.SetFile("shared.bnk", 0, nullptr), SE_Success);
    uint8_t first = 0;
    ASSERT_EQ(mReader.FillDataEx(&first, 1), SE_Success);
    EXPECT_EQ(first, Pattern(1)[0]);
    mReader.CloseFile();
    EXPECT_EQ(streams.m_iLiveStreams, 0);
}

TEST_F(CSeBankReaderTest, MissingStreamManagerAndZeroBlockSizeAreRefused)
{
    // No manager exists yet, as Streams has not been called. The refusal leaves the reader usable
    // for the next SetFile.
    EXPECT_EQ(mReader.SetFile(kFileID, 0, 0, nullptr, false), SE_StreamMgrNotInitialized);
    SeInMemoryStreamMgrStandIn& streams = Streams(0);
    streams.AddFile(kFileID, false, Pattern(64));
    EXPECT_EQ(mReader.SetFile(kFileID, 0, 0, nullptr, false), SE_Fail);
    mReader.CloseFile();
    EXPECT_EQ(streams.m_iLiveStreams, 0);
}

TEST_F(CSeBankReaderTest, SkipPastTheEndOfAStreamFails)
{
    SeInMemoryStreamMgrStandIn& streams = Streams(kSmallBlock);
    streams.AddFile(kFileID, false, Pattern(5000));
    ASSERT_EQ(mReader.SetFile(kFileID, 0, 0, nullptr, false), SE_Success);
    uint8_t byte = 0;
    ASSERT_EQ(mReader.FillDataEx(&byte, 1), SE_Success);
    uint32_t skipped = 0;
    // Unlike a short FillData, a short Skip is an error. The count still reports less than was
    // asked for, and nothing is left to read afterwards.
    EXPECT_EQ(mReader.Skip(100000, skipped), SE_Fail);
    EXPECT_LT(skipped, 100000u);
    EXPECT_EQ(mReader.GetData(1), nullptr);
    mReader.CloseFile();
}

} // namespace

} // namespace CSeBankReaderTest_cpp
