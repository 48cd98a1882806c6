// The segment and triangle routines the shape tests share.
#include "Engine/Physic/PSShape.h"

#include <gtest/gtest.h>

namespace PSShapeRoutinesTest_cpp {

namespace {

// Runs the distance and intersection routines of PSShape over small tables of hand-worked cases.
// The distance routines return a squared distance and report where the nearest points lie as
// fractions through pointers that may be null, so the cases run both with and without them. The
// triangle tests share one triangle in the plane z = 0: the line routine answers only hit or miss,
// while the segment routine also lowers a fraction passed by reference.
const BUVector3 kOrigin(0.0f, 0.0f, 0.0f);

TEST(PSShapeRoutinesTest, PointSegmentDistanceClampsToTheEnds)
{
    struct Case {
        BUVector3 p;
        // Fraction from A to B after clamping. For x = 3 the projection is 3 / 2 = 1.5, cut to 1,
        // so the distance runs from (2, 0, 0): 1 + 4 = 5.
        float t;
        float distanceSq;
    };
    // Segment from the origin to (2, 0, 0).
    const Case cases[] = {
        {BUVector3(-1.0f, 1.0f, 0.0f), 0.0f, 2.0f}, // before A
        {BUVector3(3.0f, 0.0f, 2.0f), 1.0f, 5.0f},  // beyond B
        {BUVector3(0.5f, 3.0f, 0.0f), 0.25f, 9.0f}, // interior
        {BUVector3(1.0f, 0.0f, 0.0f), 0.5f, 0.0f},  // on it
    };
    for (const Case& c : cases) {
        // Starts outside 0..1, so a call that left t unwritten would fail the check.
        float t = -1.0f;
        EXPECT_FLOAT_EQ(PSShape::PointSegmentDistanceSq(&t, c.p, kOrigin, BUVector3(2.0f, 0.0f, 0.0f)), c.distanceSq);
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_FLOAT_EQ(PSShape::PointSegmentDistanceSq(nullptr, c.p, kOrigin, BUVector3(2.0f, 0.0f, 0.0f)),
                        c.distanceSq);
    }
}

TEST(PSShapeRoutinesTest, SegmentSegmentDistance)
{
    struct Case {
        const char* name;
        BUVector3 p0, p1, q0, q1;
        // s runs along p0-p1 and t along q0-q1. In "skew beyond the ends" the lines are nearest at
        // s = 3; cut to 1, that leaves (1, 0, 0) against (3, 0, 1): 4 + 1 = 5.
        float distanceSq, s, t;
    };
    // Overlapping parallel segments have many equally near pairs, so those rows also pin which
    // pair is reported. In the opposite direction it is t = 0, where q0 at x = 3 gives s = 3 / 4.
    const Case cases[] = {
        {"crossing", BUVector3(-1, 0, 0), BUVector3(1, 0, 0), BUVector3(0, -1, 0), BUVector3(0, 1, 0), 0.0f, 0.5f,
         0.5f},
        {"skew", BUVector3(-1, 0, 0), BUVector3(1, 0, 0), BUVector3(0, -1, 2), BUVector3(0, 1, 2), 4.0f, 0.5f, 0.5f},
        // The nearest points of the lines lie outside the segments: the border decides.
        {"skew beyond the ends", BUVector3(0, 0, 0), BUVector3(1, 0, 0), BUVector3(3, -1, 1), BUVector3(3, 1, 1), 5.0f,
         1.0f, 0.5f},
        // Same direction, overlapping along their length: s = 0 and t from the same-direction rule.
        {"same direction", BUVector3(0, 0, 0), BUVector3(4, 0, 0), BUVector3(-1, 1, 0), BUVector3(3, 1, 0), 1.0f, 0.0f,
         0.25f},
        {"opposite direction", BUVector3(0, 0, 0), BUVector3(4, 0, 0), BUVector3(3, 1, 0), BUVector3(-1, 1, 0), 1.0f,
         0.75f, 0.0f},
        // A first segment of no length is measured against the whole second segment.
        {"point first", BUVector3(2, 1, 0), BUVector3(2, 1, 0), BUVector3(0, 0, 0), BUVector3(4, 0, 0), 1.0f, 0.0f,
         0.5f},
        {"point second", BUVector3(0, 0, 0), BUVector3(4, 0, 0), BUVector3(2, 1, 0), BUVector3(2, 1, 0), 1.0f, 0.5f,
         0.0f},
    };
    for (const Case& c : cases) {
        float s = -1.0f;
        float t = -1.0f;
        const float d = PSShape::SegmentSegmentDistanceSq(&s, &t, c.p0, c.p1, c.q0, c.q1);
        EXPECT_NEAR(d, c.distanceSq, 1e-5f) << c.name;
        EXPECT_NEAR(s, c.s, 1e-5f) << c.name;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
        EXPECT_NEAR(PSShape::SegmentSegmentDistanceSq(nullptr, nullptr, c.p0, c.p1, c.q0, c.q1), c.distanceSq, 1e-5f)
            << c.name;
    }
}

// The triangle (0,0,0) (1,0,0) (0,1,0), counter-clockwise seen from +z.
const BUVector3 kA(0.0f, 0.0f, 0.0f);
// The order A, B, C matters to the one-sided line test: (B - A) x (C - A) points to +z, so a line
// running toward -z meets the front.
const BUVector3 kB(1.0f, 0.0f, 0.0f);
const BUVector3 kC(0.0f, 1.0f, 0.0f);

TEST(PSShapeRoutinesTest, LineThroughTriangleIsOneSidedAndCountsEdges)
{
    struct Case {
        const char* name;
        BUVector3 p, d;
        bool hit;
    };
    const Case cases[] = {
        {"through the inside", BUVector3(0.25f, 0.25f, 1.0f), BUVector3(0, 0, -1), true},
        {"through an edge", BUVector3(0.5f, 0.0f, 1.0f), BUVector3(0, 0, -1), true},
        {"beside it", BUVector3(1.0f, 1.0f, 1.0f), BUVector3(0, 0, -1), false},
        {"against the winding", BUVector3(0.25f, 0.25f, -1.0f), BUVector3(0, 0, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PSShape::IntersectLineTriangle(c.p, c.d, kA, kB, kC), c.hit) << c.name;
}

TEST(PSShapeRoutinesTest, SegmentAgainstTriangleLowersTheFraction)
{
    struct Case {
        const char* name;
        BUVector3 p, d;
        // Fraction on entry, the upper limit for a hit. From z = 2 with d = -4 the plane is
        // reached at 2 / 4 = 0.5, so a limit of 0.4 gives a miss and stays 0.4.
        float tIn;
        bool hit;
        float tOut;
    };
    // Unlike the line test, this one accepts a hit from behind. "pointing away" would need t =
    // -0.5.
    const Case cases[] = {
        {"hit", BUVector3(0.25f, 0.25f, 2.0f), BUVector3(0, 0, -4), 1.0f, true, 0.5f},
        {"from behind", BUVector3(0.25f, 0.25f, -2.0f), BUVector3(0, 0, 4), 1.0f, true, 0.5f},
        {"farther than the current fraction", BUVector3(0.25f, 0.25f, 2.0f), BUVector3(0, 0, -4), 0.4f, false, 0.4f},
        {"in the plane", BUVector3(-1.0f, 0.25f, 0.0f), BUVector3(4, 0, 0), 1.0f, false, 1.0f},
        {"outside", BUVector3(0.75f, 0.75f, 2.0f), BUVector3(0, 0, -4), 1.0f, false, 1.0f},
        {"pointing away", BUVector3(0.25f, 0.25f, 2.0f), BUVector3(0, 0, 4), 1.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        float t = c.tIn;
        EXPECT_EQ(PSShape::IntersectLineSegmentTriangle(c.p, c.d, kA, kB, kC, t), c.hit) << c.name;
        EXPECT_FLOAT_EQ(t, c.tOut) << c.name;
    }
}

} // namespace

} // namespace PSShapeRoutinesTest_cpp
