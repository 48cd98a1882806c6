// Ray, query-sphere and arc tests of spheres, swept spheres, boxes and hulls.
#include <functional>
#include <optional>

#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PSSphereCastOut.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"
#include "PSHullFixture.h"
#include "PSShapeTestSupport.h"

namespace PSShapeQueryTest_cpp {

namespace {

using namespace PSShapeTestSupport;

// With this flag a ray starting inside reports the nearest surface point; without it, the start
// itself.
constexpr uint32_t kPushOut = PSRayIntersectionIn::kFlagPushOutStart;
// With this flag a thick ray reports the point on the shape instead of the place where the ray's
// centre stops.
constexpr uint32_t kSurface = PSRayIntersectionIn::kFlagSurfacePoint;

// The fraction is measured along the whole ray vector: 0 is the start, 1 is start + vector.
struct Hit {
    float fraction;
    BUVector3 point;
    BUVector3 normal;
};

// An empty expected value means a miss. The vector's length is the ray's reach, so a shape lying
// beyond it is missed as well.
struct RayCase {
    const char* name;
    BUVector3 start;
    BUVector3 vector;
    float radius;
    uint32_t flags;
    std::optional<Hit> expected;
};

void RunRays(PSShape& shape, const RayCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const RayCase& c = cases[i];
        SCOPED_TRACE(c.name);
        PSRayIntersectIn in;
        in.start = c.start;
        in.rayVector = c.vector;
        in.radius = c.radius;
        in.flags = c.flags;
        PSRayIntersectOut out;
        // Goes in as the best fraction so far and comes out as the hit's. Starting at 1 allows the
        // full length of the ray, and a miss has to leave it at 1.
        float fraction = 1.0f;
        const bool hit = shape.TestColPrimRayIntersection(in, out, fraction);
        // A mismatch leaves RunRays, so the remaining cases of that list are not run. The check
        // also keeps the reads of expected below from touching an empty optional.
        ASSERT_EQ(hit, c.expected.has_value());
        if (!hit) {
            EXPECT_EQ(fraction, 1.0f);
            continue;
        }
        EXPECT_NEAR(fraction, c.expected->fraction, 1e-5f);
        ExpectNear(out.point, c.expected->point, 1e-5f);
        ExpectNear(out.normal, c.expected->normal, 1e-5f);
    }
}

// The point and normal are compared only when both fill and touches are set, so the other cases
// leave them empty.
struct CastCase {
    const char* name;
    BUVector3 centre;
    float radius;
    bool fill;
    bool touches;
    BUVector3 point;
    BUVector3 normal;
};

void RunCasts(PSShape& shape, const CastCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const CastCase& c = cases[i];
        SCOPED_TRACE(c.name);
        PSSphereCastIn in = {};
        in.centre = c.centre;
        in.radius = c.radius;
        in.flags = c.fill ? PSSphereCastIn::kFlagFillContact : 0;
        PSSphereCastOut out = {};
        ASSERT_EQ(shape.TestColPrimSphereCast(in, &out), c.touches);
        if (c.touches && c.fill) {
            ExpectNear(out.point, c.point, 1e-5f);
            ExpectNear(out.normal, c.normal, 1e-5f);
        }
    }
}

class PSShapeQueryTest : public ::testing::Test {
protected:
    void SetUp() override { InitPools(); }
};

} // namespace

// Unit sphere at the origin.
TEST_F(PSShapeQueryTest, RayAgainstSphere)
{
    PSColSphere sphere;
    sphere.boundingRadius = 1.0f;
    sphere.PrecalcData(nullptr, nullptr, Identity(), false);
    // The sphere is met after 2 of 6 units, hence 1/3. The thick ray already stops with its centre
    // 1.5 from the origin, so 1.5 / 6 = 0.25. A start inside gives fraction 0 with the normal
    // pointing outwards from the centre; at the centre itself there is no such direction, and the
    // normal opposes the ray.
    const RayCase cases[] = {
        {"through the middle", {-3, 0, 0}, {6, 0, 0}, 0.0f, 0, Hit{1.0f / 3.0f, {-1, 0, 0}, {-1, 0, 0}}},
        {"passing by", {-3, 2, 0}, {6, 0, 0}, 0.0f, 0, std::nullopt},
        {"short of it", {-3, 0, 0}, {1, 0, 0}, 0.0f, 0, std::nullopt},
        {"from inside", {0.5f, 0, 0}, {1, 0, 0}, 0.0f, 0, Hit{0.0f, {0.5f, 0, 0}, {1, 0, 0}}},
        {"from inside, pushed out", {0.5f, 0, 0}, {1, 0, 0}, 0.0f, kPushOut, Hit{0.0f, {1, 0, 0}, {1, 0, 0}}},
        {"from the centre: against the ray", {0, 0, 0}, {0, 2, 0}, 0.0f, 0, Hit{0.0f, {0, 0, 0}, {0, -1, 0}}},
        {"thick ray, surface point", {-3, 0, 0}, {6, 0, 0}, 0.5f, kSurface, Hit{0.25f, {-1, 0, 0}, {-1, 0, 0}}},
    };
    RunRays(sphere, cases, std::size(cases));
}

