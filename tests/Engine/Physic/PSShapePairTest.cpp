// Pair tests of spheres, swept spheres and boxes: the contact point (on the
// other shape), the normal (from the other shape towards the receiver) and
// the distance, against hand-computed values.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "Engine/Physic/PSBoxClipping.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "PSManifoldTestSupport.h"

namespace PSShapePairTest_cpp {

namespace {

using PSManifoldTestSupport::ManifoldRig;
using namespace PSShapeTestSupport;

// For spheres and capsules a gap up to this size still leaves a contact, with a positive distance.
// Two unit spheres with centres 2.05 apart leave one at 0.05; at 2.2 the gap of 0.2 leaves none.
constexpr float kThreshold = 0.1f;
constexpr float kTolerance = 1e-4f;
const float kRoot2 = std::sqrt(2.0f);
const BUVector3 kUp(0.0f, 1.0f, 0.0f);

// One contact as the receiver sees it: a negative distance is overlap, zero is bare touching and a
// positive value is a gap.
struct Contact {
    BUVector3 pointOnOther;
    BUVector3 normal;
    float distance;
};

BUMatrix At(const BUVector3& position)
{
    BUMatrix m = Identity();
    m.SetRow(3, position);
    return m;
}

// The position is written after the turn, so the rotation cannot shift it and the shape turns
// about its own centre. Callers pass an axis of unit length.
BUMatrix Rotated(const BUVector3& axis, float degrees, const BUVector3& position)
{
    BUMatrix m = Identity();
    m.Rotate(axis, degrees * std::numbers::pi_v<float> / 180.0f);
    m.SetRow(3, position);
    return m;
}

void MakeSphere(PSColSphere& s, float radius, const BUVector3& centre)
{
    s.boundingRadius = radius;
    s.PrecalcData(nullptr, nullptr, At(centre), false);
}

// Writes the world-space fields directly instead of calling PrecalcData, so a test can point the
// segment in any direction. The segment runs from centre - halfAxis to centre + halfAxis: a half
// axis of (0, 1, 0) gives a segment two units long.
void MakeCapsule(PSColSweptSphere& c, float radius, const BUVector3& halfAxis, const BUVector3& centre)
{
    c.localRadius = radius;
    c.radius = radius;
    c.halfAxis = halfAxis;
    c.worldTransform = At(centre);
}

// The half extents have to be set before PrecalcData, which works out the placed box from them and
// the world matrix.
void MakeBox(PSColBox& b, const BUVector3& half, const BUMatrix& world)
{
    b.localHalfExtents = half;
    b.PrecalcData(nullptr, nullptr, world, false);
}

// Runs one pair test and reads back the single contact it left, if any.
template <class Receiver, class Other>
std::optional<Contact> RunPair(Receiver& receiver, Other& other)
{
    // A rig built for each call starts with an empty manifold, so the count below belongs to this
    // pair alone.
    ManifoldRig rig(kThreshold);
    PSCheckColPrimVsPrim info;
    info.manifold = rig.manifold;
    // The static types of the arguments pick the overload, so the receiver's own pair test runs
    // unswapped and worldPointB is the point on the other shape.
    receiver.CheckCollisionRB(&other, info);
    if (rig.Count() == 0)
        return std::nullopt;
    // EXPECT is used because ASSERT does not compile in a function that returns a value. With
    // several contacts the test is marked failed, yet the first one is still returned.
    EXPECT_EQ(rig.Count(), 1u);
    const PSManifoldPoint& p = rig.Point(0);
    return Contact{p.worldPointB, p.normal, p.distance};
}

void ExpectContact(const std::optional<Contact>& got, const std::optional<Contact>& expected, const char* name)
{
    SCOPED_TRACE(name);
    // ASSERT leaves just this helper, so the caller's loop still goes on to its next case. It also
    // guards the reads of expected below, which would be invalid on an empty optional.
    ASSERT_EQ(got.has_value(), expected.has_value()) << name;
    if (!got)
        return;
    ExpectNear(got->pointOnOther, expected->pointOnOther, kTolerance);
    ExpectNear(got->normal, expected->normal, kTolerance);
    EXPECT_NEAR(got->distance, expected->distance, kTolerance) << name;
}

class PSShapePairTest : public ::testing::Test {
protected:
    void SetUp() override { InitPools(); }
};

} // namespace

// Sphere of radius 1 against a sphere of radius 1 at the origin.
TEST_F(PSShapePairTest, SphereAgainstSphere)
{
    struct Case {
        const char* name;
        BUVector3 centre;
        std::optional<Contact> expected;
    };
    // The distance is the gap between the centres less both radii: 2.05 - 2 = 0.05, or 1.5 - 2 =
    // -0.5. With equal centres there is no direction to take a normal from, and the result is
    // pinned to straight up with the full depth of -2.
    const Case cases[] = {
        {"touching", {0, 2, 0}, Contact{{0, 1, 0}, kUp, 0.0f}},
        {"apart within the threshold", {0, 2.05f, 0}, Contact{{0, 1, 0}, kUp, 0.05f}},
        {"apart beyond the threshold", {0, 2.2f, 0}, std::nullopt},
        {"deep", {1.5f, 0, 0}, Contact{{1, 0, 0}, {1, 0, 0}, -0.5f}},
        {"same centre", {0, 0, 0}, Contact{{0, 1, 0}, kUp, -2.0f}},
    };
    for (const Case& c : cases) {
        PSColSphere a;
        PSColSphere b;
        MakeSphere(a, 1.0f, c.centre);
        MakeSphere(b, 1.0f, BUVector3(0, 0, 0));
        ExpectContact(RunPair(a, b), c.expected, c.name);
    }
}

// Sphere of radius 0.5 against an upright capsule (segment y in [-1, 1], radius 0.5).
TEST_F(PSShapePairTest, SphereAgainstSweptSphere)
{
    struct Case {
        const char* name;
        BUVector3 centre;
        std::optional<Contact> expected;
    };
    // The sphere is measured against the nearest point of the segment. Beyond the upper end that
    // is (0, 1, 0), so 1.05 - 1 = 0.05. On the axis the normal is up in both halves, but the
    // contact point goes half a unit towards the nearer end: 0.5 + 0.5 = 1 above, -0.5 - 0.5 = -1
    // below.
    const Case cases[] = {
        {"beside the axis", {1, 0.5f, 0}, Contact{{0.5f, 0.5f, 0}, {1, 0, 0}, 0.0f}},
        {"beyond the upper end", {0, 2.05f, 0}, Contact{{0, 1.5f, 0}, kUp, 0.05f}},
        {"too far beyond the end", {0, 2.2f, 0}, std::nullopt},
        {"on the axis, upper half", {0, 0.5f, 0}, Contact{{0, 1, 0}, kUp, -1.0f}},
        {"on the axis, lower half", {0, -0.5f, 0}, Contact{{0, -1, 0}, kUp, -1.0f}},
    };
    for (const Case& c : cases) {
        PSColSphere sphere;
        PSColSweptSphere capsule;
        MakeSphere(sphere, 0.5f, c.centre);
        MakeCapsule(capsule, 0.5f, kUp, BUVector3(0, 0, 0));
        ExpectContact(RunPair(sphere, capsule), c.expected, c.name);
    }
}

// Sphere of radius 0.5 against the unit-half-extent box at the origin, upright or turned 45 degrees about z.
TEST_F(PSShapePairTest, SphereAgainstBox)
{
    struct Case {
        const char* name;
        float boxTurn;
        BUVector3 centre;
        std::optional<Contact> expected;
    };
    // Over the edge the offset from (1, 1) is (0.3, 0.4), of length 0.5, which gives the normal
    // (0.6, 0.8) and distance 0. With the centre inside, the contact point is the centre itself
    // and the distance is minus the radius; the 0.7 up to the top face is not added. "Apart" has a
    // gap of 0.11, just over the threshold.
    const Case cases[] = {
        {"over the top face", 0.0f, {0.3f, 1.4f, 0}, Contact{{0.3f, 1, 0}, kUp, -0.1f}},
        {"over the edge", 0.0f, {1.3f, 1.4f, 0}, Contact{{1, 1, 0}, {0.6f, 0.8f, 0}, 0.0f}},
        {"centre inside", 0.0f, {0.2f, 0.3f, 0}, Contact{{0.2f, 0.3f, 0}, kUp, -0.5f}},
        {"apart", 0.0f, {0, 1.61f, 0}, std::nullopt},
        {"over the corner of a turned box", 45.0f, {0, kRoot2 + 0.4f, 0}, Contact{{0, kRoot2, 0}, kUp, -0.1f}},
    };
    for (const Case& c : cases) {
        PSColSphere sphere;
        PSColBox box;
        MakeSphere(sphere, 0.5f, c.centre);
        MakeBox(box, BUVector3(1, 1, 1), Rotated(BUVector3(0, 0, 1), c.boxTurn, BUVector3(0, 0, 0)));
        ExpectContact(RunPair(sphere, box), c.expected, c.name);
    }
}

// A box receiving a sphere hands the test to the sphere, swapped: the contact is stored with the box as body 0.
TEST_F(PSShapePairTest, BoxReceivingASphereStoresTheContactSwapped)
{
    PSColSphere sphere;
    PSColBox box;
    MakeSphere(sphere, 0.5f, BUVector3(0.3f, 1.4f, 0));
    MakeBox(box, BUVector3(1, 1, 1), Identity());
    ManifoldRig rig(kThreshold);
    PSCheckColPrimVsPrim info;
    info.manifold = rig.manifold;
    // The cast makes the call go through the base class dispatch, which is what does the swapping.
    // The sphere's lowest point is at 1.4 - 0.5 = 0.9, under the top face at 1, and the normal
    // points down from the sphere towards the box.
    static_cast<PSShape&>(box).CheckCollisionRB(&sphere, info);
    ASSERT_EQ(rig.Count(), 1u);
    ExpectNear(rig.Point(0).worldPointA, BUVector3(0.3f, 1, 0));
    ExpectNear(rig.Point(0).worldPointB, BUVector3(0.3f, 0.9f, 0));
    ExpectNear(rig.Point(0).normal, -kUp);
}

// Capsules of radius 0.5; A lies along x at the origin (segment x in [-1, 1]).
TEST_F(PSShapePairTest, SweptSphereAgainstSweptSphere)
{
    struct Case {
        const char* name;
        BUVector3 halfAxis;
        BUVector3 centre;
        std::optional<Contact> expected;
    };
    // Crossed above, the axes are 0.8 apart, so the distance is 0.8 - 1 = -0.2 and B's surface is
    // at 0.8 - 0.5 = 0.3. End to end, B's segment starts at 1.9, which is 0.9 from A's end:
    // distance -0.1 and a point at 1.9 - 0.5 = 1.4.
    const Case cases[] = {
        {"crossed above", {0, 0, 1}, {0, 0.8f, 0}, Contact{{0, 0.3f, 0}, -kUp, -0.2f}},
        {"crossed, apart within the threshold", {0, 0, 1}, {0, 1.05f, 0}, Contact{{0, 0.55f, 0}, -kUp, 0.05f}},
        {"crossed, apart beyond the threshold", {0, 0, 1}, {0, 1.2f, 0}, std::nullopt},
        {"end to end", {1, 0, 0}, {2.9f, 0, 0}, Contact{{1.4f, 0, 0}, {-1, 0, 0}, -0.1f}},
    };
    for (const Case& c : cases) {
        PSColSweptSphere a;
        PSColSweptSphere b;
        MakeCapsule(a, 0.5f, BUVector3(1, 0, 0), BUVector3(0, 0, 0));
        MakeCapsule(b, 0.5f, c.halfAxis, c.centre);
        ExpectContact(RunPair(a, b), c.expected, c.name);
    }
}

// Two parallel capsules side by side: any point of the overlap of their segments will do, the normal and
// distance are those of the gap.
TEST_F(PSShapePairTest, ParallelSweptSpheresSideBySide)
{
    PSColSweptSphere a;
    PSColSweptSphere b;
    MakeCapsule(a, 0.5f, BUVector3(1, 0, 0), BUVector3(0, 0, 0));
    MakeCapsule(b, 0.5f, BUVector3(1, 0, 0), BUVector3(0.5f, 1.05f, 0));
    const std::optional<Contact> got = RunPair(a, b);
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->distance, 0.05f, kTolerance);
    ExpectNear(got->normal, -kUp, kTolerance);
    EXPECT_NEAR(got->pointOnOther.y, 0.55f, kTolerance);
    // A's segment covers x in [-1, 1] and B's covers [-0.5, 1.5], so the shared stretch is [-0.5,
    // 1].
    EXPECT_GE(got->pointOnOther.x, -0.5f - kTolerance);
    EXPECT_LE(got->pointOnOther.x, 1.0f + kTolerance);
}

