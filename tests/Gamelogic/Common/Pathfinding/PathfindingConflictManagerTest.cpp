// The conflict manager: footprints of registered objects locking the
// triangles under them, the registry, refreshes, and locks asked from the
// main thread or from another one.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingConflictManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "PathfindingFixture.h"

namespace PathfindingConflictManagerTest_cpp {

namespace {

using namespace romwriter;
using PCM = PathfindingConflictManager;
using Record = PathfindingConflictRegisteredObject;

// Checks which triangles the conflict manager locks by comparing them with sets the tests work out
// from the mesh geometry. The fixture builds on the pathfinding fixture, adds the conflict
// manager, and overrides one entry each in copies of the physics, 3D object and logic tables. A
// test calls Yard first, since the triangle helpers read the mesh data it stores, then places
// objects with Object, registers them and reads the locks. The yard is 12 cells of 1.0 a side, and
// objects are placed between 2.5 and 9.5, clear of its border.
constexpr EnvironmentHandle kYard = 0x00030001;
constexpr float kCell = 1.0f;
constexpr uint32_t kGridSize = 12;

class PathfindingConflictManagerTest : public PathfindingFixture {
protected:
    static PathfindingConflictManagerTest*& Self()
    {
        static PathfindingConflictManagerTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        // The base set-up runs first because the tables copied below are the ones it leaves
        // installed.
        PathfindingFixture::SetUp();
        Self() = this;
        mConflictObject = Game("PathfindingConflictManager");
        mpConflict = As<PCM>(mConflictObject);
        mSavedPhysic = gpAPIPhysic;
        mSaved3dObj = gpAPI3dObj;
        mSavedLogic = gpAPILogic;
        // Copying the whole table keeps every other physics call answered as before; only the
        // bounding box changes.
        mPhysic = *gpAPIPhysic;
        // The box about the object's position with the half extents it was given.
        mPhysic.CalculateBoundingBox = [](GameObjHandle h, GetObjParams*, BUBox& box) {
            // The position is read at each call, so an object that was moved gets its new box
            // without further work by the test.
            BUVector3 p;
            GLAPIGameObj::GetPos(h, nullptr, nullptr, nullptr, nullptr, &p);
            box = BUBox(p, Self()->mHalfExtents[h]);
            return true;
        };
        gpAPIPhysic = &mPhysic;
        m3dObj = *gpAPI3dObj;
        m3dObj.GetBSphere = [](GameObjHandle h, GetObjParams*, BUVector3* centre, float* radius) {
            GLAPIGameObj::GetPos(h, nullptr, nullptr, nullptr, nullptr, centre);
            *radius = 1.0f;
        };
        gpAPI3dObj = &m3dObj;
        mLogic = *gpAPILogic;
        // Read at each call, so a test can switch threads halfway through by changing the flag.
        mLogic.IsRunningOnMainThread = [] { return Self()->mbMainThread; };
        gpAPILogic = &mLogic;
    }

    void TearDown() override
    {
        // The replaced tables are members of this fixture, so the globals must let go of them
        // before it is destroyed. Restoring them first also hands the base tear-down the tables it
        // knows. Self() is cleared only after the manager has terminated.
        gpAPIPhysic = mSavedPhysic;
        gpAPI3dObj = mSaved3dObj;
        gpAPILogic = mSavedLogic;
        Instance(mConflictObject)->Terminate();
        Self() = nullptr;
        PathfindingFixture::TearDown();
    }

    // A grid with every triangle in one group.
    NavMeshHandle Yard()
    {
        mYard = AddPlainGroupMesh(kYard, NavGridFaces(kGridSize, kGridSize, kCell, 0.0f));
        // The tests read lock records through mInfo after registering objects, which works because
        // it holds pointers to the mesh's triangles and records; it needs no refresh after each
        // lock.
        PM::GetNavMeshInfo(mYard, mInfo);
        return mYard;
    }

    // An object at p turned by yaw about the up axis.
    GameObjHandle Object(const BXVector3& p, const BUVector3& halfExtents, float yaw = 0.0f)
    {
        // Each call adds one entry to mHalfExtents, so its size gives names that do not repeat:
        // object0, object1 and so on. The extents are stored under the handle before the object
        // can be registered, as the bounding box looks them up there.
        const GameObjHandle h = Built(("object" + std::to_string(mHalfExtents.size())).c_str())->GetHandle();
        mHalfExtents[h] = halfExtents;
        Move(h, p, yaw);
        return h;
    }

