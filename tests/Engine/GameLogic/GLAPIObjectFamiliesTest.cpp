// The Zone, Graph and B-spline families through their tables, on objects
// listed in a game-object manager of the test: each slot's answer, and its
// default for a handle that names nothing or an object of another type.
#include <cmath>

#include "../GameObj/GOGameObjTypeTestSupport.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGraph.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOZone.h"

namespace GLAPIObjectFamiliesTest_cpp {

namespace {

// Positions and lengths pass through float matrix and curve arithmetic, so they are compared
// within this tolerance. Values that a slot should hand back untouched are compared exactly
// instead.
constexpr float kEps = 1e-4f;
// All bits set. The tests pass it as a handle that resolves to nothing, and Create answers with
// the same value when it refuses.
constexpr GameObjHandle kNone = 0xFFFFFFFFu;
// Any non-zero value would do: ObjectInZoneIsTrueAtTheFirstObjectInside sets a groupId of 0 to
// take an object out of the query.
constexpr uint32_t kGroup = 7;

// The tests build real zones, graphs and splines, register them, and then pass only their handles
// to the function tables. The raw pointers are kept for arranging state and for checking that an
// answer points into the object itself.
class GLAPIObjectFamiliesTest : public GOParamBlockTestFixture {
protected:
    void SetUp() override
    {
        GOParamBlockTestFixture::SetUp();
        // Each family is initialised before its table is fetched. The families are members, so
        // they live as long as the table pointers taken from them.
        mZoneFamily.Init();
        mGraphFamily.Init();
        mSplineFamily.Init();
        mpZone = mZoneFamily.GetAPI();
        mpGraph = mGraphFamily.GetAPI();
        mpSpline = mSplineFamily.GetAPI();
    }

    // Hands the object to the manager and returns the same pointer, so creation and listing fit in
    // one expression. The tests do not delete what they get back.
    template <class T>
    T* List(T* object)
    {
        // The result is dropped on purpose: the call comes before Register so that the handle has
        // been asked for by the time the manager lists the object.
        object->GetHandle();
        // Or-ed in, so flags set by the constructor survive.
        object->flags |= GOGameObj::kFlagsFullyActive;
        mManager->Register(object);
        return object;
    }

    // The square -1..1 in x and z, 2 high.
    GOZone* Square()
    {
        GOZone* zone = List(new GOZone(0));
        // The corners run around the outline in order, all at y = 0. With the height of 2 the zone
        // covers y from 0 to 2, which is why the tests use y = 1 for inside and y = 3 or 5 for
        // above it.
        zone->points = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
        zone->height = 2.0f;
        // Comes after the outline and height are set. The bounding sphere test reads the centre
        // and radius that this call leaves in localSphere.
        zone->CalculateLocalBoundingSphere();
        return zone;
    }

    // A path of length 10 along x from the origin, so a fraction t is expected at x = 10 * t. The
    // first node is left as constructed and serves as the origin.
    GOSpline* Straight(unsigned perSegment = 3)
    {
        BSplinePoint nodes[2];
        // Both tangent points sit on the node itself, so nothing pulls the curve off the x axis.
        nodes[1].position = nodes[1].incoming = nodes[1].outgoing = BUVector3(10, 0, 0);
        BSplineDefinition definition;
        // The definition only borrows this local array, which is gone once the function returns.
        // LoadDynamic therefore has to take what it needs during the call.
        definition.points = nodes;
        definition.pointCount = 2;
        definition.samplesPerSegment = perSegment;
        GOSpline* spline = List(new GOSpline(GOGameObj::kNoName));
        spline->LoadDynamic(definition, 0);
        return spline;
    }