// Capsules against the unit-half-extent box at the origin: the line-box cases with two, one and no zero
// direction components, and an axis through the box.
TEST_F(PSShapePairTest, SweptSphereAgainstBox)
{
    // Gives the half axis (d, -d, 0) a length of 0.5, slanting down at 45 degrees across the box
    // edge.
    const float d = 0.5f / kRoot2;
    // The axis passes 0.3 * sqrt(2), about 0.424, from the edge. The value is therefore about
    // -0.024, and the case below negates it to expect a distance of +0.024.
    const float gap = 0.4f - 0.3f * kRoot2;
    struct Case {
        const char* name;
        float radius;
        BUVector3 halfAxis;
        BUVector3 centre;
        std::optional<Contact> expected;
    };
    // Lying flat, each point of the segment is equally near the face, and the expected contact is
    // at the end with positive x. The tilted capsule's lower end is centre - halfAxis = (-0.3,
    // 1.4, -0.1), so 0.4 - 0.35 = 0.05. With the axis through the box the distance is just minus
    // the radius.
    const Case cases[] = {
        {"lying flat over the top face", 0.25f, {0.5f, 0, 0}, {0, 1.3f, 0}, Contact{{0.5f, 1, 0}, kUp, 0.05f}},
        {"lying flat, beyond the threshold", 0.15f, {0.5f, 0, 0}, {0, 1.3f, 0}, std::nullopt},
        {"tilted, lower end over the face",
         0.35f,
         {0.3f, 0.2f, 0.1f},
         {0, 1.6f, 0},
         Contact{{-0.3f, 1, -0.1f}, kUp, 0.05f}},
        {"across the edge", 0.4f, {d, -d, 0}, {1.3f, 1.3f, 0}, Contact{{1, 1, 0}, {1 / kRoot2, 1 / kRoot2, 0}, -gap}},
        {"axis through the box", 0.25f, {0, 2, 0}, {0, 0, 0}, Contact{{0, 1, 0}, kUp, -0.25f}},
    };
    for (const Case& c : cases) {
        PSColSweptSphere capsule;
        PSColBox box;
        MakeCapsule(capsule, c.radius, c.halfAxis, c.centre);
        MakeBox(box, BUVector3(1, 1, 1), Identity());
        ExpectContact(RunPair(capsule, box), c.expected, c.name);
    }
}

