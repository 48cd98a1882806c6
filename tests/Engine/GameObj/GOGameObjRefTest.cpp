// The used resources of game objects read from a real package: a height
// map named in an object's reference chunk has its data brought in and
// dropped through the object's requests, an object copied from another
// shares its references (resolved once), and the references go when the
// last object that shares them is deleted.
#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Package/PKPackageTestFixture.h"
#include "Engine/Resources/RZHeightMap.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace GOGameObjRefTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kLevel = 2;
constexpr uint32_t kMap = 0x4D415031;
constexpr uint32_t kUnusedMap = 0x4D415032;
constexpr uint32_t kMissing = 0x4D41503F;
constexpr uint32_t kHolder = 0x484F4C44;
constexpr uint32_t kSharer = 0x53484152;
constexpr uint32_t kGameObjRefType = 265;

Bytes Heights(uint8_t first, size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// Switched off, so that nothing asks for the data until the test does.
GameObjRecord Object(uint32_t nameCrc, const char* name)
{
    GameObjRecord object;
    object.nameCrc = nameCrc;
    object.name = name;
    object.flags = 0;
    return object;
}

// The holder uses the map, names itself (none) and a map that does not
// exist (null); the sharer is a copy of the holder without references of
// its own.
Bytes LevelPackage()
{
    GameObjRecord holder = Object(kHolder, "Holder");
    holder.references = ChunkWriter(kChunkRefArray)
                            .U32(kResourceTypeHeightMap)
                            .U32(kMap)
                            .U32(kGameObjRefType)
                            .U32(kHolder)
                            .U32(kResourceTypeHeightMap)
                            .U32(kMissing);
    GameObjRecord sharer = Object(kSharer, "Sharer");
    sharer.instanceSourceCrc = kHolder;
    ResourceLibrary maps;
    maps.chunkType = kChunkHeightMapLibrary;
    maps.records = {HeightMapRecord(kMap, 0), HeightMapRecord(kUnusedMap, 1)};
    DiscardablePackage level;
    level.chunks = {LanguageMapChunk({1})};
    level.libraries = {maps};
    level.after = {GameObjsChunk({GameObjChunk(holder), GameObjChunk(sharer)})};
    level.dataRecords = {DiscardableDataChunk(Heights(0x40, 12)), DiscardableDataChunk(Heights(0x10, 4))};
    return BuildDiscardablePackage(level);
}

RZHeightMap* FindMap(uint32_t nameCRC)
{
    RZResource* resource = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_HEIGHT_MAP, nameCRC, false);
    if (resource != nullptr)
        resource->Release();
    return static_cast<RZHeightMap*>(resource);
}

class GOGameObjRefTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        static const bool pool = (GLLogicInstance::StaticInit(), true);
        (void)pool;
        GRFrameCounterStandIn::Reset();
        PackageInfoRecord info;
        info.index = kLevel;
        info.baseName = "Level";
        Write("Main.pak", MinimalPackage({info}));
        Write("Level.pak", LevelPackage());
        Mount();
        Load(1);
        Load(kLevel);
        ASSERT_TRUE(Mgr().ActivatePackage(kLevel));
        Mgr().Update(0.0f, false);
        mpHolder = Named(kHolder);
        mpSharer = Named(kSharer);
        mpMap = FindMap(kMap);
        mpUnused = FindMap(kUnusedMap);
        ASSERT_NE(mpHolder, nullptr);
        ASSERT_NE(mpSharer, nullptr);
        ASSERT_NE(mpMap, nullptr);
        ASSERT_NE(mpUnused, nullptr);
    }

    void TearDown() override
    {
        PKPackageTest::TearDown();
        GRFrameCounterStandIn::Reset();
    }

    void Load(unsigned int index)
    {
        Mgr().LoadPackage(index, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
        RunLoads();
        Mgr().Update(0.0f, false);
    }

    static GOGameObj* Named(uint32_t nameCrc)
    {
        const GameObjHandle handle = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, nameCrc, false);
        return gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    }

    static RZRefResourceProcessRequestThread& Requests() { return gpResourceMgrPtr->GetRefResRequestThread(); }
    static RZDiscardableDataLoadingThread& Loader() { return gpResourceMgrPtr->GetDiscardableLoader(); }

    // The request thread's and the loader's queues, carried out in turn;
    // unloads wait a few frames before the loader drops the data.
    static void CarryOut()
    {
        while (Requests().ProcessResRefRequest() != 0) {
        }
        GRFrameCounterStandIn::Advance(4);
        Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST);
    }

    GOGameObj* mpHolder = nullptr;
    GOGameObj* mpSharer = nullptr;
    RZHeightMap* mpMap = nullptr;
    RZHeightMap* mpUnused = nullptr;
};

