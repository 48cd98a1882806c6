// Collision triangles made from three points and from the faces of boxes.
#include "Engine/Physic/PSRequestUtils.h"

#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "PSShapeTestSupport.h"

namespace PSRequestUtilsTest_cpp {

namespace {

using namespace PSShapeTestSupport;

// Each test runs after InitPools and calls PSRequestUtils directly, either to build one triangle
// from three points or to turn a shape into triangles in a caller's array. Box and hull results
// share one check, ExpectOnBoxSurface, which needs the world centre and half extents that the
// shape should have after PrecalcData.
class PSRequestUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { InitPools(); }
};

// Signed distance for a unit normal: zero on the plane, positive on the side the normal points to.
float PlaneDistance(const BUPlane& plane, const BUVector3& p)
{
    return plane.mNormal.Dot(p) + plane.mD;
}

TEST_F(PSRequestUtilsTest, TriangleFromPointsHasItsPlaneAndOutwardEdgePlanes)
{
    PSEnvColTriangle triangle;
    const BUVector3 a(0.0f, 0.0f, 2.0f), b(0.0f, 1.0f, 2.0f), c(1.0f, 0.0f, 2.0f);
    PSRequestUtils::ComputePrimFromPoints(&triangle, a, b, c);
    const PSEnvColTriangleData& data = triangle.data;
    EXPECT_EQ(data.vertices[0], a);
    EXPECT_EQ(data.vertices[1], b);
    EXPECT_EQ(data.vertices[2], c);
    // (a - b) x (a - c) = (0, -1, 0) x (-1, 0, 0) = (0, 0, -1).
    ExpectNear(data.plane.mNormal, BUVector3(0.0f, 0.0f, -1.0f));
    // mD is minus the normal dotted with a vertex: -(-1 * 2) = 2.
    EXPECT_FLOAT_EQ(data.plane.mD, 2.0f);
    const BUVector3 inside(0.25f, 0.25f, 2.0f);
    // Edge plane k holds the edge from vertex k to vertex (k + 1) % 3, and the third vertex lies
    // on its negative side. For k = 0 the edge is x = 0 with its normal along -x, so the inside
    // point is at -0.25 and c at -1.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(data.edgePlanes[k].mNormal.Length(), 1.0f, 1e-6f) << k;
        EXPECT_NEAR(PlaneDistance(data.edgePlanes[k], data.vertices[k]), 0.0f, 1e-6f) << k;
        EXPECT_NEAR(PlaneDistance(data.edgePlanes[k], data.vertices[(k + 1) % 3]), 0.0f, 1e-6f) << k;
        EXPECT_LT(PlaneDistance(data.edgePlanes[k], inside), 0.0f) << k;
        EXPECT_GT(PlaneDistance(data.edgePlanes[k], data.vertices[(k + 2) % 3]), -2.0f) << k;
        EXPECT_LT(PlaneDistance(data.edgePlanes[k], data.vertices[(k + 2) % 3]), 0.0f) << k;
    }
}

// Every triangle lies on a face of the box, its plane through its vertices
// and square to that face.
void ExpectOnBoxSurface(const PSEnvColTriangle* triangles, unsigned count, const BUVector3& center,
                        const BUVector3& half, const PSEnvColMaterial* material)
{
    for (unsigned i = 0; i < count; ++i) {
        const PSEnvColTriangleData& data = triangles[i].data;
        EXPECT_EQ(triangles[i].attrib, material);
        // A vertex must be a corner of the box, so its offset from the centre matches the half
        // extent on all three axes.
        for (const BUVector3& v : data.vertices) {
            const BUVector3 d = v - center;
            EXPECT_NEAR(std::fabs(d.x), half.x, 1e-5f) << i;
            EXPECT_NEAR(std::fabs(d.y), half.y, 1e-5f) << i;
            EXPECT_NEAR(std::fabs(d.z), half.z, 1e-5f) << i;
        }
        for (const BUVector3& v : data.vertices)
            EXPECT_NEAR(PlaneDistance(data.plane, v), 0.0f, 1e-5f) << i;
        const BUVector3& n = data.plane.mNormal;
        // For a unit normal the absolute components add up to 1 only along an axis; a diagonal one
        // such as (0.707, 0.707, 0) gives about 1.41. This works because the boxes tested are not
        // rotated.
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-5f) << i;
    }
}

TEST_F(PSRequestUtilsTest, ConvertToTrianglesWritesTwoPerFaceWhileTwoSlotsRemain)
{
    PSColBox box;
    box.localHalfExtents = BUVector3(1.0f, 2.0f, 3.0f);
    box.PrecalcData(nullptr, nullptr, Scaled(1.0f, BUVector3(5.0f, 0.0f, 0.0f)), false);
    PSEnvColMaterial material;
    struct Case {
        unsigned capacity;
        unsigned written;
    };
    // Triangles come in pairs, so a capacity of 5 takes two faces and leaves the last slot unused,
    // while 20 stops at the 12 of six faces.
    const Case cases[] = {{0, 0}, {1, 0}, {5, 4}, {12, 12}, {20, 12}};
    for (const Case& c : cases) {
        // The array is new for each case and as large as the biggest capacity.
        PSEnvColTriangle triangles[20];
        const unsigned written = PSRequestUtils::ConvertToTriangles(&box, &material, nullptr, triangles, c.capacity);
        EXPECT_EQ(written, c.written) << c.capacity;
        ExpectOnBoxSurface(triangles, written, BUVector3(5.0f, 0.0f, 0.0f), box.halfExtents, &material);
    }
}

TEST_F(PSRequestUtilsTest, ConvertToTrianglesOfOtherShapesWritesNothing)
{
    PSColSphere sphere;
    PSColSweptSphere capsule;
    PSColPlane plane;
    // Room for a whole box, so a count of zero can't be put down to a lack of slots.
    PSEnvColTriangle triangles[12];
    for (const PSShape* shape : {static_cast<const PSShape*>(&sphere), static_cast<const PSShape*>(&capsule),
                                 static_cast<const PSShape*>(&plane)})
        EXPECT_EQ(PSRequestUtils::ConvertToTriangles(shape, nullptr, nullptr, triangles, 12), 0u);
}

// A hull whose box is off its origin gives triangles around that box, not the origin.
TEST_F(PSRequestUtilsTest, ConvertToTrianglesOfAHullKeepsItsBoxCentre)
{
    CMConvexHullDef def;
    def.boxCenter = BUVector3(2.0f, 0.0f, 0.0f);
    def.boxHalfExtents = BUVector3(1.0f, 1.0f, 1.0f);
    PSColConvexHull hull;
    hull.SetHullDef(&def);
    hull.PrecalcData(nullptr, nullptr, Scaled(1.0f, BUVector3(0.0f, 10.0f, 0.0f)), false);
    PSEnvColTriangle triangles[12];
    // An assertion that stops the test, because the next check reads all 12 triangles.
    ASSERT_EQ(PSRequestUtils::ConvertToTriangles(&hull, nullptr, nullptr, triangles, 12), 12u);
    // The centre is the hull's box centre plus the translation: (2, 0, 0) + (0, 10, 0).
    ExpectOnBoxSurface(triangles, 12, BUVector3(2.0f, 10.0f, 0.0f), BUVector3(1.04f, 1.04f, 1.04f), nullptr);
}

} // namespace

} // namespace PSRequestUtilsTest_cpp
