// The avoidance registry: registration and its guard, update lists, the
// cell grid and its rebuild, dynamic obstacle rectangles and the nav-mesh
// border segments around an agent.
#include <cmath>
#include <vector>

#include "AvoidanceWorld.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"

namespace VelocityObstacleAvoidanceTest_cpp {

namespace {

using VOA = VelocityObstacleAvoidance;

// Sums the agents held by every update list. The tests compare the sum with
// smRegisteredAgentList.GetCount(): the two differ as soon as an agent is missing from its list or
// sits in two.
uint32_t ListEntries()
{
    uint32_t count = 0;
    for (const auto& list : VOA::smAgentsLists)
        count += list.GetCount();
    return count;
}

class VelocityObstacleAvoidanceTest : public AvoidanceWorld {};

TEST_F(VelocityObstacleAvoidanceTest, NegativeRadiusComesFromTheBoundingBox)
{
    mBodies[7].halfExtents = BUVector3(0.4f, 2.0f, 0.3f);
    VOA::RegisterAgent(7, -1.0f, true);
    ASSERT_NE(Record(7), nullptr);
    // Each horizontal half extent is expected to grow by 0.1: 0.4 and 0.3 become 0.5 and 0.4, so
    // the radius is sqrt(0.25 + 0.16), about 0.640. The vertical extent of 2.0 plays no part.
    EXPECT_NEAR(Record(7)->mfRadius, std::sqrt(0.5f * 0.5f + 0.4f * 0.4f), 1e-5f);
}

TEST_F(VelocityObstacleAvoidanceTest, RegistrationReadsPositionHeightAndVelocity)
{
    mBodies[7].position = BUVector3(3.0f, 1.5f, -2.0f);
    // The vertical 9.0 must vanish: the stored velocity is two-dimensional, with world x in x and
    // world z in y.
    mBodies[7].velocity = BUVector3(0.5f, 9.0f, -1.0f);
    VOA::RegisterAgent(7, 0.5f, true);
    mBodies[8].position = BUVector3(1.0f, 0.0f, 1.0f);
    mBodies[8].velocity = BUVector3(0.5f, 0.0f, 0.5f);
    // Registered with false as last argument, so the stored velocity must stay zero although the
    // body reports (0.5, 0.5).
    VOA::RegisterAgent(8, 0.5f, false);

    const VOA::RegisteredAgentInfo& moving = *Record(7);
    // The world position (3.0, 1.5, -2.0) is split up: x and z form mPosition, while the world y
    // goes to mfHeight alone.
    EXPECT_EQ(moving.mucActive, 1);
    EXPECT_FLOAT_EQ(moving.mPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(moving.mPosition.y, -2.0f);
    EXPECT_FLOAT_EQ(moving.mfHeight, 1.5f);
    EXPECT_FLOAT_EQ(moving.mVelocity.x, 0.5f);
    EXPECT_FLOAT_EQ(moving.mVelocity.y, -1.0f);
    EXPECT_FLOAT_EQ(Record(8)->mVelocity.SquaredLength(), 0.0f);
}

TEST_F(VelocityObstacleAvoidanceTest, UpdateListsCycleAndTheEleventhSharesTheFirstsList)
{
    std::vector<GameObjHandle> agents;
    for (int i = 0; i < 11; ++i)
        agents.push_back(Agent(static_cast<float>(i), 0.0f));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Record(agents[i])->muiListIndex, i);
    // Ten lists are filled in turn, so agent 10 wraps round to list 0, where it stands behind
    // agent 0 at position 1.
    EXPECT_EQ(Record(agents[10])->muiListIndex, 0);
    EXPECT_EQ(Record(agents[10])->muiListPosition, 1);
}

TEST_F(VelocityObstacleAvoidanceTest, SecondRegistrationRefreshesTheEntryAndAddsNone)
{
    const GameObjHandle agent = Agent(0.0f, 0.0f, 0.5f);
    // The same handle again with another radius and without velocity. The call has to overwrite
    // the existing entry; a second list entry would make the agent be refreshed twice and would
    // survive the removal below.
    VOA::RegisterAgent(agent, 0.8f, false);
    EXPECT_EQ(VOA::smRegisteredAgentList.GetCount(), 1u);
    EXPECT_EQ(ListEntries(), 1u);
    EXPECT_FLOAT_EQ(Record(agent)->mfRadius, 0.8f);
    EXPECT_EQ(Record(agent)->mucUseVelocity, 0);

    // One removal has to clear both the registry and the update list, which also shows that no
    // second entry was made.
    VOA::UnregisterAgent(agent);
    EXPECT_EQ(Record(agent), nullptr);
    EXPECT_EQ(VOA::smRegisteredAgentList.GetCount(), 0u);
    EXPECT_EQ(ListEntries(), 0u);
}

TEST_F(VelocityObstacleAvoidanceTest, TheSixtyFirstAgentIsRefused)
{
    // One more than the 60 entries the registry takes, which are the ten update lists with six
    // places each.
    for (int i = 0; i < 61; ++i)
        Agent(static_cast<float>(i), 0.0f);
    EXPECT_EQ(VOA::smRegisteredAgentList.GetCount(), 60u);
    // 160 has to be the handle that Agent() gives to the sixty-first agent. A change to the handle
    // numbering must be carried over to this literal.
    EXPECT_EQ(Record(160), nullptr);
    EXPECT_EQ(ListEntries(), 60u);
}

// After churn the counter can point at a full list: the agent goes to the
// next list with room, so it is refreshed and seen like any other.
TEST_F(VelocityObstacleAvoidanceTest, AFullListPassesTheAgentToTheNextWithRoom)
{
    std::vector<GameObjHandle> agents;
    // Sixty agents fill all ten lists with six each. They stand 100 m and more from the origin, so
    // they cannot show up in the range query around it at the end.
    for (int i = 0; i < 60; ++i)
        agents.push_back(Agent(100.0f + i, 0.0f));
    // Empties lists 1 to 9 and leaves list 0 with its six agents. The loop runs over the test's
    // own handles and not over the registry, so removing entries does not disturb it.
    for (GameObjHandle agent : agents) {
        if (Record(agent)->muiListIndex != 0)
            VOA::UnregisterAgent(agent);
    }
    // Ten more registrations take the counter once round and back to 0, while list 0 stays full
    // and the new agents go to the others.
    for (int i = 0; i < 10; ++i)
        Agent(200.0f + i, 0.0f);
    // Both conditions are needed for the case under test: the counter points at list 0, and list 0
    // has no room. If either fails, the checks below would test plain registration.
    ASSERT_TRUE(VOA::smAgentsLists[0].IsFull());
    ASSERT_EQ(VOA::smuiRegisterCurrentUpdateFrameIndex, 0u);

    const GameObjHandle late = Agent(0.0f, 0.0f);
    EXPECT_EQ(Record(late)->muiListIndex, 1);
    // The agent is appended, so its stored position must be the last index of the list that really
    // took it, not of the list the counter named.
    EXPECT_EQ(Record(late)->muiListPosition, VOA::smAgentsLists[1].GetCount() - 1);
    const GameObjHandle near = Agent(1.5f, 0.0f);

    // Only the body moves here. The record can pick up the 0.5 only if the list walk reaches this
    // agent, which shows that it was entered in list 1 properly.
    mBodies[late].position = BUVector3(0.5f, 0.0f, 0.0f);
    Partition();
    EXPECT_FLOAT_EQ(Record(late)->mPosition.x, 0.5f);
    VOA::Agents seen;
    VOA::GetAgentsInRange(*Record(near), seen, kNoGameObjHandle, 100.0f, 1.0f);
    // One hit means that the asking agent does not find itself and that the agents from 100 m on
    // are left out.
    ASSERT_EQ(seen.GetCount(), 1u);
    EXPECT_EQ(seen[0].mhHandle, late);
}

TEST_F(VelocityObstacleAvoidanceTest, UnregisteringKeepsTheListsInStep)
{
    std::vector<GameObjHandle> agents;
    for (int i = 0; i < 30; ++i)
        agents.push_back(Agent(static_cast<float>(i), 0.0f));
    // Removes agents 0, 4, ... 28, which is eight of thirty and leaves 22. With three agents to a
    // list, this takes two each from lists 0, 4 and 8 and one each from lists 2 and 6, so entries
    // in front of others go too.
    for (int i = 0; i < 30; i += 4)
        VOA::UnregisterAgent(agents[i]);
    VOA::UnregisterAgent(12345); // never registered
    // Each record stores its own list and position. When a removal moves another entry, that
    // entry's muiListPosition has to be rewritten, or its own later removal would take out the
    // wrong agent.
    for (uint32_t l = 0; l < VOA::kUpdateListCount; ++l) {
        for (uint32_t p = 0; p < VOA::smAgentsLists[l].GetCount(); ++p) {
            EXPECT_EQ(VOA::smAgentsLists[l][p]->muiListIndex, l);
            EXPECT_EQ(VOA::smAgentsLists[l][p]->muiListPosition, p);
        }
    }
    EXPECT_EQ(ListEntries(), VOA::smRegisteredAgentList.GetCount());
    EXPECT_EQ(ListEntries(), 22u);
}

TEST_F(VelocityObstacleAvoidanceTest, RegistrationIsIgnoredOutsideTheSingleThreadedPart)
{
    struct Case {
        bool constructor;
        bool initializing;
        bool singleThreaded;
    };
    // Each case breaks one condition and leaves the other two in order, so each of them must be
    // enough by itself to block both registrations.
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        mbInConstructor = c.constructor;
        mbInitializing = c.initializing;
        mbSingleThreaded = c.singleThreaded;
        VOA::RegisterAgent(1, 0.5f, true);
        VOA::RegisterDynamicObstacle(2, VOA::kWholeObject);
        // The flags go back to normal before the partition runs, so that a request stored for
        // later would now be carried out and be seen in the counts.
        mbInConstructor = mbInitializing = false;
        mbSingleThreaded = true;
        // Nothing was kept for later either.
        Partition();
        EXPECT_EQ(VOA::smRegisteredAgentList.GetCount(), 0u);
        EXPECT_EQ(VOA::smRegisteredDynamicObstacle.GetCount(), 0u);
    }

