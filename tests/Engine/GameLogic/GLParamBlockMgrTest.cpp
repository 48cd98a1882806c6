/*
 * Checks how parameter blocks are loaded from chunks, shared by content hash, created, copied and
 * refilled. The tests build chunk bytes with the writers, run them through GLLoadChunk into the
 * fixture's mParamBlockMgr, and judge the outcome by reference counts, GetBlockCount and the
 * record bytes. A successful load hands its caller one reference, so loads are paired with Release
 * and the block count is expected to fall back to zero. Blocks that are private, by hash
 * 0xFFFFFFFF or through Create, stay out of that count.
 */
#include "Engine/GameLogic/GLParamBlockMgr.h"

#include <barrier>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockLink.h"
#include "GLFakeEngine.h"
#include "GLParamBlockTestSupport.h"

namespace GLParamBlockMgrTest_cpp {

namespace {

using romwriter::ArgsRecordWriter;
using romwriter::Bytes;
using romwriter::ChunkWriter;
using romwriter::ParamBlockChunk;

class GLParamBlockMgrTest : public GLFakeEngine {
protected:
    // Turns a refused load into null. A block that comes back carries a reference the caller has
    // to release.
    GLParamBlock* LoadBlock(const ChunkWriter& chunk)
    {
        GLParamBlock* block = nullptr;
        return GLLoadChunk(*mParamBlockMgr, chunk, block) ? block : nullptr;
    }

    // Offsets count from the start of the record. Its header takes 12 bytes, so the first field
    // behind it is read at 12. The block must have data, since GetData is dereferenced unchecked.
    static uint32_t Field(const GLParamBlock* block, size_t offset)
    {
        return block->GetData()->ReadField<uint32_t>(offset, 0xDEAD);
    }
};

TEST_F(GLParamBlockMgrTest, SameContentHashSharesOneBlockUntilTheLastRelease)
{
    GLParamBlock* first = LoadBlock(ParamBlockChunk(0x1234, GLTestRecord(0xA1, 7)));
    GLParamBlock* second = LoadBlock(ParamBlockChunk(0x1234, GLTestRecord(0xA1, 7)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    // Two loads give two references but one entry in the table.
    EXPECT_EQ(first->muiRefCount, 2u);
    EXPECT_EQ(first->muiHash, 0x1234u);
    EXPECT_EQ(Field(first, 12), 7u);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 1u);

    // Both pointers name the same block, so each Release gives up one of its two references and
    // the entry survives the first.
    mParamBlockMgr->Release(first);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 1u);
    mParamBlockMgr->Release(second);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);

    // Gone from the hash: the next load reads its own record.
    GLParamBlock* third = LoadBlock(ParamBlockChunk(0x1234, GLTestRecord(0xA1, 9)));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->muiRefCount, 1u);
    // Reading 9 and not 7 shows that nothing of the released block was reused.
    EXPECT_EQ(Field(third, 12), 9u);
    mParamBlockMgr->Release(third);
}

TEST_F(GLParamBlockMgrTest, HashesOfOneBucketStayApart)
{
    const uint32_t hashA = 5;
    // The two hashes are equal modulo kBucketCount, so a lookup that stopped at the bucket would
    // confuse them.
    const uint32_t hashB = 5 + GLParamBlockMgr::kBucketCount;
    GLParamBlock* a = LoadBlock(ParamBlockChunk(hashA, GLTestRecord(0xA1, 1)));
    GLParamBlock* b = LoadBlock(ParamBlockChunk(hashB, GLTestRecord(0xA1, 2)));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 2u);
    // Taking one block out must leave the other reachable in the bucket they share.
    mParamBlockMgr->Release(a);
    GLParamBlock* again = LoadBlock(ParamBlockChunk(hashB, GLTestRecord(0xA1, 3)));
    EXPECT_EQ(again, b);
    // The hash alone decides sharing: the block keeps the 2 it was first loaded with, and the 3 in
    // the new chunk is ignored.
    EXPECT_EQ(Field(again, 12), 2u);
    mParamBlockMgr->Release(again);
    mParamBlockMgr->Release(b);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);
}

