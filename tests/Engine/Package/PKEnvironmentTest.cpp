// A package's environments: occluders and their name table, light-grid
// names, the language filter on each environment, and records that do not
// hold together.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/Clipping/GRClipOccluder.h"
#include "Engine/Graphics/Clipping/GROcclusionPrim.h"
#include "Engine/Graphics/Lights/3ds/GRLightGridsMgrImp.h"
#include "Engine/Graphics/Lights/GRLightGrid.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "PKPackageTestFixture.h"
#include "support/writer/AudioOcclusionMapWriter.h"
#include "support/writer/CollisionMapWriter.h"
#include "support/writer/EnvironmentWriter.h"
#include "support/writer/NavMeshWriter.h"

namespace PKEnvironmentTest_cpp {

namespace {

using namespace romwriter;

// Builds a unit square in the plane at the given x, its corners running round the edge. The plane
// is stored as a normal and a distance that sum to zero on the surface: for x = 2 the normal is
// (1, 0, 0) and the distance is -2, so 2 * 1 - 2 = 0. Whatever is not set here keeps the writer's
// defaults.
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
    // Builds the chunk, reads its header back and picks the loader by chunk type; any type other
    // than occlusion primitives goes to the light-grid loader. The result is the loader's own
    // verdict, so a test can expect false. The environment is not reset between calls, which lets
    // a test see what a second load does to the contents of the first.
    bool Load(const ChunkWriter& chunk)
    {
        mBytes = chunk.Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk read;
        EXPECT_TRUE(read.Read(stream));
        const bool ok = read.GetType() == CM_SUBCHUNK_ENV_OCCLUSION_PRIMS
                            ? mEnvironment.LoadOcclusionPrims(read, stream)
                            : mEnvironment.LoadLightGridNames(read, stream);
        // Checked for refused chunks as well: a refusal has to come from the loader's checks on
        // the counts, not from running off the end of the stream.
        EXPECT_FALSE(stream.Fail());
        return ok;
    }

