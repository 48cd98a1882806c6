// The NavMesh family through its table: an environment's navigation meshes
// reached by handle, the searches over every loaded map, and handles that
// resolve nothing answering the slots' defaults.
#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Engine/Package/PKPackage.h"
#include "support/writer/EnvironmentWriter.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace GLAPINavMeshTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kStreet = 0x57EE7, kBare = 0xBA4E;
constexpr uint32_t kPavement = 0xA7, kRoad = 0xA8;
constexpr uint32_t kCrossing = 0xC1;
constexpr uint32_t kNone = GLAPINavMesh::kNone;
// A handle holds the package in its upper part and the environment's index within it below.
// LoadStreet writes the street first and the bare one second, hence indices 0 and 1.
constexpr EnvironmentHandle kStreetHandle = PKPackageBC::kMainPackage << PKPackageBC::kEnvironmentShift;
constexpr EnvironmentHandle kBareHandle = kStreetHandle | 1;
// A handle past the valid ones, and one naming an empty package slot.
constexpr EnvironmentHandle kBadHandle = 0x10000000;
constexpr EnvironmentHandle kEmptySlotHandle = 0x00070000;

// The street: a pavement of 2 x 2 cells at height 0 and a road of one cell
// at height 1 over it, and a crossing group.
NavMeshMap Paths()
{
    NavMeshMap paths;
    paths.groups = {kCrossing};
    std::vector<NavFace> pavement = NavGridFaces(2, 2, 1.0f, 0.0f);
    // An index into paths.groups, so the first pavement triangle belongs to the crossing.
    pavement[0].group = 0;
    // The order fixes the mesh indices used by the tests: pavement 0 with 8 triangles, two per
    // cell, and road 1 with 2.
    paths.meshes = {NavMeshFromFaces(pavement, kPavement), NavMeshFromFaces(NavGridFaces(1, 1, 1.0f, 1.0f), kRoad)};
    // Built from the finished meshes, so it has to come after them.
    paths.octree = NavOctree(paths.meshes, 2);
    return paths;
}

class GLAPINavMeshTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        // A function-local static, so the pool is set up once per process although SetUp runs for
        // each test.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GLParamBlock::StaticInit();
        // The globals point at members of this fixture, which die with each test; TearDown
        // therefore has to clear them.
        gpParamBlockMgrPtr = &mBlocks;
        gpNavMeshMgrPtr = &mNavMeshes;
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }
    void TearDown() override
    {
        // Packages are freed first, while both managers can still be reached through their
        // globals.
        Mgr().Free();
        gpNavMeshMgrPtr = nullptr;
        gpParamBlockMgrPtr = nullptr;
        PKPackageTest::TearDown();
    }

    // Writes a package with the street and an environment without navigation meshes, mounts it and
    // runs the load to its end, so that tests can query right after the call.
    void LoadStreet()
    {
        Environment street;
        street.header.nameCRC = kStreet;
        street.parts = {NavMeshMapChunk(Paths())};
        Environment bare;
        bare.header.nameCRC = kBare;
        PackageWriter writer;
        writer.Add(LanguageMapChunk({LANGUAGE_ENGLISH}))
            .Add(EnvironmentsChunk({street, bare}))
            .Add(EmptyGameObjsChunk());
        Write("Main.pak", writer.Build());
        Mount();
        Mgr().LoadPackage(PKPackageBC::kMainPackage, PKPackageBC::kNoRequester, 0, LOADING_PRIORITY_URGENT);
        RunLoads();
    }

    GLParamBlockMgr mBlocks;
    NMNavMeshMgr mNavMeshes;
    GLAPINavMesh mFamily;
    APINavMesh* mpAPI = nullptr;
};

TEST_F(GLAPINavMeshTest, AnEnvironmentsMeshesAreReachedByHandle)
{
    LoadStreet();
    ASSERT_EQ(mpAPI->GetNavMeshCount(kStreetHandle), 2u);
    EXPECT_EQ(mpAPI->FindNavMeshIndexFromCRC(kStreetHandle, kRoad), 1u);
    EXPECT_EQ(mpAPI->FindNavMeshIndexFromCRC(kStreetHandle, 0x1234), kNone);
    // The value for no result is not a name either: looking it up finds no mesh.
    EXPECT_EQ(mpAPI->FindNavMeshIndexFromCRC(kStreetHandle, kNone), kNone);
    EXPECT_EQ(mpAPI->GetTriCount(kStreetHandle, 0), 8u);
    ASSERT_NE(mpAPI->GetTriangles(kStreetHandle, 1), nullptr);
    EXPECT_FLOAT_EQ(mpAPI->GetTriangles(kStreetHandle, 1)[0].mCentre.y, 1.0f);
    // With two meshes, index 2 is the first one out of range.
    EXPECT_EQ(mpAPI->GetTriangles(kStreetHandle, 2), nullptr);

    // The segment from above the road down through the pavement.
    const BUVector3 top(0.3f, 3.0f, 0.2f);
    const BUVector3 bottom(0.3f, -1.0f, 0.2f);
    EXPECT_EQ(mpAPI->FindTriIdxFromRay(kStreetHandle, 0, top, bottom, kNone), 0u);
    EXPECT_EQ(mpAPI->FindNearestTriIdxFromRay(kStreetHandle, kNone, top, bottom), 0u);
    // This segment stops at y = 2, above both meshes, and so hits nothing.
    EXPECT_EQ(mpAPI->FindTriIdxFromRay(kStreetHandle, 0, top, BUVector3(0.3f, 2.0f, 0.2f), kNone), kNone);
    // The point lies in the far half of the road's only cell, which is its second triangle, index
    // 1.
    EXPECT_EQ(mpAPI->FindNearestTriIdxFromPoint(kStreetHandle, 1, BUVector3(0.8f, 1.0f, 0.8f), 1.0f), 1u);
    EnvironmentHandle environment = 0;
    uint32_t mesh = 0;
    EXPECT_EQ(mpAPI->FindNavMeshNearestTriIdxFromRay(top, bottom, environment, mesh), 0u);
    EXPECT_EQ(environment, kStreetHandle);
    // Seen from y = 3 the road is 2 away and the pavement 3, so the nearest hit is on mesh 1.
    EXPECT_EQ(mesh, 1u) << "the road, above the pavement";
    // The point is in the last of the four pavement cells, whose triangles are 6 and 7, and
    // outside the road's single cell.
    EXPECT_EQ(mpAPI->FindNavMeshNearestTriIdxFromPoint(BUVector3(1.7f, 0.0f, 1.6f), 0.5f, environment, mesh), 7u);
    EXPECT_EQ(environment, kStreetHandle);
    EXPECT_EQ(mesh, 0u);
    uint32_t second = 0;
    EXPECT_EQ(mpAPI->FindNavMeshTriIdxFromRay(kStreetHandle, 0, top, bottom, 0, environment, second), 0u);
    EXPECT_EQ(environment, kStreetHandle);
}

