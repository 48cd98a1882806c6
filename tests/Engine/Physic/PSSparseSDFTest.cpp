// The distance-field cell table: cells age out when the clean-up visits
// their bucket, the clean-up position wraps, and Reset empties the table.
#include <gtest/gtest.h>

#include "Engine/Physic/PSSdfCell.h"
#include "Engine/Physic/PSSparseSDF.h"

namespace PSSparseSDFTest_cpp {

namespace {

// Cells are pushed into chosen buckets with chosen last-use frames, then the clean-up runs with a
// chosen current frame and the chains and the pool's live count show what was released. Each
// clean-up call visits 100 buckets from where the last one stopped and drops cells more than 150
// frames old. The pool is static and outlives a single table, so tests compare its live count with
// one taken just before the call.
class PSSparseSDFTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PSSdfCell::StaticInit(); }
    void SetUp() override { mTable.Initialize(); }

    // The new cell becomes the head of its chain, so a chain runs from the last insertion to the
    // first. The table's clean-up or Reset releases the cell, and a returned pointer is good only
    // until then.
    PSSdfCell* Insert(unsigned bucket, uint32_t lastUse)
    {
        auto* cell = new PSSdfCell;
        cell->lastUseFrame = lastUse;
        cell->next = mTable.Bucket(bucket);
        mTable.Bucket(bucket) = cell;
        return cell;
    }

    unsigned ChainLength(unsigned bucket)
    {
        unsigned n = 0;
        for (PSSdfCell* cell = mTable.Bucket(bucket); cell != nullptr; cell = cell->next)
            ++n;
        return n;
    }

    PSSparseSDF mTable;
};

} // namespace

TEST_F(PSSparseSDFTest, InitializeGivesEmptyBucketsAndResetState)
{
    EXPECT_EQ(mTable.GetBucketCount(), PSSparseSDF::kBucketCount);
    for (unsigned i = 0; i < mTable.GetBucketCount(); ++i)
        ASSERT_EQ(mTable.Bucket(i), nullptr);
    const uint32_t expected[] = {1, 1, 0, 0};
    for (unsigned i = 0; i < PSSparseSDF::kStateWordCount; ++i)
        EXPECT_EQ(mTable.GetStateWord(i), expected[i]);
}

TEST_F(PSSparseSDFTest, CellsOlderThanTheLimitGoWhenTheirBucketIsVisited)
{
    const uint32_t now = 1000;
    // An age of exactly 150 stays and 151 goes. The chain is fresh, the 151 cell, kept, so the
    // removal has to relink the middle of the chain.
    PSSdfCell* kept = Insert(3, now - 150);
    Insert(3, now - 151);
    PSSdfCell* fresh = Insert(3, now);
    // Bucket 100 is outside the first visit.
    Insert(100, 0);
    const uint32_t poolBefore = PSSdfCell::sPool.GetLive();
    mTable.CleanOldCells(now);
    ASSERT_EQ(ChainLength(3), 2u);
    EXPECT_EQ(mTable.Bucket(3), fresh);
    EXPECT_EQ(fresh->next, kept);
    EXPECT_EQ(ChainLength(100), 1u);
    EXPECT_EQ(PSSdfCell::sPool.GetLive(), poolBefore - 1);
    EXPECT_EQ(mTable.GetCleanPos(), 100u);
    // This call covers buckets 100 to 199, where the cell's age is 1000.
    mTable.CleanOldCells(now);
    EXPECT_EQ(ChainLength(100), 0u);
}

TEST_F(PSSparseSDFTest, AgeIsAnUnsignedDifference)
{
    // A frame counter that wrapped: 5 - 0xFFFFFFF0 is 21 frames.
    Insert(0, 0xFFFFFFF0u);
    mTable.CleanOldCells(5);
    EXPECT_EQ(ChainLength(0), 1u);
}

TEST_F(PSSparseSDFTest, CleanPositionWrapsAfterTheLastBucket)
{
    // 23 calls reach bucket 2,300; the 24th visits 2,300..2,382 then 0..16.
    for (int i = 0; i < 23; ++i)
        mTable.CleanOldCells(0);
    EXPECT_EQ(mTable.GetCleanPos(), 2300u);
    Insert(PSSparseSDF::kBucketCount - 1, 0);
    Insert(16, 0);
    Insert(17, 0);
    // All three cells are 1000 frames old, so only the bucket range decides: 83 buckets up to the
    // end and 17 from the start make 100.
    mTable.CleanOldCells(1000);
    EXPECT_EQ(mTable.GetCleanPos(), 17u);
    EXPECT_EQ(ChainLength(PSSparseSDF::kBucketCount - 1), 0u);
    EXPECT_EQ(ChainLength(16), 0u);
    EXPECT_EQ(ChainLength(17), 1u);
}

TEST_F(PSSparseSDFTest, ResetReleasesEveryCell)
{
    Insert(0, 0);
    // Two cells in one bucket make Reset walk a chain, not just release the heads.
    Insert(0, 1);
    Insert(2000, 2);
    const uint32_t poolBefore = PSSdfCell::sPool.GetLive();
    mTable.Reset();
    EXPECT_EQ(PSSdfCell::sPool.GetLive(), poolBefore - 3);
    EXPECT_EQ(ChainLength(0), 0u);
    EXPECT_EQ(ChainLength(2000), 0u);
    EXPECT_EQ(mTable.GetBucketCount(), PSSparseSDF::kBucketCount);
    EXPECT_EQ(mTable.GetStateWord(0), 1u);
}

} // namespace PSSparseSDFTest_cpp
