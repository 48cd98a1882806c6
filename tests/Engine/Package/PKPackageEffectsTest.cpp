// A package's foliage and projected decals, and the HUD windows and HUD 3D
// objects of its libraries: loading, refused decal sets, activation,
// deactivation and the render-camera mask; an environment's foliage bit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GELanguages.h"
#include "Engine/Graphics/GRProjectedDecalInfoStandIn.h"
#include "Engine/Graphics/GRFoliageStandIn.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "PKPackageTestFixture.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace PKPackageEffectsTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kMenu = 0x3E7;
constexpr uint32_t kPause = 0x9A05E;
constexpr uint32_t kHeroView = 0x4E20;
constexpr uint32_t kDecalSize = GRProjectedDecalInfo::kDecalSize;

ChunkWriter Decal(uint8_t fill, uint32_t size = kDecalSize)
{
    return ChunkWriter(0).Raw(Bytes(size, fill));
}

ChunkWriter DecalsChunk(uint32_t count, const std::vector<ChunkWriter>& decals)
{
    ChunkWriter chunk(CM_CHUNK_PROJECTED_DECALS);
    chunk.Sub(ChunkWriter(0).U32(count));
    for (const ChunkWriter& decal : decals)
        chunk.Sub(decal);
    return chunk;
}

ChunkWriter FoliageChunk()
{
    return ChunkWriter(CM_CHUNK_FOLIAGE_INFO).U32(0xF01).U32(0xF02).U32(0xF03);
}

ResourceRecord Record(uint32_t nameCRC, const ChunkWriter& data)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.classData = data;
    return record;
}

ChunkWriter HUDLibraryChunk(uint32_t type, std::vector<ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = type;
    library.records = std::move(records);
    return ResourceLibraryChunk(library);
}

class PKPackageEffectsTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        gpFoliageMgrPtr = &mFoliage;
    }
    void TearDown() override
    {
        Mgr().Free();
        gpFoliageMgrPtr = nullptr;
        PKPackageTest::TearDown();
    }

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
        if (on)
            ASSERT_TRUE(Mgr().ActivatePackage(PKPackageBC::kMainPackage));
        else
            ASSERT_TRUE(Mgr().DeactivatePackage(PKPackageBC::kMainPackage, false));
        Mgr().Update(0.0f, false);
    }

    GRFoliageMgrBC mFoliage;
};

TEST_F(PKPackageEffectsTest, EffectsAndHUDFollowThePackagesActivationAndMask)
{
    PKPackage* main = LoadMain(
        {FoliageChunk(), DecalsChunk(2, {Decal(0xD1), Decal(0xD2)}),
         HUDLibraryChunk(CM_CHUNK_HUD_WINDOW_LIBRARY, {Record(kMenu, ChunkWriter(0)), Record(kPause, ChunkWriter(0))}),
         HUDLibraryChunk(CM_CHUNK_HUD_3D_OBJECT_LIBRARY, {Record(kHeroView, ChunkWriter(0).U32(0x4E2000))})});
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    GRFoliageInfo* foliage = main->GetFoliage();
    ASSERT_NE(foliage, nullptr);
    EXPECT_EQ(foliage->GetPackage(), PKPackageBC::kMainPackage);
    EXPECT_EQ(foliage->GetDataSize(), 12u);
    const GRProjectedDecalInfo* decals = main->GetProjectedDecals();
    ASSERT_NE(decals, nullptr);
    ASSERT_EQ(decals->GetCount(), 2u);
    EXPECT_EQ(decals->GetDecal(1)[kDecalSize - 1], 0xD2);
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
    EXPECT_EQ(foliage->GetRenderCamMask(), main->GetRenderCamMask());
    EXPECT_EQ(decals->GetRenderCamMask(), main->GetRenderCamMask());
    for (unsigned i = 0; i < hud.GetWindowCount(); ++i)
        EXPECT_EQ(hud.GetWindow(i)->GetFlags(), HUDWindow::kFlagActive) << i;
    EXPECT_EQ(hud.Get3DObj(0)->GetFlags(), HUD3DObj::kFlagActive);

    main->SetGlobalRenderCamMask(0x5);
    EXPECT_EQ(foliage->GetRenderCamMask(), 0x5u);
    EXPECT_EQ(decals->GetRenderCamMask(), 0x5u);

    SetActive(false);
    ASSERT_EQ(main->GetState() & PKPackageBC::kStateActive, 0u);
    EXPECT_EQ(mFoliage.GetSlot(0), nullptr);
    EXPECT_FALSE(foliage->IsRegistered());
    EXPECT_FALSE(decals->IsRegistered());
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
    PKPackage* main = LoadMain({DecalsChunk(1000, {Decal(0xD1)}), FoliageChunk()});
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    EXPECT_EQ(main->GetProjectedDecals(), nullptr);
    EXPECT_NE(log.find("projected decals are refused"), std::string::npos) << log;
    EXPECT_NE(main->GetFoliage(), nullptr);
}

