// A package's environments: occluders and their name table, light-grid
// names, the language filter on each environment, and records that do not
// hold together.
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/Graphics/Clipping/GROcclusionPrim.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "PKPackageTestFixture.h"
#include "support/writer/CollisionMapWriter.h"
#include "support/writer/EnvironmentWriter.h"

namespace {

using namespace romwriter;

OcclusionPrim Quad(float x)
{
    OcclusionPrim prim;
    const float corners[4][3] = {{x, 0, 0}, {x, 1, 0}, {x, 1, 1}, {x, 0, 1}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c)
            prim.vertices[v][c] = corners[v][c];
    prim.plane[0] = 1.0f;
    prim.plane[3] = -x;
    return prim;
}

// Loads one occlusion sub-chunk into an environment of its own.
class PKEnvironmentTest : public ::testing::Test {
protected:
    bool Load(const ChunkWriter& chunk)
    {
        mBytes = chunk.Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk read;
        EXPECT_TRUE(read.Read(stream));
        const bool ok = read.GetType() == CM_SUBCHUNK_ENV_OCCLUSION_PRIMS
                            ? mEnvironment.LoadOcclusionPrims(read, stream)
                            : mEnvironment.LoadLightGridNames(read, stream);
        EXPECT_FALSE(stream.Fail());
        return ok;
    }

    Bytes mBytes;
    PKEnvironment mEnvironment;
};

TEST_F(PKEnvironmentTest, PrimitivesAreReadFieldByField)
{
    OcclusionPrim triangle = Quad(2.0f);
    triangle.vertexCount = 3;
    triangle.flags = 0x5;
    ASSERT_TRUE(Load(OcclusionPrimsChunk({Quad(1.0f), triangle}, {{0xB, 1}, {0xA, 0}})));
    ASSERT_EQ(mEnvironment.GetOcclusionPrimCount(), 2u);
    const GROcclusionPrim* prim = mEnvironment.GetOcclusionPrim(1);
    ASSERT_NE(prim, nullptr);
    EXPECT_EQ(prim->maVertices[2], BUVector3(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(prim->mPlane.mNormal, BUVector3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(prim->mPlane.mD, -2.0f);
    EXPECT_EQ(prim->muiVertexCount, 3u);
    EXPECT_EQ(prim->muiFlags, 0x5u);
    EXPECT_EQ(prim->mpOccluder, nullptr);
    EXPECT_EQ(mEnvironment.GetOcclusionPrim(2), nullptr);
    // The names are sorted whatever their order on file.
    EXPECT_EQ(mEnvironment.GetOccluders().GetEntries()[0].hash, 0xAu);
}

// The bisection must find every entry of small tables, where it meets
// the ends before it meets the middle.
TEST_F(PKEnvironmentTest, EveryOccluderIsFoundByName)
{
    const std::vector<std::vector<uint32_t>> tables = {
        {0x50}, {0x50, 0x10}, {0x90, 0x50, 0x10}, {7, 3, 0xFFFFFFF0u, 9}};
    for (const std::vector<uint32_t>& names : tables) {
        std::vector<OcclusionPrim> prims(names.size());
        std::vector<OccluderName> occluders;
        for (uint32_t i = 0; i < names.size(); ++i)
            occluders.push_back({names[i], i});
        ASSERT_TRUE(Load(OcclusionPrimsChunk(prims, occluders)));
        for (uint32_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(names[i]), static_cast<int>(i)) << names.size();
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0x30), -1) << names.size();
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0xFFFFFFFFu), -1) << names.size();
    }
    ASSERT_TRUE(Load(OcclusionPrimsChunk({}, {})));
    EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0x50), -1);
}

// A name table that does not fit the primitives would send a lookup past
// them: the whole sub-chunk is refused.
TEST_F(PKEnvironmentTest, OccluderTablesThatDoNotFitThePrimitivesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<OccluderName> names;
    };
    const Case cases[] = {
        {"an index past the primitives", {{0xA, 0}, {0xB, 2}}},
        {"fewer names than primitives", {{0xA, 0}}},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(Load(OcclusionPrimsChunk({Quad(0.0f)}, {{0xC, 0}})));
        EXPECT_FALSE(Load(OcclusionPrimsChunk({Quad(1.0f), Quad(2.0f)}, test.names))) << test.what;
        EXPECT_EQ(mEnvironment.GetOcclusionPrimCount(), 0u) << test.what;
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0xA), -1) << test.what;
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0xC), -1) << test.what;
    }
    // Primitives with no name table at all.
    ChunkWriter primsOnly(CM_SUBCHUNK_ENV_OCCLUSION_PRIMS);
    primsOnly.Sub(ChunkWriter(0).Raw(Bytes(GROcclusionPrim::kFileSize)));
    EXPECT_FALSE(Load(primsOnly));
    EXPECT_EQ(mEnvironment.GetOcclusionPrimCount(), 0u);
}

TEST_F(PKEnvironmentTest, LightGridsAreFoundByName)
{
    ChunkWriter names(CM_SUBCHUNK_ENV_LIGHT_GRIDS);
    names.U32(3).U32(0x61).U32(0x62).U32(0x63);
    ASSERT_TRUE(Load(names));
    EXPECT_EQ(mEnvironment.GetLightGridCount(), 3u);
    EXPECT_EQ(mEnvironment.FindLightGridIndexFromCRC(0x63), 2);
    EXPECT_EQ(mEnvironment.FindLightGridIndexFromCRC(0x64), -1);
    EXPECT_EQ(mEnvironment.FindLightGridIndexFromCRC(0xFFFFFFFFu), -1);

    ChunkWriter overrun(CM_SUBCHUNK_ENV_LIGHT_GRIDS);
    overrun.U32(0x40000000).U32(0x61);
    EXPECT_FALSE(Load(overrun));
    EXPECT_EQ(mEnvironment.GetLightGridCount(), 0u);
}