    static void Move(GameObjHandle h, const BXVector3& p, float yaw = 0.0f)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        // Yaw 0 faces along +z and a positive yaw turns towards +x: 0.5 gives about (0.479, 0,
        // 0.878).
        const BUVector3 at(std::sin(yaw), 0.0f, std::cos(yaw));
        GLAPIGameObj::SetPos(h, nullptr, &up, &at, &p);
    }

    void Register(GameObjHandle h, uint8_t shape, float factor, uint32_t flags = 0)
    {
        // Starts from a fresh record, so fields not set here keep their defaults. Calling it again
        // for the same object updates that registration and does not add a second one.
        Record record;
        record.mhObject = h;
        record.mucShape = shape;
        record.mfRadiusFactor = factor;
        record.muiFlags = flags;
        PCM::RegisterObject(record);
    }

    std::set<uint32_t> Locked(NavMeshTriLockType type) const
    {
        std::set<uint32_t> locked;
        for (uint32_t t = 0; t < mInfo.muiTriCount; ++t) {
            // Only an exact match of the type counts, so a triangle locked with another type is
            // missing from the set and makes a comparison fail.
            if (mInfo.mpRecords[t].mucLockType == type)
                locked.insert(t);
        }
        return locked;
    }

    const NMNavMeshTriInfos& Tri(uint32_t t) const { return mInfo.mpTriangles[t]; }

    uint32_t TriUnder(const BXVector3& p) const
    {
        // Finding triangles by position keeps the tests independent of how the grid numbers them.
        return PM::FindNavMeshTriIdxFromPoint(mYard, p, PM::kNoTriangle, 1.0f, 1.0f, nullptr, nullptr);
    }