    const GameObjHandle agent = Agent(0.0f, 0.0f);
    // Removal is under the same guard: called from a constructor it does nothing, and the agent
    // stays registered.
    mbInConstructor = true;
    VOA::UnregisterAgent(agent);
    EXPECT_NE(Record(agent), nullptr);
}

TEST_F(VelocityObstacleAvoidanceTest, TheRunningObjectIsResolved)
{
    mhRunning = 42;
    // kHandleCurrentLogic stands for whichever object is running. It must be turned into 42 before
    // it is used as key, in the removal as well, or the entry could not be found under the real
    // handle.
    VOA::RegisterAgent(GOGameObjMgrBC::kHandleCurrentLogic, 0.5f, true);
    EXPECT_NE(Record(42), nullptr);
    VOA::UnregisterAgent(GOGameObjMgrBC::kHandleCurrentLogic);
    EXPECT_EQ(Record(42), nullptr);
}

TEST_F(VelocityObstacleAvoidanceTest, CellsAreFiveMetresAndKeyTwinsAreTold)
{
    struct Case {
        BXVector2 position;
        int32_t x;
        int32_t z;
    };
    // The index is floor(coordinate / 5) + 20000. So 4.9 gives 0 and 5.0 gives 1, while -0.1 gives
    // -1 and thus 19999. Rounding toward zero would put -0.1 into cell 20000 and make that cell
    // twice as wide.
    const Case cases[] = {
        {{0.0f, 0.0f}, 20000, 20000}, {{4.9f, 4.9f}, 20000, 20000}, {{5.0f, 0.0f}, 20001, 20000},
        {{-0.1f, 0.0f}, 19999, 20000}, {{0.0f, 5.0f}, 20000, 20001},
    };
    for (const Case& c : cases) {
        const VOA::Cell* cell = VOA::InsertElementInCell(c.position);
        EXPECT_EQ(cell->miX, c.x);
        EXPECT_EQ(cell->miZ, c.z);
    }
    // (20001, 20000) and (20000, 20001): the same key in the same bucket.
    EXPECT_EQ(VOA::smuiCellCount[0], 4u);
    // Asking for the same positions again must return the cells made in the loop. The first two
    // cases shared one cell, so five insertions made four cells, and the count stays there. As the
    // keys are equal, only miX and miZ can tell these two apart.
    const VOA::Cell* a = VOA::InsertElementInCell({5.0f, 0.0f});
    const VOA::Cell* b = VOA::InsertElementInCell({0.0f, 5.0f});
    EXPECT_NE(a, b);
    EXPECT_EQ(a->muiKey, b->muiKey);
    EXPECT_EQ(a->miX, 20001);
    EXPECT_EQ(b->miZ, 20001);
    EXPECT_EQ(VOA::smuiCellCount[0], 4u);
}

TEST_F(VelocityObstacleAvoidanceTest, ThePartitionIsValidAfterTheThirdUpdate)
{
    const GameObjHandle a = Agent(0.0f, 0.0f);
    const GameObjHandle b = Agent(6.0f, 6.0f); // the diagonal neighbour cell
    // Two updates are not enough for a whole partition. Until one is complete there is no valid
    // buffer, and a query has to come back empty instead of reading the half-built one.
    VOA::Update(0.0f);
    VOA::Update(0.0f);
    EXPECT_EQ(VOA::smuiValidCellBufferIndex, VOA::kNoValidBuffer);
    VOA::Agents seen;
    VOA::GetAgentsInRange(*Record(a), seen, kNoGameObjHandle, 1000.0f, 1.0f);
    EXPECT_EQ(seen.GetCount(), 0u);

    VOA::Update(0.0f);
    // The third update completes buffer 0 and swaps the roles: queries read buffer 0 while the
    // next partition is built in buffer 1.
    EXPECT_EQ(VOA::smuiValidCellBufferIndex, 0);
    EXPECT_EQ(VOA::smuiWorkingCellBufferIndex, 1);
    VOA::GetAgentsInRange(*Record(a), seen, kNoGameObjHandle, 1000.0f, 1.0f);
    ASSERT_EQ(seen.GetCount(), 1u);
    EXPECT_EQ(seen[0].mhHandle, b);
    // Position (6, 6) lies in cell (20001, 20001), one step up on both axes from the cell of (0,
    // 0). That is slot 8 seen from the first cell and slot 0 seen from the other, so the links
    // must agree in both directions. The centre slot would be the cell itself and stays null.
    const VOA::Cell* cell = Record(a)->mapCell[0];
    EXPECT_EQ(cell->mapNeighbours[8], Record(b)->mapCell[0]);
    EXPECT_EQ(Record(b)->mapCell[0]->mapNeighbours[0], cell);
    EXPECT_EQ(cell->mapNeighbours[VOA::kCentreSlot], nullptr);
}

TEST_F(VelocityObstacleAvoidanceTest, ARemovedAgentLeavesThePartition)
{
    const GameObjHandle a = Agent(0.0f, 0.0f);
    const GameObjHandle b = Agent(1.0f, 0.0f);
    const GameObjHandle c = Agent(2.0f, 0.0f);
    Partition();
    // All three agents share one cell, and the removal comes after the partition was built. The
    // agent must therefore be unlinked from the finished buffer at once, without waiting for a
    // rebuild.
    VOA::UnregisterAgent(b);
    // Its entry is taken again at once, elsewhere.
    const GameObjHandle d = Agent(40.0f, 0.0f);
    // If the cell still pointed at the freed entry, this query would find the new agent at 40 m in
    // a's cell, or lose c behind the removed one.
    VOA::Agents seen;
    VOA::GetAgentsInRange(*Record(a), seen, kNoGameObjHandle, 1000.0f, 1.0f);
    ASSERT_EQ(seen.GetCount(), 1u);
    EXPECT_EQ(seen[0].mhHandle, c);
    Partition();
    // Cleared so that the count of one comes from this query alone. The agent at 40 m now has a
    // cell of its own, eight cells away and out of a's neighbourhood.
    seen.Clear();
    VOA::GetAgentsInRange(*Record(a), seen, kNoGameObjHandle, 1000.0f, 1.0f);
    EXPECT_EQ(seen.GetCount(), 1u);
    EXPECT_NE(Record(d)->mapCell[VOA::smuiValidCellBufferIndex], nullptr);
}

TEST_F(VelocityObstacleAvoidanceTest, AnInactiveAgentStaysRegisteredButOutOfTheGrid)
{
    const GameObjHandle a = Agent(0.0f, 0.0f);
    const GameObjHandle b = Agent(1.0f, 0.0f);
    Partition();
    mBodies[b].active = false;
    // The body is moved as well, to show that the refresh passes over an inactive body: the record
    // keeps the 1.0 from its last active update.
    mBodies[b].position = BUVector3(3.0f, 0.0f, 0.0f);
    Partition();
    ASSERT_NE(Record(b), nullptr);
    EXPECT_EQ(Record(b)->mucActive, 0);
    EXPECT_FLOAT_EQ(Record(b)->mPosition.x, 1.0f);
    // With no cell in the valid buffer the agent cannot be reached through the grid, which is why
    // the query below finds nobody.
    EXPECT_EQ(Record(b)->mapCell[VOA::smuiValidCellBufferIndex], nullptr);
    VOA::Agents seen;
    VOA::GetAgentsInRange(*Record(a), seen, kNoGameObjHandle, 1000.0f, 1.0f);
    EXPECT_EQ(seen.GetCount(), 0u);
}

TEST_F(VelocityObstacleAvoidanceTest, WholeObjectObstacleIsMeasuredInItsOwnFrame)
{
    // Faces along +x, turned a quarter from the usual axes, so that extents taken in world axes
    // would give depth and width swapped.
    Body& hero = mBodies[5];
    hero.position = BUVector3(10.0f, 2.0f, 20.0f);
    hero.halfExtents = BUVector3(0.5f, 1.0f, 0.25f);
    hero.forward = BUVector3(1.0f, 0.0f, 0.0f);
    hero.side = BUVector3(0.0f, 0.0f, -1.0f);
    VOA::RegisterDynamicObstacle(5, VOA::kWholeObject);

    auto found = VOA::smRegisteredDynamicObstacle.Find(5);
    ASSERT_NE(found, VOA::smRegisteredDynamicObstacle.end());
    const VOA::DynamicObstacle& o = found->mValue;
    // Measuring places the object twice, once away from its pose and once back, so position and
    // forward must afterwards read as they did before.
    EXPECT_EQ(muiSetPosCalls, 2u);
    EXPECT_FLOAT_EQ(hero.position.x, 10.0f);
    EXPECT_FLOAT_EQ(hero.forward.x, 1.0f);
    EXPECT_FLOAT_EQ(o.mfHalfDepth, 0.25f);
    EXPECT_FLOAT_EQ(o.mfHalfWidth, 0.5f);
    // Depth along forward (+x), width along side (-z).
    const BXVector2 expected[4] = {{10.25f, 19.5f}, {10.25f, 20.5f}, {9.75f, 20.5f}, {9.75f, 19.5f}};
    // Corner 0 is centre + forward * depth + side * width: (10, 20) + (0.25, 0) + (0, -0.5) =
    // (10.25, 19.5). The next corners change the sign of side, then of forward, then of side
    // again. In the ring, (i + 3) % 4 is the previous index without going below zero for i = 0.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(o.maVertices[i].mPoint.x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(o.maVertices[i].mPoint.y, expected[i].y, 1e-5f) << i;
        EXPECT_EQ(o.maVertices[i].mpNext, &o.maVertices[(i + 1) % 4]);
        EXPECT_EQ(o.maVertices[i].mpPrevious, &o.maVertices[(i + 3) % 4]);
    }
    // From corner 0 at y 19.5 to corner 1 at y 20.5 the unit direction is (0, 1).
    EXPECT_NEAR(o.maVertices[0].mDirection.y, 1.0f, 1e-5f);
}

