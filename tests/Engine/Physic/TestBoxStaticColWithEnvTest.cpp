// A box against one environment triangle: resting flat, tilted, on a small
// triangle, across a triangle edge, on a triangle's vertex, behind and
// above.
#include "Engine/Physic/TestBoxStaticColWithEnv.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "Engine/Physic/PSColBox.h"
#include "PSEnvColFixture.h"
#include "PSShapeTestSupport.h"

namespace TestBoxStaticColWithEnvTest_cpp {

namespace {

using namespace PSEnvColFixture;
using PSShapeTestSupport::ExpectNear;

const BUVector3 kUp(0.0f, 1.0f, 0.0f);
const BUVector3 kHalf(0.5f, 0.5f, 0.5f);

// The box given by its world matrix (unit axes), tested with margin.
unsigned TestBox(const BUMatrix& world, const PSEnvColTriangle& triangle, float margin, PSColTestContactInfo* out)
{
    TestBoxStaticColWithEnvData data;
    data.halfExtents = kHalf;
    data.worldTransform = world;
    world.Invert(data.worldToBox);
    data.triangle = &triangle.data;
    data.margin = margin;
    return TestBoxStaticColWithEnv(data, out);
}

BUMatrix At(const BUVector3& centre)
{
    return PSShapeTestSupport::Scaled(1.0f, centre);
}

// Contact positions sorted, for comparing sets.
std::vector<BUVector3> Positions(const PSColTestContactInfo* contacts, unsigned count)
{
    std::vector<BUVector3> out;
    for (unsigned i = 0; i < count; ++i)
        out.push_back(contacts[i].position);
    std::sort(out.begin(), out.end(), [](const BUVector3& a, const BUVector3& b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
    });
    return out;
}

void ExpectPositions(const PSColTestContactInfo* contacts, unsigned count, std::vector<BUVector3> expected)
{
    const std::vector<BUVector3> actual = Positions(contacts, count);
    ASSERT_EQ(actual.size(), expected.size());
    std::sort(expected.begin(), expected.end(), [](const BUVector3& a, const BUVector3& b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
    });
    for (size_t i = 0; i < actual.size(); ++i)
        ExpectNear(actual[i], expected[i], 1e-4f);
}

TEST(TestBoxStaticColWithEnvTest, BoxRestingFlatOnALargeTriangleGetsItsFourBottomCorners)
{
    PSColTestContactInfo contacts[8];
    const unsigned count = TestBox(At(BUVector3(0.0f, 0.49f, 0.0f)), Floor(), 0.1f, contacts);
    ASSERT_EQ(count, 4u);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_NEAR(contacts[i].depth, -0.01f, 1e-5f);
        ExpectNear(contacts[i].normal, kUp);
    }
    ExpectPositions(contacts, count,
                    {BUVector3(-0.5f, 0.0f, -0.5f), BUVector3(0.5f, 0.0f, -0.5f), BUVector3(0.5f, 0.0f, 0.5f),
                     BUVector3(-0.5f, 0.0f, 0.5f)});
}

// The triangle (0,0,0) (0,0,1) (1,0,0) under the face [-0.5, 0.5]^2: the
// corner inside, two face-edge crossings and the triangle's vertex under it.
TEST(TestBoxStaticColWithEnvTest, BoxOnASmallTriangleGetsTheOverlapPolygon)
{
    const PSEnvColTriangle small =
        Triangle(BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 1.0f), BUVector3(1.0f, 0.0f, 0.0f));
    PSColTestContactInfo contacts[8];
    const unsigned count = TestBox(At(BUVector3(0.0f, 0.49f, 0.0f)), small, 0.1f, contacts);
    ASSERT_EQ(count, 4u);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_NEAR(contacts[i].depth, -0.01f, 1e-5f);
        ExpectNear(contacts[i].normal, kUp);
    }
    ExpectPositions(contacts, count,
                    {BUVector3(0.5f, 0.0f, 0.5f), BUVector3(0.5f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.5f),
                     BUVector3(0.0f, 0.0f, 0.0f)});
}