// The line-box distance against a point sampling of the segment, for lines in every case.
TEST_F(PSShapePairTest, LineBoxDistanceMatchesSampling)
{
    // The half extents differ on each axis and the box is turned and moved, so a mix-up of axes or
    // spaces would show. The factor 1 / sqrt(14) brings (1, 2, 3) to unit length.
    PSColBox box;
    MakeBox(box, BUVector3(1, 0.5f, 2),
            Rotated(BUVector3(1, 2, 3) * (1.0f / std::sqrt(14.0f)), 30.0f, BUVector3(0.5f, -1, 2)));
    const BUVector3 directions[] = {{1, 2, 3}, {-1, 2, -3}, {1, 0, 0}, {0, -1, 0}, {1, -1, 0}, {0, 2, -1}};
    for (const BUVector3& dir : directions) {
        const BUVector3 start = box.PointFromBox(BUVector3(-3, 2.5f, -1));
        const BUVector3 end = start + dir * 6.0f;
        float u = 0.0f;
        BUVector3 b;
        const float got = PSColSweptSphere::SqrDistance(start, end, box, u, b);
        float best = 1e30f;
        // t runs from -1 to 2 in steps of 1/2000, so the samples go past both ends of start..end.
        // The result is thus compared with the distance to the longer line, and u need not lie
        // between 0 and 1.
        for (int i = -2000; i <= 4000; ++i) {
            const float t = static_cast<float>(i) / 2000.0f;
            BUVector3 q;
            best = std::fmin(best, PSColSweptSphere::SqrDistancePt(start + (end - start) * t, box, q));
        }
        EXPECT_NEAR(got, best, 2e-3f);
        BUVector3 q;
        // Checks that u belongs to the returned distance: the point at u must itself be that far
        // from the box.
        EXPECT_NEAR(PSColSweptSphere::SqrDistancePt(start + (end - start) * u, box, q), got, 2e-3f);
    }
}

