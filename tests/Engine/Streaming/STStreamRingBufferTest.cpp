/*
 * Tests the ring buffer in its two modes: fed from a file through the worker's queue, and filled
 * by pushes from a memory stream under a key. In the first mode a read becomes visible only after
 * an update, a run of the queue and another update, in that order. In both, reading a slot to its
 * end frees it for new data, which is how a few slots carry more than their own size.
 */
#include "Engine/Streaming/STStreamRingBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Streaming/STIOStream.h"
#include "STIOTestFixture.h"

namespace STStreamRingBufferTest_cpp {

namespace {

constexpr uint32_t kFileSize = 0x9100; // four slots of 0x2000 and a bit, twice over
// Four slots hold 0x8000 bytes, so the last 0x1100 of the file arrive only once a slot has been
// read out and used again.
constexpr uint32_t kSlotSize = 0x2000;

class STStreamRingBufferTest : public STIOTest {
protected:
    void SetUp() override
    {
        STIOTest::SetUp();
        mFile = Pattern(kFileSize);
        Mount({{"Data/Movie.bin", mFile}});
        ASSERT_TRUE(mStream.OpenStream("L:/Movie.bin", 0x01, false, 0, 0, nullptr, 0, 0));
        Drain();
    }

    void TearDown() override
    {
        mStream.Close();
        STIOTest::TearDown();
    }

    // Feeds the ring until the reader has taken length bytes from offset.
    std::vector<unsigned char> ReadThrough(STStreamRingBuffer& ring, uint64_t offset, uint32_t length)
    {
        std::vector<unsigned char> bytes;
        for (int round = 0; round < 100 && bytes.size() < length; ++round) {
            ring.UpdateStreaming();
            Drain();
            ring.UpdateStreaming();
            // 0x2000 is no multiple of 0x700, so pieces run into slot ends and come back short.
            // The loop therefore advances by what it got, not by what it asked for.
            unsigned char piece[0x700];
            const uint32_t want = std::min<uint32_t>(sizeof piece, length - bytes.size());
            const uint32_t got =
                ring.GetData(offset + bytes.size() % kFileSize, want, piece, STStreamRingBuffer::kAnyKey);
            bytes.insert(bytes.end(), piece, piece + got);
        }
        return bytes;
    }