constexpr uint32_t kStreet = 0x57EE7;
constexpr uint32_t kRoof = 0x2001;
constexpr uint32_t kFrenchOnly = 2;

class PKPackageEnvironmentsTest : public PKPackageTest {
protected:
    PKPackage* LoadMain(const ChunkWriter& environments)
    {
        PackageWriter writer;
        writer.Add(LanguageMapChunk({LANGUAGE_ENGLISH})).Add(environments).Add(EmptyGameObjsChunk());
        Write("Main.pak", writer.Build());
        Mount();
        PKPackage* main =
            Mgr().LoadPackage(PKPackageBC::kMainPackage, PKPackageBC::kNoRequester, 0, LOADING_PRIORITY_URGENT);
        RunLoads();
        return main;
    }
};

TEST_F(PKPackageEnvironmentsTest, EachEnvironmentLoadsUnderItsNameAndLanguage)
{
    Environment street;
    street.header.nameCRC = kStreet;
    street.parts = {ChunkWriter(CM_SUBCHUNK_ENV_RENDER_OCTREE).U32(0xDEAD)};
    street.prims = {Quad(1.0f)};
    street.occluders = {{0xD00, 0}};
    street.lightGrids = {0x61, 0x62};
    Environment roof;
    roof.header.nameCRC = kRoof;
    roof.header.languageMask = kFrenchOnly;
    roof.prims = {Quad(2.0f)};
    roof.occluders = {{0xD01, 0}};
    PKPackage* main = LoadMain(EnvironmentsChunk({street, roof}));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    ASSERT_EQ(main->GetEnvironmentCount(), 2u);

    EXPECT_EQ(Mgr().FindEnvironment(kStreet), PKPackageBC::kMainPackage << 16 | 0u);
    GLAPIPackage api;
    api.Init();
    EXPECT_EQ(api.GetAPI()->GetEnvironmentCount(PKPackageBC::kMainPackage), 2u);
    EXPECT_EQ(api.GetAPI()->GetEnvironmentHandle(PKPackageBC::kMainPackage, 1), PKPackageBC::kMainPackage << 16 | 1u);
    EXPECT_EQ(api.GetAPI()->GetEnvironmentHandle(PKPackageBC::kMainPackage, 2), GLAPIPackage::kNoEnvironment);
    EXPECT_EQ(main->FindOccluderIndexFromCRC(0, 0xD00), 0);
    EXPECT_EQ(main->FindLightGridIndexFromCRC(0, 0x62), 1);

    // The French-only environment is left empty, its name unknown.
    const PKEnvironment* skipped = main->GetEnvironment(1);
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->GetOcclusionPrimCount(), 0u);
    EXPECT_EQ(skipped->GetLightGridCount(), 0u);
    EXPECT_EQ(skipped->muiRenderCamMask, 0u);
    EXPECT_EQ(skipped->muiActivationBits, PKEnvironment::kActivateAll);
    EXPECT_EQ(Mgr().FindEnvironment(kRoof), PKPackageMgrBC::kNoHandle);

    main->SetEnvRenderCamMask(0, 0x3);
    main->ActivateEnvironment(0, PKEnvironment::kActivateOccluders);
    EXPECT_EQ(main->GetEnvRenderCamMask(0), 0x3u);
    EXPECT_EQ(main->GetEnvironment(0)->muiActivationBits, PKEnvironment::kActivateOccluders);
    EXPECT_EQ(main->GetEnvRenderCamMask(2), 0u);
    EXPECT_EQ(main->FindOccluderIndexFromCRC(2, 0xD00), -1);
}

TEST_F(PKPackageEnvironmentsTest, CollisionMapsLoadAndABrokenOneIsLeftOut)
{
    CollisionMap floor;
    floor.materials.push_back({});
    floor.triangles.push_back({0, {{{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}}, 0});
    CollisionMapParts broken = BuildCollisionMap(floor);
    broken.header[1] = 1000000;
    Environment street;
    street.header.nameCRC = kStreet;
    street.parts = {CollisionMapChunk(floor)};
    street.prims = {Quad(1.0f)};
    street.occluders = {{0xD00, 0}};
    Environment yard;
    yard.header.nameCRC = kRoof;
    yard.parts = {CollisionMapChunk(broken)};
    yard.prims = {Quad(2.0f)};
    yard.occluders = {{0xD01, 0}};
    PKPackage* main = LoadMain(EnvironmentsChunk({street, yard}));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    const PSCollisionMap* map = main->GetEnvironment(0)->GetCollisionMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetTriangleCount(), 1u);
    EXPECT_EQ(map->GetEnvironmentHandle(), PKPackageBC::kMainPackage << 16 | 0u);
    EXPECT_EQ(main->GetEnvironment(1)->GetCollisionMap(), nullptr);
    EXPECT_EQ(main->FindOccluderIndexFromCRC(1, 0xD01), 0) << "the parts after a broken map still load";
}

// A count the chunk cannot hold makes no environments; the rest of the
// package loads.
TEST_F(PKPackageEnvironmentsTest, ACountPastTheChunkIsRefused)
{
    Environment street;
    street.header.nameCRC = kStreet;
    PKPackage* main = LoadMain(EnvironmentsChunk({street}, 0x10000000));
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    EXPECT_EQ(main->GetEnvironmentCount(), 0u);
    EXPECT_EQ(main->GetEnvironment(0), nullptr);
    EXPECT_EQ(Mgr().FindEnvironment(kStreet), PKPackageMgrBC::kNoHandle);
}

} // namespace