namespace {

// Every contact the box pair test leaves, sorted by x then z.
std::vector<Contact> RunBoxes(PSColBox& a, PSColBox& b)
{
    ManifoldRig rig(kThreshold);
    PSCheckColPrimVsPrim info;
    info.manifold = rig.manifold;
    a.CheckCollisionRB(&b, info);
    std::vector<Contact> contacts;
    for (uint32_t i = 0; i < rig.Count(); ++i)
        contacts.push_back({rig.Point(i).worldPointB, rig.Point(i).normal, rig.Point(i).distance});
    // Contact order is not part of what is tested, so the expected lists have to be written in
    // this same order. z decides only when two x values are exactly equal.
    std::sort(contacts.begin(), contacts.end(), [](const Contact& l, const Contact& r) {
        return l.pointOnOther.x != r.pointOnOther.x ? l.pointOnOther.x < r.pointOnOther.x
                                                    : l.pointOnOther.z < r.pointOnOther.z;
    });
    return contacts;
}

} // namespace

// Unit-half-extent box A at the origin; B above it, overlapping by 0.1.
TEST_F(PSShapePairTest, BoxAgainstBox)
{
    const float r = 1.0f / kRoot2;
    struct Case {
        const char* name;
        BUVector3 halfB;
        BUMatrix worldA;
        BUMatrix worldB;
        std::vector<BUVector3> points;
    };
    // B's underside is at y = 0.9 in the face cases, for example 1.9 - 1, and the points are given
    // there even when B has the larger face. For crossed edges, A's top edge is at sqrt(2) and B's
    // bottom edge at sqrt(2) - 0.1, so the point is halfway. In the last case a tiny gap already
    // gives no contact, although it is far below the threshold.
    const Case cases[] = {
        {"face on face, offset: the corners of the overlap",
         {1, 1, 1},
         Identity(),
         At({0.5f, 1.9f, 0.5f}),
         {{-0.5f, 0.9f, -0.5f}, {-0.5f, 0.9f, 1}, {1, 0.9f, -0.5f}, {1, 0.9f, 1}}},
        {"small turned box on a face: its corners",
         {0.5f, 0.5f, 0.5f},
         Identity(),
         Rotated(kUp, 45.0f, {0, 1.4f, 0}),
         {{-r, 0.9f, 0}, {0, 0.9f, -r}, {0, 0.9f, r}, {r, 0.9f, 0}}},
        {"reference face on the other box",
         {2, 0.5f, 2},
         Identity(),
         At({0, 1.4f, 0}),
         {{-1, 0.9f, -1}, {-1, 0.9f, 1}, {1, 0.9f, -1}, {1, 0.9f, 1}}},
        {"crossed edges: one point midway",
         {1, 1, 1},
         Rotated({0, 0, 1}, 45.0f, {0, 0, 0}),
         Rotated({1, 0, 0}, 45.0f, {0, 2 * kRoot2 - 0.1f, 0}),
         {{0, kRoot2 - 0.05f, 0}}},
        {"apart by 2e-6", {1, 1, 1}, Identity(), At({0, 2.000002f, 0}), {}},
    };
    for (const Case& c : cases) {
        PSColBox a;
        PSColBox b;
        MakeBox(a, BUVector3(1, 1, 1), c.worldA);
        MakeBox(b, c.halfB, c.worldB);
        const std::vector<Contact> got = RunBoxes(a, b);
        // The sizes must agree before the loop indexes the expected points. A mismatch ends the
        // whole test here, not just this case.
        ASSERT_EQ(got.size(), c.points.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            ExpectNear(got[i].pointOnOther, c.points[i], kTolerance);
            ExpectNear(got[i].normal, -kUp, kTolerance);
            EXPECT_NEAR(got[i].distance, -0.1f, kTolerance) << c.name;
        }
    }
}