TEST_F(VelocityObstacleAvoidanceTest, PrimitiveObstacleTakesItsShapeAndOffset)
{
    struct Case {
        CMColPrimTypes_e shape;
        float depth;
        float width;
    };
    GameObjHandle handle = 50;
    // With dimensions (0.2, 1.0, 0.3) a box takes its depth from z and its width from x. Both
    // sphere shapes use x as radius for both sides. A plane has no extent, yet it is registered,
    // with a rectangle shrunk to its centre.
    for (const Case& c : {Case{COLPRIM_BOX, 0.3f, 0.2f}, Case{COLPRIM_SPHERE, 0.2f, 0.2f},
                          Case{COLPRIM_SWEPT_SPHERE, 0.2f, 0.2f}, Case{COLPRIM_PLANE, 0.0f, 0.0f}}) {
        Body& body = mBodies[handle];
        body.position = BUVector3(5.0f, 0.0f, 5.0f);
        body.primitiveShape = c.shape;
        body.primitiveDim = BUVector3(0.2f, 1.0f, 0.3f);
        body.primitiveLocal = BUVector3(0.0f, 0.5f, 1.0f);
        // Passing 0 instead of kWholeObject picks a collision primitive, so the shape, size and
        // offset set above count and not the body's bounding box.
        VOA::RegisterDynamicObstacle(handle, 0);
        const VOA::DynamicObstacle& o = VOA::smRegisteredDynamicObstacle.Find(handle)->mValue;
        EXPECT_FLOAT_EQ(o.mfHalfDepth, c.depth);
        EXPECT_FLOAT_EQ(o.mfHalfWidth, c.width);
        // The centre is offset by the negated local position.
        const float centreZ = (o.maVertices[0].mPoint.y + o.maVertices[2].mPoint.y) * 0.5f;
        EXPECT_NEAR(centreZ, 4.0f, 1e-5f);
        // A new handle for each shape, so that each case registers an obstacle of its own.
        ++handle;
    }
}

