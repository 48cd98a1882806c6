/*
 * Loads parameter-block arrays from chunks built in memory and checks which block lands at which
 * position, how blocks are shared and counted, and which malformed chunks are refused. A test
 * builds sub-chunks with the helpers, wraps them in an array chunk and loads it through the
 * fixture's parameter-block manager. The loaded array carries one reference, which the test hands
 * back with Release. TearDown then compares the manager and the three pools with the state before
 * the test, so a block, array or transform that is dropped, replaced or left over from a failed
 * load shows up there as a leak.
 */
#include "Engine/GameLogic/GLParamBlockArray.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockTransform.h"
#include "GLFakeEngine.h"
#include "GLParamBlockTestSupport.h"

namespace GLParamBlockArrayTest_cpp {

namespace {

using romwriter::ChunkWriter;
using romwriter::ParamBlockArrayChunk;
using romwriter::ParamBlockChunk;
using romwriter::ParamBlockTransformChunk;

// Sixteen consecutive values, so an element tells its own index: with base 100, mfMatrix[3][2] is
// element 3 * 4 + 2 = 14 and reads 114.
std::array<float, 16> Matrix(float base)
{
    std::array<float, 16> m{};
    for (int i = 0; i < 16; ++i)
        m[i] = base + static_cast<float>(i);
    return m;
}

// The hash is the key by which arrays share a block; the type id is what
// FindParamBlockIndexFromCRC looks for.
ChunkWriter Block(uint32_t hash, uint32_t typeId)
{
    return ParamBlockChunk(hash, GLTestRecord(typeId, hash));
}

class GLParamBlockArrayTest : public GLFakeEngine {
protected:
    void SetUp() override
    {
        GLFakeEngine::SetUp();
        // The pools are static and outlive a single test, so the counts are compared with this
        // baseline and not with zero.
        mBlocksLive = GLParamBlock::sPool.GetLive();
        mArraysLive = GLParamBlockArray::sPool.GetLive();
        mTransformsLive = GLParamBlockTransform::sPool.GetLive();
    }

    void TearDown() override
    {
        // Must run before the base TearDown, while the fixture's manager is still there to be
        // asked.
        EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);
        EXPECT_EQ(GLParamBlock::sPool.GetLive(), mBlocksLive);
        EXPECT_EQ(GLParamBlockArray::sPool.GetLive(), mArraysLive);
        EXPECT_EQ(GLParamBlockTransform::sPool.GetLive(), mTransformsLive);
        GLFakeEngine::TearDown();
    }

    // Gives null when the load fails. On success the caller holds the one reference and has to
    // release it before TearDown.
    GLParamBlockArray* LoadArray(const ChunkWriter& chunk)
    {
        GLParamBlockArray* array = nullptr;
        return GLLoadChunk(*mParamBlockMgr, chunk, array) ? array : nullptr;
    }

    unsigned mBlocksLive = 0;
    unsigned mArraysLive = 0;
    unsigned mTransformsLive = 0;
};

TEST_F(GLParamBlockArrayTest, CountOneHoldsItsBlockInPlace)
{
    GLParamBlockArray* array = LoadArray(ParamBlockArrayChunk(1, {Block(0x10, 0xA1)}));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetCount(), 1u);
    EXPECT_EQ(array->muiRefCount, 1u);
    // With a single position the block pointer sits in the array itself and no pointer table is
    // allocated; GetBlock hides the difference.
    EXPECT_EQ(array->mppBlocks, nullptr);
    ASSERT_NE(array->mpBlock, nullptr);
    EXPECT_EQ(array->GetBlock(0), array->mpBlock);
    EXPECT_EQ(array->mpBlock->muiHash, 0x10u);
    EXPECT_EQ(array->mpTransform, nullptr);
    mParamBlockMgr->Release(array);
}