    // Node i lies at x = i and has the checksum 0x100 + i, so an index, a name and a position can
    // each be worked out from the others.
    GOGraph* ThreeNodes()
    {
        GOGraph* graph = List(new GOGraph(0));
        // Sized once, before the link below takes addresses of elements. Growing the vector
        // afterwards could move the nodes and leave the link with dangling pointers.
        graph->nodes.resize(3);
        for (uint32_t i = 0; i < 3; ++i) {
            graph->nodes[i] = GOGraphNode{};
            graph->nodes[i].nameCrc = 0x100 + i;
            graph->nodes[i].position = BUVector3(static_cast<float>(i), 0, 0);
        }
        graph->links.resize(1);
        // One link, joining node 0 to node 1; node 2 stays unlinked.
        graph->links[0] = GOGraphLink{nullptr, &graph->nodes[0], &graph->nodes[1], nullptr};
        return graph;
    }

    // Compares axis by axis, so a failure names the component that is off.
    static void ExpectNear(const BUVector3& actual, const BUVector3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, kEps);
        EXPECT_NEAR(actual.y, expected.y, kEps);
        EXPECT_NEAR(actual.z, expected.z, kEps);
    }

    GLAPIZone mZoneFamily;
    GLAPIGraph mGraphFamily;
    GLAPIBSpline mSplineFamily;
    APIZone* mpZone = nullptr;
    APIGraph* mpGraph = nullptr;
    APIBSpline* mpSpline = nullptr;
};

TEST_F(GLAPIObjectFamiliesTest, ObjectInZoneIsTrueAtTheFirstObjectInside)
{
    GOZone* zone = Square();
    GOGameObj* outside1 = Listed();
    GOGameObj* outside2 = Listed();
    GOGameObj* inside = Listed();
    // One object is outside sideways (x = 5 against a limit of 1) and one is above the top (y = 3
    // against 2), so both the outline and the height have to be tested. The third is within both.
    Place(outside1, 5, 1, 0);
    Place(outside2, 0, 3, 0);
    Place(inside, 0.5f, 1, 0.5f);
    const GameObjHandle h = zone->GetHandle();

    EXPECT_FALSE(mpZone->IsObjInZone(h, nullptr, kNone, nullptr));
    EXPECT_FALSE(mpZone->IsObjInZone(h, nullptr, outside1->GetHandle(), nullptr));
    EXPECT_TRUE(mpZone->IsObjInZone(h, nullptr, inside->GetHandle(), nullptr));
    // A query of three objects whose last one is inside.
    for (GOGameObj* object : {outside1, outside2, inside})
        object->groupId = kGroup;
    // Only the group flag is set, so the group number alone decides which objects the query picks.
    GetObjParams query;
    query.muiFlags = GetObjParams::kFlagGroupId;
    query.muiGroupId = kGroup;
    // The special handle stands in for an object handle and makes the slot take its candidates
    // from the query. Stopping after the first candidate would give false if an outside object
    // came first.
    EXPECT_TRUE(mpZone->IsObjInZone(h, nullptr, GOGameObjMgrBC::kHandleQueryFirst, &query));
    // With the inside object out of the group, the two outside ones remain. The answer turning
    // false shows that the earlier true came from this object and not from the query merely
    // finding something.
    inside->groupId = 0;
    EXPECT_FALSE(mpZone->IsObjInZone(h, nullptr, GOGameObjMgrBC::kHandleQueryFirst, &query));
    // A non-zone as the zone handle.
    EXPECT_FALSE(mpZone->IsObjInZone(inside->GetHandle(), nullptr, inside->GetHandle(), nullptr));
    EXPECT_TRUE(mpZone->IsPointInZone(h, nullptr, BUVector3(0, 1, 0)));
    EXPECT_FALSE(mpZone->IsPointInZone(h, nullptr, BUVector3(0, 5, 0)));
}

TEST_F(GLAPIObjectFamiliesTest, ZoneSlotsWithoutAZoneGiveTheirDefaults)
{
    // A listed object with a valid handle but the wrong type. Paired with kNone it covers both
    // ways a lookup can fail: no object at all, and an object that is no zone.
    const GameObjHandle notZone = Listed()->GetHandle();
    for (GameObjHandle h : {kNone, notZone}) {
        EXPECT_FALSE(mpZone->IsPointInZone(h, nullptr, BUVector3(0, 0, 0)));
        // Zero is also what a caller could take for "touching", so the distance alone does not
        // tell that the zone was missing.
        EXPECT_EQ(mpZone->GetDistanceToBoundingSphere(h, nullptr, BUVector3(9, 9, 9)), 0.0f);
        EXPECT_EQ(mpZone->GetHeight(h, nullptr), 0.0f);
        // Starts at a value different from the query point, since the default here is a write: the
        // point asked about is copied to the output.
        BUVector3 out(7, 7, 7);
        mpZone->GetNearestPoint(h, nullptr, BUVector3(1, 2, 3), out);
        ExpectNear(out, BUVector3(1, 2, 3));
        // The two outputs differ on failure. The count goes from 99 to 0, while the pointer keeps
        // what the caller had in it, so callers must go by the count before they read points.
        unsigned count = 99;
        const BUVector3 marker(0, 0, 0);
        const BUVector3* points = &marker;
        mpZone->GetLocalSpacePoints(h, nullptr, count, &points);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(points, &marker);
        // Unlike the nearest point, these outputs are left as they were, so a caller has to preset
        // them.
        BUVector3 centre(5, 5, 5);
        float radius = 5.0f;
        mpZone->GetBSphere(h, nullptr, &centre, &radius);
        ExpectNear(centre, BUVector3(5, 5, 5));
        EXPECT_EQ(radius, 5.0f);
    }
}

TEST_F(GLAPIObjectFamiliesTest, ZoneBoundingSphereMovesWithTheZoneButKeepsItsLocalRadius)
{
    GOZone* zone = Square();
    // Identity first clears the off-diagonal terms, then the diagonal is set to a scale of 2, and
    // row 3 takes the translation.
    zone->localMatrix.SetIdentity();
    for (int i = 0; i < 3; ++i)
        zone->localMatrix.m[i][i] = 2.0f;
    zone->localMatrix.SetRow(3, BUVector3(10, 0, 0));
    // Follows the direct edits of localMatrix, so the zone's frame is brought up to date before
    // the slot reads it.
    zone->UpdateFrame();
    const BUVector3 local = zone->localSphere.mCenter;
    BUVector3 centre;
    float radius = 0.0f;
    mpZone->GetBSphere(zone->GetHandle(), nullptr, &centre, &radius);
    // The centre goes through the whole matrix: a local centre of (0, 1, 0), for example, would
    // come out as (10, 2, 0).
    ExpectNear(centre, BUVector3(10 + 2 * local.x, 2 * local.y, 2 * local.z));
    // Compared exactly, because the radius is passed on as stored. The scale of 2 does not reach
    // it, which matters to callers that use it with scaled zones.
    EXPECT_EQ(radius, zone->localSphere.mRadius);
    // Outputs are optional.
    mpZone->GetBSphere(zone->GetHandle(), nullptr, nullptr, nullptr);

    unsigned count = 0;
    const BUVector3* points = nullptr;
    mpZone->GetLocalSpacePoints(zone->GetHandle(), nullptr, count, &points);
    EXPECT_EQ(count, 4u);
    // The same address, not equal contents: the slot hands out the zone's own array, so the
    // pointer is good only while that vector is neither resized nor destroyed.
    EXPECT_EQ(points, zone->points.data());
    // The pointer output may be left out; the count is still written.
    mpZone->GetLocalSpacePoints(zone->GetHandle(), nullptr, count, nullptr);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(mpZone->GetHeight(zone->GetHandle(), nullptr), 2.0f);
}

TEST_F(GLAPIObjectFamiliesTest, GraphNodesAreIndexedAndCheckedAgainstTheCount)
{
    GOGraph* graph = ThreeNodes();
    const GameObjHandle h = graph->GetHandle();
    EXPECT_EQ(mpGraph->GetNodeCount(h, nullptr), 3u);
    EXPECT_EQ(mpGraph->GetNode(h, nullptr, 2), &graph->nodes[2]);
    // Index 3 equals the count and is the first one out of range, which catches an off-by-one in
    // the check.
    EXPECT_EQ(mpGraph->GetNode(h, nullptr, 3), nullptr);
    EXPECT_EQ(mpGraph->GetNodes(h, nullptr), graph->nodes.data());
    EXPECT_EQ(mpGraph->GetLinks(h, nullptr), graph->links.data());
    EXPECT_EQ(mpGraph->GetLinkCount(h, nullptr), 1u);
    EXPECT_EQ(mpGraph->FindNodeIndexFromCRC(h, nullptr, 0x101), 1u);
    EXPECT_EQ(mpGraph->FindNodeIndexFromCRC(h, nullptr, 0x999), GLAPIGraph::kNoNode);
    // Moves the graph up by 5, so node 2 at local (2, 0, 0) must be reported at (2, 5, 0).
    // GetNodePos answers in world space, whereas the node records keep local positions.
    Place(graph, 0, 5, 0);
    BUVector3 position;
    EXPECT_TRUE(mpGraph->GetNodePos(h, nullptr, 2, nullptr, nullptr, nullptr, &position));
    ExpectNear(position, BUVector3(2, 5, 0));
    EXPECT_FALSE(mpGraph->GetNodePos(h, nullptr, 3, nullptr, nullptr, nullptr, &position));
}

TEST_F(GLAPIObjectFamiliesTest, GraphSlotsOnAZoneOrSplineBehaveAsWithoutAGraph)
{
    // Besides the missing handle, two live objects of other types are tried. The list is built
    // once, so each pass uses the same zone and spline.
    for (GameObjHandle h : {kNone, Square()->GetHandle(), Straight()->GetHandle()}) {
        // The failure value cannot be 0, because 0 is the index of a real first node.
        EXPECT_EQ(mpGraph->FindNodeIndexFromCRC(h, nullptr, 0), GLAPIGraph::kNoNode);
        EXPECT_EQ(mpGraph->GetNode(h, nullptr, 0), nullptr);
        EXPECT_EQ(mpGraph->GetNodes(h, nullptr), nullptr);
        EXPECT_EQ(mpGraph->GetNodeCount(h, nullptr), 0u);
        EXPECT_EQ(mpGraph->GetLinks(h, nullptr), nullptr);
        EXPECT_EQ(mpGraph->GetLinkCount(h, nullptr), 0u);
        BUVector3 position(4, 4, 4);
        EXPECT_FALSE(mpGraph->GetNodePos(h, nullptr, 0, nullptr, nullptr, nullptr, &position));
        ExpectNear(position, BUVector3(4, 4, 4));
    }
}

TEST_F(GLAPIObjectFamiliesTest, SplinePositionClampsTheFractionButNotTheDistance)
{
    GOSpline* spline = Straight();
    const GameObjHandle h = spline->GetHandle();
    EXPECT_NEAR(mpSpline->GetLength(h, nullptr), 10.0f, kEps);
    struct Case {
        float t;
        float x;
    };
    // 1.5 is held to 1 and gives the end at x = 10, -0.2 is held to 0 and gives the start, and 0.5
    // passes through as x = 5.
    for (const Case& c : {Case{1.5f, 10.0f}, Case{-0.2f, 0.0f}, Case{0.5f, 5.0f}}) {
        // Starts off the path, so an output that was not written cannot pass for the expected
        // start at the origin.
        BUVector3 pos(-9, -9, -9);
        mpSpline->GetPos(h, nullptr, c.t, &pos, nullptr, nullptr);
        ExpectNear(pos, BUVector3(c.x, 0, 0));
    }
    BUVector3 pos;
    BUVector3 dir;
    // 2.5 is a length here, a quarter of the path. Taken as a fraction it would have been clamped
    // to the end at x = 10.
    mpSpline->GetPosAtDistance(h, nullptr, 2.5f, &pos, &dir, nullptr);
    ExpectNear(pos, BUVector3(2.5f, 0, 0));
    ExpectNear(dir, BUVector3(1, 0, 0));
    // Without outputs nothing is asked of the spline.
    mpSpline->GetPos(h, nullptr, 0.5f, nullptr, nullptr, nullptr);
}

TEST_F(GLAPIObjectFamiliesTest, SplineNodeQueriesPastTheCountWriteNothing)
{
    GOSpline* spline = Straight();
    // Shifts the spline along z, so the node results below show whether they are in world space.
    Place(spline, 0, 0, 3);
    const GameObjHandle h = spline->GetHandle();
    BUVector3 pos(7, 7, 7);
    BUVector3 in(7, 7, 7);
    // Index 2 equals the node count. The refusal comes before any write, so both outputs keep
    // their sevens.
    EXPECT_FALSE(mpSpline->GetNodePosition(h, nullptr, 2, pos, &in, nullptr));
    ExpectNear(pos, BUVector3(7, 7, 7));
    ExpectNear(in, BUVector3(7, 7, 7));
    EXPECT_TRUE(mpSpline->GetNodePosition(h, nullptr, 1, pos, &in, nullptr));
    ExpectNear(pos, BUVector3(10, 0, 3));
    // The incoming tangent is returned as a world position, moved along with the node, and not as
    // an offset from it. It equals the node position because Straight puts both in one place.
    ExpectNear(in, BUVector3(10, 0, 3));

    EXPECT_NEAR(mpSpline->GetNodePosInSpline(h, nullptr, 1), 1.0f, kEps);
    // The failure value 0 is also the fraction of the path's start, so callers need the node count
    // to tell the two apart.
    EXPECT_EQ(mpSpline->GetNodePosInSpline(h, nullptr, 2), 0.0f);
    EXPECT_EQ(mpSpline->GetNodePosInSpline(h, nullptr, 1000000), 0.0f);
    EXPECT_EQ(mpSpline->GetNodeData(h, nullptr, 2), nullptr);
}

TEST_F(GLAPIObjectFamiliesTest, SplineIsRebuiltOnlyWhenShapeOrDetailChanges)
{
    GOSpline* spline = Straight(3);
    const GameObjHandle h = spline->GetHandle();
    // The counter is static and shared by all splines, and building this one may already have
    // moved it. Only differences from this reading are meaningful.
    const uint32_t before = GOSpline::suiUpdateTotalCount;
    // The first call changes the shape and costs one rebuild; the repeat asks for what is already
    // set and costs none.
    mpSpline->SetCircular(h, nullptr, true);
    mpSpline->SetCircular(h, nullptr, true);
    EXPECT_EQ(GOSpline::suiUpdateTotalCount, before + 1);
    EXPECT_TRUE(mpSpline->GetCircular(h, nullptr));
    // 3 is the sample count the spline was built with, so this changes nothing. The 5 below does,
    // and brings the second rebuild.
    mpSpline->SetLOD(h, nullptr, 3);
    EXPECT_EQ(GOSpline::suiUpdateTotalCount, before + 1);
    mpSpline->SetLOD(h, nullptr, 5);
    EXPECT_EQ(GOSpline::suiUpdateTotalCount, before + 2);
    EXPECT_EQ(mpSpline->GetLOD(h, nullptr), 5u);
    // Closed, the path comes back to its start: twice as long.
    EXPECT_NEAR(mpSpline->GetLength(h, nullptr), 20.0f, kEps);
}

TEST_F(GLAPIObjectFamiliesTest, SplineNearestPointDropsTheFirstIgnoredAxis)
{
    GOSpline* spline = Straight();
    const GameObjHandle h = spline->GetHandle();
    BUVector3 nearest;
    // Bits 0x1 and 0x4 set: only z is dropped, so x still counts.
    const float at = mpSpline->GetNearestPoint(h, nullptr, GLAPIBSpline::kIgnoreZ | GLAPIBSpline::kIgnoreX,
                                               BUVector3(4, 0, 9), &nearest, nullptr);
    // The query point (4, 0, 9) keeps its x, so the answer is 4 of 10, or 0.4. Had x been dropped
    // as well, every point of this path would be equally near.
    EXPECT_NEAR(at, 0.4f, kEps);
    ExpectNear(nearest, BUVector3(4, 0, 0));
    // The last two arguments add up to a reach of 2.5, and the centre is 2 away from the line.
    // Contact therefore begins sqrt(6.25 - 4) = 1.5 before x = 5, at x = 3.5 or fraction 0.35. The
    // looser tolerance leaves room for an approximate search.
    EXPECT_NEAR(mpSpline->ContactWithSphere(h, nullptr, BUVector3(5, 2, 0), 1.0f, 1.5f), 0.5f - std::sqrt(6.25f - 4.0f) / 10.0f,
                1e-2f);
    // The reach is now 1.5, less than the distance of 2, so no point of the path is close enough.
    EXPECT_EQ(mpSpline->ContactWithSphere(h, nullptr, BUVector3(5, 2, 0), 1.0f, 0.5f), GLAPIBSpline::kNoContact);
}

TEST_F(GLAPIObjectFamiliesTest, SplineSlotsWithoutASplineGiveTheirDefaults)
{
    const GameObjHandle zone = Square()->GetHandle();
    for (GameObjHandle h : {kNone, zone}) {
        EXPECT_EQ(mpSpline->GetNodeCount(h, nullptr), 0u);
        EXPECT_EQ(mpSpline->GetLength(h, nullptr), 0.0f);
        EXPECT_FALSE(mpSpline->RemoveNode(h, nullptr, 0));
        EXPECT_EQ(mpSpline->GetNodeData(h, nullptr, 0), nullptr);
        EXPECT_EQ(mpSpline->GetLOD(h, nullptr), 0u);
        EXPECT_FALSE(mpSpline->GetCircular(h, nullptr));
        EXPECT_EQ(mpSpline->GetNodePosInSpline(h, nullptr, 0), 0.0f);
        // Has its own marker, since a contact at the very start would be fraction 0.
        EXPECT_EQ(mpSpline->ContactWithSphere(h, nullptr, BUVector3(0, 0, 0), 1.0f, 0.0f), GLAPIBSpline::kNoContact);
        EXPECT_EQ(mpSpline->GetNearestPoint(h, nullptr, 0, BUVector3(0, 0, 0), nullptr, nullptr), 0.0f);
        BUVector3 pos(3, 3, 3);
        mpSpline->GetPos(h, nullptr, 0.5f, &pos, nullptr, nullptr);
        ExpectNear(pos, BUVector3(3, 3, 3));
    }
}

TEST_F(GLAPIObjectFamiliesTest, CreateNeedsPointsAndARunningLogic)
{
    BSplinePoint nodes[2];
    nodes[1].position = BUVector3(1, 0, 0);
    // Points are supplied but the count stays at its default, so the definition describes no nodes
    // and Create has to refuse it.
    BSplineDefinition empty;
    empty.points = nodes;
    EXPECT_EQ(mpSpline->Create(empty), kNone);
    BSplineDefinition two = empty;
    two.pointCount = 2;
    // No logic runs on this thread: there is no package to put it in.
    const unsigned before = mManager->GetObjCount(GAMEOBJ_SPLINE);
    EXPECT_EQ(mpSpline->Create(two), kNone);
    EXPECT_EQ(mManager->GetObjCount(GAMEOBJ_SPLINE), before);
}

} // namespace

} // namespace GLAPIObjectFamiliesTest_cpp