// Without contact response the boxes report a single touch and store nothing.
TEST_F(PSShapePairTest, BoxesWithoutResponseOnlyTouch)
{
    PSColBox a;
    PSColBox b;
    MakeBox(a, BUVector3(1, 1, 1), Identity());
    MakeBox(b, BUVector3(1, 1, 1), At({0.5f, 1.9f, 0.5f}));
    ManifoldRig rig(kThreshold);
    PSCheckColPrimVsPrim info;
    info.manifold = rig.manifold;
    // The boxes are placed as in the first case of BoxAgainstBox, which leaves four contacts; the
    // flag is what brings that to none.
    info.contactResponse = false;
    EXPECT_TRUE(a.CheckCollisionRB(&b, info));
    EXPECT_EQ(rig.Count(), 0u);
}

TEST(PSBoxClippingTest, QuadIsClippedByTheRectangle)
{
    const float half[2] = {1, 1};
    // Each point takes two floats, x then y, hence twice the largest point count.
    float out[kMaxRectQuadPoints * 2];
    // Nothing is cut off, so the corners must come back in the same order and exactly equal,
    // without rounding.
    const float inside[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    ASSERT_EQ(GetNbIntersectRectQuad(half, inside, out), 4u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], inside[i]);
    // A square turned 45 degrees and reaching 1.5 out: each corner cut off gives two points.
    const float diamond[8] = {0, -1.5f, 1.5f, 0, 0, 1.5f, -1.5f, 0};
    // The corner (0, -1.5) is cut at y = -1 into (-0.5, -1) and (0.5, -1). New points stay on the
    // diamond's edges, where |x| + |y| = 1.5, and that is what the loop checks.
    const unsigned n = GetNbIntersectRectQuad(half, diamond, out);
    ASSERT_EQ(n, 8u);
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_LE(std::fabs(out[i * 2]), 1.0f + 1e-6f);
        EXPECT_LE(std::fabs(out[i * 2 + 1]), 1.0f + 1e-6f);
        EXPECT_NEAR(std::fabs(out[i * 2]) + std::fabs(out[i * 2 + 1]), 1.5f, 1e-5f);
    }
    const float away[8] = {2, 2, 3, 2, 3, 3, 2, 3};
    EXPECT_EQ(GetNbIntersectRectQuad(half, away, out), 0u);
}