TEST_F(PSShapeQueryTest, RayBeyondTheBestFractionLeavesTheResultAlone)
{
    PSColSphere sphere;
    sphere.boundingRadius = 1.0f;
    sphere.PrecalcData(nullptr, nullptr, Identity(), false);
    PSRayIntersectIn in;
    in.start = BUVector3(-3, 0, 0);
    in.rayVector = BUVector3(6, 0, 0);
    PSRayIntersectOut out;
    // A marker value that a rejected hit must not overwrite.
    out.point = BUVector3(7, 7, 7);
    // This ray would hit at 1/3, which is later than the 0.2 already known, so it has to count as
    // a miss.
    float fraction = 0.2f;
    EXPECT_FALSE(sphere.TestColPrimRayIntersection(in, out, fraction));
    EXPECT_EQ(fraction, 0.2f);
    EXPECT_EQ(out.point, BUVector3(7, 7, 7));
}

// Upright capsule at the origin: segment y in [-1, 1], radius 0.5.
TEST_F(PSShapeQueryTest, RayAgainstSweptSphere)
{
    PSColSweptSphere capsule;
    capsule.localRadius = 0.5f;
    capsule.localHalfHeight = 1.0f;
    capsule.PrecalcData(nullptr, nullptr, Identity(), false);
    // The slanting ray passes 0.3 above the upper end point (0, 1, 0), so it meets the end sphere
    // at x = -sqrt(0.25 - 0.09) = -0.4, after 2.6 of 6 units. Dividing the offset (-0.4, 0.3) by
    // the radius 0.5 gives the normal (-0.8, 0.6).
    const RayCase cases[] = {
        {"side of the cylinder", {-3, 0.5f, 0}, {6, 0, 0}, 0.0f, 0, Hit{2.5f / 6.0f, {-0.5f, 0.5f, 0}, {-1, 0, 0}}},
        {"along the axis onto the end", {0, 3, 0}, {0, -6, 0}, 0.0f, 0, Hit{0.25f, {0, 1.5f, 0}, {0, 1, 0}}},
        {"slanting onto the end sphere",
         {-3, 1.3f, 0},
         {6, 0, 0},
         0.0f,
         0,
         Hit{2.6f / 6.0f, {-0.4f, 1.3f, 0}, {-0.8f, 0.6f, 0}}},
        {"from inside the cylinder", {0.2f, 0, 0}, {1, 0, 0}, 0.0f, 0, Hit{0.0f, {0.2f, 0, 0}, {1, 0, 0}}},
        {"passing above", {-3, 1.6f, 0}, {6, 0, 0}, 0.0f, 0, std::nullopt},
    };
    RunRays(capsule, cases, std::size(cases));
}

