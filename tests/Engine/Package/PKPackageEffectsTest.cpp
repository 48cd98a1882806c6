// A package's foliage and projected decals, and the HUD windows and HUD 3D
// objects of its libraries: loading, refused decal sets, activation,
// deactivation and the render-camera mask, the sway stopped by the
// package's pause; an environment's foliage bit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GELanguages.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/FX/3ds/GRFoliageMgrImp.h"
#include "Engine/Graphics/FX/GRFoliageInfo.h"
#include "Engine/Graphics/FX/GRProjectedDecal.h"
#include "Engine/Graphics/FX/GRProjectedDecalInfo.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "PKPackageTestFixture.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/SceneryEffectsWriter.h"

namespace PKPackageEffectsTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kMenu = 0x3E7;
constexpr uint32_t kPause = 0x9A05E;
constexpr uint32_t kHeroView = 0x4E20;
// Shared by the decal library's record and by each decal made with Decal, so that a decal's
// resource can be found in the same package.
constexpr uint32_t kDecalResource = 0xDEC1;

ProjectedDecalDesc Decal(uint16_t setting)
{
    ProjectedDecalDesc decal;
    decal.resource = kDecalResource;
    decal.setting = setting;
    return decal;
}

ResourceRecord Record(uint32_t nameCRC, const ChunkWriter& data)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.classData = data;
    return record;
}

ChunkWriter LibraryChunk(uint32_t type, std::vector<ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = type;
    library.records = std::move(records);
    return ResourceLibraryChunk(library);
}

// Gives the package fixture a foliage manager and a clipping manager of its own. Packages reach
// them through the global pointers, so the pointers have to be set before a package is activated
// and cleared after the last package is gone.
class PKPackageEffectsTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        gpFoliageMgrPtr = &mFoliage;
        gpClippingMgrPtr = &mClip;
    }
    void TearDown() override
    {
        // Frees the packages while both managers can still be reached, since a package that is
        // still active has foliage and decals registered with them.
        Mgr().Free();
        // The projected-decal resources are not pooled: delete what the
        // packages left queued.
        gpResourceMgrPtr->UnloadAllRes();
        gpClippingMgrPtr = nullptr;
        gpFoliageMgrPtr = nullptr;
        PKPackageTest::TearDown();
    }

    // Builds Main.pak from the given chunks, with a language map ahead of them and an empty
    // game-object chunk behind them, because the end of the game-object load is what resolves the
    // HUD parts. The file is written before the card is mounted. A package whose load failed may
    // come back too; its state word tells.
    PKPackage* LoadMain(const std::vector<ChunkWriter>& chunks)
    {
        PackageWriter writer;
        writer.Add(LanguageMapChunk({LANGUAGE_ENGLISH}));
        for (const ChunkWriter& chunk : chunks)
            writer.Add(chunk);
        writer.Add(EmptyGameObjsChunk());
        Write("Main.pak", writer.Build());
        Mount();
        PKPackage* main =
            Mgr().LoadPackage(PKPackageBC::kMainPackage, PKPackageBC::kNoRequester, 0, LOADING_PRIORITY_URGENT);
        RunLoads();
        return main;
    }

    void SetActive(bool on)
    {
        // A failed ASSERT returns from this helper alone, before the update; the calling test goes
        // on.
        if (on)
            ASSERT_TRUE(Mgr().ActivatePackage(PKPackageBC::kMainPackage));
        else
            ASSERT_TRUE(Mgr().DeactivatePackage(PKPackageBC::kMainPackage, false));
        // The calls above leave a request; the update carries it out, registering the parts or
        // taking them out.
        Mgr().Update(0.0f, false);
    }

    GRClipTreeNode* Root() { return mClip.GetClipTree().GetRoot(); }

    GRFoliageMgrImp mFoliage;
    GRClippingMgrImp mClip;
};