    // Held by the fixture because the stream in Load is given a pointer into this buffer; each
    // load replaces it.
    Bytes mBytes;
    PKEnvironment mEnvironment;
};

TEST_F(PKEnvironmentTest, PrimitivesAreReadFieldByField)
{
    // Only the vertex count is lowered. The corners of the square stay in the record, so vertex 2
    // is still expected at (2, 1, 1).
    OcclusionPrim triangle = Quad(2.0f);
    triangle.vertexCount = 3;
    triangle.flags = 0x5;
    // The name with the larger hash comes first, so that the sort shows: 0xB leads on file, yet
    // entry 0 must be 0xA afterwards.
    ASSERT_TRUE(Load(OcclusionPrimsChunk({Quad(1.0f), triangle}, {{0xB, 1}, {0xA, 0}})));
    ASSERT_EQ(mEnvironment.GetOcclusionPrimCount(), 2u);
    const GROcclusionPrim* prim = mEnvironment.GetOcclusionPrim(1);
    ASSERT_NE(prim, nullptr);
    EXPECT_EQ(prim->maVertices[2], BUVector3(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(prim->mPlane.mNormal, BUVector3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(prim->mPlane.mD, -2.0f);
    EXPECT_EQ(prim->muiVertexCount, 3u);
    EXPECT_EQ(prim->muiFlags, 0x5u);
    // Loading creates no occluder. This pointer is set only once the primitive is registered with
    // the clipping manager.
    EXPECT_EQ(prim->mpOccluder, nullptr);
    EXPECT_EQ(mEnvironment.GetOcclusionPrim(2), nullptr);
    // The names are sorted whatever their order on file.
    EXPECT_EQ(mEnvironment.GetOccluders().GetEntries()[0].hash, 0xAu);
}

// The bisection must find every entry of small tables, where it meets
// the ends before it meets the middle.
TEST_F(PKEnvironmentTest, EveryOccluderIsFoundByName)
{
    // One to four names, none of the longer tables in order. The last also needs an unsigned
    // comparison: sorted it is 3, 7, 9, 0xFFFFFFF0, while a signed one would put 0xFFFFFFF0 first
    // and mislead the search.
    const std::vector<std::vector<uint32_t>> tables = {
        {0x50}, {0x50, 0x10}, {0x90, 0x50, 0x10}, {7, 3, 0xFFFFFFF0u, 9}};
    for (const std::vector<uint32_t>& names : tables) {
        // Default primitives are enough here. Only their number matters, because the table must
        // hold one name for each primitive.
        std::vector<OcclusionPrim> prims(names.size());
        std::vector<OccluderName> occluders;
        for (uint32_t i = 0; i < names.size(); ++i)
            occluders.push_back({names[i], i});
        ASSERT_TRUE(Load(OcclusionPrimsChunk(prims, occluders)));
        // The answer is the index stored with the name, not its place in the sorted table. For
        // {0x50, 0x10} the name 0x10 sorts first but must still give 1.
        for (uint32_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(names[i]), static_cast<int>(i)) << names.size();
        // Misses on both sides: 0x30 lies below the single entry of the first table and between
        // two entries of the others, and 0xFFFFFFFF lies above every entry, so the search must
        // stop at either end as well as in the middle.
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0x30), -1) << names.size();
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0xFFFFFFFFu), -1) << names.size();
    }
    // An empty table is valid, unlike one that does not match its primitives. It replaces the four
    // names loaded last, and a search over no entries must answer -1.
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
    // Each case breaks one rule alone. The first has two names for two primitives, but index 2 is
    // past the last one, 1; the second has a valid index but leaves a primitive without a name.
    const Case cases[] = {
        {"an index past the primitives", {{0xA, 0}, {0xB, 2}}},
        {"fewer names than primitives", {{0xA, 0}}},
    };
    for (const Case& test : cases) {
        // A good table goes in first so that the refusal has something to clear. Afterwards
        // neither the old name 0xC nor the new name 0xA may be found, or a lookup could return an
        // index into primitives that are gone.
        ASSERT_TRUE(Load(OcclusionPrimsChunk({Quad(0.0f)}, {{0xC, 0}})));
        EXPECT_FALSE(Load(OcclusionPrimsChunk({Quad(1.0f), Quad(2.0f)}, test.names))) << test.what;
        EXPECT_EQ(mEnvironment.GetOcclusionPrimCount(), 0u) << test.what;
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0xA), -1) << test.what;
        EXPECT_EQ(mEnvironment.FindOccluderIndexFromCRC(0xC), -1) << test.what;
    }
    // Primitives with no name table at all.
    ChunkWriter primsOnly(CM_SUBCHUNK_ENV_OCCLUSION_PRIMS);
    // The data has the size of exactly one primitive, so the missing name table is the only thing
    // to refuse.
    primsOnly.Sub(ChunkWriter(0).Raw(Bytes(GROcclusionPrim::kFileSize)));
    EXPECT_FALSE(Load(primsOnly));
    EXPECT_EQ(mEnvironment.GetOcclusionPrimCount(), 0u);
}

TEST_F(PKEnvironmentTest, LightGridsAreFoundByName)
{
    ChunkWriter names(CM_SUBCHUNK_ENV_LIGHT_GRIDS);
    // The count comes first, then the names. A grid's index is its position on file: 0x63 is the
    // third name and gives 2.
    names.U32(3).U32(0x61).U32(0x62).U32(0x63);
    ASSERT_TRUE(Load(names));
    EXPECT_EQ(mEnvironment.GetLightGridCount(), 3u);
    EXPECT_EQ(mEnvironment.FindLightGridIndexFromCRC(0x63), 2);
    EXPECT_EQ(mEnvironment.FindLightGridIndexFromCRC(0x64), -1);
    EXPECT_EQ(mEnvironment.FindLightGridIndexFromCRC(0xFFFFFFFFu), -1);

    ChunkWriter overrun(CM_SUBCHUNK_ENV_LIGHT_GRIDS);
    // The count is chosen to overflow: 0x40000000 names of four bytes make 0x100000000 bytes,
    // which is 0 in 32 bits. A size check that multiplies in 32 bits would let it through.
    overrun.U32(0x40000000).U32(0x61);
    EXPECT_FALSE(Load(overrun));
    // The three names of the load before are gone too, so a refused chunk leaves no stale grids
    // behind.
    EXPECT_EQ(mEnvironment.GetLightGridCount(), 0u);
}