TEST_F(VelocityObstacleAvoidanceTest, ObstacleRectangleMovesOnlyPastTheThreshold)
{
    Body& body = mBodies[5];
    body.position = BUVector3(1.0f, 0.0f, 1.0f);
    VOA::RegisterDynamicObstacle(5, VOA::kWholeObject);
    VOA::DynamicObstacle& o = VOA::smRegisteredDynamicObstacle.Find(5)->mValue;
    const float before = o.maVertices[0].mPoint.x;

    body.position.x += 0.04f;
    // 0.04 m is below the threshold, so the corners must stay exactly where they were.
    o.Update(0.0f);
    EXPECT_FLOAT_EQ(o.maVertices[0].mPoint.x, before);
    // Just past 0.05 m from where it was built.
    body.position.x += 0.011f;
    // This step of 0.011 m is below the threshold too, but the distance is taken from the place of
    // the last build: 0.04 + 0.011 = 0.051. Measuring from step to step would let a slow object
    // creep away from its rectangle.
    o.Update(0.0f);
    EXPECT_NEAR(o.maVertices[0].mPoint.x, before + 0.051f, 1e-5f);

    // Forward straight up: the up axis (here -z) stands in for it.
    body.forward = BUVector3(0.0f, 1.0f, 0.0f);
    body.up = BUVector3(0.0f, 0.0f, -1.0f);
    // The move of 1 m makes the next update rebuild the rectangle, so the changed axes show up in
    // the corners.
    body.position.x += 1.0f;
    o.Update(0.0f);
    // A vertical forward has no length on the ground plane. With -z in its place, corner 0 lies
    // half a width along +x and half a depth along -z from the body.
    EXPECT_NEAR(o.maVertices[0].mPoint.x - body.position.x, o.mfHalfWidth, 1e-5f);
    EXPECT_NEAR(o.maVertices[0].mPoint.y - body.position.z, -o.mfHalfDepth, 1e-5f);

    // A body whose camMask is 0 switches its obstacle off at the next update.
    body.camMask = 0;
    o.Update(0.0f);
    EXPECT_EQ(o.mucActive, 0);
}