TEST_F(PKPackageEffectsTest, EffectsAndHUDFollowThePackagesActivationAndMask)
{
    // FoliageChunk(1, 0, 2) gives one object and two instances. The two decals differ in their
    // setting, 0xD1 and 0xD2, so that reading index 1 back as 0xD2 shows their order was kept.
    PKPackage* main = LoadMain(
        {LibraryChunk(kChunkProjectedDecalLibrary, {ProjectedDecalRecord(kDecalResource, 1)}), FoliageChunk(1, 0, 2),
         ProjectedDecalsChunk({Decal(0xD1), Decal(0xD2)}),
         LibraryChunk(CM_CHUNK_HUD_WINDOW_LIBRARY, {Record(kMenu, ChunkWriter(0)), Record(kPause, ChunkWriter(0))}),
         LibraryChunk(CM_CHUNK_HUD_3D_OBJECT_LIBRARY, {Record(kHeroView, ChunkWriter(0).U32(0x4E2000))})});
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    GRFoliageInfo* foliage = main->GetFoliage();
    ASSERT_NE(foliage, nullptr);
    EXPECT_EQ(foliage->GetCount(GRFoliageInfo::kInstances), 2u);
    const GRProjectedDecalInfo* decals = main->GetProjectedDecals();
    ASSERT_NE(decals, nullptr);
    ASSERT_EQ(decals->GetCount(), 2u);
    EXPECT_EQ(decals->GetDecal(1)->GetSetting(), 0xD2u);
    EXPECT_EQ(decals->GetDecal(2), nullptr);
    const PKHUDLibs& hud = main->GetHUDLibs();
    ASSERT_EQ(hud.GetWindowCount(), 2u);
    ASSERT_EQ(hud.Get3DObjCount(), 1u);
    // The end of the game-object load resolves the HUD parts: without a
    // HUD manager no window finds a parent.
    EXPECT_EQ(hud.GetWindow(0)->GetParent(), nullptr);
    EXPECT_EQ(hud.GetWindow(0)->GetPendingParent(), HUDWindowBC::kNoHandle);
    EXPECT_EQ(hud.Get3DObj(0)->GetObject(), kNoGameObjHandle) << "no 3D object of that name exists";

    EXPECT_FALSE(foliage->IsRegistered()) << "nothing registers before activation";
    EXPECT_FALSE(decals->IsRegistered());
    SetActive(true);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateActive, 0u);
    EXPECT_EQ(mFoliage.GetSlot(0), foliage);
    EXPECT_TRUE(decals->IsRegistered());
    EXPECT_EQ(Root()->GetEntryCount(), 5u) << "a foliage object, two instances and two decals";
    EXPECT_EQ(foliage->GetRenderCamMask(), main->GetRenderCamMask());
    EXPECT_EQ(decals->GetRenderCamMask(), main->GetRenderCamMask());
    for (unsigned i = 0; i < hud.GetWindowCount(); ++i)
        EXPECT_EQ(hud.GetWindow(i)->GetFlags(), HUDWindow::kFlagActive) << i;
    EXPECT_EQ(hud.Get3DObj(0)->GetFlags(), HUD3DObj::kFlagActive);

    // Parts that are already registered take the new mask within this call; no update runs before
    // the checks.
    main->SetGlobalRenderCamMask(0x5);
    EXPECT_EQ(foliage->GetRenderCamMask(), 0x5u);
    EXPECT_EQ(decals->GetRenderCamMask(), 0x5u);

    SetActive(false);
    ASSERT_EQ(main->GetState() & PKPackageBC::kStateActive, 0u);
    EXPECT_EQ(mFoliage.GetSlot(0), nullptr);
    EXPECT_FALSE(foliage->IsRegistered());
    EXPECT_FALSE(decals->IsRegistered());
    EXPECT_EQ(Root()->GetEntryCount(), 0u);
    // The tree and the entry arrays are counted apart: an entry unlinked from the tree but not
    // given back to its array would show here.
    EXPECT_EQ(mClip.GetEntryArray<GRClipEntrySphere>().GetLiveCount(), 0u);
    EXPECT_EQ(mClip.GetEntryArray<GRClipEntryBox>().GetLiveCount(), 0u);
    EXPECT_EQ(hud.GetWindow(0)->GetFlags(), 0u);
    EXPECT_EQ(hud.Get3DObj(0)->GetFlags(), 0u);
    SetActive(true);
    EXPECT_EQ(mFoliage.GetSlot(0), foliage) << "reactivation registers the foliage again";
}