constexpr uint32_t kStreet = 0x57EE7;
constexpr uint32_t kRoof = 0x2001;
// A language mask that leaves out English, the one language that LoadMain's packages list, so an
// environment carrying it is skipped.
constexpr uint32_t kFrenchOnly = 2;

class PKPackageEnvironmentsTest : public PKPackageTest {
protected:
    // Writes a main package of three chunks, an English-only language map, the given environments
    // and an empty set of game objects, then mounts it and runs the load to its end. The package
    // is loaded but not activated. Callers check the pointer and the loaded state themselves.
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
    // An octree part of a single word, which must not keep the occluders and light grids of the
    // same environment from loading.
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
    // The skipped environment still counts, so that the indices inside a package, and the handles
    // made from them, match the order on file.
    ASSERT_EQ(main->GetEnvironmentCount(), 2u);

    // An environment handle holds the package index in its upper 16 bits and the environment's
    // position in the lower 16. The same layout is expected of the package manager and of the
    // script API.
    EXPECT_EQ(Mgr().FindEnvironment(kStreet), PKPackageBC::kMainPackage << 16 | 0u);
    GLAPIPackage api;
    api.Init();
    EXPECT_EQ(api.GetAPI()->GetEnvironmentCount(PKPackageBC::kMainPackage), 2u);
    EXPECT_EQ(api.GetAPI()->GetEnvironmentHandle(PKPackageBC::kMainPackage, 1), PKPackageBC::kMainPackage << 16 | 1u);
    // Two environments have positions 0 and 1, so 2 is the first one past the end and must give no
    // handle.
    EXPECT_EQ(api.GetAPI()->GetEnvironmentHandle(PKPackageBC::kMainPackage, 2), GLAPIPackage::kNoEnvironment);
    EXPECT_EQ(main->FindOccluderIndexFromCRC(0, 0xD00), 0);
    EXPECT_EQ(main->FindLightGridIndexFromCRC(0, 0x62), 1);

    // The French-only environment is left empty, its name unknown.
    const PKEnvironment* skipped = main->GetEnvironment(1);
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->GetOcclusionPrimCount(), 0u);
    EXPECT_EQ(skipped->GetLightGridCount(), 0u);
    EXPECT_EQ(skipped->muiRenderCamMask, 0u);
    // Being skipped does not change the activation bits: they are still all set, while the camera
    // mask is 0.
    EXPECT_EQ(skipped->muiActivationBits, PKEnvironment::kActivateAll);
    EXPECT_EQ(Mgr().FindEnvironment(kRoof), PKPackageMgrBC::kNoHandle);

    main->SetEnvRenderCamMask(0, 0x3);
    // The package was never activated, so this only stores the bits and no manager is needed.
    main->ActivateEnvironment(0, PKEnvironment::kActivateOccluders);
    EXPECT_EQ(main->GetEnvRenderCamMask(0), 0x3u);
    EXPECT_EQ(main->GetEnvironment(0)->muiActivationBits, PKEnvironment::kActivateOccluders);
    // Reading past the last environment gives neutral answers, 0 for a mask and -1 for an index.
    EXPECT_EQ(main->GetEnvRenderCamMask(2), 0u);
    EXPECT_EQ(main->FindOccluderIndexFromCRC(2, 0xD00), -1);
}

TEST_F(PKPackageEnvironmentsTest, CollisionMapsLoadAndABrokenOneIsLeftOut)
{
    CollisionMap floor;
    floor.materials.push_back({});
    floor.triangles.push_back({0, {{{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}}, 0});
    CollisionMapParts broken = BuildCollisionMap(floor);
    // One header word is overwritten and the rest is left as built from a sound map, so this word
    // alone causes the refusal. No map this small can bear out a value of 1000000.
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
    // Capturing starts before the load because the refusal is written to stderr while the package
    // loads. The text is fetched before the first ASSERT, which could otherwise leave the test
    // with the capture still running.
    testing::internal::CaptureStderr();
    PKPackage* main = LoadMain(EnvironmentsChunk({street, yard}));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    EXPECT_NE(log.find("environment 1: its collision map is refused and left out"), std::string::npos) << log;
    // The sound map must not be reported as well: the message has to name the right environment.
    EXPECT_EQ(log.find("environment 0:"), std::string::npos) << log;
    const PSCollisionMap* map = main->GetEnvironment(0)->GetCollisionMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetTriangleCount(), 1u);
    // The map carries the handle of its environment, so it can be traced back to package and
    // position.
    EXPECT_EQ(map->GetEnvironmentHandle(), PKPackageBC::kMainPackage << 16 | 0u);
    EXPECT_EQ(main->GetEnvironment(1)->GetCollisionMap(), nullptr);
    EXPECT_EQ(main->FindOccluderIndexFromCRC(1, 0xD01), 0) << "the parts after a broken map still load";
}