TEST_F(VelocityObstacleAvoidanceTest, ObstaclesArePartitionedAndLeaveWhenUnregistered)
{
    const GameObjHandle agent = Agent(0.0f, 0.0f);
    mBodies[5].position = BUVector3(1.0f, 0.0f, 0.0f);
    VOA::RegisterDynamicObstacle(5, VOA::kWholeObject);
    Partition();
    const VOA::Cell* cell = Record(agent)->mapCell[VOA::smuiValidCellBufferIndex];
    ASSERT_NE(cell->mpFirstObstacle, nullptr);
    EXPECT_EQ(cell->mpFirstObstacle->mhHandle, 5u);
    // As with agents, the removal has to unlink the obstacle from the finished partition at once:
    // the same cell is read again without a rebuild.
    VOA::UnregisterDynamicObstacle(5);
    EXPECT_EQ(cell->mpFirstObstacle, nullptr);
    EXPECT_EQ(VOA::smRegisteredDynamicObstacle.GetCount(), 0u);
}

// Nav-mesh border segments around an agent, on a registered mesh built by
// hand: a centre triangle, three children on its edges and two leaves on
// each child's outer edges. The leaves' open sides give more segments
// than the boundary holds.
class VelocityObstacleAvoidanceBoundaryTest : public AvoidanceWorld {
protected:
    // Makes ten triangles: the centre is 0, the children are 1, 4 and 7, and each child is
    // followed by its two leaves. Slot 0 of a child or leaf leads back to its parent. Triangles
    // are addressed by index throughout, because each Add() may move the vector's storage and
    // would leave a reference dangling.
    void SetUp() override
    {
        AvoidanceWorld::SetUp();
        const BUVector3 a(0.0f, 0.0f, 0.0f), b(2.0f, 0.0f, 0.0f), c(1.0f, 0.0f, 2.0f);
        const uint32_t centre = Add(a, b, c);
        const BUVector3 outer[3][3] = {{a, b, {1.0f, 0.0f, -2.0f}}, {b, c, {3.0f, 0.0f, 2.0f}},
                                       {c, a, {-1.0f, 0.0f, 2.0f}}};
        for (const auto& child : outer) {
            const uint32_t t = Add(child[0], child[1], child[2]);
            Link(centre, t);
            mTris[t].mauiNeighbours[0] = centre;
            const uint32_t leafA = Add(child[0], child[2], Shifted(child[0], child[2]));
            const uint32_t leafB = Add(child[1], child[2], Shifted(child[1], child[2]));
            mTris[t].mauiNeighbours[1] = leafA;
            mTris[t].mauiNeighbours[2] = leafB;
            mTris[leafA].mauiNeighbours[0] = t;
            mTris[leafB].mauiNeighbours[0] = t;
        }
        NavMeshInformation& slot = PathfindingManager::smNavMeshes[0];
        mSaved = slot;
        slot = NavMeshInformation();
        slot.mhNavMesh = kMesh;
        slot.mucRegistered = 1;
        slot.muiTriCount = static_cast<uint32_t>(mTris.size());
        // Taken after the last Add(), since the slot keeps a bare pointer into mTris. Later
        // changes to neighbours in place are seen through it; adding a triangle could invalidate
        // it.
        slot.mpTriangles = mTris.data();
    }