TEST_F(GOGameObjRefTest, TheReferenceChunkIsReadAndResolvedWithTheObjectsName)
{
    ASSERT_NE(mpHolder->usedResources, nullptr);
    RZRefResourceArray& refs = mpHolder->usedResources->GetArray();
    ASSERT_EQ(refs.GetCount(), 3u);
    EXPECT_EQ(refs.GetRecord(0).mpTarget, mpMap);
    // Naming the object itself reads as none; a missing map resolves to nothing.
    EXPECT_EQ(refs.GetRecord(1).muiCRC, RZRefResource::kNone);
    EXPECT_EQ(refs.GetRecord(1).mpTarget, nullptr);
    EXPECT_EQ(refs.GetRecord(2).mpTarget, nullptr);
    EXPECT_NE(mpHolder->handle, GOGameObj::kNoHandle);
}

TEST_F(GOGameObjRefTest, LoadAndUnloadThroughTheObjectBringInAndDropTheMapsData)
{
    struct Case {
        const char* name;
        bool queued;
    };
    for (const Case c : {Case{"at once", false}, Case{"queued", true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(mpHolder->IsUsedResourcesDiscardableDataLoaded());
        mpHolder->LoadUsedResourcesDiscardableData(false, RZ_DISCARDABLE_PRIORITY_HIGH, c.queued);
        EXPECT_EQ(mpHolder->discardableRequests, 1);
        EXPECT_EQ(Requests().GetQueueCount(), c.queued ? 1u : 0u);
        CarryOut();
        ASSERT_EQ(mpMap->GetDataSize(), 12u);
        EXPECT_EQ(static_cast<const uint8_t*>(mpMap->GetData())[11], 0x40 + 11);
        EXPECT_EQ(mpUnused->GetData(), nullptr);
        EXPECT_TRUE(mpHolder->IsUsedResourcesDiscardableDataLoaded());

        // The unload is always queued: the data stays until it is carried out.
        mpHolder->UnloadUsedResourcesDiscardableData(false);
        EXPECT_EQ(mpHolder->discardableRequests, 0);
        EXPECT_EQ(Requests().GetQueueCount(), 1u);
        EXPECT_NE(mpMap->GetData(), nullptr);
        CarryOut();
        EXPECT_EQ(mpMap->GetData(), nullptr);
        EXPECT_FALSE(mpHolder->IsUsedResourcesDiscardableDataLoaded());
    }
}

TEST_F(GOGameObjRefTest, ALastingLoadIsGivenBackOnceAndByTheDestructor)
{
    mpHolder->LoadUsedResourcesDiscardableData(true, RZ_DISCARDABLE_PRIORITY_HIGH, false);
    CarryOut();
    EXPECT_NE(mpHolder->flags & GOGameObj::kFlagLastingDiscardable, 0u);
    EXPECT_EQ(mpHolder->discardableRequests, 0);
    EXPECT_NE(mpMap->GetData(), nullptr);
    mpHolder->UnloadUsedResourcesDiscardableData(true);
    mpHolder->UnloadUsedResourcesDiscardableData(true);
    EXPECT_EQ(Requests().GetQueueCount(), 1u);
    CarryOut();
    EXPECT_EQ(mpMap->GetData(), nullptr);

    // Still held when the object goes: its destructor gives the hold back.
    mpHolder->LoadUsedResourcesDiscardableData(true, RZ_DISCARDABLE_PRIORITY_HIGH, false);
    CarryOut();
    mpHolder->Kill();
    gpGameObjMgrPtr->ProcessKillRequests(false);
    EXPECT_EQ(Requests().GetQueueCount(), 1u);
    CarryOut();
    EXPECT_EQ(mpMap->GetData(), nullptr);
}

// The sharer was copied from the holder while the package loaded: one
// array for both, resolved once, so the map gains one reference only.
TEST_F(GOGameObjRefTest, ACopySharesTheReferencesAndTheLastOneReleasesThem)
{
    RZRefResourceArrayRef* refs = mpHolder->usedResources;
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(mpSharer->usedResources, refs);
    EXPECT_EQ(refs->GetUsers(), 2);
    const int32_t packageOnly = mpUnused->GetRefCount();
    EXPECT_EQ(mpMap->GetRefCount(), packageOnly + 1);

    mpSharer->LoadUsedResourcesDiscardableData(false, RZ_DISCARDABLE_PRIORITY_HIGH, false);
    CarryOut();
    EXPECT_TRUE(mpHolder->IsUsedResourcesDiscardableDataLoaded());

    mpHolder->Kill();
    gpGameObjMgrPtr->ProcessKillRequests(false);
    EXPECT_EQ(mpSharer->usedResources, refs);
    EXPECT_EQ(refs->GetUsers(), 2); // the sharer and the load
    EXPECT_NE(mpMap->GetData(), nullptr);

    // The sharer's load is given back with it, then the references go.
    mpSharer->Kill();
    gpGameObjMgrPtr->ProcessKillRequests(false);
    CarryOut();
    EXPECT_EQ(mpMap->GetData(), nullptr);
    EXPECT_EQ(mpMap->GetRefCount(), packageOnly);
}

} // namespace

} // namespace GOGameObjRefTest_cpp
