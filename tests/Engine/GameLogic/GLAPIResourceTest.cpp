// The Resource family through its table, on resources entered in a
// resource manager of the test and held as a package would hold them: each
// slot's answer, its default for a handle that finds nothing or a resource
// of another kind, and the reference count left as it was.
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockLink.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameLogic/GLParamBlockTransform.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/Resources/RZBinaryData.h"
#include "Engine/Resources/RZHeightMap.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/HostTest.h"

namespace GLAPIResourceTest_cpp {

namespace {

constexpr ResourceHandle kNone = kNoResourceHandle;
constexpr uint32_t kBlocksName = 0x7001;
constexpr uint32_t kHeightName = 0x7002;
constexpr uint32_t kBinaryName = 0x7003;
constexpr uint32_t kTypeId = 0x5EED;

// A parameter-block resource whose array the test builds.
class BlocksResource : public RZResource {
public:
    // Load and Unload do nothing for this type, so the blocks a test installs are the ones the
    // slots see.
    explicit BlocksResource(uint32_t name) : RZResource(CM_RESOURCE_PARAM_BLOCK, name, true) {}
    void Load(LDChunk&, BUStream&) override {}
    void Unload() override {}
    void SetArray(GLParamBlockArray* array) { ParamBlockField() = array; }
};

class GLAPIResourceTest : public HostTest {
protected:
    // These run once for the whole suite, before any test creates a block, an array or a
    // transform. The managers, by contrast, are rebuilt for each test.
    static void SetUpTestSuite()
    {
        GLParamBlock::StaticInit();
        GLParamBlockArray::StaticInit();
        GLParamBlockTransform::StaticInit();
        GLLogicInstance::StaticInit();
    }