// A capsule of no length is a sphere at its centre for rays and query spheres.
TEST_F(PSShapeQueryTest, CapsuleOfNoLengthActsAsASphere)
{
    PSColSweptSphere capsule;
    capsule.localRadius = 0.5f;
    // Both ends of the segment coincide, so the axis has no direction that a ray or distance test
    // could divide by or normalise.
    capsule.localHalfHeight = 0.0f;
    capsule.PrecalcData(nullptr, nullptr, Identity(), false);
    const RayCase rays[] = {
        {"through the middle", {-3, 0, 0}, {6, 0, 0}, 0.0f, 0, Hit{2.5f / 6.0f, {-0.5f, 0, 0}, {-1, 0, 0}}},
        {"passing by", {-3, 1, 0}, {6, 0, 0}, 0.0f, 0, std::nullopt},
    };
    RunRays(capsule, rays, std::size(rays));
    // The centres are 0.9 apart and the radii add up to 1, so they overlap. The reported point is
    // the query sphere's centre pushed out to that sum, not a point on the capsule's surface.
    const CastCase casts[] = {
        {"overlapping", {0.9f, 0, 0}, 0.5f, true, true, {1, 0, 0}, {1, 0, 0}},
        {"far away", {5, 0, 0}, 0.5f, false, false, {}, {}},
    };
    RunCasts(capsule, casts, std::size(casts));
}

// Unit-half-extent box at the origin.
TEST_F(PSShapeQueryTest, RayAgainstBox)
{
    PSColBox box;
    box.localHalfExtents = BUVector3(1, 1, 1);
    box.PrecalcData(nullptr, nullptr, Identity(), false);
    // From (0.5, 0.2, 0) the face at x = 1 is 0.5 away and the one at y = 1 is 0.8 away, so the
    // start is pushed out along x. The thick ray stops at x = -1.2, after 1.8 of 6 units, and its
    // surface point is back at -1.
    const RayCase cases[] = {
        {"onto a face", {-3, 0.5f, 0}, {6, 0, 0}, 0.0f, 0, Hit{1.0f / 3.0f, {-1, 0.5f, 0}, {-1, 0, 0}}},
        {"down onto the top", {0.2f, 4, 0}, {0, -6, 0}, 0.0f, 0, Hit{0.5f, {0.2f, 1, 0}, {0, 1, 0}}},
        {"passing by", {-3, 1.5f, 0}, {6, 0, 0}, 0.0f, 0, std::nullopt},
        {"from inside, pushed out of the nearest face",
         {0.5f, 0.2f, 0},
         {1, 0, 0},
         0.0f,
         kPushOut,
         Hit{0.0f, {1, 0.2f, 0}, {1, 0, 0}}},
        {"thick ray, surface point", {-3, 0.5f, 0}, {6, 0, 0}, 0.2f, kSurface, Hit{0.3f, {-1, 0.5f, 0}, {-1, 0, 0}}},
    };
    RunRays(box, cases, std::size(cases));
}

