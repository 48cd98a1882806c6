// Resource libraries read by real package loads: two packages sharing a
// resource, the package's language filtering records, and the load queue
// held back while the resources of a deleted package wait for deletion.
#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Resources/RZLogicCode.h"
#include "Engine/Resources/RZPackageRez.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace RZResourcePackageTest_cpp {

namespace {

using romwriter::LogicCodeRecord;
using romwriter::ResourceLibrary;

constexpr unsigned int kLogic = CM_RESOURCE_LOGIC_CODE;

romwriter::PackageInfoRecord Info(uint32_t index, const char* name)
{
    romwriter::PackageInfoRecord record;
    record.index = index;
    record.baseName = name;
    return record;
}

ResourceLibrary Logic(std::vector<romwriter::ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = romwriter::kChunkLogicCodeLibrary;
    library.records = std::move(records);
    return library;
}

class RZResourcePackageTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        GRFrameCounterStandIn::Reset();
    }
    void TearDown() override
    {
        PKPackageTest::TearDown();
        GRFrameCounterStandIn::Reset();
    }

    RZResource* Find(uint32_t nameCRC)
    {
        RZResource* resource = gpResourceMgrPtr->GetResourceByCRC(kLogic, nameCRC, false);
        if (resource != nullptr)
            resource->Release();
        return resource;
    }
    void Load(unsigned int index)
    {
        Mgr().LoadPackage(index, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
        RunLoads();
    }
};

TEST_F(RZResourcePackageTest, TwoPackagesShareOneResourceUntilBothAreGone)
{
    const romwriter::Bytes a = romwriter::PackageWriter()
                                   .Add(romwriter::LanguageMapChunk({1}))
                                   .Add(romwriter::ResourceLibraryChunk(Logic({LogicCodeRecord(0x11, "Shared")})))
                                   .Build();
    // The second package carries its library inside a container chunk.
    const romwriter::Bytes b = romwriter::PackageWriter()
                                   .Add(romwriter::LanguageMapChunk({1}))
                                   .Add(romwriter::LibraryContainerChunk(
                                       {Logic({LogicCodeRecord(0x11, "Shared"), LogicCodeRecord(0x22, "B")})}))
                                   .Build();
    Write("Main.pak", romwriter::MinimalPackage({Info(2, "A"), Info(3, "B")}));
    Write("A.pak", a);
    Write("B.pak", b);
    Mount();
    Load(1);
    Load(2);
    Load(3);
    RZResource* shared = Find(0x11);
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(static_cast<RZLogicCode*>(shared)->GetClassName(), "Shared");
    EXPECT_EQ(shared->GetRefCount(), 2);
    // Neither package has game objects or a discardable-data chunk: the load
    // resolves their resources and asks for their data all the same.
    EXPECT_NE(shared->GetFlags() & RZResource::kFlagResolved, 0u);
    for (unsigned int package : {2u, 3u}) {
        ASSERT_NE(gpResourceMgrPtr->GetPackageRez(package), nullptr);
        EXPECT_EQ(gpResourceMgrPtr->GetPackageRez(package)->mucUsedRequested, 1u) << package;
    }

    Mgr().UnloadPackage(2);
    Mgr().Update(0.0f, false);
    ASSERT_EQ(Mgr().GetPackage(2), nullptr);
    EXPECT_EQ(Find(0x11), shared);
    EXPECT_EQ(shared->GetRefCount(), 1);

    Mgr().UnloadPackage(3);
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Find(0x11), nullptr);
    EXPECT_EQ(gpResourceMgrPtr->GetDeleteCount(), 2u);
    // While they wait, no package load starts.
    EXPECT_TRUE(gpResourceMgrPtr->AreResourcesWaitingForDeletion());
    Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    Mgr().ProcessLoadQueue(false);
    EXPECT_EQ(Mgr().GetLoadingPackage(), nullptr);
    // Resolved resources are unresolved first, then deleted a frame later.
    gpResourceMgrPtr->Update(0.0f);
    GRFrameCounterStandIn::Advance(1);
    gpResourceMgrPtr->Update(0.0f);
    EXPECT_EQ(gpResourceMgrPtr->GetDeleteCount(), 0u);
    EXPECT_FALSE(gpResourceMgrPtr->AreResourcesWaitingForDeletion());
    RunLoads();
    EXPECT_NE(Find(0x11), nullptr);
}

// English is the package's slot 0 (mask 1): records of other slots only are
// passed over and leave no gap in the package's references.
TEST_F(RZResourcePackageTest, RecordsOfOtherLanguagesArePassedOver)
{
    const romwriter::Bytes level =
        romwriter::PackageWriter()
            .Add(romwriter::LanguageMapChunk({1, 2}))
            .Add(romwriter::ResourceLibraryChunk(
                Logic({LogicCodeRecord(0x11, "French", 0x2), LogicCodeRecord(0x22, "English", 0x1),
                       LogicCodeRecord(0x33, "Nobody", 0x0), LogicCodeRecord(0x44, "Everyone", 0xFFFFFFFFu)})))
            .Build();
    Write("Main.pak", romwriter::MinimalPackage({Info(2, "Level")}));
    Write("Level.pak", level);
    Mount();
    Load(1);
    Load(2);
    EXPECT_EQ(Find(0x11), nullptr);
    EXPECT_EQ(Find(0x33), nullptr);
    const RZPackageRez* rez = gpResourceMgrPtr->GetPackageRez(2);
    ASSERT_NE(rez, nullptr);
    ASSERT_EQ(rez->mauiEntryCount[kLogic], 2u);
    EXPECT_EQ(rez->mapEntries[kLogic][0].mpResource, Find(0x22));
    EXPECT_EQ(rez->mapEntries[kLogic][1].mpResource, Find(0x44));
}

} // namespace

} // namespace RZResourcePackageTest_cpp