// Managers of the test's own for the parts an environment registers.
class PKEnvironmentActivationTest : public PKPackageEnvironmentsTest {
protected:
    // Points the engine's global manager pointers at the fixture's own managers, so that each test
    // starts with empty ones. No package is loaded until the test body runs, by which time all
    // five are in place.
    void SetUp() override
    {
        PKPackageEnvironmentsTest::SetUp();
        // A function-local static runs its initialiser once, so the node pool is set up by the
        // first test in the process and not again by later ones. The comma expression only
        // supplies a value to store.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        gpClippingMgrPtr = &mClipping;
        gpLightGridsMgr = &mGrids;
        gpPhysicMgrPtr = &mPhysics;
        gpAudioOcclusionMgrPtr = &mAudio;
        gpNavMeshMgrPtr = &mNavMeshes;
    }
    // Frees the packages while the global pointers are still valid, since their parts unregister
    // through them. The pointers are then cleared in the reverse order of SetUp: the managers are
    // members and die with the fixture, and a pointer left set would dangle into the next test.
    void TearDown() override
    {
        // The packages leave the managers before the managers go.
        Mgr().Free();
        gpNavMeshMgrPtr = nullptr;
        gpAudioOcclusionMgrPtr = nullptr;
        gpPhysicMgrPtr = nullptr;
        gpLightGridsMgr = nullptr;
        gpClippingMgrPtr = nullptr;
        PKPackageEnvironmentsTest::TearDown();
    }