TEST_F(PSShapeQueryTest, QuerySpheres)
{
    PSColSphere sphere;
    sphere.boundingRadius = 1.0f;
    sphere.PrecalcData(nullptr, nullptr, Identity(), false);
    // A centre distance equal to the sum of the radii does not count as a touch: 1.5 against 1 +
    // 0.5 gives none.
    const CastCase sphereCases[] = {
        {"overlapping", {1.2f, 0, 0}, 0.5f, true, true, {1.5f, 0, 0}, {1, 0, 0}},
        {"touching only", {1.5f, 0, 0}, 0.5f, false, false, {}, {}},
    };
    RunCasts(sphere, sphereCases, std::size(sphereCases));

    PSColSweptSphere capsule;
    capsule.localRadius = 0.5f;
    capsule.localHalfHeight = 1.0f;
    capsule.PrecalcData(nullptr, nullptr, Identity(), false);
    // The nearest point of the segment decides. Over the end it is (0, 1, 0), and the point lies
    // the summed radii of 1 above it, at y = 2. Beside, it is (0, -0.5, 0), which gives x = 1.
    const CastCase capsuleCases[] = {
        {"over the end", {0, 1.8f, 0}, 0.5f, true, true, {0, 2, 0}, {0, 1, 0}},
        {"beside", {0.9f, -0.5f, 0}, 0.5f, true, true, {1, -0.5f, 0}, {1, 0, 0}},
        {"apart", {0, 2.1f, 0}, 0.5f, false, false, {}, {}},
    };
    RunCasts(capsule, capsuleCases, std::size(capsuleCases));

    // A centre outside the box counts only when no contact is asked for.
    PSColBox box;
    box.localHalfExtents = BUVector3(1, 1, 1);
    box.PrecalcData(nullptr, nullptr, Identity(), false);
    // With the centre inside at x = 0.8 the nearest face is x = 1, and the point is one query
    // radius beyond it, at 1.5.
    const CastCase boxCases[] = {
        {"centre outside, overlapping", {1.2f, 0, 0}, 0.5f, false, true, {}, {}},
        {"centre outside, contact asked for", {1.2f, 0, 0}, 0.5f, true, false, {}, {}},
        {"centre inside", {0.8f, 0, 0}, 0.5f, true, true, {1.5f, 0, 0}, {1, 0, 0}},
        {"apart", {1.6f, 0, 0}, 0.5f, false, false, {}, {}},
    };
    RunCasts(box, boxCases, std::size(boxCases));

    // A hull reports only when asked for a contact; the answer's point is
    // where the query sphere's centre would just touch it.
    PSHullFixture::Hull hull(PSHullFixture::BoxVertices(BUVector3(1, 1, 1)), PSHullFixture::BoxFaces());
    hull.shape.PrecalcData(nullptr, nullptr, Identity(), false);
    // Much looser than the 1e-5 that RunCasts allows for the other shapes.
    const float tolerance = 1e-2f;
    struct HullCase {
        const char* name;
        BUVector3 centre;
        bool fill;
        bool touches;
        BUVector3 point;
        BUVector3 normal;
    };
    // Over the top, the centre moves straight up from 1.3 to 1.5, the face plus the radius, while
    // x and z stay as they were. In the last case the gap of 0.7 exceeds the radius.
    const HullCase hullCases[] = {
        {"overlapping, no contact asked for", {1.2f, 0, 0}, false, false, {}, {}},
        {"overlapping a side", {1.2f, 0, 0}, true, true, {1.5f, 0, 0}, {1, 0, 0}},
        {"overlapping the top", {0.3f, 1.3f, 0.2f}, true, true, {0.3f, 1.5f, 0.2f}, {0, 1, 0}},
        {"apart", {1.7f, 0, 0}, true, false, {}, {}},
    };
    for (const HullCase& c : hullCases) {
        SCOPED_TRACE(c.name);
        PSSphereCastIn in = {};
        in.centre = c.centre;
        in.radius = 0.5f;
        in.flags = c.fill ? PSSphereCastIn::kFlagFillContact : 0;
        PSSphereCastOut out = {};
        ASSERT_EQ(hull.shape.TestColPrimSphereCast(in, &out), c.touches);
        if (c.touches) {
            ExpectNear(out.point, c.point, tolerance);
            ExpectNear(out.normal, c.normal, tolerance);
        }
    }
}

namespace {

// The arc from a to b around c as the arc query builds it: the arc plane through c, and the two sector planes
// through c, each turned so that the other end lies on its negative side.
TestArcCircleCollisionIn MakeArc(const BUVector3& c, const BUVector3& a, const BUVector3& b)
{
    // The vector must not have zero length, since this divides by it.
    const auto unit = [](const BUVector3& v) { return v * (1.0f / v.Length()); };
    // Clearing the structure also leaves normalYLow and normalYHigh at zero; ArcAgainstBox sets
    // them later.
    TestArcCircleCollisionIn arc = {};
    arc.centre = c;
    arc.pointA = a;
    arc.pointB = b;
    arc.radius = (a - c).Length();
    // The ends and the centre must not lie on one line. For an arc of no angle or of half a circle
    // the cross product is zero and there is no plane to normalise.
    arc.planeNormal = unit((c - a) ^ (c - b));
    // Chosen so that normal.Dot(p) + distance is zero for points on the plane; the two sector
    // planes follow the same rule.
    arc.planeDistance = -arc.planeNormal.Dot(c);
    arc.sectorNormalA = unit(arc.planeNormal ^ (a - c));
    // The cross product may point either way, so its sign is settled by the other end. For the
    // quarter arc used below, the normal at A becomes (0, 0, -1) and the one at B (-1, 0, 0), so
    // the sector is where x and z are positive.
    if (arc.sectorNormalA.Dot(b - c) > 0.0f)
        arc.sectorNormalA = -arc.sectorNormalA;
    arc.sectorDistanceA = -arc.sectorNormalA.Dot(c);
    arc.sectorNormalB = unit(arc.planeNormal ^ (b - c));
    if (arc.sectorNormalB.Dot(a - c) > 0.0f)
        arc.sectorNormalB = -arc.sectorNormalB;
    arc.sectorDistanceB = -arc.sectorNormalB.Dot(c);
    return arc;
}

} // namespace