    // Puts slot 0 back before the fixture goes away; otherwise the static table would keep a
    // pointer into the destroyed mTris.
    void TearDown() override
    {
        PathfindingManager::smNavMeshes[0] = mSaved;
        AvoidanceWorld::TearDown();
    }

    uint32_t Add(const BUVector3& p, const BUVector3& q, const BUVector3& r)
    {
        NMNavMeshTriInfos tri;
        tri.maVertices[0] = p;
        tri.maVertices[1] = q;
        tri.maVertices[2] = r;
        tri.mCentre = BUVector3((p.x + q.x + r.x) / 3.0f, 0.0f, (p.z + q.z + r.z) / 3.0f);
        // Every edge starts open. Just the links made afterwards close one, and the edges left
        // open are those that give border segments.
        for (uint32_t& n : tri.mauiNeighbours)
            n = NMNavMeshTriInfos::kNoNeighbour;
        mTris.push_back(tri);
        return static_cast<uint32_t>(mTris.size() - 1);
    }

    // Links the first free slot of from to to; the slot used.
    uint32_t Link(uint32_t from, uint32_t to)
    {
        for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount; ++e) {
            if (mTris[from].mauiNeighbours[e] == NMNavMeshTriInfos::kNoNeighbour) {
                mTris[from].mauiNeighbours[e] = to;
                return e;
            }
        }
        // With no free slot nothing is linked and 0 is returned, the same value as for the first
        // slot. SetUp() links the centre three times, once for each child.
        return 0;
    }

    // Makes the outer corner of a leaf on the edge p-q by adding both ends and 0.5 per axis: (0,
    // 0) and (1, -2) give (1.5, -1.5).
    static BUVector3 Shifted(const BUVector3& p, const BUVector3& q)
    {
        return BUVector3(p.x + q.x + 0.5f, 0.0f, p.z + q.z + 0.5f);
    }

    static constexpr NavMeshHandle kMesh{0x00010000, 0};
    std::vector<NMNavMeshTriInfos> mTris;
    NavMeshInformation mSaved;
};

