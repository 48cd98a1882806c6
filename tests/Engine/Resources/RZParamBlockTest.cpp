// Parameter-block resources read from a library (chunk 50): the record's
// class data carries one parameter-block array, which becomes the
// resource's parameter block, shared block by block with the rest of the
// game through the parameter-block manager.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockLink.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZPackageRez.h"
#include "Engine/Resources/RZParamBlock.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "RZParamResourceFixture.h"
#include "support/HostTest.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace RZParamBlockTest_cpp {

namespace {

using namespace romwriter;

constexpr unsigned int kPackage = 3;
constexpr unsigned int kType = CM_RESOURCE_PARAM_BLOCK;
constexpr uint32_t kTuning = 0x7001;
constexpr uint32_t kAfter = 0x7002;
constexpr uint32_t kSpeedType = 0x5EED;
constexpr uint32_t kJumpType = 0x1177;

ChunkWriter Block(uint32_t hash, uint32_t typeId, uint32_t value)
{
    return ParamBlockChunk(hash, ArgsRecordWriter(typeId).U32(value).Build());
}

ChunkWriter TwoBlocks()
{
    return ParamBlockArrayChunk(2, {Block(0xA1, kSpeedType, 12), Block(0xA2, kJumpType, 34)});
}

ResourceLibrary Library(std::vector<ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = kChunkParamBlockLibrary;
    library.records = std::move(records);
    return library;
}

uint32_t Field(const GLParamBlockArray* array, unsigned index)
{
    const GLParamBlock* block = array != nullptr ? array->GetBlock(index) : nullptr;
    if (block == nullptr || block->GetData() == nullptr)
        return 0;
    return block->GetData()->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0);
}

class RZParamBlockTest : public RZParamResourceFixture {
protected:
    void SetUp() override
    {
        RZParamResourceFixture::SetUp();
        mLive = RZParamBlock::sPool.GetLive();
    }

    void ExpectPoolsBack() override { EXPECT_EQ(RZParamBlock::sPool.GetLive(), mLive); }

    // Reads one library chunk for the package; the stream's failed flag is kept.
    void Load(const ResourceLibrary& library) { mbFailed = LoadLibrary(library, kPackage); }

    RZResource* Find(uint32_t nameCRC)
    {
        RZResource* resource = mpMgr->GetResourceByCRC(kType, nameCRC, false);
        if (resource != nullptr)
            resource->Release();
        return resource;
    }

    bool mbFailed = false;
    unsigned int mLive = 0;
};

TEST_F(RZParamBlockTest, LibraryRecordBecomesAResourceHoldingItsArray)
{
    Load(Library({ParamBlockRecord(kTuning, "Tuning", TwoBlocks())}));
    EXPECT_FALSE(mbFailed);

    RZResource* tuning = Find(kTuning);
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->GetType(), kType);
    EXPECT_NE(tuning->GetHandle(), kNoResourceHandle);
    const GLParamBlockArray* array = tuning->GetParamBlock();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetCount(), 2u);
    EXPECT_EQ(array->FindParamBlockIndexFromCRC(kJumpType), 1);
    EXPECT_EQ(Field(array, 0), 12u);
    EXPECT_EQ(Field(array, 1), 34u);
    EXPECT_EQ(mpBlocks->GetBlockCount(), 2u);
}

// Links from game data name a block of a parameter-block resource by the
// resource's name hash and the block's index.
TEST_F(RZParamBlockTest, LinksReachTheBlocksOfTheNamedResource)
{
    Load(Library({ParamBlockRecord(kTuning, "Tuning", TwoBlocks())}));

    BaseArgs* const* jump = GetParamBlockLinkSafe<BaseArgs>(kTuning, 1);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ((*jump)->muiTypeId, kJumpType);
    EXPECT_EQ(GetParamBlockLinkSafe<BaseArgs>(kTuning, 2), nullptr);
    EXPECT_EQ(GetParamBlockLinkSafe<BaseArgs>(kAfter, 0), nullptr);
    EXPECT_EQ(GetParamBlockLinkSafe<BaseArgs>(0xFFFFFFFF, 0), nullptr);
    EXPECT_EQ(Find(kTuning)->GetRefCount(), 1) << "lookups hold no reference";
}