TEST_F(GLParamBlockMgrTest, ContentHashMinusOneLoadsAPrivateBlock)
{
    GLParamBlock* first = LoadBlock(ParamBlockChunk(0xFFFFFFFF, GLTestRecord(0xA1, 1)));
    GLParamBlock* second = LoadBlock(ParamBlockChunk(0xFFFFFFFF, GLTestRecord(0xA1, 2)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // An ordinary hash would have made the second load share the first block, hiding its different
    // field.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->IsPrivate());
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);
    mParamBlockMgr->Release(first);
    mParamBlockMgr->Release(second);
}

TEST_F(GLParamBlockMgrTest, LoadStopsAtTheEndOfItsChunk)
{
    // The record is shorter than the payload: the loader still leaves the
    // stream behind the chunk, for a new block and for a shared one.
    const Bytes record = ArgsRecordWriter(0xA1).U32(1).U32(2).Build();
    // The record really has 12 + 8 = 20 bytes but claims 16, which leaves 4 bytes of payload
    // behind it for the loader to skip.
    const Bytes shortRecord = ArgsRecordWriter(0xA1).ClaimSize(16).U32(1).U32(2).Build();
    for (const Bytes& bytes : {record, shortRecord}) {
        Bytes two = ParamBlockChunk(0x77, bytes).Build();
        // A chunk of another type follows directly, so reading its header proves where the loader
        // left the stream.
        const Bytes next = ChunkWriter(42).U32(0).Build();
        two.insert(two.end(), next.begin(), next.end());
        // Round 0 creates the block and round 1 finds it by its hash. The references of both
        // rounds are kept for the count below.
        for (int round = 0; round < 2; ++round) {
            GLCutStream stream(two);
            GLParamBlock* block = nullptr;
            ASSERT_TRUE(GLLoadChunk(*mParamBlockMgr, stream, block));
            LDChunk after;
            ASSERT_TRUE(after.Read(stream));
            EXPECT_EQ(after.GetType(), 42u);
        }
        GLParamBlock* block = LoadBlock(ParamBlockChunk(0x77, bytes));
        ASSERT_NE(block, nullptr);
        // Two rounds plus this load make 3. Releasing all of them frees hash 0x77, so the second
        // record does not meet the block of the first.
        EXPECT_EQ(block->muiRefCount, 3u);
        for (int i = 0; i < 3; ++i)
            mParamBlockMgr->Release(block);
    }
}

TEST_F(GLParamBlockMgrTest, MalformedRecordsAreRefused)
{
    struct Case {
        const char* what;
        ChunkWriter chunk;
    };
    // A payload needs 4 bytes of hash and then a 12-byte record header. The third case has 8 bytes
    // after the hash, the claimed 8 is below the header, and the claimed 17 is one more than the
    // 12 + 4 bytes present. The last case holds a good record, so its chunk type is the sole
    // reason to refuse it.
    const std::vector<Case> cases = {
        {"payload below 4 bytes", ChunkWriter(5009).U16(1)},
        {"hash only", ChunkWriter(5009).U32(0x55)},
        {"payload below a record header", ChunkWriter(5009).U32(0x55).U32(12).U32(0xA1)},
        {"size word below a header", ParamBlockChunk(0x55, ArgsRecordWriter(0xA1).ClaimSize(8).U32(0).Build())},
        {"size word beyond the payload", ParamBlockChunk(0x55, ArgsRecordWriter(0xA1).ClaimSize(17).U32(0).Build())},
        {"another chunk type", ChunkWriter(5008).U32(0x55).Raw(GLTestRecord(0xA1))},
    };
    // The pool is compared as well as the table, because a block taken for a refused record would
    // not show up in the block count.
    const unsigned liveBefore = GLParamBlock::sPool.GetLive();
    for (const Case& c : cases) {
        // A marker address that is compared but not dereferenced. Starting from null could not
        // tell an untouched output from a cleared one.
        GLParamBlock* kept = reinterpret_cast<GLParamBlock*>(0x10);
        GLCutStream stream(c.chunk.Build());
        EXPECT_FALSE(GLLoadChunk(*mParamBlockMgr, stream, kept)) << c.what;
        EXPECT_EQ(kept, reinterpret_cast<GLParamBlock*>(0x10)) << c.what;
    }
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);
    EXPECT_EQ(GLParamBlock::sPool.GetLive(), liveBefore);

    // The hash stays free for a good record.
    GLParamBlock* good = LoadBlock(ParamBlockChunk(0x55, GLTestRecord(0xA1, 3)));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(Field(good, 12), 3u);
    mParamBlockMgr->Release(good);
}