// A quarter arc of radius 5 in the y = 0 plane from (5, 0, 0) to (0, 0, 5), against a unit sphere.
TEST_F(PSShapeQueryTest, ArcAgainstSphere)
{
    const TestArcCircleCollisionIn arc = MakeArc(BUVector3(0, 0, 0), BUVector3(5, 0, 0), BUVector3(0, 0, 5));
    // The distance from the arc's centre to the sphere's nearest side, measured within the plane:
    // 3 * sqrt(2) - 1, about 3.243. The whole radius is taken off, although the sphere's centre is
    // 0.5 above the plane.
    const float inner = 3.0f * std::sqrt(2.0f) - 1.0f;
    // The direction to the sphere is the diagonal of x and z, so each coordinate is the distance
    // over sqrt(2), about 2.293.
    const float along = inner / std::sqrt(2.0f);
    // The sphere centred at (3, 0, -0.5) cuts the line from the centre to A in a chord of half
    // length sqrt(1 - 0.25). Its near end is at about 2.134.
    const float cut = 3.0f - std::sqrt(0.75f);
    struct Case {
        const char* name;
        BUVector3 centre;
        float best;
        bool touches;
        float distance;
        BUVector3 point;
    };
    // Distances count from the arc's centre, and a touch must beat the one passed in: 3.243 loses
    // to a known 1. The sphere beyond the arc begins at 6.5 - 1 = 5.5, outside the radius of 5. At
    // z = -1.5 the unit sphere does not reach the sector at all.
    const Case cases[] = {
        {"inside the sector", {3, 0.5f, 3}, 100.0f, true, inner, {along, 0, along}},
        {"inside, but a nearer touch is known", {3, 0.5f, 3}, 1.0f, false, 1.0f, {}},
        {"too far from the arc's plane", {3, 1.5f, 3}, 100.0f, false, 100.0f, {}},
        {"across the radius to A", {3, 0, -0.5f}, 100.0f, true, cut, {cut, 0, 0}},
        {"outside the sector", {3, 0, -1.5f}, 100.0f, false, 100.0f, {}},
        {"beyond the arc", {0, 0, 6.5f}, 100.0f, false, 100.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSColSphere sphere;
        sphere.boundingRadius = 1.0f;
        BUMatrix at = Identity();
        at.SetRow(3, c.centre);
        sphere.PrecalcData(nullptr, nullptr, at, false);
        // Passed in as the best distance so far; a miss must hand it back unchanged.
        float distance = c.best;
        BUVector3 point(9, 9, 9);
        ASSERT_EQ(sphere.TestArcIntersection(arc, distance, point), c.touches);
        EXPECT_NEAR(distance, c.distance, 1e-4f);
        if (c.touches)
            ExpectNear(point, c.point, 1e-4f);
    }
}

// The same quarter arc against triangles standing across its plane.
TEST_F(PSShapeQueryTest, ArcAgainstTriangle)
{
    const TestArcCircleCollisionIn arc = MakeArc(BUVector3(0, 0, 0), BUVector3(5, 0, 0), BUVector3(0, 0, 5));
    struct Case {
        const char* name;
        BUVector3 a, b, c;
        float best;
        bool touches;
        float distance;
        BUVector3 point;
    };
    // The first triangle crosses y = 0 between (-1, 0, 2) and (1, 0, 2). The part with x >= 0 is
    // inside the sector, and its point nearest the centre is (0, 0, 2), at distance 2. The last
    // triangle crosses between x = -3.5 and -2.5, wholly outside.
    const Case cases[] = {
        {"half inside the sector", {-2, -1, 2}, {2, -1, 2}, {0, 1, 2}, 100.0f, true, 2.0f, {0, 0, 2}},
        {"inside, a nearer touch known", {-2, -1, 2}, {2, -1, 2}, {0, 1, 2}, 1.0f, false, 1.0f, {}},
        {"wholly above the plane", {-2, 1, 2}, {2, 1, 2}, {0, 2, 2}, 100.0f, false, 100.0f, {}},
        {"outside the sector", {-4, -1, 2}, {-2, -1, 2}, {-3, 1, 2}, 100.0f, false, 100.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float distance = c.best;
        BUVector3 point(9, 9, 9);
        ASSERT_EQ(PSRequestUtils::TestArcVsTriangle(arc, c.a, c.b, c.c, distance, point), c.touches);
        EXPECT_NEAR(distance, c.distance, 1e-5f);
        if (c.touches)
            ExpectNear(point, c.point, 1e-5f);
    }
}

// A box standing across the arc's plane: its side faces cross it, nearest at the corner towards the centre;
// when the arc passes over faces whose normal has no y, nothing is met.
TEST_F(PSShapeQueryTest, ArcAgainstBox)
{
    // Not const, because the second half of the test narrows which faces count.
    TestArcCircleCollisionIn arc = MakeArc(BUVector3(0, 0, 0), BUVector3(5, 0, 0), BUVector3(0, 0, 5));
    PSColBox box;
    box.localHalfExtents = BUVector3(1, 1, 1);
    BUMatrix at = Identity();
    at.SetRow(3, BUVector3(3, 0, 3));
    box.PrecalcData(nullptr, nullptr, at, false);
    float distance = 100.0f;
    BUVector3 point;
    ASSERT_TRUE(box.TestArcIntersection(arc, distance, point));
    // The box covers 2 to 4 in x and z, so its corner towards the centre is at (2, 0, 2).
    EXPECT_NEAR(distance, 2.0f * std::sqrt(2.0f), 1e-5f);
    ExpectNear(point, BUVector3(2, 0, 2), 1e-5f);
    // The side faces have a normal y of 0, inside this range, and are now passed over. The top and
    // bottom faces stay at y = 1 and -1 and never cross the arc's plane, so no touch is left.
    arc.normalYLow = -0.5f;
    arc.normalYHigh = 0.5f;
    distance = 100.0f;
    EXPECT_FALSE(box.TestArcIntersection(arc, distance, point));
    EXPECT_EQ(distance, 100.0f);
}

// A hull answers an arc as the box around its vertices in world space: the
// same as a box shape of that size and place, turned faces included.
TEST_F(PSShapeQueryTest, ArcAgainstHullIsArcAgainstItsWorldBox)
{
    const TestArcCircleCollisionIn arc = MakeArc(BUVector3(0, 0, 0), BUVector3(5, 0, 0), BUVector3(0, 0, 5));
    struct Case {
        const char* name;
        BUMatrix place;
        BUVector3 boxHalf;
    };
    // The turn is 0.5 in radians, as the cosine and sine below show, unlike the degrees used in
    // the pair tests.
    BUMatrix turned = RotationZ(0.5f, BUVector3(3, 0, 3));
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    // Turning the unit box about z makes its world bounds cos + sin, about 1.357, in x and y,
    // while z stays 1. The box in the last case starts at (5, 0, 5), about 7.07 from the centre
    // and so past the radius of 5.
    const Case cases[] = {
        {"in the sector", Scaled(1.0f, BUVector3(3, 0, 3)), {1, 1, 1}},
        {"turned about z", turned, {c + s, s + c, 1}},
        {"beyond the arc", Scaled(1.0f, BUVector3(6, 0, 6)), {1, 1, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PSHullFixture::Hull hull(PSHullFixture::BoxVertices(BUVector3(1, 1, 1)), PSHullFixture::BoxFaces());
        hull.shape.PrecalcData(nullptr, nullptr, test.place, false);
        PSColBox box;
        box.localHalfExtents = test.boxHalf;
        // Only the position is taken from the hull's matrix, so the comparison box stays aligned
        // with the world axes even when the hull is turned.
        box.PrecalcData(nullptr, nullptr, Scaled(1.0f, test.place.GetRow(3)), false);
        float hullDistance = 100.0f;
        float boxDistance = 100.0f;
        BUVector3 hullPoint(9, 9, 9);
        BUVector3 boxPoint(9, 9, 9);
        const bool hullTouches = hull.shape.TestArcIntersection(arc, hullDistance, hullPoint);
        ASSERT_EQ(hullTouches, box.TestArcIntersection(arc, boxDistance, boxPoint));
        // Compared on a miss too, where both distances must still be the 100 they started with.
        EXPECT_NEAR(hullDistance, boxDistance, 1e-5f);
        if (hullTouches)
            ExpectNear(hullPoint, boxPoint, 1e-5f);
    }
}

} // namespace PSShapeQueryTest_cpp