    // A street with two occluders, two light grids, a collision map, an
    // audio occlusion map and a navigation-mesh map.
    PKPackage* LoadStreet()
    {
        AudioOcclusionMap sound;
        // The second value of each material is the flags that the API test reads back: 0x2 for
        // 0x5A and none for 0x5B.
        sound.materials = {{0x5A, 0x2, 0.5f}, {0x5B, 0x0, 0.0f}};
        NavMeshMap paths;
        // Only the second mesh gets a name and a triangle, so finding 0xA7 must give 1. A lookup
        // that always answered with the first mesh would be noticed.
        paths.meshes.resize(2);
        paths.meshes[1].crc = 0xA7;
        paths.meshes[1].triangles.resize(1);
        paths.octree = NavLeafOctree({{1, 0}}, 5.0f);
        CollisionMap floor;
        floor.materials.push_back({});
        floor.triangles.push_back({0, {{{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}}, 0});
        Environment street;
        street.header.nameCRC = kStreet;
        street.parts = {CollisionMapChunk(floor), AudioOcclusionMapChunk(sound), NavMeshMapChunk(paths)};
        street.prims = {Quad(1.0f), Quad(2.0f)};
        street.occluders = {{0xD00, 0}, {0xD01, 1}};
        street.lightGrids = {0x61, 0x62};
        return LoadMain(EnvironmentsChunk({street}));
    }

    // What the managers hold of environment 0: occluders, grids, maps.
    struct Registered {
        unsigned occluders;
        unsigned grids;
        bool map;
        bool sound;
        // The defaulted comparison covers all four fields, so one EXPECT_EQ checks the whole
        // registration state, including the parts that should not have changed.
        bool operator==(const Registered&) const = default;
    };
    // Works out the state from the loaded environment, mostly through the links that registration
    // leaves in its parts. It reads the collision map without a null check, so it suits only
    // packages made by LoadStreet, which always writes one.
    Registered Held(const PKPackage& package) const
    {
        const PKEnvironment& environment = *package.GetEnvironment(0);
        // The null test matters: with no map registered and none loaded both pointers would be
        // null, and comparing them alone would count that as held.
        const bool sound =
            mAudio.GetFirstMap() != nullptr && mAudio.GetFirstMap() == environment.GetAudioOcclusionMap();
        // A collision map counts as registered once it has a leaf in the physics manager's tree;
        // the loaded map exists either way.
        Registered held{0, 0, environment.GetCollisionMap()->GetLeaf() != nullptr, sound};
        // Each comparison adds 0 or 1, so the sum is the number of primitives that have an
        // occluder.
        for (uint32_t i = 0; i < environment.GetOcclusionPrimCount(); ++i)
            held.occluders += environment.GetOcclusionPrim(i)->mpOccluder != nullptr;
        for (uint32_t i = 0; i < environment.GetLightGridCount(); ++i)
            held.grids += environment.GetLightGrid(i)->mbListed;
        return held;
    }

    GRClippingMgrImp mClipping;
    GRLightGridsMgrImp mGrids;
    PSPhysicMgr mPhysics;
    ADAudioOcclusionMgr mAudio;
    NMNavMeshMgr mNavMeshes;
};

TEST_F(PKEnvironmentActivationTest, ActivationRegistersThePartsItsBitsName)
{
    PKPackage* main = LoadStreet();
    ASSERT_NE(main, nullptr);
    constexpr Registered kNone{0, 0, false, false};
    constexpr Registered kAll{2, 2, true, true};
    EXPECT_EQ(Held(*main), kNone) << "nothing registers before the package is active";
    // Everything but the light grids is asked for. Had the call acted at once, two occluders and
    // both maps would show up here.
    main->ActivateEnvironment(0, PKEnvironment::kActivateAll & ~PKEnvironment::kActivateLightGrids);
    EXPECT_EQ(Held(*main), kNone) << "an inactive package only stores the bits";
    // Puts the full set of bits back, because activating the package registers whatever the stored
    // bits name.
    main->ActivateEnvironment(0, PKEnvironment::kActivateAll);

    // The state and the managers are looked at only after an Update has followed the request;
    // deactivation below is checked in the same way.
    ASSERT_TRUE(Mgr().ActivatePackage(PKPackageBC::kMainPackage));
    Mgr().Update(0.0f, false);
    ASSERT_NE(main->GetState() & PKPackageBC::kStateActive, 0u);
    EXPECT_EQ(Held(*main), kAll);
    EXPECT_EQ(mClipping.GetOccluderList().GetCount(), 2u);
    EXPECT_EQ(mPhysics.GetCollisionMapTreeCount(), 1u);
    // The occluder takes its camera mask from the package when it is registered.
    EXPECT_EQ(main->GetEnvironment(0)->GetOcclusionPrim(0)->mpOccluder->muiCamMask, main->GetRenderCamMask());

    // On an active package only the bits that change act.
    main->ActivateEnvironment(0, PKEnvironment::kActivateCollisionMap | PKEnvironment::kActivateLightGrids);
    EXPECT_EQ(Held(*main), (Registered{0, 2, true, false}));
    EXPECT_EQ(mClipping.GetOccluderList().GetCount(), 0u);
    // The exact opposite of the previous bits, so all four parts switch in a single call: two
    // register and two unregister.
    main->ActivateEnvironment(0, PKEnvironment::kActivateOccluders | PKEnvironment::kActivateAudioOcclusion);
    EXPECT_EQ(Held(*main), (Registered{2, 0, false, true}));
    EXPECT_EQ(mPhysics.GetCollisionMapTreeCount(), 0u);
    EXPECT_EQ(mGrids.GetFirst(false), nullptr);
    // Only the grids and the collision map are new here. The occluders and the audio map are
    // already registered and must not be entered twice.
    main->ActivateEnvironment(0, PKEnvironment::kActivateAll);
    EXPECT_EQ(Held(*main), kAll);

    // Deactivation unregisters everything and keeps the bits; reactivation
    // registers the same parts again.
    ASSERT_TRUE(Mgr().DeactivatePackage(PKPackageBC::kMainPackage, false));
    Mgr().Update(0.0f, false);
    ASSERT_EQ(main->GetState() & PKPackageBC::kStateActive, 0u);
    EXPECT_EQ(Held(*main), kNone);
    EXPECT_EQ(main->GetEnvironment(0)->muiActivationBits, PKEnvironment::kActivateAll);
    ASSERT_TRUE(Mgr().ActivatePackage(PKPackageBC::kMainPackage));
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Held(*main), kAll);
}