// Lives outside the test because FailCallback is a plain function pointer, so the lambda put there
// cannot capture a local counter.
int gFailCalls = 0;

TEST_F(GLParamBlockMgrTest, ShortReadFailsAndRegistersNothing)
{
    // The payload is 4 + 12 + 12 = 28 bytes. Losing the last 5 cuts into the fields, after the
    // hash and the header have arrived intact.
    const Bytes bytes = ParamBlockChunk(0x66, ArgsRecordWriter(0xA1).U32(1).U32(2).U32(3).Build()).Build();
    void (*savedCallback)() = BUStream::FailCallback;
    BUStream::FailCallback = [] { ++gFailCalls; };
    // With false the stream does not flag the loss by itself, yet the load must still fail and
    // leave the stream failed.
    for (bool reportsSize : {true, false}) {
        gFailCalls = 0;
        GLCutStream stream(bytes, bytes.size() - 5, reportsSize);
        GLParamBlock* block = nullptr;
        EXPECT_FALSE(GLLoadChunk(*mParamBlockMgr, stream, block)) << reportsSize;
        EXPECT_EQ(block, nullptr);
        EXPECT_TRUE(stream.Fail());
        EXPECT_GE(gFailCalls, 1);
        EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);
    }
    // The callback is static and would outlast this test. The loop above uses EXPECT and not
    // ASSERT, so a failed check cannot return before this line.
    BUStream::FailCallback = savedCallback;

    GLParamBlock* whole = LoadBlock(ParamBlockChunk(0x66, GLTestRecord(0xA1, 4)));
    ASSERT_NE(whole, nullptr);
    // A count of 1 means a fresh block: the cut loads left nothing under this hash.
    EXPECT_EQ(whole->muiRefCount, 1u);
    mParamBlockMgr->Release(whole);
}

TEST_F(GLParamBlockMgrTest, ConcurrentLoadsOfOneHashShareAWholeBlock)
{
    constexpr int kThreads = 2;
    constexpr int kRounds = 200;
    const Bytes record = ArgsRecordWriter(0xA1).U32(11).U32(22).U32(33).Build();
    const Bytes bytes = ParamBlockChunk(0x4242, record).Build();
    std::barrier sync(kThreads);
    GLParamBlock* got[kThreads] = {};
    bool whole[kThreads] = {};
    bool loaded[kThreads] = {};
    // The barrier is passed three times a round. The first pass starts both loads together, the
    // second makes both results complete before index 0 reads them, and the third holds back the
    // releases until the checks are done. That ordering lets the plain arrays be shared without a
    // lock.
    auto loader = [&](int index) {
        for (int round = 0; round < kRounds; ++round) {
            sync.arrive_and_wait();
            GLCutStream stream(bytes);
            GLParamBlock* block = nullptr;
            loaded[index] = GLLoadChunk(*mParamBlockMgr, stream, block);
            got[index] = block;
            // Compared right after the load, so a block that became visible to the other thread
            // before its record was filled would be caught.
            whole[index] = block != nullptr && block->GetData() != nullptr &&
                           std::memcmp(block->GetData(), record.data(), record.size()) == 0;
            sync.arrive_and_wait();
            if (index == 0) {
                EXPECT_TRUE(loaded[0] && loaded[1]);
                EXPECT_TRUE(whole[0] && whole[1]);
                EXPECT_EQ(got[0], got[1]);
                if (got[0] != nullptr) {
                    // Neither thread has released yet, so both references must be counted.
                    EXPECT_EQ(got[0]->muiRefCount, 2u);
                }
            }
            sync.arrive_and_wait();
            // The first barrier of the next round waits for both releases, so each round begins
            // with the hash absent and races to create the block again.
            mParamBlockMgr->Release(block);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(loader, i);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);
}

TEST_F(GLParamBlockMgrTest, CreateCopyAndSetParamBlockCopyOnlyFilledRecords)
{
    const Bytes filled = ArgsRecordWriter(0xB2, 20).U32(1).U32(2).Build();
    // Differs from the filled record in its second writer argument, 0 in place of 20 (12 + 8), and
    // counts as empty although its fields are written.
    const Bytes empty = ArgsRecordWriter(0xB2, 0).U32(5).U32(6).Build();
    const auto* filledArgs = reinterpret_cast<const BaseArgs*>(filled.data());
    const auto* emptyArgs = reinterpret_cast<const BaseArgs*>(empty.data());

    GLParamBlock* none = nullptr;
    mParamBlockMgr->Create(emptyArgs, none);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetData(), nullptr);
    EXPECT_TRUE(none->IsPrivate());
    EXPECT_EQ(mParamBlockMgr->Copy(none, true)->GetData(), nullptr);

    GLParamBlock* block = nullptr;
    EXPECT_EQ(mParamBlockMgr->Create(filledArgs, block), block);
    ASSERT_NE(block->GetData(), nullptr);
    // The block holds its own copy, so the caller's bytes need not outlive it.
    EXPECT_NE(block->GetData(), filledArgs);
    EXPECT_EQ(std::memcmp(block->GetData(), filled.data(), filled.size()), 0);
    EXPECT_EQ(block->muiRefCount, 1u);
    EXPECT_EQ(mParamBlockMgr->GetBlockCount(), 0u);

    GLParamBlock* deep = mParamBlockMgr->Copy(block, true);
    ASSERT_NE(deep, block);
    EXPECT_NE(deep->GetData(), block->GetData());
    EXPECT_EQ(std::memcmp(deep->GetData(), filled.data(), filled.size()), 0);
    // A shallow copy is the same block with one more reference, while the deep copy above has its
    // own block and data.
    EXPECT_EQ(mParamBlockMgr->Copy(block, false), block);
    EXPECT_EQ(block->muiRefCount, 2u);
    EXPECT_EQ(mParamBlockMgr->Copy(nullptr, true), nullptr);

    // An empty record leaves the data; null frees it.
    const BaseArgs* before = block->GetData();
    block->SetParamBlock(emptyArgs);
    EXPECT_EQ(block->GetData(), before);
    EXPECT_EQ(block->GetData()->ReadField<uint32_t>(12, 0), 1u);
    block->SetParamBlock(nullptr);
    EXPECT_EQ(block->GetData(), nullptr);

    // Released twice, once for Create and once for the shallow copy.
    mParamBlockMgr->Release(block);
    mParamBlockMgr->Release(block);
    mParamBlockMgr->Release(deep);
    mParamBlockMgr->Release(none);
    mParamBlockMgr->Release(static_cast<GLParamBlock*>(nullptr));
}

