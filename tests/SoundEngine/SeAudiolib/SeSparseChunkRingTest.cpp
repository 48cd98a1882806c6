/*
 * Drives a chunked ring buffer with tagged records and checks their order, the chunk count and the
 * memory in use. Writes go through a small helper that marks the first byte, and reads peek at the
 * data, take the tag and then release the record. The fixture gives each test a fresh default pool
 * and compares memory use before and after the body, so a ring has to be terminated before the
 * body ends.
 */
#include "SoundEngine/SeAudiolib/SeSparseChunkRing.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "SeMemoryFixture.h"

namespace SeSparseChunkRingTest_cpp {

namespace {

constexpr uint32_t kChunk = SeSparseChunkRing::kSparseChunkSize;
constexpr uint32_t kHalfChunk = kChunk / 2;

// Records are tagged by their first byte.
struct Ring {
    SeSparseChunkRing ring;
    // One byte more than a chunk, so that the oversized write still has a valid source.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kChunk + 1);

    SERESULT Write(uint8_t tag, uint32_t size)
    {
        buffer[0] = tag;
        return ring.Write(buffer.data(), size);
    }

    // Reads one record of the given size and returns its tag.
    uint8_t Read(uint32_t size)
    {
        uint32_t available = 0;
        // The span may hold several records, so only a lower bound is checked; nothing is consumed
        // until EndRead.
        const auto* data = static_cast<const uint8_t*>(ring.BeginReadEx(available));
        EXPECT_GE(available, size);
        const uint8_t tag = data[0];
        ring.EndRead(size);
        return tag;
    }

    ~Ring() { ring.Term(); }
};

class SeSparseChunkRingTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        g_DefaultPoolId = SE::MemoryMgr::CreatePool(nullptr, 0, 64, SeMallocDevice, 0);
        // Taken once the pool exists, so that the pool itself is not counted as a leak.
        mBlocks = Used();
    }
    void TearDown() override
    {
        // The filling blocks must go first, or they would count against the baseline.
        ReleaseFill();
        EXPECT_EQ(Used(), mBlocks);
        SeMemoryTest::TearDown();
    }

    uint32_t mBlocks = 0;
};

TEST_F(SeSparseChunkRingTest, FullChunkRecordStandsAloneAndOversizedRecordIsRefused)
{
    Ring r;
    ASSERT_EQ(r.ring.Init(4), SE_Success);
    EXPECT_EQ(r.ring.GetNumChunks(), 2u);
    EXPECT_EQ(r.Write('A', kChunk), SE_Success);
    EXPECT_EQ(r.Write('B', 8), SE_Success);
    // Larger than a chunk: refused without marking the ring full.
    EXPECT_EQ(r.Write('X', kChunk + 1), SE_InsufficientMemory);
    EXPECT_EQ(r.Write('C', 8), SE_Success);

    uint32_t available = 0;
    // A peek without EndRead: the read below still gets A.
    r.ring.BeginReadEx(available);
    EXPECT_EQ(available, kChunk);
    EXPECT_EQ(r.Read(kChunk), 'A');
    r.ring.BeginReadEx(available);
    // B and C lie side by side in the second chunk, 8 + 8 bytes.
    EXPECT_EQ(available, 16u);
    EXPECT_EQ(r.Read(8), 'B');
    EXPECT_EQ(r.Read(8), 'C');
    EXPECT_TRUE(r.ring.IsEmpty());
}

TEST_F(SeSparseChunkRingTest, WriterReachingTheReadChunkInsertsAChunkUntilTheMaximum)
{
    Ring r;
    ASSERT_EQ(r.ring.Init(3), SE_Success);
    // Two halves per chunk: A and B fill chunk 0, C and D chunk 1.
    for (uint8_t tag : {'A', 'B', 'C', 'D'})
        ASSERT_EQ(r.Write(tag, kHalfChunk), SE_Success);
    EXPECT_EQ(r.Read(kHalfChunk), 'A');

    // Chunk 0 still holds B: E goes into a new chunk before it.
    ASSERT_EQ(r.Write('E', kHalfChunk), SE_Success);
    EXPECT_EQ(r.ring.GetNumChunks(), 3u);
    ASSERT_EQ(r.Write('F', kHalfChunk), SE_Success);
    // Three chunks are the maximum: full, and it stays full until a read.
    EXPECT_EQ(r.Write('G', kHalfChunk), SE_InsufficientMemory);
    EXPECT_EQ(r.Write('g', 8), SE_InsufficientMemory);
    EXPECT_EQ(r.ring.GetNumChunks(), 3u);

    EXPECT_EQ(r.Read(kHalfChunk), 'B');
    EXPECT_EQ(r.Read(kHalfChunk), 'C');
    // The reader left the oldest chunk: it is reused.
    ASSERT_EQ(r.Write('G', kHalfChunk), SE_Success);
    for (uint8_t tag : {'D', 'E', 'F', 'G'})
        EXPECT_EQ(r.Read(kHalfChunk), tag);
    EXPECT_TRUE(r.ring.IsEmpty());
}

TEST_F(SeSparseChunkRingTest, BurstGrowsToTheMaximumAndKeepsTheChunks)
{
    constexpr uint32_t kMaxChunks = 0x100000 / kChunk;
    Ring r;
    ASSERT_EQ(r.ring.Init(kMaxChunks), SE_Success);
    // Two halves fill each chunk exactly, so the next write has no room. Tags wrap at 256, hence
    // the same cast when reading.
    const uint32_t records = kMaxChunks * 2;
    for (uint32_t i = 0; i < records; ++i)
        ASSERT_EQ(r.Write(static_cast<uint8_t>(i), kHalfChunk), SE_Success) << i;
    EXPECT_EQ(r.Write(0, kHalfChunk), SE_InsufficientMemory);
    EXPECT_EQ(r.ring.GetNumChunks(), kMaxChunks);
    const uint32_t blocks = Used();

    for (uint32_t i = 0; i < records; ++i)
        ASSERT_EQ(r.Read(kHalfChunk), static_cast<uint8_t>(i)) << i;
    EXPECT_TRUE(r.ring.IsEmpty());
    EXPECT_EQ(r.ring.GetNumChunks(), kMaxChunks);
    // Draining returns no chunk to the pool; they stay for the next burst.
    EXPECT_EQ(Used(), blocks);
}

TEST_F(SeSparseChunkRingTest, InitWithoutMemoryFailsAndTermFreesWhatWasMade)
{
    FillDevice();
    const uint32_t filled = Used();
    SeSparseChunkRing ring;
    EXPECT_EQ(ring.Init(8), SE_InsufficientMemory);
    // Term must also cope with an Init that failed.
    ring.Term();
    EXPECT_EQ(Used(), filled);
}

} // namespace

} // namespace SeSparseChunkRingTest_cpp