    GOGameObj* mConflictObject = nullptr;
    PCM* mpConflict = nullptr;
    NavMeshHandle mYard;
    NavMeshInformation mInfo;
    std::map<GameObjHandle, BUVector3> mHalfExtents;
    bool mbMainThread = true;

private:
    APIPhysic* mSavedPhysic = nullptr;
    API3dObj* mSaved3dObj = nullptr;
    APILogic* mSavedLogic = nullptr;
    APIPhysic mPhysic;
    API3dObj m3dObj;
    APILogic mLogic;
};

// The two corners of each edge, in the order of mauiNeighbours: the neighbour at index e lies
// across edge e. Corner 0, for example, belongs to edges 0 and 2.
constexpr uint32_t kEdgeVertices[3][2] = {{0, 2}, {1, 2}, {0, 1}};

// A circle locks, with type 2, exactly the triangles reached from the one
// under its centre across edges that pass within its radius.
TEST_F(PathfindingConflictManagerTest, ACircleLocksTheTrianglesAcrossEdgesWithinItsRadius)
{
    Yard();
    const BXVector3 centre(6.3f, 0.0f, 5.6f);
    const float radius = 3.0f;
    // The radius is carried by the x half extent alone, with z at 0, and the factor of 1.0 leaves
    // it at 3.0. The circle spans x 3.3 to 9.3 and z 2.6 to 8.6, so the border does not cut it.
    const GameObjHandle barrel = Object(centre, BUVector3(radius, 0.5f, 0.0f));
    Register(barrel, Record::SHAPE_CIRCLE, 1.0f);

    std::set<uint32_t> expected;
    // A flood fill from the triangle under the centre. Triangles enter the set when they are
    // pushed, so each is expanded once and the loop ends.
    std::vector<uint32_t> open = {TriUnder(centre)};
    expected.insert(open.back());
    while (!open.empty()) {
        const uint32_t t = open.back();
        open.pop_back();
        for (uint32_t e = 0; e < 3; ++e) {
            const uint32_t n = Tri(t).mauiNeighbours[e];
            // An index at or past the triangle count means there is no neighbour across that edge.
            if (n >= mInfo.muiTriCount || expected.count(n) != 0)
                continue;
            const BXVector2 a(Tri(t).maVertices[kEdgeVertices[e][0]].x, Tri(t).maVertices[kEdgeVertices[e][0]].z);
            const BXVector2 b(Tri(t).maVertices[kEdgeVertices[e][1]].x, Tri(t).maVertices[kEdgeVertices[e][1]].z);
            // Distances are measured in the ground plane, from the centre to the nearest point of
            // the shared edge and not of its endless line. A neighbour therefore counts even if
            // most of it lies outside the circle.
            const BXVector2 gap =
                MathUtil::GetDistanceVectorBetweenSegmentAndPoint(a, b, BXVector2(centre.x, centre.z), nullptr);
            if (gap.Length() < radius) {
                expected.insert(n);
                open.push_back(n);
            }
        }
    }
    // The set holds the starting triangle from the outset, so this shows that the fill really
    // spread before the two sets are compared.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(Locked(NAVMESH_TRI_LOCK_CIRCLE), expected);
}

// A turned box locks, with type 3, every triangle with a corner or its
// centre inside it and those across the edges at each corner inside it; a
// standing lock never replaces that.
TEST_F(PathfindingConflictManagerTest, ABoxLocksWhatItCoversAndAcrossItsInsideCorners)
{
    Yard();
    const BXVector3 centre(6.0f, 0.0f, 6.0f);
    const float yaw = 0.5f;
    const BUVector3 half(2.2f, 0.5f, 1.3f);
    const GameObjHandle crate = Object(centre, half, yaw);
    Register(crate, Record::SHAPE_BOX, 1.0f);

    // The box's axes in the ground plane, at right angles to each other; for a yaw of 0.5 about
    // (0.878, -0.479) and (0.479, 0.878) in x and z.
    const BXVector3 x(std::cos(yaw), 0.0f, -std::sin(yaw));
    const BXVector3 z(std::sin(yaw), 0.0f, std::cos(yaw));
    // Projects the offset from the centre on both axes and compares strictly with the half
    // extents. An offset of 1.0 along world x gives 0.878 and 0.479, inside 2.2 and 1.3; an offset
    // of 1.5 along world z gives 1.316 on the second axis and falls outside.
    auto inside = [&](const BUVector3& p) {
        const BXVector3 d(p.x - centre.x, 0.0f, p.z - centre.z);
        return std::fabs(d.x * x.x + d.z * x.z) < half.x && std::fabs(d.x * z.x + d.z * z.z) < half.z;
    };
    // Which of the box's own axes GetPos reports as the side axis decides
    // the corners; the test measures with the same frame.
    BUVector3 side;
    GLAPIGameObj::GetPos(crate, nullptr, &side, nullptr, nullptr, nullptr);
    // The sign is dropped because the box is symmetric: a side axis pointing the other way covers
    // the same ground.
    ASSERT_NEAR(std::fabs(side.x * x.x + side.z * x.z), 1.0f, 1e-4f);

    std::set<uint32_t> expected;
    for (uint32_t t = 0; t < mInfo.muiTriCount; ++t) {
        bool any = inside(Tri(t).mCentre);
        for (uint32_t v = 0; v < 3; ++v) {
            if (!inside(Tri(t).maVertices[v]))
                continue;
            any = true;
            for (uint32_t e = 0; e < 3; ++e) {
                // Two of the three edges meet at a corner, so an inside corner brings in the
                // neighbours across those two and leaves out the one opposite.
                const bool atVertex = kEdgeVertices[e][0] == v || kEdgeVertices[e][1] == v;
                if (atVertex && Tri(t).mauiNeighbours[e] < mInfo.muiTriCount)
                    expected.insert(Tri(t).mauiNeighbours[e]);
            }
        }
        if (any)
            expected.insert(t);
    }
    EXPECT_EQ(Locked(NAVMESH_TRI_LOCK_ZONE), expected);

    const uint32_t under = TriUnder(centre);
    PCM::LockNode(Built("walker")->GetHandle(), mYard, under, NAVMESH_TRI_LOCK_PATH_MODULE);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, under), NAVMESH_TRI_LOCK_ZONE);
    // The owner is checked as well as the type, since a refused lock must leave both as they were.
    EXPECT_EQ(PCM::GetNodeLockOwner(mYard, under), crate);
}