struct DecalCase {
    const char* name;
    ChunkWriter chunk;
    bool loads;
    uint32_t count;
};

TEST(GRProjectedDecalInfoTest, DecalSetsThatDoNotFitTheirChunkAreRefused)
{
    const DecalCase cases[] = {
        {"two decals", DecalsChunk(2, {Decal(1), Decal(2)}), true, 2},
        {"no decals", DecalsChunk(0, {}), true, 0},
        {"a count past the chunk", DecalsChunk(3, {Decal(1), Decal(2)}), false, 0},
        {"a huge count", DecalsChunk(0xFFFFFFFFu, {Decal(1)}), false, 0},
        {"a decal cut short", DecalsChunk(2, {Decal(1), Decal(2, kDecalSize - 4), Decal(3)}), false, 0},
        {"no count", ChunkWriter(CM_CHUNK_PROJECTED_DECALS).Sub(ChunkWriter(0).U16(1)), false, 0},
        {"nothing", ChunkWriter(CM_CHUNK_PROJECTED_DECALS), false, 0},
    };
    for (const DecalCase& c : cases) {
        const Bytes bytes = c.chunk.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream)) << c.name;
        GRProjectedDecalInfo decals;
        EXPECT_EQ(decals.Load(chunk, stream), c.loads) << c.name;
        EXPECT_EQ(decals.GetCount(), c.count) << c.name;
        EXPECT_LE(stream.GetPos(), chunk.GetEnd()) << c.name;
    }
}

// An environment's foliage registers with bit 0x40 and takes the
// environment's mask.
TEST(PKEnvironmentFoliageTest, TheFoliageBitRegistersTheFoliage)
{
    GRFoliageMgrBC manager;
    gpFoliageMgrPtr = &manager;
    {
        PKEnvironment environment;
        auto* foliage = new GRFoliageInfo;
        environment.SetFoliage(foliage);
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

TEST(GRFoliageMgrBCTest, FoliagesTakeTheFirstFreeSlotOnce)
{
    GRFoliageMgrBC manager;
    GRFoliageInfo a, b, c;
    EXPECT_TRUE(manager.Register(&a));
    EXPECT_TRUE(manager.Register(&b));
    EXPECT_FALSE(manager.Register(&a)) << "registered already";
    EXPECT_EQ(b.miSlot, 1);
    manager.Unregister(&a);
    EXPECT_EQ(a.miSlot, GRFoliageInfo::kNoSlot);
    EXPECT_TRUE(manager.Register(&c));
    EXPECT_EQ(c.miSlot, 0) << "the freed slot is taken again";
    manager.Unregister(&a);
    EXPECT_EQ(manager.GetSlot(0), &c) << "a foliage not registered changes nothing";
    manager.Unregister(&b);
    manager.Unregister(&c);
}

} // namespace

} // namespace PKPackageEffectsTest_cpp
