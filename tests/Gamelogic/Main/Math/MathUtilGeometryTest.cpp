/*
 * Checks the geometric half of MathUtil: angles, containment tests, ray casts, intersections,
 * distances and camera mappings. Most tests walk a table of hand-computed cases, while two feed
 * seeded random shapes through a property that must hold, such as agreement with dense sampling.
 * Degenerate input gets as much attention as ordinary input: zero vectors, parallel lines,
 * collinear corners and touching circles must give a defined result instead of NaN. Several
 * functions also write output parameters on a miss, and the tests pin those values too.
 */
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/CircleIntersectInfo.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/VirtualCamData.h"
#include "MathTestUtil.h"

namespace MathUtilGeometryTest_cpp {

namespace {

constexpr float kTol = 1e-5f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

TEST(MathUtilGeometryTest, Angles)
{
    struct Case {
        const char* name;
        float angle;
        float expected;
    };
    const BXVector3 x = BXVector3::sUnitX;
    const BXVector3 y = BXVector3::sUnitY;
    const BXVector3 z = BXVector3::sUnitZ;
    // The calls run while the table is built, so the loop only compares finished numbers. Signed
    // angles are positive from forward (+Z) to right (+X), and a vector with no part in the
    // measured plane gives 0. For the parallel pair, rounding can lift the cosine just above 1,
    // where an unclamped arc cosine returns NaN.
    const std::vector<Case> cases = {
        {"3D zero", MathUtil::Get3DVectorAngle(BXVector3::sZero, x), 0.0f},
        {"3D opposite", MathUtil::Get3DVectorAngle(x * 2.0f, -x), kPi},
        {"3D right angle", MathUtil::Get3DVectorAngle(x, y * 3.0f), kHalfPi},
        {"3D parallel, rounding above 1",
         MathUtil::Get3DVectorAngle(BXVector3(0.1f, 0.2f, 0.3f), BXVector3(0.1f, 0.2f, 0.3f)), 0.0f},
        {"horizontal forward to right", MathUtil::GetHorizontalAngle(z, x), kHalfPi},
        {"horizontal right to forward", MathUtil::GetHorizontalAngle(x, z), -kHalfPi},
        {"horizontal vertical", MathUtil::GetHorizontalAngle(y, x), 0.0f},
        {"2D about up, forward to right", MathUtil::Get2DVectorAngle(z, x, y), kHalfPi},
        {"2D about up, right to forward", MathUtil::Get2DVectorAngle(x, z, y), -kHalfPi},
        {"2D ignores the axis part", MathUtil::Get2DVectorAngle(z + y * 5.0f, x - y, y), kHalfPi},
        {"2D along the axis", MathUtil::Get2DVectorAngle(y, x, y), 0.0f},
    };
    for (const Case& c : cases) {
        // The tolerance is wide because the arc cosine is steep near 1: a cosine that is off by
        // 1e-7 already moves the angle by about 0.00045.
        EXPECT_NEAR(c.angle, c.expected, 1e-3f) << c.name;
        EXPECT_FALSE(std::isnan(c.angle)) << c.name;
    }
}

TEST(MathUtilGeometryTest, FlatRaisedAndUnitOrZero)
{
    const BXVector3 v(3.0f, -2.0f, 4.0f);
    // Flattening and raising touch only y, so the results are compared exactly; the third check
    // divides (3, 0, 4) by its length 5.
    EXPECT_TRUE(Near(MathUtil::Flat(v), BXVector3(3.0f, 0.0f, 4.0f), 0.0f));
    EXPECT_TRUE(Near(MathUtil::Raised(v, 1.5f), BXVector3(3.0f, -0.5f, 4.0f), 0.0f));
    EXPECT_TRUE(Near(MathUtil::UnitOrZero(MathUtil::Flat(v)), BXVector3(0.6f, 0.0f, 0.8f), kTol));
    // A zero vector has no direction: it stays zero instead of becoming NaN.
    EXPECT_TRUE(Near(MathUtil::UnitOrZero(BXVector3::sZero), BXVector3::sZero, 0.0f));
}

TEST(MathUtilGeometryTest, BoxAndEllipticCylinderBounds)
{
    const BXVector3 center(1.0f, 1.0f, 1.0f);
    const BXVector3 half(1.0f, 2.0f, 3.0f);
    const BXVector3 x = BXVector3::sUnitX;
    const BXVector3 y = BXVector3::sUnitY;
    const BXVector3 z = BXVector3::sUnitZ;
    // The offset (1, 2, 3) equals the half extents, so the faces of the box belong to it.
    EXPECT_TRUE(MathUtil::IsInBox(center, BXVector3(2.0f, 3.0f, 4.0f), half, x, y, z)); // a corner
    EXPECT_FALSE(MathUtil::IsInBox(center, BXVector3(2.01f, 1.0f, 1.0f), half, x, y, z));
    // The offset is -2.01 against a half extent of 2, which shows that the negative side is
    // limited as well.
    EXPECT_FALSE(MathUtil::IsInBox(center, BXVector3(1.0f, -1.01f, 1.0f), half, x, y, z));
    // A turned box: its X axis along world Z.
    EXPECT_TRUE(MathUtil::IsInBox(center, BXVector3(1.0f, 1.0f, 1.9f), half, z, y, -x));
    // The half extent of 1 now applies along world Z, so an offset of 1.1 is outside, although the
    // unturned box reaches 3 that way.
    EXPECT_FALSE(MathUtil::IsInBox(center, BXVector3(1.0f, 1.0f, 2.1f), half, z, y, -x));

    const BXVector3 base;
    // The ellipse has radius 2 along X and 1 along Z, and the cylinder's own axis is Y. This point
    // gives (1.9 / 2)^2 = 0.9025, which is below 1.
    EXPECT_TRUE(MathUtil::IsInEllipticCylinder(base, BXVector3(1.9f, 0.9f, 0.0f), 2.0f, 1.0f, 1.0f, x, z, y));
    // Moving 0.5 along Z adds 0.25 to the 0.9025, and the sum of 1.1525 is past the rim.
    EXPECT_FALSE(MathUtil::IsInEllipticCylinder(base, BXVector3(1.9f, 0.9f, 0.5f), 2.0f, 1.0f, 1.0f, x, z, y));
    EXPECT_TRUE(MathUtil::IsInEllipticCylinder(base, BXVector3(1.0f, 0.5f, 0.5f), 2.0f, 1.0f, 1.0f, x, z, y));
    // The limits here are exclusive, unlike those of the box: a point exactly on the rim, or
    // exactly 1 up or down the axis, is outside.
    EXPECT_FALSE(MathUtil::IsInEllipticCylinder(base, BXVector3(2.0f, 0.0f, 0.0f), 2.0f, 1.0f, 1.0f, x, z, y));
    EXPECT_FALSE(MathUtil::IsInEllipticCylinder(base, BXVector3(0.0f, 1.0f, 0.0f), 2.0f, 1.0f, 1.0f, x, z, y));
    EXPECT_FALSE(MathUtil::IsInEllipticCylinder(base, BXVector3(0.0f, -1.0f, 0.0f), 2.0f, 1.0f, 1.0f, x, z, y));
}

TEST(MathUtilGeometryTest, IsInPoly)
{
    // An L shape: the notch is outside.
    const BXVector2 shape[] = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
    // With a count of 0 there is no polygon, so a point that lies inside the full shape is
    // outside.
    EXPECT_FALSE(MathUtil::IsInPoly(BXVector2(0.5f, 0.5f), shape, 0));
    EXPECT_TRUE(MathUtil::IsInPoly(BXVector2(0.5f, 0.5f), shape, 6));
    EXPECT_TRUE(MathUtil::IsInPoly(BXVector2(3.5f, 0.5f), shape, 6));
    EXPECT_TRUE(MathUtil::IsInPoly(BXVector2(0.5f, 3.5f), shape, 6));
    // This point is within the 4 by 4 bounding box but in the notch, so a bounds check alone would
    // get it wrong.
    EXPECT_FALSE(MathUtil::IsInPoly(BXVector2(3.0f, 3.0f), shape, 6));
    // From here a line toward +X crosses two edges, at x = 0 and x = 4, and an even number means
    // outside.
    EXPECT_FALSE(MathUtil::IsInPoly(BXVector2(-1.0f, 0.5f), shape, 6));
}

TEST(MathUtilGeometryTest, FrustumFromAFrame)
{
    const BXVector3 x = BXVector3::sUnitX;
    const BXVector3 y = BXVector3::sUnitY;
    const BXVector3 z = BXVector3::sUnitZ;
    const BXVector3 eye(0.0f, 0.0f, -5.0f);
    // The limits are passed as cosines of half angles, the vertical one first: 30 degrees up or
    // down and 45 degrees to either side.
    const float cos30 = std::cos(0.5235988f);
    const float cos45 = std::cos(0.7853982f);
    struct Case {
        BXVector3 point;
        bool inside;
    };
    // The viewer stands 5 behind the origin, so points at z = 0 are 5 deep. A height of 2.5 is
    // then 26.6 degrees up, within the limit of 30. The viewer's own position has no direction to
    // measure and fails these limits.
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 0.0f}, true},  {{0.0f, 0.0f, -6.0f}, false}, // behind
        {{4.0f, 0.0f, 0.0f}, true},                                // 38.7 degrees across: inside 45
        {{0.0f, 4.0f, 0.0f}, false},                               // 38.7 degrees up: outside 30
        {{0.0f, 2.5f, 0.0f}, true},  {eye, false},                 // the viewer's own position
    };
    for (const Case& c : cases)
        EXPECT_EQ(MathUtil::IsInFrustumOptimize(x, y, z, eye, c.point, cos30, cos45), c.inside);
    // With no vertical limit the viewer's position passes the test.
    EXPECT_TRUE(MathUtil::IsInFrustumOptimize(x, y, z, eye, eye, 0.0f, -1.0f));
}