TEST(PSBoxClippingTest, CullPointsSpreadsAroundTheCentreFromTheFirst)
{
    // An octagon's eight points; four chosen from point 1 are every other one.
    float octagon[16];
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f;
        octagon[i * 2] = std::cos(a);
        octagon[i * 2 + 1] = std::sin(a);
    }
    unsigned chosen[8];
    // Four points out of a full turn are 90 degrees apart. Starting from point 1 at 45 degrees,
    // the wanted angles are 135, 225 and 315, which are points 3, 5 and 7.
    CullPoints(8, octagon, 4, 1, chosen);
    EXPECT_EQ(chosen[0], 1u);
    EXPECT_EQ(chosen[1], 3u);
    EXPECT_EQ(chosen[2], 5u);
    EXPECT_EQ(chosen[3], 7u);
    CullPoints(8, octagon, 1, 6, chosen);
    EXPECT_EQ(chosen[0], 6u);
    // Points on a line have no area: the mean is the centre and the choice still spreads.
    const float line[8] = {0, 0, 1, 0, 2, 0, 3, 0};
    // The mean is (1.5, 0), so points 0 and 1 lie to its left and 2 and 3 to its right. The second
    // choice is wanted opposite point 0; 2 and 3 fit equally well and the lower index is expected.
    CullPoints(4, line, 2, 0, chosen);
    EXPECT_EQ(chosen[0], 0u);
    EXPECT_EQ(chosen[1], 2u);
}

} // namespace PSShapePairTest_cpp