// A tilt below 5 % of the summed half extents keeps the face; beyond it
// about one axis the box rests on an edge, about a diagonal on a corner.
TEST(TestBoxStaticColWithEnvTest, ATiltInsideTheToleranceStillCountsAsFlat)
{
    struct Case {
        BUVector3 axis;
        float tilt;
        unsigned count;
    };
    const float diag = std::sqrt(0.5f);
    const Case cases[] = {
        {BUVector3(0.0f, 0.0f, 1.0f), 0.02f, 4u},
        {BUVector3(diag, 0.0f, diag), 0.02f, 4u},
        {BUVector3(0.0f, 0.0f, 1.0f), 0.2f, 2u},
        {BUVector3(diag, 0.0f, diag), 0.2f, 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        BUMatrix world = At(BUVector3(0.0f, 0.0f, 0.0f));
        world.Rotate(c.axis, c.tilt);
        float reach = 0.0f;
        for (int i = 0; i < 3; ++i)
            reach += 0.5f * std::fabs(world.m[i][1]);
        world.SetRow(3, BUVector3(0.0f, reach - 0.01f, 0.0f));
        PSColTestContactInfo contacts[8];
        const unsigned count = TestBox(world, Floor(), 0.1f, contacts);
        ASSERT_EQ(count, c.count);
        float deepest = 1.0f;
        for (unsigned i = 0; i < count; ++i) {
            ExpectNear(contacts[i].normal, kUp);
            EXPECT_NEAR(contacts[i].position.y, 0.0f, 1e-5f);
            deepest = std::min(deepest, contacts[i].depth);
        }
        EXPECT_NEAR(deepest, -0.01f, 1e-4f);
    }
}

// A box hanging beyond edge 2 (z = -1) of the floor with its lowest edge
// rising across the triangle's edge: the edge pair decides, along the
// cross product of the two edges.
TEST(TestBoxStaticColWithEnvTest, BoxEdgeAcrossATriangleEdgeGivesOneEdgeContact)
{
    const float phi = std::numbers::pi_v<float> / 6.0f;
    const BUVector3 normal(0.0f, std::cos(phi), -std::sin(phi));
    const BUVector3 along(0.0f, std::sin(phi), std::cos(phi));
    const BUVector3 side(1.0f, 0.0f, 0.0f);
    const float diag = std::sqrt(0.5f);
    const BUVector3 touch = BUVector3(0.0f, 0.0f, -1.0f) - normal * 0.01f;
    BUMatrix world = At(touch + normal * diag);
    world.SetRow(0, (side + normal) * diag);
    world.SetRow(1, (normal - side) * diag);
    world.SetRow(2, along);
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(TestBox(world, Floor(), 0.1f, contacts), 1u);
    EXPECT_NEAR(contacts[0].depth, -0.01f, 1e-4f);
    ExpectNear(contacts[0].normal, normal, 1e-4f);
    ExpectNear(contacts[0].position, BUVector3(0.0f, 0.0f, -1.0f), 1e-3f);

    // The same edge shared with a continuing surface pushes along the face
    // normal, by the depth where the box's edge crosses the edge plane.
    ASSERT_EQ(TestBox(world, Floor(PSEnvColTriangleData::kFlagInnerEdge0 << 2), 0.1f, contacts), 1u);
    const float crossingY = touch.y - along.y * (touch.z + 1.0f) / along.z;
    EXPECT_NEAR(contacts[0].depth, crossingY, 1e-4f);
    ExpectNear(contacts[0].normal, kUp);
    ExpectNear(contacts[0].position, BUVector3(0.0f, 0.0f, -1.0f), 1e-3f);
}

// A steep triangle whose top vertex pokes 0.01 into the box's bottom face.
TEST(TestBoxStaticColWithEnvTest, TriangleVertexPokingIntoAFaceTakesTheFaceNormal)
{
    const BUVector3 tip(0.0f, -0.49f, 0.0f);
    const PSEnvColTriangle steep = Triangle(tip, BUVector3(-1.0f, -2.0f, 1.0f), BUVector3(1.0f, -2.0f, 1.0f));
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(TestBox(At(BUVector3(0.0f, 0.0f, 0.0f)), steep, 0.1f, contacts), 1u);
    ExpectContact(contacts[0], -0.01f, kUp, tip);
}

TEST(TestBoxStaticColWithEnvTest, SidesAndMargins)
{
    const SideCase cases[] = {
        {"below a one-sided triangle", 0, -0.49f, 0.1f, 0, 0.0f, 0.0f},
        {"below a two-sided triangle", kTwoSided, -0.49f, 0.1f, 4, -0.01f, -1.0f},
        {"0.3 above, margin 0.2", 0, 0.8f, 0.2f, 0, 0.0f, 0.0f},
        {"0.3 above, margin 0.4", 0, 0.8f, 0.4f, 4, 0.3f, 1.0f},
    };
    ExpectSideCases(cases,
                    [](const BUVector3& centre, const PSEnvColTriangle& triangle, float margin,
                       PSColTestContactInfo* contacts) { return TestBox(At(centre), triangle, margin, contacts); });
}

TEST(TestBoxStaticColWithEnvTest, BoxShapeTestsWithItsWorldData)
{
    PSShapeTestSupport::InitPools();
    PSColBox box;
    box.localHalfExtents = kHalf;
    box.PrecalcData(nullptr, nullptr, At(BUVector3(0.0f, 0.49f, 0.0f)), true);
    PSEnvColTriangle triangle = Floor();
    PSColTestContactInfo contacts[8];
    EXPECT_EQ(box.CheckEnvColRB(&triangle, 0.1f, contacts), 4u);
}

} // namespace

} // namespace TestBoxStaticColWithEnvTest_cpp