TEST(MathUtilGeometryTest, FrustumOfAnUnresolvedViewerUsesTheDefaultFrame)
{
    const GameObjHandle none = 0xFFFFFFFFu;
    // Together the two results describe the default frame: it stands at the origin and looks along
    // +Z. It serves both without a bone and with a bone number.
    EXPECT_TRUE(MathUtil::IsInFrustumOptimize(none, BXVector3(0.0f, 0.0f, 3.0f), 0.9f, 0.9f, MathUtil::kuiNoBone));
    EXPECT_FALSE(MathUtil::IsInFrustumOptimize(none, BXVector3(0.0f, 0.0f, -3.0f), 0.9f, 0.9f, 3));
    // Without a camera the field of view and aspect are -1: cos(-0.5) in
    // both directions.
    EXPECT_TRUE(MathUtil::IsInFrustum(none, none, BXVector3(0.0f, 0.0f, 3.0f)));
    // This point is 45 degrees to the side, beyond 0.5 radians, which is about 28.6 degrees.
    EXPECT_FALSE(MathUtil::IsInFrustum(none, none, BXVector3(3.0f, 0.0f, 3.0f)));
}

TEST(MathUtilGeometryTest, ClampPosInCone)
{
    const BXVector3 apex(0.0f, 1.0f, 0.0f);
    const BXVector3 axis = BXVector3::sUnitZ;
    // Cosine and sine must come from the same half angle, because a clamped point is built from
    // both: its distance times c along the axis and times s sideways.
    const float c = std::cos(0.7853982f);
    const float s = std::sin(0.7853982f);
    struct Case {
        BXVector3 position;
        BXVector3 expected;
    };
    // A point outside the cone is swung onto its surface and keeps its distance from the apex: 2
    // to the side becomes (2s, 2c), still 2 away. Straight behind, the offset has no sideways part
    // to follow, so a reference vector supplies one: -Z x Y = +X.
    const std::vector<Case> cases = {
        {{0.0f, 1.0f, 5.0f}, {0.0f, 1.0f, 5.0f}},          // on the axis
        {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},          // at the apex
        {{2.0f, 1.0f, 0.0f}, {2.0f * s, 1.0f, 2.0f * c}},  // square to the axis
        {{0.0f, 1.0f, -3.0f}, {3.0f * s, 1.0f, 3.0f * c}}, // straight behind: n x up
    };
    for (const Case& k : cases)
        EXPECT_TRUE(Near(MathUtil::ClampPosInCone(k.position, apex, axis, c, s), k.expected, kTol));
    // Straight behind a vertical axis the side comes from n x X.
    const BXVector3 behindUp =
        MathUtil::ClampPosInCone(BXVector3(0.0f, -2.0f, 0.0f), BXVector3::sZero, BXVector3::sUnitY, c, s);
    // Up is parallel to this axis, so a cross product with it would vanish; -Y x X = +Z gives the
    // side instead.
    EXPECT_TRUE(Near(behindUp, BXVector3(0.0f, 2.0f * c, 2.0f * s), kTol));
}