TEST_F(GLParamBlockMgrTest, SetParamBlockReallocatesOnlyForAnotherSize)
{
    // The first two records have 12 + 4 = 16 bytes each and differ in type id and field; the third
    // has 12 + 12 = 24.
    const Bytes a = ArgsRecordWriter(0xB2).U32(1).Build();
    const Bytes b = ArgsRecordWriter(0xB3).U32(2).Build();
    const Bytes longer = ArgsRecordWriter(0xB4).U32(3).U32(4).U32(5).Build();
    GLParamBlock* block = nullptr;
    mParamBlockMgr->Create(reinterpret_cast<const BaseArgs*>(a.data()), block);
    const BaseArgs* storage = block->GetData();
    block->SetParamBlock(reinterpret_cast<const BaseArgs*>(b.data()));
    // Same size, so the bytes are overwritten in place and the earlier data pointer stays valid.
    EXPECT_EQ(block->GetData(), storage);
    EXPECT_EQ(block->GetData()->muiTypeId, 0xB3u);
    block->SetParamBlock(reinterpret_cast<const BaseArgs*>(longer.data()));
    // The address is not compared here, since an allocator may place the larger record anywhere.
    EXPECT_EQ(block->GetData()->muiSize, longer.size());
    EXPECT_EQ(std::memcmp(block->GetData(), longer.data(), longer.size()), 0);
    mParamBlockMgr->Release(block);
}

TEST_F(GLParamBlockMgrTest, LinkToANamelessOrMissingResourceIsNull)
{
    // The first id is the one that names nothing; the second looks like a real id, but this test
    // has loaded no resource under it.
    EXPECT_EQ(GetParamBlockLinkSafe<BaseArgs>(0xFFFFFFFF, 0), nullptr);
    EXPECT_EQ(GetParamBlockLinkSafe<BaseArgs>(0x1234, 0), nullptr);
}

} // namespace

} // namespace GLParamBlockMgrTest_cpp