TEST_F(PKEnvironmentActivationTest, OccludersRegisterOneByOneAndFollowTheMasks)
{
    PKPackage* main = LoadStreet();
    ASSERT_NE(main, nullptr);
    // With no bits set, activating the package registers nothing, which leaves the occluders to
    // the explicit calls below.
    main->ActivateEnvironment(0, 0);
    ASSERT_TRUE(Mgr().ActivatePackage(PKPackageBC::kMainPackage));
    Mgr().Update(0.0f, false);
    const PKEnvironment& street = *main->GetEnvironment(0);
    EXPECT_EQ(Held(*main), (Registered{0, 0, false, false}));

    // Of these four calls only the first may act. The second repeats it, the third asks for
    // primitive 2 where only 0 and 1 exist, and the last names environment 1 in a package that has
    // just environment 0.
    main->RegisterOccluder(0, 0);
    main->RegisterOccluder(0, 0);
    main->RegisterOccluder(0, 2);
    main->RegisterOccluder(1, 0);
    EXPECT_EQ(mClipping.GetOccluderList().GetCount(), 1u) << "once, and nothing past the primitives or environments";
    // A new mask reaches occluders that are already registered, not just later ones. The
    // package-wide mask set next replaces it in the same way, taking primitive 0 from 0x5 to 0x3.
    main->SetEnvRenderCamMask(0, 0x5);
    EXPECT_EQ(main->GetEnvRenderCamMask(0), 0x5u);
    EXPECT_EQ(street.GetOcclusionPrim(0)->mpOccluder->muiCamMask, 0x5u);
    main->SetGlobalRenderCamMask(0x3);
    EXPECT_EQ(street.GetOcclusionPrim(0)->mpOccluder->muiCamMask, 0x3u);
    // Primitive 1 had no occluder while the masks changed, so it must pick up 0x3 on registration.
    main->RegisterOccluder(0, 1);
    EXPECT_EQ(street.GetOcclusionPrim(1)->mpOccluder->muiCamMask, 0x3u) << "registered with the package's mask";

    // The repeated call and the index past the primitives must do nothing. Primitive 1 stays
    // registered, which leaves one occluder for the unload below to remove.
    main->UnregisterOccluder(0, 0);
    main->UnregisterOccluder(0, 0);
    main->UnregisterOccluder(0, 7);
    EXPECT_EQ(street.GetOcclusionPrim(0)->mpOccluder, nullptr);
    EXPECT_EQ(mClipping.GetOccluderList().GetCount(), 1u);
    // Unloading an active package takes its occluder out of the list.
    Mgr().UnloadPackage(PKPackageBC::kMainPackage);
    // Unloading may take several updates. The loop gives it four at most, so a package that never
    // goes away fails the check below instead of hanging the test.
    for (int frame = 0; frame < 4 && Mgr().GetPackage(PKPackageBC::kMainPackage) != nullptr; ++frame)
        Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(PKPackageBC::kMainPackage), nullptr);
    EXPECT_EQ(mClipping.GetOccluderList().GetCount(), 0u);
}