    // Each manager is published through its global pointer as soon as it is built. The code under
    // test finds the managers through these pointers and not through the fixture. The family must
    // be initialised before its table is fetched.
    void SetUp() override
    {
        HostTest::SetUp();
        mBlocks = std::make_unique<GLParamBlockMgr>();
        gpParamBlockMgrPtr = mBlocks.get();
        mResources = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mResources.get();
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    void TearDown() override
    {
        // The fixture gives back the reference taken in Hold, then takes the resource out of the
        // hash before deleting it. In any other order the manager would keep a pointer to freed
        // memory.
        for (RZResource* resource : mHeld) {
            resource->Release();
            mResources->RemoveFromHash(resource);
            delete resource;
        }
        // The managers go in the reverse of their order in SetUp. The block manager is last, so it
        // is still there while the resources and their manager are being destroyed.
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        // Terminate runs while the global pointer is still set. Only afterwards is the pointer
        // cleared and the manager destroyed.
        mResources->Terminate();
        gpResourceMgrPtr = nullptr;
        mResources.reset();
        gpParamBlockMgrPtr = nullptr;
        mBlocks.reset();
        HostTest::TearDown();
    }

    // Entered by name, with a handle and the package's reference.
    template <class T>
    T* Hold(T* resource)
    {
        // A resource that already has a handle keeps it; taking a second one would leave the first
        // behind.
        if (resource->GetHandle() == kNone)
            resource->SetHandle(RZResourceMgrBC::TakeHandle(resource));
        // This reference brings the count to 1, the value the tests later expect to find
        // unchanged. TearDown gives it back.
        resource->Get();
        mHeld.push_back(resource);
        return resource;
    }

    // The binary and height-map resources have to be entered in the hash by hand. BlocksResource
    // goes straight to Hold and can still be found by its name.
    template <class T>
    T* HoldEntered(T* resource)
    {
        mResources->EnterInHash(resource);
        return Hold(resource);
    }

    // Makes a block that is only a header: both size fields equal sizeof(BaseArgs), so no
    // parameters follow. With withData false the block exists but holds no data, which the slots
    // must treat as absent.
    GLParamBlock* Block(uint32_t typeId, bool withData = true)
    {
        GLParamBlock* block = new GLParamBlock;
        if (withData) {
            BaseArgs args{};
            args.muiSize = sizeof(BaseArgs);
            args.muiThirdWord = sizeof(BaseArgs);
            args.muiTypeId = typeId;
            block->SetParamBlock(&args);
        }
        // The count is set by hand to stand for the reference of the array that will hold the
        // block.
        block->muiRefCount = 1;
        return block;
    }

    // A parameter-block resource with the blocks (one held in place, more
    // through the pointer array).
    BlocksResource* WithBlocks(std::vector<GLParamBlock*> blocks, uint32_t name = kBlocksName)
    {
        auto* array = new GLParamBlockArray;
        array->muiRefCount = 1;
        array->muiCount = static_cast<uint32_t>(blocks.size());
        // The storage depends on the count. A single block is held directly in mpBlock, and two or
        // more go through mppBlocks. Readers must check muiCount before choosing which pointer to
        // follow, so the tests build both forms.
        if (blocks.size() == 1) {
            array->mpBlock = blocks[0];
        } else if (!blocks.empty()) {
            array->mppBlocks = new GLParamBlock*[blocks.size()];
            for (size_t i = 0; i < blocks.size(); ++i)
                array->mppBlocks[i] = blocks[i];
        }
        auto* resource = Hold(new BlocksResource(name));
        resource->SetArray(array);
        return resource;
    }

    std::unique_ptr<GLParamBlockMgr> mBlocks;
    std::unique_ptr<RZResourceMgr> mResources;
    std::unique_ptr<GOGameObjMgr> mObjects;
    // These are plain pointers that the fixture owns: TearDown releases and deletes each of them.
    std::vector<RZResource*> mHeld;
    GLAPIResource mFamily;
    // Borrowed from mFamily and valid once SetUp has run.
    APIResource* mpAPI = nullptr;
};

TEST_F(GLAPIResourceTest, FindResourceFromCRCRefusesBadNamesAndTypes)
{
    BlocksResource* resource = WithBlocks({Block(kTypeId)});
    struct Case {
        unsigned type;
        uint32_t crc;
        ResourceHandle expected;
    };
    // The first four cases each have one fault: a type just past the last one, the two names that
    // are never valid, and a real name asked for under the wrong type. Only the last, with both
    // parts right, finds the resource.
    const Case cases[] = {
        {CM_RESOURCE_COUNT, kBlocksName, kNone},
        {CM_RESOURCE_PARAM_BLOCK, 0, kNone},
        {CM_RESOURCE_PARAM_BLOCK, 0xFFFFFFFFu, kNone},
        {CM_RESOURCE_TEXTURE, kBlocksName, kNone},
        {CM_RESOURCE_PARAM_BLOCK, kBlocksName, resource->GetHandle()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mpAPI->FindResourceFromCRC(static_cast<CMResourceTypes_e>(c.type), c.crc), c.expected)
            << c.type << " " << c.crc;
    // The lookup hands out a handle and not a reference, so the count stays at the one held by the
    // fixture.
    EXPECT_EQ(resource->GetRefCount(), 1);
}

TEST_F(GLAPIResourceTest, ParamBlocksAreCheckedAgainstTheCountAndTheirData)
{
    GLParamBlock* only = Block(kTypeId);
    const ResourceHandle one = WithBlocks({only})->GetHandle();
    EXPECT_EQ(mpAPI->GetParamBlock(one, 0), only);
    // Index 1 equals the count and is the first one out of range.
    EXPECT_EQ(mpAPI->GetParamBlock(one, 1), nullptr);
    EXPECT_EQ(mpAPI->GetParamBlock_Deprecated(one), only);
    EXPECT_EQ(mpAPI->GetParamBlockCount(one), 1u);
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(one, kTypeId), 0u);
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(one, 0x1234), GLAPIResource::kNotFound);