// A decal set that does not hold together is left out; the chunks after it
// still load.
TEST_F(PKPackageEffectsTest, ABrokenDecalSetIsLeftOutAndThePackageLoads)
{
    testing::internal::CaptureStderr();
    // The foliage chunk stands after the refused set, so foliage in the loaded package shows that
    // reading went on from the right place.
    PKPackage* main = LoadMain({ProjectedDecalsChunk({Decal(0xD1)}, 1000), FoliageChunk(1, 0, 0)});
    // The capture ends before the first ASSERT, so that a failing one cannot leave stderr
    // redirected for the tests that follow.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    EXPECT_EQ(main->GetProjectedDecals(), nullptr);
    EXPECT_NE(log.find("projected decals are refused"), std::string::npos) << log;
    EXPECT_NE(main->GetFoliage(), nullptr);
}

// The sway of the package's foliage stops while the package is paused.
TEST_F(PKPackageEffectsTest, APausedPackagesFoliageDoesNotSway)
{
    PKPackage* main = LoadMain({FoliageChunk(1, 1, 0)});
    ASSERT_NE(main, nullptr);
    SetActive(true);
    GRFoliageInfo* foliage = main->GetFoliage();
    ASSERT_NE(foliage, nullptr);
    const GRFoliage* object = foliage->GetObject(GRFoliageInfo::kSecondGroup, 0);
    EXPECT_EQ(object->GetPackage(), PKPackageBC::kMainPackage);
    // Half a time unit moves the phase by 0.95, a rate of 1.9 per unit. The paused step adds
    // nothing and is not made up later: after the resume the phase is 0.95 + 0.95 = 1.9, where a
    // catch-up would give 2.85.
    mFoliage.Update(0.5f);
    EXPECT_FLOAT_EQ(object->GetSwayPhaseA(), 0.95f);
    main->Pause(1);
    mFoliage.Update(0.5f);
    EXPECT_FLOAT_EQ(object->GetSwayPhaseA(), 0.95f) << "paused";
    main->Pause(0);
    mFoliage.Update(0.5f);
    EXPECT_FLOAT_EQ(object->GetSwayPhaseA(), 1.9f) << "resumed";
}

// An environment's foliage registers with bit 0x40 and takes the
// environment's mask.
TEST(PKEnvironmentFoliageTest, TheFoliageBitRegistersTheFoliage)
{
    GRFoliageMgrImp manager;
    // No fixture here: the test sets the global pointer itself and clears it once the environment
    // is gone.
    gpFoliageMgrPtr = &manager;
    {
        // The inner scope ends the environment while the manager still stands, which is what lets
        // the check after it see slot 0 emptied.
        PKEnvironment environment;
        auto* foliage = new GRFoliageInfo;
        environment.SetFoliage(foliage);
        // With the foliage bit masked out of the full set, registering the rest has to leave the
        // foliage alone.
        environment.RegisterParts(PKEnvironment::kActivateAll & ~PKEnvironment::kActivateFoliage, true, 0xF);
        EXPECT_FALSE(foliage->IsRegistered());
        environment.RegisterParts(PKEnvironment::kActivateFoliage, true, 0xF);
        EXPECT_EQ(manager.GetSlot(0), foliage);
        environment.ApplyRenderCamMask(0x6);
        EXPECT_EQ(foliage->GetRenderCamMask(), 0x6u);
        environment.RegisterParts(PKEnvironment::kActivateFoliage, false, 0xF);
        EXPECT_EQ(manager.GetSlot(0), nullptr);
        environment.RegisterParts(PKEnvironment::kActivateFoliage, true, 0xF);
        EXPECT_EQ(manager.GetSlot(0), foliage);
    }
    EXPECT_EQ(manager.GetSlot(0), nullptr) << "the environment's end takes its foliage out";
    gpFoliageMgrPtr = nullptr;
}

} // namespace

} // namespace PKPackageEffectsTest_cpp