TEST_F(VelocityObstacleAvoidanceBoundaryTest, SegmentsAreWholeTwoVertexRingsWithinTheBoundary)
{
    VOA avoidance;
    avoidance.CalculateNavMeshLimitObstacle(kMesh, 0);
    const VOA::Edges& boundary = avoidance.GetBoundary();
    // The mesh offers more segments than fit, so the count must stop exactly at the capacity,
    // without half a segment at the end.
    EXPECT_EQ(boundary.GetCount(), VOA::kMaxBoundaryObstacles);
    // Steps by two because a segment is a pair of neighbouring entries. Each is both next and
    // previous of the other, which closes the ring. The pointers lead into the boundary's own
    // storage, so a copied boundary would still point at the old one.
    for (uint32_t i = 0; i < boundary.GetCount(); i += 2) {
        EXPECT_EQ(boundary[i].mpNext, &boundary[i + 1]);
        EXPECT_EQ(boundary[i].mpPrevious, &boundary[i + 1]);
        EXPECT_EQ(boundary[i + 1].mpNext, &boundary[i]);
        EXPECT_EQ(boundary[i + 1].mpPrevious, &boundary[i]);
        EXPECT_FLOAT_EQ(boundary[i].mDirection.SquaredLength(), 0.0f);
    }
}