// The count itself is the first index past the end, so it tests the boundary. Triangle 0 of the
// same mesh reads as unlocked, which shows that the blocked answer comes from the bad index and
// not from the mesh.
TEST_F(PathfindingConflictManagerTest, UnknownMeshesAndTrianglesCountAsBlocked)
{
    Yard();
    EXPECT_EQ(PCM::GetNodeLockedType(NavMeshHandle{0x00070001, 0}, 0), NAVMESH_TRI_LOCK_ZONE);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, mInfo.muiTriCount), NAVMESH_TRI_LOCK_ZONE);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, 0), NAVMESH_TRI_LOCK_NONE);
}

// Registering again moves the footprint in the same slot; taking out the
// middle of three keeps the others findable.
TEST_F(PathfindingConflictManagerTest, TheRegistryMovesFootprintsAndKeepsTheOthers)
{
    Yard();
    // Footprints of radius 0.6 around centres more than 4 units apart cannot share a triangle of
    // this grid, so each lock has one possible owner.
    const BUVector3 half(0.6f, 0.5f, 0.0f);
    const GameObjHandle a = Object(BXVector3(2.5f, 0.0f, 2.5f), half);
    const GameObjHandle b = Object(BXVector3(6.5f, 0.0f, 6.5f), half);
    const GameObjHandle c = Object(BXVector3(9.5f, 0.0f, 9.5f), half);
    for (GameObjHandle h : {a, b, c})
        Register(h, Record::SHAPE_CIRCLE, 1.0f);
    ASSERT_EQ(mpConflict->GetRegisteredCount(), 3u);
    EXPECT_EQ(PCM::GetNodeLockOwner(mYard, TriUnder(BXVector3(2.5f, 0.0f, 2.5f))), a);

    Move(a, BXVector3(2.5f, 0.0f, 9.5f));
    // Moving the object changes no lock by itself here; registering it again releases the old
    // footprint and lays the new one.
    Register(a, Record::SHAPE_CIRCLE, 1.0f);
    EXPECT_EQ(mpConflict->GetRegisteredCount(), 3u);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, TriUnder(BXVector3(2.5f, 0.0f, 2.5f))), NAVMESH_TRI_LOCK_NONE);
    EXPECT_EQ(PCM::GetNodeLockOwner(mYard, TriUnder(BXVector3(2.5f, 0.0f, 9.5f))), a);

    Record middle;
    // The handle alone identifies the registration to remove; the shape and factor need not be
    // repeated.
    middle.mhObject = b;
    PCM::UnregisterObject(middle);
    EXPECT_EQ(mpConflict->GetRegisteredCount(), 2u);
    EXPECT_EQ(mpConflict->GetObjectRegisteredIndex(b), PCM::kNoIndex);
    EXPECT_NE(mpConflict->GetObjectRegisteredIndex(a), PCM::kNoIndex);
    // The last entry is the one at risk when a slot before it is emptied, so its lookup matters
    // most here.
    EXPECT_NE(mpConflict->GetObjectRegisteredIndex(c), PCM::kNoIndex);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, TriUnder(BXVector3(6.5f, 0.0f, 6.5f))), NAVMESH_TRI_LOCK_NONE);
}

// A deactivated object loses its registration and locks at the next
// refresh, unless it asked to be kept; a moved one is locked anew.
TEST_F(PathfindingConflictManagerTest, RefreshesDropInactiveObjectsAndFollowMovedOnes)
{
    Yard();
    const BUVector3 half(0.6f, 0.5f, 0.0f);
    const GameObjHandle dropped = Object(BXVector3(2.5f, 0.0f, 2.5f), half);
    const GameObjHandle kept = Object(BXVector3(6.5f, 0.0f, 6.5f), half);
    const GameObjHandle moving = Object(BXVector3(9.5f, 0.0f, 2.5f), half);
    Register(dropped, Record::SHAPE_CIRCLE, 1.0f);
    Register(kept, Record::SHAPE_CIRCLE, 1.0f, Record::kFlagKeepInactive);
    Register(moving, Record::SHAPE_CIRCLE, 1.0f);
    // The final 0 switches the object off. Both objects get the same treatment, so the keep flag
    // is the only difference between them.
    GLAPIGameObj::Activate(dropped, nullptr, 0);
    GLAPIGameObj::Activate(kept, nullptr, 0);
    Move(moving, BXVector3(9.5f, 0.0f, 9.5f));

    mpConflict->PostUpdateActive(PCM::kRefreshPeriod * 0.5f);
    EXPECT_EQ(mpConflict->GetRegisteredCount(), 3u) << "not yet time";
    // With the half period before it, one and a half periods have now been passed in, enough for a
    // refresh.
    mpConflict->PostUpdateActive(PCM::kRefreshPeriod);
    EXPECT_EQ(mpConflict->GetRegisteredCount(), 2u);
    EXPECT_EQ(mpConflict->GetObjectRegisteredIndex(dropped), PCM::kNoIndex);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, TriUnder(BXVector3(2.5f, 0.0f, 2.5f))), NAVMESH_TRI_LOCK_NONE);
    EXPECT_EQ(PCM::GetNodeLockOwner(mYard, TriUnder(BXVector3(6.5f, 0.0f, 6.5f))), kept);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, TriUnder(BXVector3(9.5f, 0.0f, 2.5f))), NAVMESH_TRI_LOCK_NONE);
    // The object was not registered again after its move, so the new lock can only come from the
    // refresh.
    EXPECT_EQ(PCM::GetNodeLockOwner(mYard, TriUnder(BXVector3(9.5f, 0.0f, 9.5f))), moving);
}