TEST(MathUtilGeometryTest, RayCastBox)
{
    // The corners are in the box's own space, so this frame makes the box span 9 to 11 on world X.
    BXMatrix4 frame = BXMatrix4::sIdentity;
    frame.SetTranslation(BXVector3(10.0f, 0.0f, 0.0f));
    const BXVector3 lo(-1.0f, -1.0f, -1.0f);
    const BXVector3 hi(1.0f, 1.0f, 1.0f);
    struct Case {
        BXVector3 origin;
        BXVector3 direction;
        bool hits;
        BXVector3 hit;
    };
    // The direction sets a ray, not a segment: with length 1 it still reaches the face at x = 9,
    // where t is 9. A ray that starts inside reports its origin as the hit. A miss leaves origin
    // plus direction in the output.
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, true, {9.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true, {9.0f, 0.0f, 0.0f}},   // t beyond 1 still hits
        {{10.0f, 0.5f, 0.0f}, {5.0f, 0.0f, 0.0f}, true, {10.0f, 0.5f, 0.0f}}, // from inside
        {{0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, false, {-1.0f, 0.0f, 0.0f}},
        {{0.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false, {1.0f, 5.0f, 0.0f}},
        {{10.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, true, {10.0f, 1.0f, 0.0f}}, // inside on X, enters by Y
    };
    for (const Case& c : cases) {
        BXVector3 hit;
        EXPECT_EQ(MathUtil::RayCastBox(c.origin, c.direction, frame, lo, hi, hit), c.hits);
        // The point is compared for misses too, since callers receive a value in both cases.
        EXPECT_TRUE(Near(hit, c.hit, kTol));
    }
}

TEST(MathUtilGeometryTest, RayCastTriangle)
{
    // The triangle lies in the plane y = 0, with its right angle at the origin and its long edge
    // along x + z = 4.
    const BXVector3 a(0.0f, 0.0f, 0.0f);
    const BXVector3 b(4.0f, 0.0f, 0.0f);
    const BXVector3 c(0.0f, 0.0f, 4.0f);
    struct Case {
        const char* name;
        BXVector3 start;
        BXVector3 segment;
        // The third corner varies by row, so that one row can put the three corners on a single
        // line.
        BXVector3 c2;
        // The rows tell four outcomes apart: 3 for a hit, 2 for a segment lying in the plane, 1
        // for a triangle without area and 0 for a miss. A caller that only checks for nonzero
        // would take 1 and 2 for hits.
        int result;
        BXVector3 hit;
    };
    // Unlike the box test, this one stops at the segment's end. Only result 3 stores the crossing
    // point; the other results store start plus segment, as in the row that stops short: 2 - 1
    // leaves y at 1.
    const std::vector<Case> cases = {
        {"hit", {1.0f, 2.0f, 1.0f}, {0.0f, -4.0f, 0.0f}, c, 3, {1.0f, 0.0f, 1.0f}},
        {"ends on it", {1.0f, 2.0f, 1.0f}, {0.0f, -2.0f, 0.0f}, c, 3, {1.0f, 0.0f, 1.0f}},
        {"stops short", {1.0f, 2.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, c, 0, {1.0f, 1.0f, 1.0f}},
        {"beside", {3.0f, 2.0f, 3.0f}, {0.0f, -4.0f, 0.0f}, c, 0, {3.0f, -2.0f, 3.0f}},
        {"in plane", {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, c, 2, {2.0f, 0.0f, 1.0f}},
        {"parallel above", {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, c, 0, {2.0f, 1.0f, 1.0f}},
        {"degenerate", {1.0f, 2.0f, 1.0f}, {0.0f, -4.0f, 0.0f}, {8.0f, 0.0f, 0.0f}, 1, {1.0f, -2.0f, 1.0f}},
    };
    for (const Case& k : cases) {
        BXVector3 hit;
        EXPECT_EQ(MathUtil::RayCastTriangle(k.start, k.segment, a, b, k.c2, hit), k.result) << k.name;
        EXPECT_TRUE(Near(hit, k.hit, kTol)) << k.name;
    }
}

TEST(MathUtilGeometryTest, SegmentSegmentIntersect)
{
    BXVector2 point;
    // These receive the position of the crossing as a fraction of the first and of the second
    // segment.
    float ta = -1.0f;
    float tb = -1.0f;
    EXPECT_TRUE(MathUtil::SegmentSegmentIntersect({0, 0}, {4, 4}, {0, 4}, {4, 0}, &point, &ta, &tb));
    EXPECT_TRUE(Near(point, BXVector2(2.0f, 2.0f), kTol));
    EXPECT_FLOAT_EQ(ta, 0.5f);
    EXPECT_FLOAT_EQ(tb, 0.5f);
    // Touching at an end point.
    EXPECT_TRUE(MathUtil::SegmentSegmentIntersect({0, 0}, {2, 0}, {2, 0}, {2, 3}, &point, &ta, &tb));
    // The shared point (2, 0) is the end of the first segment and the start of the second, so end
    // points count as part of a segment.
    EXPECT_FLOAT_EQ(ta, 1.0f);
    EXPECT_FLOAT_EQ(tb, 0.0f);
    // Parallel segments have no single crossing, and the outputs are optional: null is accepted
    // here and also on a hit, as the last check shows.
    EXPECT_FALSE(MathUtil::SegmentSegmentIntersect({0, 0}, {2, 0}, {0, 1}, {2, 1}, nullptr, nullptr, nullptr));
    // The carrying lines meet at (3, 3), but that is three times the length of the first segment.
    EXPECT_FALSE(MathUtil::SegmentSegmentIntersect({0, 0}, {1, 1}, {3, 0}, {3, 5}, nullptr, nullptr, nullptr));
    EXPECT_TRUE(MathUtil::SegmentSegmentIntersect({0, 0}, {4, 4}, {0, 4}, {4, 0}, nullptr, nullptr, nullptr));
}

TEST(MathUtilGeometryTest, CircleCircleIntersect)
{
    struct Case {
        BXVector2 c0;
        float r0;
        BXVector2 c1;
        float r1;
        uint8_t result;
        BXVector2 first;
        BXVector2 second;
    };
    // Two unit circles whose centres are 1 apart meet halfway at x = 0.5, at heights of plus and
    // minus sqrt(1 - 0.25), about 0.866.
    const float h = std::sqrt(3.0f) * 0.5f;
    // Touching circles count as crossing and give the same point twice. The third row is inside
    // because the radii differ by 4, more than the centre distance of 1.
    const std::vector<Case> cases = {
        {{0, 0}, 1.0f, {1, 0}, 1.0f, CircleIntersectInfo::kCrossing, {0.5f, -h}, {0.5f, h}},
        {{0, 0}, 1.0f, {0, 0}, 1.0f, CircleIntersectInfo::kCoincident, {}, {}},
        {{0, 0}, 5.0f, {1, 0}, 1.0f, CircleIntersectInfo::kInside, {}, {}},
        {{0, 0}, 1.0f, {5, 0}, 1.0f, CircleIntersectInfo::kSeparate, {}, {}},
        {{0, 0}, 1.0f, {2, 0}, 1.0f, CircleIntersectInfo::kCrossing, {1, 0}, {1, 0}}, // tangent
    };
    for (const Case& c : cases) {
        CircleIntersectInfo info;
        // The preset differs from every expected point, so rows without a crossing prove that the
        // function clears it to zero.
        info.mFirst = BXVector2(9.0f, 9.0f);
        const bool crossing = MathUtil::CircleCircleIntersect(c.c0, c.r0, c.c1, c.r1, &info);
        EXPECT_EQ(info.muiResult, c.result);
        // The return value is true for crossing alone: coincident circles share their points, yet
        // return false.
        EXPECT_EQ(crossing, c.result == CircleIntersectInfo::kCrossing);
        EXPECT_TRUE(Near(info.mFirst, c.first, kTol));
        EXPECT_TRUE(Near(info.mSecond, c.second, kTol));
    }
    EXPECT_FALSE(MathUtil::CircleCircleIntersect({0, 0}, 1.0f, {5, 0}, 1.0f, nullptr));
}

TEST(MathUtilGeometryTest, TangentCirclesNeverGiveNaN)
{
    // Circles whose rounding puts r0^2 - a^2 just below zero.
    TestRandom random(37);
    for (int i = 0; i < 200; ++i) {
        const BXVector2 c0(random.Next(-100.0f, 100.0f), random.Next(-100.0f, 100.0f));
        const BXVector2 c1(random.Next(-100.0f, 100.0f), random.Next(-100.0f, 100.0f));
        const float r0 = random.Next(0.1f, 50.0f);
        const float d = (c1 - c0).Length();
        // The radii add up to the centre distance apart from rounding, so the circles just touch.
        // When r0 exceeds d this radius is negative, and the same check for NaN applies.
        const float r1 = d - r0;
        CircleIntersectInfo info;
        // The return value is ignored because rounding may put a pair on either side of touching.
        MathUtil::CircleCircleIntersect(c0, r0, c1, r1, &info);
        EXPECT_FALSE(std::isnan(info.mFirst.x) || std::isnan(info.mFirst.y) || std::isnan(info.mSecond.x) ||
                     std::isnan(info.mSecond.y));
    }
}

TEST(MathUtilGeometryTest, Barycentric)
{
    const BXVector2 a(0, 0);
    const BXVector2 b(4, 0);
    const BXVector2 c(0, 4);
    EXPECT_TRUE(Near(MathUtil::GetTriangleBarycentricCoordinate(a, b, c, a), BXVector3(1, 0, 0), kTol));
    // The weights belong to a, b and c in that order: 0.25 of b gives x = 1, 0.5 of c gives y = 2,
    // and a takes the remaining 0.25.
    EXPECT_TRUE(Near(MathUtil::GetTriangleBarycentricCoordinate(a, b, c, {1, 2}), BXVector3(0.25f, 0.25f, 0.5f), kTol));
    // Outside the triangle the weights still add up to 1, and the negative one belongs to the
    // corner across the edge that was passed.
    EXPECT_TRUE(Near(MathUtil::GetTriangleBarycentricCoordinate(a, b, c, {4, 4}), BXVector3(-1, 1, 1), kTol));
    // These corners share one line, so there is no area to divide by; FLT_MAX in each component
    // marks that.
    const BXVector3 degenerate = MathUtil::GetTriangleBarycentricCoordinate(a, b, {8, 0}, {1, 1});
    EXPECT_EQ(degenerate, BXVector3(FLT_MAX, FLT_MAX, FLT_MAX));
}

TEST(MathUtilGeometryTest, SegmentPointDistance)
{
    struct Case {
        BXVector3 p;
        BXVector3 distance;
        float t;
    };
    const BXVector3 s0(0, 0, 0);
    const BXVector3 s1(4, 0, 0);
    // The vector runs from the closest point of the segment to p, and t is held within 0 and 1: x
    // = 6 lies past the end, so the vector starts at (4, 0, 0). In the last row 1 of 4 gives t =
    // 0.25.
    const std::vector<Case> cases = {
        {{-1, 1, 0}, {-1, 1, 0}, 0.0f},
        {{6, 0, 2}, {2, 0, 2}, 1.0f},
        {{1, 3, 0}, {0, 3, 0}, 0.25f},
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        EXPECT_TRUE(Near(MathUtil::GetDistanceVectorBetweenSegmentAndPoint(s0, s1, c.p, &t), c.distance, kTol));
        EXPECT_FLOAT_EQ(t, c.t);
        // The segment lies on the X axis, so dropping z leaves x and y of the answer unchanged;
        // this overload also runs without a place to store t.
        const BXVector2 flat = MathUtil::GetDistanceVectorBetweenSegmentAndPoint(BXVector2(0, 0), BXVector2(4, 0),
                                                                                 BXVector2(c.p.x, c.p.y), nullptr);
        EXPECT_TRUE(Near(flat, BXVector2(c.distance.x, c.distance.y), kTol));
    }
}

// The squared distance between two segments by dense sampling of both.
float SampledSquaredDistance(const BXVector2& a0, const BXVector2& a1, const BXVector2& b0, const BXVector2& b1)
{
    constexpr int kSamples = 400;
    float best = FLT_MAX;
    // The loop includes both end points. Segments that do not cross are closest at an end point of
    // one of them, so sampling is then exact up to rounding.
    for (int i = 0; i <= kSamples; ++i) {
        const BXVector2 p = a0 + (a1 - a0) * (static_cast<float>(i) / kSamples);
        float t = 0.0f;
        best = std::min(best, MathUtil::GetDistanceVectorBetweenSegmentAndPoint(b0, b1, p, &t).SquaredLength());
    }
    // The roles are swapped because that end point may belong to either segment.
    for (int i = 0; i <= kSamples; ++i) {
        const BXVector2 p = b0 + (b1 - b0) * (static_cast<float>(i) / kSamples);
        float t = 0.0f;
        best = std::min(best, MathUtil::GetDistanceVectorBetweenSegmentAndPoint(a0, a1, p, &t).SquaredLength());
    }
    return best;
}

TEST(MathUtilGeometryTest, SegmentSegmentDistanceMatchesSampling)
{
    TestRandom random(41);
    for (int i = 0; i < 100; ++i) {
        const BXVector2 a0(random.Next(-5, 5), random.Next(-5, 5));
        const BXVector2 a1(random.Next(-5, 5), random.Next(-5, 5));
        BXVector2 b0(random.Next(-5, 5), random.Next(-5, 5));
        BXVector2 b1(random.Next(-5, 5), random.Next(-5, 5));
        // Random segments are practically never parallel, so every fourth case is made so. The
        // second start slides by up to one length of the first either way, which gives overlapping
        // and separated pairs.
        if (i % 4 == 0) {
            // Parallel to the first, shifted.
            const BXVector2 shift(random.Next(-3, 3), random.Next(-3, 3));
            b0 = a0 + shift + (a1 - a0) * random.Next(-1, 1);
            b1 = b0 + (a1 - a0) * random.Next(0.2f, 2.0f);
        }
        const float exact = MathUtil::GetShortestSquaredDistanceBetweenSegments(a0, a1, b0, b1);
        const float sampled = SampledSquaredDistance(a0, a1, b0, b1);
        // Each sample is a real pair of points, so the true minimum cannot exceed the sampled one
        // by more than rounding.
        EXPECT_LE(exact, sampled + 1e-3f) << "case " << i;
        // Crossing segments have distance 0, but a sample may just miss the crossing. A segment
        // here is at most about 14.1 long, so samples are up to 0.035 apart and the error stays
        // below 0.05.
        EXPECT_NEAR(std::sqrt(exact), std::sqrt(sampled), 0.05f) << "case " << i;
    }
    // These segments run side by side, 2 apart; the next pair lies on one line with a gap from 4
    // to 6. Both give 2 squared.
    EXPECT_FLOAT_EQ(MathUtil::GetShortestSquaredDistanceBetweenSegments({0, 0}, {4, 0}, {1, 2}, {3, 2}), 4.0f);
    EXPECT_FLOAT_EQ(MathUtil::GetShortestSquaredDistanceBetweenSegments({0, 0}, {4, 0}, {6, 0}, {9, 0}), 4.0f);
}

TEST(MathUtilGeometryTest, WorldToVirtualScreen)
{
    VirtualCamData camera;
    camera.mPosition = BXVector3(0.0f, 0.0f, -10.0f);
    camera.mRight = BXVector3::sUnitX;
    camera.mUp = BXVector3::sUnitY;
    camera.mAt = BXVector3::sUnitZ;
    // Half of this angle has a tangent of 1, so the view reaches as far up and down as it is deep,
    // and the aspect doubles that sideways.
    camera.mfFOV = kHalfPi;
    camera.mfAspect = 2.0f;
    BXVector2 screen;
    MathUtil::WorldToVirtualScreen(camera, BXVector3(0.0f, 0.0f, 5.0f), screen, nullptr);
    // Screen coordinates run from 0 to 1 with the origin at the top left, so a point straight
    // ahead lands at 0.5.
    EXPECT_TRUE(Near(screen, BXVector2(0.5f, 0.5f), kTol));
    // At depth 10 the view spans 20 across and 10 up and down.
    MathUtil::WorldToVirtualScreen(camera, BXVector3(-20.0f, 10.0f, 0.0f), screen, nullptr);
    EXPECT_TRUE(Near(screen, BXVector2(0.0f, 0.0f), kTol));
    MathUtil::WorldToVirtualScreen(camera, BXVector3(10.0f, -5.0f, 0.0f), screen, nullptr);
    // 10 of the half width 20 moves x by a quarter of the screen; 5 down of the half height 10
    // moves y by a quarter, and y grows downward.
    EXPECT_TRUE(Near(screen, BXVector2(0.75f, 0.75f), kTol));
    // A given direction replaces the point, which is why 99 has no effect. It runs from the point
    // to the camera: (10, -5, 0) to (0, 0, -10), hence the same screen position as before.
    const BXVector3 direction(-10.0f, 5.0f, -10.0f);
    MathUtil::WorldToVirtualScreen(camera, BXVector3(99.0f, 99.0f, 99.0f), screen, &direction);
    EXPECT_TRUE(Near(screen, BXVector2(0.75f, 0.75f), kTol));
}

TEST(MathUtilGeometryTest, GetDirectionFromCamera)
{
    // A camera looking horizontally along +Z.
    const BXMatrix3& camera = BXMatrix3::sIdentity;
    struct Case {
        const char* name;
        BXVector3 normal;
        float x;
        float y;
        BXVector3 expected;
    };
    // x is the sideways input and y the forward one. The result has unit length whatever the size
    // of the input, so (2, 2) gives 0.7071 on both axes, and it lies along the surface described
    // by the normal.
    const std::vector<Case> cases = {
        {"no input", BXVector3::sUnitY, 0.0f, 0.0f, BXVector3::sZero},
        {"ground forward", BXVector3::sUnitY, 0.0f, 1.0f, BXVector3::sUnitZ},
        {"ground right", BXVector3::sUnitY, 1.0f, 0.0f, BXVector3::sUnitX},
        {"ground, both", BXVector3::sUnitY, 2.0f, 2.0f, BXVector3(0.70710677f, 0.0f, 0.70710677f)},
        // A wall facing the camera (at most aligned): forward climbs up.
        {"facing wall forward", BXVector3::sUnitInvZ, 0.0f, 1.0f, BXVector3::sUnitY},
        {"facing wall right", BXVector3::sUnitInvZ, 1.0f, 0.0f, BXVector3::sUnitX},
        // A wall on the right (right most aligned): right runs along -at.
        {"side wall right", BXVector3::sUnitInvX, 1.0f, 0.0f, BXVector3::sUnitInvZ},
        {"side wall forward", BXVector3::sUnitInvX, 0.0f, 1.0f, BXVector3::sUnitY},
        {"ceiling forward", BXVector3::sUnitInvY, 0.0f, 1.0f, BXVector3::sUnitZ},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(MathUtil::GetDirectionFromCamera(camera, c.normal, c.x, c.y), c.expected, kTol)) << c.name;

    // Pitched down under a sloping ceiling, forward turns back toward the
    // camera so that it stays forward on screen.
    BXMatrix3 pitched;
    pitched.FromAtAndWantedUp(BXVector3(0.0f, -0.5f, 1.0f), BXVector3::sUnitY);
    const BXVector3 slope(0.0f, -0.6f, -0.8f);
    // Both (0, 0.8, -0.6) and its reverse lie along the slope. This camera's up direction is
    // parallel to (0, 1, 0.5), and 0.8 - 0.3 is positive, so the expected one points up on screen.
    EXPECT_TRUE(Near(MathUtil::GetDirectionFromCamera(pitched, slope, 0.0f, 1.0f), BXVector3(0.0f, 0.8f, -0.6f), kTol));
}

} // namespace

} // namespace MathUtilGeometryTest_cpp