// The navigation-mesh map joins its manager as it loads and leaves it with
// the package; the audio materials are reached through the audio family.
TEST_F(PKEnvironmentActivationTest, MapsAreFoundThroughThePackageAndTheAPI)
{
    PKPackage* main = LoadStreet();
    ASSERT_NE(main, nullptr);
    const NMNavMeshMap* paths = main->GetNavMeshMap(0);
    ASSERT_NE(paths, nullptr);
    // The package has not been activated in this test, so the map's presence here comes from
    // loading alone, unlike the parts that follow the activation bits.
    EXPECT_EQ(mNavMeshes.GetFirstMap(), paths);
    EXPECT_NE(paths->GetNode(), nullptr);
    EXPECT_EQ(paths->GetEnvironment(), PKPackageBC::kMainPackage << 16 | 0u);
    EXPECT_EQ(main->GetNavMeshCount(0), 2u);
    // Environment 1 does not exist, and asking for its meshes gives a count of 0.
    EXPECT_EQ(main->GetNavMeshCount(1), 0u);
    EXPECT_EQ(main->FindNavMeshIndexFromCRC(0, 0xA7), 1);
    EXPECT_EQ(main->FindNavMeshIndexFromCRC(0, 0xA8), -1);
    EXPECT_EQ(main->FindNavMeshIndexFromCRC(0, 0xFFFFFFFFu), -1);
    EXPECT_EQ(main->FindAudioOcclusionMatIndexFromCRC(0, 0x5B), 1);
    EXPECT_EQ(main->FindAudioOcclusionMatIndexFromCRC(1, 0x5B), -1);
    EXPECT_EQ(main->GetAudioOcclusionMap(1), nullptr);

    GLAPIAudio2 family;
    family.Init();
    APIAudio2* api = family.GetAPI();
    const EnvironmentHandle street = PKPackageBC::kMainPackage << 16 | 0u;
    // Handles that lead to no environment: position 1 in a package that has only 0, package 7,
    // which is not loaded, package 0x1000, and package 0xFFFF with position 0xFFFF.
    const EnvironmentHandle nowhere[] = {PKPackageBC::kMainPackage << 16 | 1u, 7u << 16, 0x10000000u, 0xFFFFFFFFu};
    EXPECT_EQ(api->AudioOcclusionMaterialFindIndexFromCRC(street, 0x5A), 0u);
    // The API reports a missing material as 0xFFFFFFFF, where the package's own lookup gives -1.
    EXPECT_EQ(api->AudioOcclusionMaterialFindIndexFromCRC(street, 0x59), 0xFFFFFFFFu);
    EXPECT_EQ(api->AudioOcclusionMaterialGetFlags(street, 0), 0x2u);
    // Material 1 starts without flags: adding 0x5 gives 0x5, and removing 0x4 leaves 0x1.
    api->AudioOcclusionMaterialAddFlags(street, 1, 0x5);
    api->AudioOcclusionMaterialRemoveFlags(street, 1, 0x4);
    EXPECT_EQ(api->AudioOcclusionMaterialGetFlags(street, 1), 0x1u);
    EXPECT_TRUE(mAudio.IsChanged());
    // Past the materials nothing is written and nothing is read.
    api->AudioOcclusionMaterialAddFlags(street, 2, 0x5);
    EXPECT_EQ(api->AudioOcclusionMaterialGetFlags(street, 2), 0u);
    for (EnvironmentHandle handle : nowhere) {
        EXPECT_EQ(api->AudioOcclusionMaterialFindIndexFromCRC(handle, 0x5A), 0xFFFFFFFFu) << handle;
        EXPECT_EQ(api->AudioOcclusionMaterialGetFlags(handle, 0), 0u) << handle;
        api->AudioOcclusionMaterialAddFlags(handle, 0, 0x8);
    }
    // Material 0 still has its original 0x2. Had one of the bad handles fallen back to this
    // environment, the 0x8 added in the loop would show as 0xA.
    EXPECT_EQ(api->AudioOcclusionMaterialGetFlags(street, 0), 0x2u);

    Mgr().UnloadPackage(PKPackageBC::kMainPackage);
    for (int frame = 0; frame < 4 && Mgr().GetPackage(PKPackageBC::kMainPackage) != nullptr; ++frame)
        Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(PKPackageBC::kMainPackage), nullptr);
    // Both the list of maps and the leaves must be empty, since an entry left in either would
    // refer to a map that went with the package.
    EXPECT_EQ(mNavMeshes.GetFirstMap(), nullptr);
    EXPECT_EQ(mNavMeshes.GetLeafCount(), 0u);
}

// A count the chunk cannot hold makes no environments; the rest of the
// package loads.
TEST_F(PKPackageEnvironmentsTest, ACountPastTheChunkIsRefused)
{
    Environment street;
    street.header.nameCRC = kStreet;
    // The second argument replaces the count written to the chunk, which still holds a single
    // environment. The loader has to hold the count against the chunk's size before it makes room
    // for that many.
    PKPackage* main = LoadMain(EnvironmentsChunk({street}, 0x10000000));
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main->GetState() & PKPackageBC::kStateLoaded, 0u);
    EXPECT_EQ(main->GetEnvironmentCount(), 0u);
    EXPECT_EQ(main->GetEnvironment(0), nullptr);
    EXPECT_EQ(Mgr().FindEnvironment(kStreet), PKPackageMgrBC::kNoHandle);
}

} // namespace

} // namespace PKEnvironmentTest_cpp