// Off the main thread locks are posted and applied when delivered; both
// paths lock and unlock grouped triangles alike.
TEST_F(PathfindingConflictManagerTest, LocksFromEitherThreadLockAndUnlockGroupedTriangles)
{
    Yard();
    const GameObjHandle owner = Built("walker")->GetHandle();
    const uint32_t tri = 17;
    // Guards the premise of the test: a triangle without a group would not exercise the grouped
    // case.
    ASSERT_NE(Tri(tri).muiGroup, NMNavMeshTriInfos::kNoGroup);

    PCM::LockNode(owner, mYard, tri, NAVMESH_TRI_LOCK_PATH_MODULE);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, tri), NAVMESH_TRI_LOCK_PATH_MODULE);
    PCM::UnlockNode(mYard, tri);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, tri), NAVMESH_TRI_LOCK_NONE);

    mbMainThread = false;
    PCM::LockNode(owner, mYard, tri, NAVMESH_TRI_LOCK_PATH_MODULE);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, tri), NAVMESH_TRI_LOCK_NONE) << "posted, not applied";
    std::vector<GLPostedMessage*> posted = Posted();
    // Stops the test here if nothing was posted, before the first element is read.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, PCM::kMsgLockNode);
    // The message is rebuilt by hand and sent straight to the manager, in the order mesh,
    // triangle, owner, type. The posted one stays in the queue.
    PCM::LockNode_MsgData lock{mYard, tri, owner, NAVMESH_TRI_LOCK_PATH_MODULE};
    Send(mConflictObject, PCM::kMsgLockNode, &lock);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, tri), NAVMESH_TRI_LOCK_PATH_MODULE);
    EXPECT_EQ(PCM::GetNodeLockOwner(mYard, tri), owner);

    PCM::UnlockNode(mYard, tri);
    // Two, because the earlier lock message was never taken out of the queue and the unlock adds
    // its own.
    EXPECT_EQ(Posted().size(), 2u);
    // Releasing names only the mesh and triangle; the owner and type are filled with their empty
    // values.
    PCM::LockNode_MsgData unlock{mYard, tri, kNoGameObjHandle, NAVMESH_TRI_LOCK_NONE};
    Send(mConflictObject, PCM::kMsgUnlockNode, &unlock);
    EXPECT_EQ(PCM::GetNodeLockedType(mYard, tri), NAVMESH_TRI_LOCK_NONE);
}

// Both managers work every frame: once in their state, each keeps an update
// handler of its own, so the logic manager never drops it from its walk.
TEST_F(PathfindingConflictManagerTest, BothManagersStayInTheFrameWalk)
{
    for (GOGameObj* object : {mpManagerObject, mConflictObject}) {
        GLLogicInstance* instance = Instance(object);
        // The state transition comes before the flags are worked out, so that they reflect the
        // handlers of the state just entered.
        instance->HandleStateTransition();
        instance->UpdateHandlerFlags();
        // The name checksum is printed in hex to tell which of the two managers failed.
        EXPECT_TRUE(instance->HasFlags(GLLogicInstance::kFlagHasUpdateHandler)) << std::hex << object->nameCrc;
    }
}

} // namespace

} // namespace PathfindingConflictManagerTest_cpp