    STIOStream mStream{STIOStream::PRIORITY_40, 1};
    romwriter::Bytes mFile;
};

TEST_F(STStreamRingBufferTest, AStreamedRingDeliversTheFileThroughItsSlots)
{
    // The end of ~0 lies beyond the file, whose size then ends the range.
    STStreamRingBuffer ring(&mStream, false, 4, kSlotSize, MEMHEAP_CURRENT, 32, 0, ~0ull, false);
    // One task reads the four free slots.
    ring.UpdateStreaming();
    EXPECT_EQ(Drain(), 1);
    // The worker has read the data, but the ring hands it out only after its next update has taken
    // up the finished task.
    EXPECT_FALSE(ring.IsDataReadyFor(0, 16, STStreamRingBuffer::kAnyKey));
    ring.UpdateStreaming();
    EXPECT_TRUE(ring.IsDataReadyFor(0, 4 * kSlotSize, STStreamRingBuffer::kAnyKey));
    EXPECT_FALSE(ring.IsDataReadyFor(4 * kSlotSize, 16, STStreamRingBuffer::kAnyKey));

    const std::vector<unsigned char> bytes = ReadThrough(ring, 0, kFileSize);
    ASSERT_EQ(bytes.size(), kFileSize);
    EXPECT_EQ(bytes, std::vector<unsigned char>(mFile.begin(), mFile.end()));
    // The flag tells a reader that nothing follows; a looping ring must not set it, as the next
    // test checks.
    EXPECT_NE(ring.GetFlags() & STStreamRingBuffer::FLAG_END, 0u);
}

TEST_F(STStreamRingBufferTest, ALoopingRingWrapsToItsStart)
{
    STStreamRingBuffer ring(&mStream, true, 4, kSlotSize, MEMHEAP_CURRENT, 32, 0, ~0ull, false);
    std::vector<unsigned char> bytes;
    for (int lap = 0; lap < 2; ++lap) {
        // The second lap asks for offset 0 of the same ring, without a reset: the ring must have
        // gone on from the file's end to its start by itself.
        const std::vector<unsigned char> read = ReadThrough(ring, 0, kFileSize);
        bytes.insert(bytes.end(), read.begin(), read.end());
    }
    std::vector<unsigned char> expected(mFile.begin(), mFile.end());
    expected.insert(expected.end(), mFile.begin(), mFile.end());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(ring.GetFlags() & STStreamRingBuffer::FLAG_END, 0u);
}

TEST_F(STStreamRingBufferTest, AReadAcrossTwoSlotsGetsTheFirstSlotsBytesOnly)
{
    STStreamRingBuffer ring(&mStream, false, 4, kSlotSize, MEMHEAP_CURRENT, 32, 0, ~0ull, false);
    ring.UpdateStreaming();
    Drain();
    ring.UpdateStreaming();
    unsigned char bytes[0x20] = {};
    // The read starts at 0x1FF0 and the slot ends at 0x2000, so 0x10 of the 0x20 bytes come back.
    // The caller has to ask again from the new offset for the rest.
    EXPECT_EQ(ring.GetData(kSlotSize - 0x10, sizeof bytes, bytes, STStreamRingBuffer::kAnyKey), 0x10u);
    EXPECT_EQ(std::memcmp(bytes, mFile.data() + kSlotSize - 0x10, 0x10), 0);
    EXPECT_EQ(ring.GetData(kSlotSize, 0x10, bytes, STStreamRingBuffer::kAnyKey), 0x10u);
    EXPECT_EQ(std::memcmp(bytes, mFile.data() + kSlotSize, 0x10), 0);
}

// Push mode: pieces read from any stream, keyed.
class STStreamRingBufferPushTest : public ::testing::Test {
protected:
    // Returns 1 when a slot took the data and 0 when none was free. The source bytes are gone when
    // this returns, so the ring must have copied them by then.
    uint32_t Push(STStreamRingBuffer& ring, uint32_t length, uint32_t key, unsigned char fill)
    {
        std::vector<unsigned char> bytes(length, fill);
        BUMemStream source(bytes.data(), length, BUStream::kAccRead);
        return ring.PushDataReady(source, length, 0, 0.5f, key, 0x1000);
    }
};

TEST_F(STStreamRingBufferPushTest, PushesFillSlotsAndANewKeyStartsAtZero)
{
    STStreamRingBuffer ring(3, 0x10, MEMHEAP_CURRENT, 16, ~0u);
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA1), 1u);
    EXPECT_EQ(ring.GetStreamPosition(), 0x10u);
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA2), 1u);
    // The third slot gets its memory now; a fourth push finds none.
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA3), 1u);
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA4), 0u);
    EXPECT_TRUE(ring.IsDataReadyFor(0x20, 0x10, 7));
    // The offset matches but the key does not; data of one key stays hidden from a reader of
    // another.
    EXPECT_FALSE(ring.IsDataReadyFor(0x20, 0x10, 8));

    unsigned char bytes[0x20] = {};
    // Half of the slot is read, which leaves it in use. The next read asks for 0x20 bytes, gets
    // the remaining 8 and so reaches the slot's end.
    EXPECT_EQ(ring.GetData(0x0, 0x8, bytes, 7), 0x8u);
    EXPECT_EQ(ring.GetData(0x8, sizeof bytes, bytes, 7), 0x8u);
    EXPECT_EQ(bytes[0], 0xA1);
    // Slot 0 was read to its end: free again.
    EXPECT_EQ(Push(ring, 0x10, 9, 0xB1), 1u);
    // Key 7 had brought the position to 0x30. The new key counts from zero, so its first push ends
    // at 0x10 and is found at offset 0.
    EXPECT_EQ(ring.GetStreamPosition(), 0x10u);
    EXPECT_EQ(ring.GetData(0x0, 0x10, bytes, 9), 0x10u);
    EXPECT_EQ(bytes[0], 0xB1);

    // The slot at 0x10 was never read, so without the cancel the read with kAnyKey would still
    // find its bytes.
    ring.CancelStreamingByCRC(7);
    EXPECT_EQ(ring.GetData(0x10, 0x10, bytes, STStreamRingBuffer::kAnyKey), 0u);
}

TEST_F(STStreamRingBufferPushTest, ClearAllEmptiesEverySlot)
{
    STStreamRingBuffer ring(2, 0x10, MEMHEAP_CURRENT, 16, ~0u);
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA1), 1u);
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA2), 1u);
    // Both slots are full here, so the same push succeeding later shows that ClearAll freed them.
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA3), 0u);
    ring.ClearAll();
    unsigned char bytes[0x10] = {};
    EXPECT_EQ(ring.GetData(0, 0x10, bytes, 7), 0u);
    EXPECT_EQ(Push(ring, 0x10, 7, 0xA3), 1u);
    // The push just before left the position above zero, so the reset has something to undo.
    ring.ResetStream();
    EXPECT_EQ(ring.GetStreamPosition(), 0u);
}

} // namespace

} // namespace STStreamRingBufferTest_cpp
