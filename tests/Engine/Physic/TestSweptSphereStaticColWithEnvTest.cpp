// A capsule against one environment triangle: lying, standing and tilted
// placements over the face and its edges, and the line-against-capsule test.
#include "Engine/Physic/TestSweptSphereStaticColWithEnv.h"

#include <cmath>

#include "Engine/Physic/PSColSweptSphere.h"
#include "PSEnvColFixture.h"
#include "PSShapeTestSupport.h"

namespace TestSweptSphereStaticColWithEnvTest_cpp {

namespace {

using namespace PSEnvColFixture;

constexpr float kRadius = 0.5f;
constexpr float kMargin = 0.1f;
const BUVector3 kUp(0.0f, 1.0f, 0.0f);
const BUVector3 kOrigin(0.0f, 0.0f, 0.0f);

// The capsule's axis runs from centre - halfAxis to centre + halfAxis, with the radius added
// around it. Contacts are compared index by index, so a row must list them in the order the test
// function writes them: the end at centre - halfAxis comes first in the two-contact rows.
struct CapsuleCase {
    const char* name;
    uint32_t flags;
    BUVector3 centre;
    BUVector3 halfAxis;
    unsigned count;
    // Expected contacts (count of them).
    PSColTestContactInfo contacts[2];
};

// The braces fill PSColTestContactInfo by position, so this depends on its members staying in the
// order depth, normal, position.
PSColTestContactInfo Contact(float depth, const BUVector3& normal, const BUVector3& position)
{
    return PSColTestContactInfo{depth, normal, position};
}

TEST(TestSweptSphereStaticColWithEnvTest, ContactsByPlacement)
{
    // Component of a unit vector at 45 degrees, used for the normal of the tilted capsule's edge
    // contact.
    const float diag = std::sqrt(0.5f);
    // Lower end pierces the plane just beyond edge 2 (z = -1): the capsule
    // touches that edge from outside, at 0.3 sqrt(2) from its axis.
    const float edgeDepth = 0.3f * std::sqrt(2.0f) - kRadius;
    // A lying capsule gives two contacts when its covered part is 1.0 long and one in the middle
    // when it is 0.2 long. Standing, the lower end is at 0.9 - 0.5 = 0.4, so the depth is -0.1,
    // and negating halfAxis must not change that. At centre height 1.2 the end is at 0.7, beyond
    // radius plus margin of 0.6. Across the inner edge the axis lies 0.2 outside, so the surface
    // over the edge is at 0.4 - sqrt(0.25 - 0.04), about -0.058.
    const CapsuleCase cases[] = {
        {"lying, long covered part",
         0,
         BUVector3(0.5f, 0.4f, 0.5f),
         BUVector3(0.5f, 0.0f, 0.0f),
         2,
         {Contact(-0.1f, kUp, BUVector3(0.0f, 0.0f, 0.5f)), Contact(-0.1f, kUp, BUVector3(1.0f, 0.0f, 0.5f))}},
        {"lying, short covered part",
         0,
         BUVector3(0.5f, 0.4f, 0.5f),
         BUVector3(0.1f, 0.0f, 0.0f),
         1,
         {Contact(-0.1f, kUp, BUVector3(0.5f, 0.0f, 0.5f))}},
        {"standing", 0, BUVector3(0.0f, 0.9f, 0.0f), BUVector3(0.0f, 0.5f, 0.0f), 1, {Contact(-0.1f, kUp, kOrigin)}},
        {"standing upside down",
         0,
         BUVector3(0.0f, 0.9f, 0.0f),
         BUVector3(0.0f, -0.5f, 0.0f),
         1,
         {Contact(-0.1f, kUp, kOrigin)}},
        {"standing beyond the margin", 0, BUVector3(0.0f, 1.2f, 0.0f), BUVector3(0.0f, 0.5f, 0.0f), 0, {}},
        {"lower end over edge 2",
         0,
         BUVector3(0.0f, 0.3f, -1.3f),
         BUVector3(0.0f, 0.4f, 0.4f),
         1,
         {Contact(edgeDepth, BUVector3(0.0f, diag, -diag), BUVector3(0.0f, 0.0f, -1.0f))}},
        {"far outside edge 2", 0, BUVector3(0.0f, 0.3f, -3.0f), BUVector3(0.0f, 0.4f, 0.4f), 0, {}},
        {"under a one-sided triangle", 0, BUVector3(0.0f, -0.4f, 0.5f), BUVector3(0.5f, 0.0f, 0.0f), 0, {}},
        {"under a two-sided triangle",
         kTwoSided,
         BUVector3(0.5f, -0.4f, 0.5f),
         BUVector3(0.1f, 0.0f, 0.0f),
         1,
         {Contact(-0.1f, -kUp, BUVector3(0.5f, 0.0f, 0.5f))}},
        {"lying across an inner edge",
         kInnerEdge0,
         BUVector3(-1.2f, 0.4f, 0.5f),
         BUVector3(0.0f, 0.0f, 0.5f),
         2,
         {Contact(0.4f - std::sqrt(0.21f), kUp, BUVector3(-1.0f, 0.0f, 0.0f)),
          Contact(0.4f - std::sqrt(0.21f), kUp, BUVector3(-1.0f, 0.0f, 1.0f))}},
    };
    for (const CapsuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PSEnvColTriangle triangle = Floor(c.flags);
        PSColTestContactInfo contacts[8];
        const TestSweptSphereStaticColWithEnvData data{c.centre, c.halfAxis, kRadius, &triangle.data, kMargin};
        // The count is asserted first because the loop below trusts it to index both contact
        // arrays; a mismatch ends the test and skips the remaining rows.
        ASSERT_EQ(TestSweptSphereStaticColWithEnv(data, contacts), c.count);
        for (unsigned i = 0; i < c.count; ++i)
            ExpectContact(contacts[i], c.contacts[i].depth, c.contacts[i].normal, c.contacts[i].position);
    }
}

// A capsule standing over a real vertex corner, its lower end beyond two
// edges: the vertex decides.
TEST(TestSweptSphereStaticColWithEnvTest, CapsuleOverACornerTouchesTheVertex)
{
    const PSEnvColTriangle triangle = Floor();
    PSColTestContactInfo contacts[8];
    // The lower end of the axis is at (-1.2, 0.2, -1.2), outside both edges that meet at (-1, 0,
    // -1).
    const BUVector3 centre(-1.2f, 0.7f, -1.2f);
    const TestSweptSphereStaticColWithEnvData data{centre, BUVector3(0.0f, 0.5f, 0.0f), kRadius, &triangle.data,
                                                   kMargin};
    ASSERT_EQ(TestSweptSphereStaticColWithEnv(data, contacts), 1u);
    // Vector from the vertex to the lower axis end. Its length is sqrt(0.12), about 0.346, so the
    // expected depth is about -0.154 and the normal points from the vertex to the axis.
    const BUVector3 w(-0.2f, 0.2f, -0.2f);
    ExpectContact(contacts[0], w.Length() - kRadius, w * (1.0f / w.Length()), BUVector3(-1.0f, 0.0f, -1.0f));
}

// The capsule of "lower end over edge 2", with that edge shared by a
// continuing surface: pushed along the face normal by the depth of its
// surface where it crosses the edge plane.
TEST(TestSweptSphereStaticColWithEnvTest, CapsuleTiltedAcrossAnInnerEdge)
{
    // The inner-edge flags sit on consecutive bits, so shifting the flag of edge 0 by two marks
    // edge 2.
    const PSEnvColTriangle triangle = Floor(kInnerEdge0 << 2);
    const BUVector3 centre(0.0f, 0.3f, -1.3f);
    const BUVector3 halfAxis(0.0f, 0.4f, 0.4f);
    PSColTestContactInfo contacts[8];
    const TestSweptSphereStaticColWithEnvData data{centre, halfAxis, kRadius, &triangle.data, kMargin};
    ASSERT_EQ(TestSweptSphereStaticColWithEnv(data, contacts), 1u);
    // The capsule's lowest surface line lies r / sqrt(2) below and beside
    // the axis; where it meets z = -1 gives the axis parameter s.
    const float offset = kRadius * std::sqrt(0.5f);
    // With offset about 0.354, s is about -0.134, slightly towards the lower end from the centre.
    // The same s solves -1.3 + 0.4 s + offset = -1, because the axis rises equally in y and z.
    const float s = -(0.3f - offset) / -0.4f;
    // The height of that surface line at z = -1: -0.354 + 0.3 - 0.054, about -0.107. The real-edge
    // row expects about -0.076 for the same placement, as it measures along the diagonal.
    ExpectContact(contacts[0], -offset + 0.3f + 0.4f * s, kUp, BUVector3(0.0f, 0.0f, -1.0f));
}

TEST(TestSweptSphereStaticColWithEnvTest, SweptSphereShapeUsesItsWorldAxis)
{
    PSShapeTestSupport::InitPools();
    PSColSweptSphere capsule;
    // Placement and size repeat the "standing" row, so the shape must pass on its translation,
    // radius and half axis to reach the same single contact at the origin.
    capsule.worldTransform = PSShapeTestSupport::Scaled(1.0f, BUVector3(0.0f, 0.9f, 0.0f));
    capsule.radius = kRadius;
    capsule.halfAxis = BUVector3(0.0f, 0.5f, 0.0f);
    PSEnvColTriangle triangle = Floor();
    PSColTestContactInfo contacts[8];
    ASSERT_EQ(capsule.CheckEnvColRB(&triangle, kMargin, contacts), 1u);
    ExpectContact(contacts[0], -0.1f, kUp, kOrigin);
}

// Entry and exit are parameters along direction; the rows use unit directions, so they equal
// distances from point. Both are ignored when result is 0.
struct LineCase {
    const char* name;
    BUVector3 point;
    BUVector3 direction;
    unsigned result;
    float entry;
    float exit;
};

TEST(TestSweptSphereStaticColWithEnvTest, LineAgainstCapsule)
{
    // The capsule from the origin to (0, 2, 0), radius 1.
    const float cap = std::sqrt(0.75f);
    // At height 2.5 the line passes 0.5 above the upper cap's centre, so half its chord is sqrt(1
    // - 0.25) = cap, about 0.866. The parallel line at x = 0.5 enters the lower cap at y = -cap
    // and leaves the upper one at y = 2 + cap, which from y = -5 gives 5 - cap and 7 + cap. The
    // line at height 3.5 does cross the endless cylinder around the axis, so that row fails unless
    // the ends are respected.
    const LineCase cases[] = {
        {"through the middle", BUVector3(-5.0f, 1.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 2, 4.0f, 6.0f},
        {"through the upper cap", BUVector3(-5.0f, 2.5f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 2, 5.0f - cap, 5.0f + cap},
        {"parallel inside", BUVector3(0.5f, -5.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f), 2, 5.0f - cap, 7.0f + cap},
        {"parallel outside", BUVector3(1.5f, -5.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f), 0, 0.0f, 0.0f},
        {"passing beside", BUVector3(-5.0f, 1.0f, 1.5f), BUVector3(1.0f, 0.0f, 0.0f), 0, 0.0f, 0.0f},
        {"passing over the cap", BUVector3(-5.0f, 3.5f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 0, 0.0f, 0.0f},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        float entry = 0.0f;
        float exit = 0.0f;
        ASSERT_EQ(
            TestVectorAgainstSweptSphere(kOrigin, BUVector3(0.0f, 2.0f, 0.0f), c.point, c.direction, 1.0f, entry, exit),
            c.result);
        if (c.result != 0) {
            EXPECT_NEAR(entry, c.entry, 1e-4f);
            EXPECT_NEAR(exit, c.exit, 1e-4f);
        }
    }
}

} // namespace

} // namespace TestSweptSphereStaticColWithEnvTest_cpp