    GLParamBlock* second = Block(0x77);
    // The first of the three blocks has no data. It keeps its place all the same: the count is 3
    // and the type 0x78 is found at index 2, so indices from game data do not shift.
    const ResourceHandle three = WithBlocks({Block(0, false), second, Block(0x78)}, kBlocksName + 1)->GetHandle();
    EXPECT_EQ(mpAPI->GetParamBlock(three, 0), nullptr) << "a block without data is absent";
    // The deprecated slot takes no index and answers for block 0, which is the empty one here.
    EXPECT_EQ(mpAPI->GetParamBlock_Deprecated(three), nullptr);
    EXPECT_EQ(mpAPI->GetParamBlock(three, 1), second);
    EXPECT_EQ(mpAPI->GetParamBlock(three, 3), nullptr);
    EXPECT_EQ(mpAPI->GetParamBlockCount(three), 3u);
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(three, 0x78), 2u);

    // Links from game data reach the same blocks.
    BaseArgs* const* link = GetParamBlockLinkSafe<BaseArgs>(kBlocksName + 1, 1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ((*link)->muiTypeId, 0x77u);
    // A block without data gives no link at all, so a caller tests one pointer and does not also
    // have to test what it points to.
    EXPECT_EQ(GetParamBlockLinkSafe<BaseArgs>(kBlocksName + 1, 0), nullptr);
    EXPECT_EQ(GetParamBlockLinkSafe<BaseArgs>(0xFFFFFFFFu, 0), nullptr);
}

TEST_F(GLAPIResourceTest, TransformIsTheArraysOrTheIdentity)
{
    BlocksResource* withTransform = WithBlocks({Block(kTypeId)});
    auto* transform = new GLParamBlockTransform;
    // Each element is given its own position as its value, r * 4 + c, so a swapped row and column
    // would show.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transform->mfMatrix[r][c] = static_cast<float>(r * 4 + c);
    withTransform->GetParamBlock()->mpTransform = transform;
    BUMatrix3 rotation;
    BUVector3 position;
    ASSERT_TRUE(mpAPI->GetParamBlockTransform(withTransform->GetHandle(), rotation, position));
    // Rows 0 to 2 give the rotation, so m[1][2] is 1 * 4 + 2 = 6 and m[2][0] is 8. Row 3 gives the
    // position, with x = 12 and z = 14. The fourth column is not part of either output.
    EXPECT_EQ(rotation.m[1][2], 6.0f);
    EXPECT_EQ(rotation.m[2][0], 8.0f);
    EXPECT_EQ(position.x, 12.0f);
    EXPECT_EQ(position.z, 14.0f);

    // An array without a transform is not a failure: the call returns true and writes the identity
    // over the values left by the first call.
    const ResourceHandle plain = WithBlocks({Block(kTypeId)}, kBlocksName + 1)->GetHandle();
    ASSERT_TRUE(mpAPI->GetParamBlockTransform(plain, rotation, position));
    EXPECT_EQ(rotation.m[0][0], 1.0f);
    EXPECT_EQ(rotation.m[0][1], 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    // The 5 is a marker. A handle that finds nothing returns false and leaves the output as it
    // was, unlike the identity case above.
    rotation.m[0][0] = 5.0f;
    EXPECT_FALSE(mpAPI->GetParamBlockTransform(kNone, rotation, position));
    EXPECT_EQ(rotation.m[0][0], 5.0f);
}

// Every slot on a held resource of each kind, and on no resource: the
// reference count is as it was afterwards.
TEST_F(GLAPIResourceTest, EverySlotGivesBackItsReference)
{
    // One resource of each of three kinds, so each slot meets both the kind it is meant for, where
    // there is one, and kinds it must refuse.
    std::vector<RZResource*> resources = {WithBlocks({Block(kTypeId)}),
                                          HoldEntered(new RZBinaryData(kBinaryName)),
                                          HoldEntered(new RZHeightMap(kHeightName))};
    for (RZResource* resource : resources) {
        const ResourceHandle h = resource->GetHandle();
        uint32_t size = 0;
        BUMatrix3 rotation;
        BUVector3 position;
        // The results are ignored on purpose, since other tests check them. What matters here is
        // that a slot leaves the count balanced on every path, including an early return for the
        // wrong kind.
        mpAPI->GetBinaryData(h, &size);
        mpAPI->IsDiscardableDataLoaded(h);
        mpAPI->DisableLoadRecursiveDiscardableData(h);
        mpAPI->GetResourceCRC(h);
        mpAPI->IsAvailable(h);
        mpAPI->GetResourceType(h);
        mpAPI->GetParamTree(h);
        mpAPI->ParamTreeFindNodeIndexFromCRC(h, 1);
        mpAPI->ParamGraphFindNodeIndexFromCRC(h, 1);
        mpAPI->ParamGraphGetNode(h, 0);
        mpAPI->ParamGraphGetNodes(h);
        mpAPI->ParamGraphGetNodeCount(h);
        mpAPI->ParamGraphGetLinks(h);
        mpAPI->ParamGraphGetLinkCount(h);
        mpAPI->GetParamBlock_Deprecated(h);
        mpAPI->GetParamBlock(h, 0);
        mpAPI->GetParamBlockCount(h);
        mpAPI->FindParamBlockIndexFromCRC(h, kTypeId);
        mpAPI->GetHeightMapData(h);
        mpAPI->GetParamBlockTransform(h, rotation, position);
        mpAPI->SequenceGetData(h);
        mpAPI->SequenceGetTrackName(h, 0);
        mpAPI->GetResourceName(h);
        mpAPI->HierarchyGetBoneName(h, 0);
        // One check after the whole series is enough: a reference kept by any slot would leave the
        // count above 1, and one released too often would leave it below.
        EXPECT_EQ(resource->GetRefCount(), 1) << resource->GetType();
        EXPECT_EQ(resource->GetHandle(), h);
    }
}

TEST_F(GLAPIResourceTest, DataSlotsAnswerTheirDefaultForAnotherKind)
{
    const ResourceHandle blocks = WithBlocks({Block(kTypeId)})->GetHandle();
    RZBinaryData* binary = HoldEntered(new RZBinaryData(kBinaryName));
    RZHeightMap* height = HoldEntered(new RZHeightMap(kHeightName));
    // 77 marks a size that was not written. A wrong kind or an empty handle leaves it alone, while
    // a binary resource whose data is not loaded sets it to 0. The null result alone does not tell
    // these cases apart.
    uint32_t size = 77;
    EXPECT_EQ(mpAPI->GetBinaryData(blocks, &size), nullptr);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(mpAPI->GetBinaryData(kNone, &size), nullptr);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(mpAPI->GetBinaryData(binary->GetHandle(), &size), nullptr) << "its data is not loaded";
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(mpAPI->GetHeightMapData(blocks), nullptr);
    EXPECT_EQ(mpAPI->GetHeightMapData(height->GetHandle()), nullptr) << "not loaded";

    EXPECT_EQ(mpAPI->GetResourceType(blocks), static_cast<uint32_t>(CM_RESOURCE_PARAM_BLOCK));
    // The defaults are not uniform: an unknown handle gives type 0 but kNotFound for the name, so
    // callers must compare with the right one.
    EXPECT_EQ(mpAPI->GetResourceType(kNone), 0u);
    EXPECT_EQ(mpAPI->GetResourceCRC(blocks), kBlocksName);
    EXPECT_EQ(mpAPI->GetResourceCRC(kNone), GLAPIResource::kNotFound);
    EXPECT_TRUE(mpAPI->IsAvailable(blocks));
    EXPECT_FALSE(mpAPI->IsAvailable(kNone));
    EXPECT_FALSE(mpAPI->IsDiscardableDataLoaded(kNone));
    // A parameter-block resource has no graph or tree, so these slots refuse it by kind: null for
    // a node and kNotFound for an index.
    EXPECT_EQ(mpAPI->ParamGraphGetNode(blocks, 0), nullptr);
    EXPECT_EQ(mpAPI->ParamGraphFindNodeIndexFromCRC(blocks, 1), GLAPIResource::kNotFound);
    EXPECT_EQ(mpAPI->ParamTreeFindNodeIndexFromCRC(blocks, 1), GLAPIResource::kNotFound);
    EXPECT_EQ(mpAPI->GetParamBlockCount(kNone), 0u);
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(kNone, kTypeId), GLAPIResource::kNotFound);
    // A handle of -1 asks nothing of the manager.
    mpAPI->LoadDiscardableData(kNone);
    mpAPI->UnloadDiscardableData(kNone);
}

TEST_F(GLAPIResourceTest, LogicResourceManagerIsTheRealHandleOrNone)
{
    GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
    object->flags |= GOGameObj::kFlagsFullyActive;
    mObjects->Register(object);
    // The slot returns the handle it stored, and the resource manager then sends its messages to
    // that object.
    EXPECT_EQ(mpAPI->SetLogicResourceMgr(object->GetHandle(), nullptr), object->GetHandle());
    EXPECT_EQ(mResources->GetMessageTarget(), object->GetHandle());
    // A handle that finds no object is not merely refused. It replaces the earlier target with
    // kNoHandle, so this call also serves to clear it.
    EXPECT_EQ(mpAPI->SetLogicResourceMgr(0xFFFFFFFFu, nullptr), GOGameObj::kNoHandle);
    EXPECT_EQ(mResources->GetMessageTarget(), GOGameObj::kNoHandle);
}

// The loader threads set other flag bits while game code clears the
// recursive-load bit: no bit is lost either way.
TEST_F(GLAPIResourceTest, RecursiveLoadBitIsClearedWithoutLosingOtherBits)
{
    BlocksResource* resource = WithBlocks({Block(kTypeId)});
    const ResourceHandle h = resource->GetHandle();
    constexpr uint32_t kOtherBits[] = {RZResource::kFlagLoadPending, RZResource::kFlagUnloadPending,
                                       RZResource::kFlagRefreshPending, RZResource::kFlagProcessing};
    constexpr int kRounds = 2000;
    // The array is indexed at run time, so the lambda captures it by reference, and it must
    // outlive the thread; the join below sees to that. kRounds is a compile-time constant and
    // needs no capture.
    std::thread loader([resource, &kOtherBits] {
        for (int i = 0; i < kRounds; ++i) {
            // Each round sets one bit and clears the one two places away. Round 0 sets bit 0 and
            // clears bit 2, and round 2 does the opposite, so the word keeps changing while the
            // other thread works on it.
            resource->SetFlags(kOtherBits[i % 4]);
            resource->ClearFlags(kOtherBits[(i + 2) % 4]);
        }
        // The rounds alone would end with only the last two bits set. Setting all four here gives
        // a definite final state, so a missing bit can only mean that a write was lost.
        for (uint32_t bit : kOtherBits)
            resource->SetFlags(bit);
    });
    for (int i = 0; i < kRounds; ++i) {
        // The bit is set again before each call so that the slot always has something to clear. If
        // it read the flags, changed them and wrote them back in separate steps, it could
        // overwrite a bit the loader had just changed.
        resource->SetFlags(RZResource::kFlagRecursiveLoad);
        mpAPI->DisableLoadRecursiveDiscardableData(h);
    }
    // The flags are read only after the loader has finished; before that, its last four bits might
    // not be set yet.
    loader.join();
    const uint32_t flags = resource->GetFlags();
    EXPECT_EQ(flags & RZResource::kFlagRecursiveLoad, 0u);
    for (uint32_t bit : kOtherBits)
        EXPECT_NE(flags & bit, 0u) << bit;
}

} // namespace

} // namespace GLAPIResourceTest_cpp