// Positions count blocks and not sub-chunks: the five sub-chunks fill positions 0 to 2. The second
// transform replaces the first, which has to go back to its pool for TearDown to pass.
TEST_F(GLParamBlockArrayTest, TransformsTakeNoPositionAndTheLastOneHolds)
{
    GLParamBlockArray* array =
        LoadArray(ParamBlockArrayChunk(3, {Block(0x21, 0xA1), ParamBlockTransformChunk(Matrix(1.0f)), Block(0x22, 0xA2),
                                           ParamBlockTransformChunk(Matrix(100.0f)), Block(0x23, 0xA3)}));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_NE(array->GetBlock(i), nullptr) << i;
        EXPECT_EQ(array->GetBlock(i)->muiHash, 0x21u + i);
    }
    // An index equal to the count is out of range and answers null.
    EXPECT_EQ(array->GetBlock(3), nullptr);
    ASSERT_NE(array->mpTransform, nullptr);
    EXPECT_EQ(array->mpTransform->mfMatrix[0][0], 100.0f);
    EXPECT_EQ(array->mpTransform->mfMatrix[3][2], 114.0f);
    mParamBlockMgr->Release(array);
}

TEST_F(GLParamBlockArrayTest, BlocksBeyondTheCountAreDropped)
{
    for (uint32_t count : {0u, 1u, 2u}) {
        GLParamBlockArray* array = LoadArray(ParamBlockArrayChunk(
            count, {Block(0x31, 0xA1), Block(0x32, 0xA2), Block(0x33, 0xA3), ParamBlockTransformChunk(Matrix(5.0f))}));
        ASSERT_NE(array, nullptr) << count;
        // A count of 0 still leaves one usable position, the in-place one, so counts 0 and 1 both
        // keep block 0x31 while count 2 keeps 0x31 and 0x32. The transform comes after the surplus
        // blocks and is still taken.
        const unsigned positions = count < 2 ? 1 : count;
        for (unsigned i = 0; i < positions; ++i) {
            ASSERT_NE(array->GetBlock(i), nullptr) << count;
            EXPECT_EQ(array->GetBlock(i)->muiHash, 0x31u + i);
        }
        ASSERT_NE(array->mpTransform, nullptr);
        EXPECT_EQ(array->mpTransform->mfMatrix[0][0], 5.0f);
        mParamBlockMgr->Release(array);
    }
}

TEST_F(GLParamBlockArrayTest, BlocksThatFailToLoadTakeNoPosition)
{
    // Neither this chunk nor the one of type 77 yields a block. The load goes on after both, and
    // 0x42 moves up to position 0.
    const ChunkWriter brokenRecord = ChunkWriter(5009).U32(0x41).U32(4).U32(0xA1).U32(1);
    GLParamBlockArray* array = LoadArray(
        ParamBlockArrayChunk(2, {ChunkWriter(77).U32(0), brokenRecord, Block(0x42, 0xA2), Block(0x43, 0xA3)}));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetBlock(0)->muiHash, 0x42u);
    EXPECT_EQ(array->GetBlock(1)->muiHash, 0x43u);
    mParamBlockMgr->Release(array);
}

TEST_F(GLParamBlockArrayTest, ArraysShareTheirBlocksByHash)
{
    GLParamBlockArray* a = LoadArray(ParamBlockArrayChunk(2, {Block(0x51, 0xA1), Block(0x52, 0xA2)}));
    GLParamBlockArray* b = LoadArray(ParamBlockArrayChunk(1, {Block(0x52, 0xA2)}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetBlock(0), a->GetBlock(1));
    // Block 0x52 was loaded twice but exists once, with one reference from each array. Releasing
    // the first array frees 0x51 and lowers 0x52 to one reference, which leaves one block in the
    // manager.
    EXPECT_EQ(a->GetBlock(1)->muiRefCount, 2u);
    mParamBlockMgr->Release(a);
    EXPECT_EQ(b->GetBlock(0)->muiRefCount, 1u);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 1u);
    mParamBlockMgr->Release(b);
}

TEST_F(GLParamBlockArrayTest, ReleaseFreesOnlyAtTheLastReference)
{
    GLParamBlockArray* array = LoadArray(ParamBlockArrayChunk(1, {Block(0x61, 0xA1)}));
    ASSERT_NE(array, nullptr);
    // Stands for a second holder, so the first Release merely lowers the count from 2 to 1 and the
    // array stays readable.
    ++array->muiRefCount;
    mParamBlockMgr->Release(array);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 1u);
    EXPECT_EQ(array->muiRefCount, 1u);
    mParamBlockMgr->Release(array);
    mParamBlockMgr->Release(static_cast<GLParamBlockArray*>(nullptr));
}