TEST_F(VelocityObstacleAvoidanceBoundaryTest, OpenSlotsWithinReachGiveSegments)
{
    // Two triangles: the centre and one child, every other slot open. Each
    // has one neighbour, so each open slot gives its three sides.
    mTris[0].mauiNeighbours[1] = mTris[0].mauiNeighbours[2] = NMNavMeshTriInfos::kNoNeighbour;
    // The leaves 2 and 3 still name triangle 1 as neighbour, but the search follows links outward
    // from its start, so only triangles 0 and 1 are reached.
    mTris[1].mauiNeighbours[1] = mTris[1].mauiNeighbours[2] = NMNavMeshTriInfos::kNoNeighbour;
    VOA avoidance;
    avoidance.CalculateNavMeshLimitObstacle(kMesh, 1);
    // Two triangles with two open slots each, three sides for each slot and two vertices for each
    // side: 24 entries.
    EXPECT_EQ(avoidance.GetBoundary().GetCount(), 2u * 2u * 3u * 2u);

    // The same object is used again, so the 24 entries must be cleared even though there is no
    // start triangle. A handle that matches no registered mesh also leaves the boundary empty.
    avoidance.CalculateNavMeshLimitObstacle(kMesh, NavMeshInformation::kNoTriangle);
    EXPECT_EQ(avoidance.GetBoundary().GetCount(), 0u);
    avoidance.CalculateNavMeshLimitObstacle({0x00020000, 0}, 1);
    EXPECT_EQ(avoidance.GetBoundary().GetCount(), 0u);
}

} // namespace

} // namespace VelocityObstacleAvoidanceTest_cpp
