// A convex hull against one environment triangle: lying flat, on a vertex,
// poked by a triangle vertex, behind, above within and beyond the margin;
// and the face walk that finds the face nearest a direction.
#include "Engine/Physic/TestConvexHullStaticColWithEnv.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Physic/CMConvexHullDef.h"
#include "PSEnvColFixture.h"
#include "PSHullFixture.h"
#include "PSShapeTestSupport.h"

namespace TestConvexHullStaticColWithEnvTest_cpp {

namespace {

using namespace PSEnvColFixture;
using PSShapeTestSupport::ExpectNear;

const BUVector3 kUp(0.0f, 1.0f, 0.0f);

// A hull definition kept with its bytes.
class HullDef {
public:
    HullDef(const std::vector<BUVector3>& vertices, const PSHullFixture::FaceList& faces) : mStored(vertices, faces)
    {
        EXPECT_TRUE(CMConvexHullDef::Read(mStored.Bytes(), mStored.Size(), def));
    }

    CMConvexHullDef def;

private:
    PSHullFixture::StoredHull mStored;
};

HullDef& Cube()
{
    static HullDef cube(PSHullFixture::BoxVertices(BUVector3(0.5f, 0.5f, 0.5f)), PSHullFixture::BoxFaces());
    return cube;
}

// A square pyramid standing on its apex at (0, -0.5, 0).
HullDef& Pyramid()
{
    static HullDef pyramid({BUVector3(0.0f, -0.5f, 0.0f), BUVector3(-0.5f, 0.5f, -0.5f), BUVector3(0.5f, 0.5f, -0.5f),
                            BUVector3(0.5f, 0.5f, 0.5f), BUVector3(-0.5f, 0.5f, 0.5f)},
                           {{1, 2, 3, 4}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    return pyramid;
}

unsigned TestHull(const CMConvexHullDef& def, const BUMatrix& world, const PSEnvColTriangle& triangle, float margin,
                  PSColTestContactInfo* contacts)
{
    TestConvexHullStaticColWithEnvData data;
    data.worldTransform = world;
    world.Invert(data.worldToHull);
    data.hullDef = &def;
    data.triangle = &triangle.data;
    data.margin = margin;
    return TestConvexHullStaticColWithEnv(data, contacts);
}

unsigned TestHull(const CMConvexHullDef& def, const BUVector3& at, const PSEnvColTriangle& triangle, float margin,
                  PSColTestContactInfo* contacts)
{
    return TestHull(def, PSShapeTestSupport::Scaled(1.0f, at), triangle, margin, contacts);
}

TEST(TestConvexHullStaticColWithEnvTest, CubeLyingFlatGetsOneContactPerBottomVertex)
{
    PSColTestContactInfo contacts[8];
    const unsigned count = TestHull(Cube().def, BUVector3(0.0f, 0.49f, 0.0f), Floor(), 0.1f, contacts);
    ASSERT_EQ(count, 4u);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_NEAR(contacts[i].depth, -0.01f, 1e-5f);
        ExpectNear(contacts[i].normal, kUp);
        EXPECT_NEAR(std::fabs(contacts[i].position.x), 0.5f, 1e-5f);
        EXPECT_NEAR(contacts[i].position.y, 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(contacts[i].position.z), 0.5f, 1e-5f);
    }
}

TEST(TestConvexHullStaticColWithEnvTest, HullOnItsApexGetsOneContactThere)
{
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(TestHull(Pyramid().def, BUVector3(0.0f, 0.49f, 0.0f), Floor(), 0.1f, contacts), 1u);
    ExpectContact(contacts[0], -0.01f, kUp, BUVector3(0.0f, 0.0f, 0.0f));
}

// A steep triangle whose top vertex pokes 0.01 into the cube's bottom face.
TEST(TestConvexHullStaticColWithEnvTest, TriangleVertexPokingIntoAFace)
{
    const BUVector3 tip(0.0f, -0.49f, 0.0f);
    const BUVector3 a(-1.0f, -2.0f, 1.0f);
    const BUVector3 b(1.0f, -2.0f, 1.0f);
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(TestHull(Cube().def, BUVector3(0.0f, 0.0f, 0.0f), Triangle(tip, a, b), 0.1f, contacts), 1u);
    ExpectContact(contacts[0], -0.01f, kUp, tip);

    // An inner vertex is measured along the triangle's normal instead.
    const PSEnvColTriangle inner = Triangle(tip, a, b, kInnerVertex0);
    ASSERT_EQ(TestHull(Cube().def, BUVector3(0.0f, 0.0f, 0.0f), inner, 0.1f, contacts), 1u);
    const BUVector3& n = inner.data.plane.mNormal;
    ExpectContact(contacts[0], -0.01f / n.y, n, tip);
}

// The cube hanging beyond edge 2 (z = -1) of the floor, its lowest edge
// rising across the triangle's edge: the edge pair decides, along the cross
// product of the two edges.
TEST(TestConvexHullStaticColWithEnvTest, HullEdgeAcrossATriangleEdge)
{
    const float phi = std::numbers::pi_v<float> / 6.0f;
    const BUVector3 normal(0.0f, std::cos(phi), -std::sin(phi));
    const BUVector3 along(0.0f, std::sin(phi), std::cos(phi));
    const BUVector3 side(1.0f, 0.0f, 0.0f);
    const float diag = std::sqrt(0.5f);
    const BUVector3 touch = BUVector3(0.0f, 0.0f, -1.0f) - normal * 0.01f;
    BUMatrix world = PSShapeTestSupport::Scaled(1.0f, touch + normal * diag);
    world.SetRow(0, (side + normal) * diag);
    world.SetRow(1, (normal - side) * diag);
    world.SetRow(2, along);
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(TestHull(Cube().def, world, Floor(), 0.1f, contacts), 1u);
    EXPECT_NEAR(contacts[0].depth, -0.01f, 1e-4f);
    ExpectNear(contacts[0].normal, normal, 1e-4f);
    ExpectNear(contacts[0].position, BUVector3(0.0f, 0.0f, -1.0f), 1e-3f);
}

TEST(TestConvexHullStaticColWithEnvTest, HullShapeTestsWithItsWorldData)
{
    PSShapeTestSupport::InitPools();
    PSHullFixture::Hull hull(PSHullFixture::BoxVertices(BUVector3(0.5f, 0.5f, 0.5f)), PSHullFixture::BoxFaces());
    hull.shape.PrecalcData(nullptr, nullptr, PSShapeTestSupport::Scaled(1.0f, BUVector3(0.0f, 0.49f, 0.0f)), true);
    PSEnvColTriangle triangle = Floor();
    PSColTestContactInfo contacts[8];
    EXPECT_EQ(hull.shape.CheckEnvColRB(&triangle, 0.1f, contacts), 4u);
}

// A steep triangle whose top edge runs across the cube's bottom face, 0.01
// into it: the part of the edge under the face gives its two ends.
TEST(TestConvexHullStaticColWithEnvTest, TriangleEdgeAlongAFaceGivesTheCoveredPart)
{
    const PSEnvColTriangle steep =
        Triangle(BUVector3(-1.0f, -0.49f, 0.0f), BUVector3(1.0f, -0.49f, 0.0f), BUVector3(0.0f, -2.0f, -1.0f));
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(TestHull(Cube().def, BUVector3(0.0f, 0.0f, 0.0f), steep, 0.1f, contacts), 2u);
    const BUVector3 ends[2] = {BUVector3(-0.5f, -0.49f, 0.0f), BUVector3(0.5f, -0.49f, 0.0f)};
    for (unsigned i = 0; i < 2; ++i)
        ExpectContact(contacts[i], -0.01f, kUp, ends[i]);
}

TEST(TestConvexHullStaticColWithEnvTest, SidesAndMargins)
{
    const SideCase cases[] = {
        {"behind a one-sided triangle", 0, -0.49f, 0.1f, 0, 0.0f, 0.0f},
        {"behind a two-sided triangle", kTwoSided, -0.49f, 0.1f, 4, -0.01f, -1.0f},
        {"0.5 above, margin 0.4", 0, 1.0f, 0.4f, 0, 0.0f, 0.0f},
        {"0.5 above, margin 0.6", 0, 1.0f, 0.6f, 4, 0.5f, 1.0f},
    };
    ExpectSideCases(
        cases, [](const BUVector3& centre, const PSEnvColTriangle& triangle, float margin,
                  PSColTestContactInfo* contacts) { return TestHull(Cube().def, centre, triangle, margin, contacts); });
}

// Lying across an inner edge, the hull is pushed along the face normal only.
TEST(TestConvexHullStaticColWithEnvTest, CubeAcrossAnInnerEdgeKeepsTheFaceNormal)
{
    PSColTestContactInfo contacts[8];
    const unsigned count = TestHull(Cube().def, BUVector3(-1.0f, 0.49f, 1.0f), Floor(kInnerEdge0), 0.1f, contacts);
    ASSERT_GT(count, 0u);
    for (unsigned i = 0; i < count; ++i) {
        ExpectNear(contacts[i].normal, kUp);
        EXPECT_NEAR(contacts[i].depth, -0.01f, 1e-5f);
        EXPECT_GE(contacts[i].position.x, -1.0f - 1e-5f);
    }
}

TEST(TestConvexHullStaticColWithEnvTest, NormalClosestFaceOnTheCube)
{
    const CMConvexHullDef& def = Cube().def;
    for (unsigned axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            BUVector3 d(0.0f, 0.0f, 0.0f);
            (axis == 0 ? d.x : (axis == 1 ? d.y : d.z)) = sign;
            ExpectNear(def.faces[HullGetNormalClosestFace(def, d)].plane.mNormal, d);
        }
    }
    // Diagonals tie between three faces: the x face, where the walk starts, keeps them.
    for (int i = 0; i < 8; ++i) {
        const BUVector3 d(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        ExpectNear(def.faces[HullGetNormalClosestFace(def, d)].plane.mNormal, BUVector3(d.x, 0.0f, 0.0f));
    }
}

// On the tetrahedron the dominant axis can start on the wrong face: the
// walk moves on to the best one.
TEST(TestConvexHullStaticColWithEnvTest, NormalClosestFaceWalksFromTheStartFace)
{
    HullDef tetrahedron(PSHullFixture::TetrahedronVertices(), PSHullFixture::TetrahedronFaces());
    const CMConvexHullDef& def = tetrahedron.def;
    const float k = 1.0f / std::sqrt(3.0f);
    struct Case {
        BUVector3 direction;
        BUVector3 normal;
    };
    const Case cases[] = {
        {BUVector3(1.0f, 0.2f, -0.9f), BUVector3(0.0f, 0.0f, -1.0f)},
        {BUVector3(-0.9f, 1.0f, 0.1f), BUVector3(-1.0f, 0.0f, 0.0f)},
        {BUVector3(1.0f, 0.9f, 0.8f), BUVector3(k, k, k)},
        {BUVector3(0.1f, -1.0f, 0.2f), BUVector3(0.0f, -1.0f, 0.0f)},
    };
    for (const Case& c : cases)
        ExpectNear(def.faces[HullGetNormalClosestFace(def, c.direction)].plane.mNormal, c.normal);
}

TEST(TestConvexHullStaticColWithEnvTest, RayEntersTheHull)
{
    const CMConvexHullDef& def = Cube().def;
    float t = 0.0f;
    unsigned face = 0;
    ASSERT_TRUE(TestConvexHullStaticColWithEnvPointInteriorTestRay(def, BUVector3(0.2f, -1.0f, 0.1f),
                                                                   BUVector3(0.0f, 2.0f, 0.0f), t, face));
    EXPECT_FLOAT_EQ(t, 0.25f);
    ExpectNear(def.faces[face].plane.mNormal, -kUp);
    // Starting at the -x face, whose plane it meets below the cube, then
    // entering through the bottom face.
    ASSERT_TRUE(TestConvexHullStaticColWithEnvPointInteriorTestRay(def, BUVector3(-1.0f, -0.8f, 0.0f),
                                                                   BUVector3(2.0f, 1.0f, 0.0f), t, face));
    EXPECT_FLOAT_EQ(t, 0.3f);
    ExpectNear(def.faces[face].plane.mNormal, -kUp);
    EXPECT_FALSE(TestConvexHullStaticColWithEnvPointInteriorTestRay(def, BUVector3(2.0f, -1.0f, 0.0f),
                                                                    BUVector3(0.0f, 2.0f, 0.0f), t, face));
}

} // namespace

} // namespace TestConvexHullStaticColWithEnvTest_cpp