TEST_F(GLParamBlockArrayTest, BrokenArraysAreRefused)
{
    struct Case {
        const char* what;
        ChunkWriter chunk;
    };
    // A well-formed array is chunk 3201 whose first sub-chunk, 3200, holds a 32-bit count. The
    // count may exceed the number of blocks, as the count of 3 for one block in the index test
    // below shows, but 5 for one block is already refused.
    const std::vector<Case> cases = {
        {"another chunk type", ChunkWriter(3200).U32(1)},
        {"no sub-chunk", ChunkWriter(3201)},
        {"block before the header", ChunkWriter(3201).Sub(Block(0x71, 0xA1)).Sub(ChunkWriter(3200).U32(1))},
        {"header without count", ChunkWriter(3201).Sub(ChunkWriter(3200).U16(1)).Sub(Block(0x72, 0xA1))},
        {"count beyond the payload", ParamBlockArrayChunk(0x10000000, {Block(0x73, 0xA1)})},
        {"count beyond what the payload holds", ParamBlockArrayChunk(5, {Block(0x74, 0xA1)})},
        {"sub-chunk past the end", ParamBlockArrayChunk(1, {Block(0x75, 0xA1)}).Sub(ChunkWriter(9).ClaimSize(50))},
    };
    for (const Case& c : cases) {
        // A marker that is compared and not dereferenced: a refused load must leave the caller's
        // pointer as it was, not set it to null.
        GLParamBlockArray* kept = reinterpret_cast<GLParamBlockArray*>(0x10);
        GLCutStream stream(c.chunk.Build());
        EXPECT_FALSE(GLLoadChunk(*mParamBlockMgr, stream, kept)) << c.what;
        EXPECT_EQ(kept, reinterpret_cast<GLParamBlockArray*>(0x10)) << c.what;
    }
}

TEST_F(GLParamBlockArrayTest, ShortReadInsideTheArrayFailsAndReleasesWhatWasLoaded)
{
    const romwriter::Bytes bytes =
        ParamBlockArrayChunk(2, {Block(0x81, 0xA1), ParamBlockTransformChunk(Matrix(0.0f)), Block(0x82, 0xA2)}).Build();
    // The data ends three bytes early, inside the last block, when the first block and the
    // transform have already been read. TearDown proves that those were given back.
    GLCutStream stream(bytes, bytes.size() - 3);
    GLParamBlockArray* array = nullptr;
    EXPECT_FALSE(GLLoadChunk(*mParamBlockMgr, stream, array));
    EXPECT_EQ(array, nullptr);
}

// The search compares type ids, not hashes, and answers a position: 0xB2 stands at 1 and 2 and
// gives 1, and an absent id gives -1.
TEST_F(GLParamBlockArrayTest, FindParamBlockIndexFromCRCGivesTheFirstMatch)
{
    GLParamBlockArray* array = LoadArray(
        ParamBlockArrayChunk(4, {Block(0x91, 0xA1), Block(0x92, 0xB2), Block(0x93, 0xB2), Block(0x94, 0xC3)}));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->FindParamBlockIndexFromCRC(0xB2), 1);
    EXPECT_EQ(array->FindParamBlockIndexFromCRC(0xC3), 3);
    EXPECT_EQ(array->FindParamBlockIndexFromCRC(0xD4), -1);
    mParamBlockMgr->Release(array);

    // Positions left empty and blocks without data are passed over.
    GLParamBlockArray* sparse = LoadArray(ParamBlockArrayChunk(3, {Block(0x95, 0xA1)}));
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->FindParamBlockIndexFromCRC(0xA1), 0);
    // Position 0 does not match, so the search has to pass the empty positions 1 and 2 before it
    // answers -1.
    EXPECT_EQ(sparse->FindParamBlockIndexFromCRC(0xB2), -1);
    mParamBlockMgr->Release(sparse);
}

} // namespace

} // namespace GLParamBlockArrayTest_cpp