TEST_F(GLAPINavMeshTest, GroupsAreFoundByNameAndTakeNewData)
{
    LoadStreet();
    EXPECT_EQ(mpAPI->FindGroupIndexFromCRC(kStreetHandle, kCrossing), 0u);
    EXPECT_EQ(mpAPI->FindGroupIndexFromCRC(kStreetHandle, 0x99), kNone);
    EXPECT_EQ(mpAPI->GetGroupData(kStreetHandle, 0), nullptr) << "the group has no block";
    const Bytes record = ArgsRecordWriter(0x5151).U32(3).U32(1).Build();
    mpAPI->SetGroupData(kStreetHandle, 0, reinterpret_cast<const BaseArgs*>(record.data()));
    const BaseArgs* data = mpAPI->GetGroupData(kStreetHandle, 0);
    ASSERT_NE(data, nullptr);
    // Offset 12 holds the first of the two values written into the record, the 3.
    EXPECT_EQ(data->ReadField<uint32_t>(12, 0), 3u);
}

TEST_F(GLAPINavMeshTest, UnresolvedEnvironmentsAnswerTheDefaults)
{
    LoadStreet();
    const BUVector3 top(0.3f, 3.0f, 0.2f);
    const BUVector3 bottom(0.3f, -1.0f, 0.2f);
    // An existing environment without meshes answers just like a handle that names no environment.
    for (const EnvironmentHandle handle : {kBareHandle, kBadHandle, kEmptySlotHandle}) {
        EXPECT_EQ(mpAPI->FindNavMeshIndexFromCRC(handle, kRoad), kNone) << handle;
        // Zero is also a valid index, as the crossing's own lookup shows, so this answer alone
        // does not tell whether the environment was resolved; GetNavMeshCount does separate the
        // street from these handles.
        EXPECT_EQ(mpAPI->FindGroupIndexFromCRC(handle, kCrossing), 0u) << handle;
        EXPECT_EQ(mpAPI->GetGroupData(handle, 0), nullptr) << handle;
        EXPECT_EQ(mpAPI->FindTriIdxFromRay(handle, 0, top, bottom, kNone), 0u) << handle;
        EXPECT_EQ(mpAPI->FindNearestTriIdxFromRay(handle, 0, top, bottom), 0u) << handle;
        EXPECT_EQ(mpAPI->FindNearestTriIdxFromPoint(handle, 0, top, 10.0f), 0u) << handle;
        EXPECT_EQ(mpAPI->GetTriCount(handle, 0), 0u) << handle;
        EXPECT_EQ(mpAPI->GetTriangles(handle, 0), nullptr) << handle;
        EXPECT_EQ(mpAPI->GetNavMeshCount(handle), 0u) << handle;
        EnvironmentHandle environment = 5;
        uint32_t second = 5;
        EXPECT_EQ(mpAPI->FindNavMeshTriIdxFromRay(handle, 0, top, bottom, 0, environment, second), 0u) << handle;
        // Has no result to check; the call only has to return without touching anything.
        mpAPI->SetGroupData(handle, 0, nullptr);
    }
    // Pure arithmetic on the handle: the package part stays and the index becomes 5. The next line
    // shows that the handle need not resolve.
    EXPECT_EQ(mpAPI->GetNeighborRemoteEnvHandle(0x00030001, 5), 0x00030005u);
    EXPECT_EQ(mpAPI->GetNeighborRemoteEnvHandle(kBadHandle, 2), kBadHandle | 2);
}

TEST_F(GLAPINavMeshTest, GlobalSearchesWithNothingLoadedFindNothing)
{
    // Preset to 5 so that the kNone checked below must have been written by the search itself.
    EnvironmentHandle environment = 5;
    uint32_t mesh = 5;
    EXPECT_EQ(mpAPI->FindNavMeshNearestTriIdxFromPoint(BUVector3(0, 0, 0), 100.0f, environment, mesh), kNone);
    EXPECT_EQ(environment, kNone);
    EXPECT_EQ(mesh, kNone);
    // The first search overwrote both, so they are set again to check the ray search on its own.
    environment = mesh = 5;
    EXPECT_EQ(mpAPI->FindNavMeshNearestTriIdxFromRay(BUVector3(0, 5, 0), BUVector3(0, -5, 0), environment, mesh),
              kNone);
    EXPECT_EQ(environment, kNone);
    EXPECT_EQ(mesh, kNone);
}

} // namespace

} // namespace GLAPINavMeshTest_cpp
