// A sphere against one environment triangle: face, real and inner edges,
// real and inner vertices, one- and two-sided triangles, the margin.
#include "Engine/Physic/TestSphereStaticColWithEnv.h"

#include <cmath>

#include "Engine/Physic/PSColSphere.h"
#include "PSEnvColFixture.h"
#include "PSShapeTestSupport.h"

namespace TestSphereStaticColWithEnvTest_cpp {

namespace {

using namespace PSEnvColFixture;

// Shared by the table and the shape test, so changing it means working out the expected depths and
// positions again.
constexpr float kRadius = 0.5f;
const BUVector3 kUp(0.0f, 1.0f, 0.0f);

// Depth is the distance to the triangle less the radius, so overlap is negative. Rows with a count
// of 0 fill normal and position with kUp just to complete the initialiser; they are not compared.
struct SphereCase {
    const char* name;
    uint32_t flags;
    BUVector3 centre;
    float margin;
    unsigned count;
    float depth;
    BUVector3 normal;
    BUVector3 position;
};

TEST(TestSphereStaticColWithEnvTest, ContactsByPlacement)
{
    const float diag = std::sqrt(0.5f);
    // The offset from the vertex (-1, 0, -1) is (-0.2, 0.2, -0.2); its squared length 0.12 gives a
    // distance of about 0.346 and a depth near -0.154.
    const BUVector3 nearVertex(-1.2f, 0.2f, -1.2f);
    const float vertexDist = std::sqrt(0.12f);
    // Real edges and vertices are measured towards the centre, inner ones along the face normal.
    // At 0.3 beyond the inner edge the sphere's underside stands at 0.4 - sqrt(0.25 - 0.09) = 0,
    // hence depth 0. The margin does not widen a real edge's reach: sqrt(0.3^2 + 0.45^2) is about
    // 0.54, under radius plus margin but over the radius, and no contact is expected.
    const SphereCase cases[] = {
        {"face overlap", 0, BUVector3(0.0f, 0.4f, 0.0f), 0.1f, 1, -0.1f, kUp, BUVector3(0.0f, 0.0f, 0.0f)},
        {"face within margin", 0, BUVector3(0.0f, 0.6f, 0.0f), 0.2f, 1, 0.1f, kUp, BUVector3(0.0f, 0.0f, 0.0f)},
        {"beyond radius + margin", 0, BUVector3(0.0f, 0.8f, 0.0f), 0.2f, 0, 0.0f, kUp, kUp},
        {"behind one-sided", 0, BUVector3(0.0f, -0.3f, 0.0f), 0.1f, 0, 0.0f, kUp, kUp},
        {"behind two-sided", kTwoSided, BUVector3(0.0f, -0.3f, 0.0f), 0.1f, 1, -0.2f, -kUp,
         BUVector3(0.0f, 0.0f, 0.0f)},
        {"beyond inner edge", kInnerEdge0, BUVector3(-1.3f, 0.4f, 0.0f), 0.1f, 1, 0.0f, kUp,
         BUVector3(-1.0f, 0.0f, 0.0f)},
        {"beyond real edge", 0, BUVector3(-1.3f, 0.3f, 0.0f), 0.1f, 1, std::sqrt(0.18f) - kRadius,
         BUVector3(-diag, diag, 0.0f), BUVector3(-1.0f, 0.0f, 0.0f)},
        {"real edge out of reach", 0, BUVector3(-1.3f, 0.45f, 0.0f), 0.1f, 0, 0.0f, kUp, kUp},
        {"real vertex", 0, nearVertex, 0.1f, 1, vertexDist - kRadius,
         (nearVertex - BUVector3(-1.0f, 0.0f, -1.0f)) * (1.0f / vertexDist), BUVector3(-1.0f, 0.0f, -1.0f)},
        {"inner vertex", kInnerVertex0, nearVertex, 0.1f, 1, 0.2f - std::sqrt(0.17f), kUp,
         BUVector3(-1.0f, 0.0f, -1.0f)},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PSEnvColTriangle triangle = Floor(c.flags);
        PSColTestContactInfo contacts[8];
        const TestSphereStaticColWithEnvData data{c.centre, kRadius, &triangle.data, c.margin};
        // A wrong count ends the whole test, so contacts[0] is not read unwritten, but later rows
        // do not run either.
        ASSERT_EQ(TestSphereStaticColWithEnv(data, contacts), c.count);
        if (c.count == 1)
            ExpectContact(contacts[0], c.depth, c.normal, c.position);
    }
}

// Two coplanar triangles sharing an inner edge: a sphere resting across it
// is pushed along the face normal by both, never sideways.
TEST(TestSphereStaticColWithEnvTest, SphereAcrossASharedEdgeGetsTheFaceNormalFromBoth)
{
    const BUVector3 a(0.0f, 0.0f, 0.0f);
    const BUVector3 b(0.0f, 0.0f, 2.0f);
    const BUVector3 c(2.0f, 0.0f, 0.0f);
    const BUVector3 d(-2.0f, 0.0f, 0.0f);
    // Edge 0 of each runs along the shared line x = 0.
    const PSEnvColTriangle right = Triangle(a, b, c, kInnerEdge0);
    // The shared edge is listed in the opposite direction, which keeps this triangle facing up
    // like the right one.
    const PSEnvColTriangle left = Triangle(b, a, d, kInnerEdge0);
    // The centre is over the right triangle but 0.1 beyond the left one's edge, giving depths of
    // -0.05 and 0.45 - sqrt(0.24), about -0.04. That is why the loop checks just the sign.
    const BUVector3 centre(0.1f, 0.45f, 0.5f);
    for (const PSEnvColTriangle* t : {&right, &left}) {
        PSColTestContactInfo contacts[8];
        const TestSphereStaticColWithEnvData data{centre, kRadius, &t->data, 0.1f};
        ASSERT_EQ(TestSphereStaticColWithEnv(data, contacts), 1u);
        PSShapeTestSupport::ExpectNear(contacts[0].normal, kUp);
        EXPECT_LT(contacts[0].depth, 0.0f);
    }
}

TEST(TestSphereStaticColWithEnvTest, SphereShapeTestsAtItsWorldPosition)
{
    PSShapeTestSupport::InitPools();
    PSColSphere sphere;
    // Same numbers as the "face overlap" row, so the shape must hand over its radius and
    // translation unchanged to give the same contact.
    sphere.boundingRadius = kRadius;
    sphere.worldTransform = PSShapeTestSupport::Scaled(1.0f, BUVector3(0.0f, 0.4f, 0.0f));
    PSEnvColTriangle triangle = Floor();
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(sphere.CheckEnvColRB(&triangle, 0.1f, contacts), 1u);
    ExpectContact(contacts[0], -0.1f, kUp, BUVector3(0.0f, 0.0f, 0.0f));
}

} // namespace

} // namespace TestSphereStaticColWithEnvTest_cpp