// Blocks are shared by content hash: an object holding one of them keeps it
// after the resource has let its array go, and releases it last.
TEST_F(RZParamBlockTest, UnloadReleasesTheArrayOnceAndClearsIt)
{
    Load(Library({ParamBlockRecord(kTuning, "Tuning", TwoBlocks())}));
    RZResource* tuning = Find(kTuning);
    ASSERT_NE(tuning, nullptr);
    GLParamBlock* held = mpBlocks->Copy(tuning->GetParamBlock()->GetBlock(0), false);

    tuning->Unload();
    EXPECT_EQ(tuning->GetParamBlock(), nullptr);
    EXPECT_EQ(mpBlocks->GetBlockCount(), 1u);
    EXPECT_EQ(held->muiRefCount, 1u);
    tuning->Unload();
    EXPECT_EQ(held->muiRefCount, 1u);
    mpBlocks->Release(held);
}

// A resource destroyed with its array still loaded releases it exactly once.
TEST_F(RZParamBlockTest, DestructionReleasesTheArrayOnce)
{
    const Bytes bytes = ParamBlockRecord(kTuning, "Tuning", TwoBlocks()).classData.Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk data;
    ASSERT_TRUE(data.Read(stream));
    auto* resource = new RZParamBlock(kTuning);
    ASSERT_NE(resource, nullptr);
    resource->Load(data, stream);
    ASSERT_NE(resource->GetParamBlock(), nullptr);
    GLParamBlock* held = mpBlocks->Copy(resource->GetParamBlock()->GetBlock(1), false);

    delete resource;
    EXPECT_EQ(mpBlocks->GetBlockCount(), 1u);
    EXPECT_EQ(held->muiRefCount, 1u);
    mpBlocks->Release(held);
}

// A record may also carry the trailing array every resource can have: it
// replaces the class data's, which is released rather than lost.
TEST_F(RZParamBlockTest, TrailingArrayReplacesTheClassDataArray)
{
    ResourceRecord record = ParamBlockRecord(kTuning, "Tuning", TwoBlocks());
    record.after.push_back(ParamBlockArrayChunk(1, {Block(0xC1, kSpeedType, 56)}));
    Load(Library({record}));
    EXPECT_FALSE(mbFailed);

    RZResource* tuning = Find(kTuning);
    ASSERT_NE(tuning, nullptr);
    ASSERT_NE(tuning->GetParamBlock(), nullptr);
    EXPECT_EQ(tuning->GetParamBlock()->GetCount(), 1u);
    EXPECT_EQ(Field(tuning->GetParamBlock(), 0), 56u);
    EXPECT_EQ(mpBlocks->GetBlockCount(), 1u) << "the class data's blocks are released";
}

// Class data without a usable array leaves a resource without blocks, and
// the records after it load as usual.
TEST_F(RZParamBlockTest, ClassDataWithoutAUsableArrayGivesNoBlocks)
{
    struct Case {
        const char* what;
        ChunkWriter array;
    };
    const Bytes full = ArgsRecordWriter(kSpeedType).U32(5).U32(6).Build();
    const std::vector<Case> cases = {
        {"a single block, not an array", Block(0xB1, kSpeedType, 1)},
        {"an array without its header", ChunkWriter(kChunkParamBlockArray).Sub(Block(0xB1, kSpeedType, 1))},
        {"a count the payload cannot hold", ParamBlockArrayChunk(1000, {Block(0xB1, kSpeedType, 1)})},
        {"a block record cut short",
         ParamBlockArrayChunk(1, {ParamBlockChunk(0xB1, Bytes(full.begin(), full.begin() + 16))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(Library({ParamBlockRecord(kTuning, "Broken", c.array), ParamBlockRecord(kAfter, "After", TwoBlocks())}));
        EXPECT_FALSE(mbFailed);
        RZResource* broken = Find(kTuning);
        ASSERT_NE(broken, nullptr);
        const GLParamBlockArray* array = broken->GetParamBlock();
        EXPECT_TRUE(array == nullptr || array->GetBlock(0) == nullptr);
        RZResource* after = Find(kAfter);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(Field(after->GetParamBlock(), 1), 34u);
        mpMgr->Terminate();
        mpMgr->UnloadAllRes();
        EXPECT_EQ(mpBlocks->GetBlockCount(), 0u);
    }
}

} // namespace

} // namespace RZParamBlockTest_cpp
