// Moving spheres: against a point, a segment, and an environment triangle's
// face, edges and vertices.
#include <cmath>

#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSSphereSweepRecords.h"
#include "PSEnvColFixture.h"
#include "PSShapeTestSupport.h"

namespace PSSphereSweepTest_cpp {

namespace {

using namespace PSEnvColFixture;
using PSShapeTestSupport::ExpectNear;

// Sweeps are checked at three levels: the point and segment tests are called directly with filled
// records, and the triangle test goes through the sphere shape's CheckEnvCol. Times count in
// multiples of the motion vector, so a motion of length 4 that needs 1.5 units of travel makes
// contact at 0.375. The direct tests return a kSweep code, while CheckEnvCol returns 0 for no
// contact, 1 for a hit on the way and 2 for an overlap at the start.
const BUVector3 kUp(0.0f, 1.0f, 0.0f);

struct PointCase {
    const char* name;
    BUVector3 relPos;
    BUVector3 move;
    float maxTime;
    unsigned result;
    float time;
};

TEST(PSSphereSweepTest, SphereAgainstPoint)
{
    // The radius is 1 throughout. From x = -5 at speed 1 the sphere touches at x = -1, which is
    // time 4; with a limit of 2 the same time is still written but reported as beyond. Moving away
    // from x = 3, the path's entry at x = -1 lies at time -4, in the past.
    const PointCase cases[] = {
        {"overlapping at the start", BUVector3(0.5f, 0.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 1.0f, kSweepStartOverlap,
         0.0f},
        {"no motion", BUVector3(2.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f), 1.0f, kSweepNoHit, -1.0f},
        {"path misses", BUVector3(-3.0f, 2.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 10.0f, kSweepNoHit, -1.0f},
        {"moving away", BUVector3(3.0f, 0.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 10.0f, kSweepBehind, -4.0f},
        {"beyond the maximum time", BUVector3(-5.0f, 0.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 2.0f, kSweepBeyond,
         4.0f},
        {"hit", BUVector3(-5.0f, 0.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), 10.0f, kSweepHit, 4.0f},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PSSphereSphereColIn in{c.relPos, c.move, 1.0f, c.maxTime};
        // The start value shows whether the call writes a time: the two no-hit cases leave it at
        // -1.
        float time = -1.0f;
        EXPECT_EQ(PSShape::CheckSphereSphereCol(in, time), c.result);
        EXPECT_FLOAT_EQ(time, c.time);
    }
}

// A centre on the segment's line gives no direction: the normal falls back
// to a perpendicular of the segment, from the axis it is smallest on (ties
// to the later axis).
TEST(PSSphereSweepTest, CentreOnTheSegmentTakesThePerpendicularFallback)
{
    struct Case {
        BUVector3 axis;
        BUVector3 normal;
    };
    const Case cases[] = {
        {BUVector3(0.0f, 0.0f, 4.0f), BUVector3(0.0f, 1.0f, 0.0f)},
        {BUVector3(4.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 1.0f)},
        {BUVector3(0.0f, 3.0f, 3.0f), BUVector3(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        PSSphereVectorColIn in;
        // Half the axis puts the centre in the middle of the segment, at distance zero, so the
        // depth is the whole radius.
        in.relPos = c.axis * 0.5f;
        in.move = BUVector3(0.0f, 0.0f, 0.0f);
        in.radius = 0.5f;
        in.maxTime = 1.0f;
        in.axis = c.axis;
        PSSphereVectorColOut out;
        EXPECT_EQ(PSShape::CheckSphereSegmentCol(in, out, 0, 0.0f), kSweepSegmentOverlap);
        ExpectNear(out.normal, c.normal);
        EXPECT_FLOAT_EQ(out.depth, 0.5f);
        EXPECT_FLOAT_EQ(out.time, 0.0f);
    }
}

// A sphere coming along the segment's own line: the line test sees an
// overlap from the start, the end point decides the time.
TEST(PSSphereSweepTest, SphereMeetsTheSegmentEnd)
{
    PSSphereVectorColIn in;
    // The segment runs from z = 0 to 4. With radius 1 the contact comes at z = -1, two units on
    // from -3, so the time is 2 and a limit of 1 falls short of it.
    in.relPos = BUVector3(0.0f, 0.0f, -3.0f);
    in.move = BUVector3(0.0f, 0.0f, 1.0f);
    in.radius = 1.0f;
    in.maxTime = 10.0f;
    in.axis = BUVector3(0.0f, 0.0f, 4.0f);
    PSSphereVectorColOut out;
    ASSERT_EQ(PSShape::CheckSphereSegmentCol(in, out, 0, 0.0f), kSweepHit);
    EXPECT_FLOAT_EQ(out.time, 2.0f);
    ExpectNear(out.normal, BUVector3(0.0f, 0.0f, -1.0f));
    ExpectNear(out.travel, BUVector3(0.0f, 0.0f, 2.0f));
    in.maxTime = 1.0f;
    EXPECT_EQ(PSShape::CheckSphereSegmentCol(in, out, 0, 0.0f), kSweepBeyond);
}

class PSSphereEnvSweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PSShapeTestSupport::InitPools();
        mSphere.boundingRadius = 0.5f;
    }

    // The direction is passed unnormalised and its length acts as the speed. The point is
    // requested and its valid mark cleared first, so a mark found afterwards was set by this
    // sweep.
    unsigned Sweep(const BUVector3& from, const BUVector3& direction, float maxTime, PSCheckColOut& out,
                   uint32_t flags = 0)
    {
        mSphere.worldTransform = PSShapeTestSupport::Scaled(1.0f, from);
        mTriangle = Floor(flags);
        PSCheckColIn in;
        in.maxTime = maxTime;
        in.direction = direction;
        in.offset = BUVector3(0.0f, 0.0f, 0.0f);
        in.wantPoint = 1;
        out.pointValid = 0;
        return mSphere.CheckEnvCol(&mTriangle.data, in, out);
    }

    PSColSphere mSphere;
    PSEnvColTriangle mTriangle;
};

TEST_F(PSSphereEnvSweepTest, FallingOntoTheFace)
{
    PSCheckColOut out;
    ASSERT_EQ(Sweep(BUVector3(0.0f, 2.0f, 0.0f), BUVector3(0.0f, -4.0f, 0.0f), 1.0f, out), 1u);
    EXPECT_FLOAT_EQ(out.time, 0.375f);
    ExpectNear(out.normal, kUp);
    EXPECT_EQ(out.pointValid, 1u);
    ExpectNear(out.point, BUVector3(0.0f, 0.0f, 0.0f));
}

TEST_F(PSSphereEnvSweepTest, ReachingThePlaneJustBeyondTheMaximumTimeHitsAtIt)
{
    PSCheckColOut out;
    // The plane is reached at time 1.5.
    const float maxTime = 1.5f - 0.000005f;
    // The limit is 0.000005 short of the contact, which the tolerance accepts, and the reported
    // time is the limit itself. A limit of 1.4999 is 0.0001 short and misses.
    ASSERT_EQ(Sweep(BUVector3(0.0f, 2.0f, 0.0f), BUVector3(0.0f, -1.0f, 0.0f), maxTime, out), 1u);
    EXPECT_FLOAT_EQ(out.time, maxTime);
    EXPECT_EQ(Sweep(BUVector3(0.0f, 2.0f, 0.0f), BUVector3(0.0f, -1.0f, 0.0f), 1.4999f, out), 0u);
}

TEST_F(PSSphereEnvSweepTest, TouchingWithinTheToleranceOverlapsAtTheStart)
{
    PSCheckColOut out;
    ASSERT_EQ(Sweep(BUVector3(0.0f, 0.500005f, 0.0f), BUVector3(0.0f, -1.0f, 0.0f), 1.0f, out), 2u);
    EXPECT_FLOAT_EQ(out.time, 0.0f);
    ExpectNear(out.normal, kUp);
    EXPECT_NEAR(out.depth, 0.0f, 1e-5f);
}

TEST_F(PSSphereEnvSweepTest, NoContactWithoutMotionTowardsThePlane)
{
    PSCheckColOut out;
    EXPECT_EQ(Sweep(BUVector3(0.0f, 1.0f, 0.0f), BUVector3(4.0f, 0.0f, 0.0f), 1.0f, out), 0u) << "parallel";
    EXPECT_EQ(Sweep(BUVector3(0.0f, 1.0f, 0.0f), BUVector3(0.0f, 4.0f, 0.0f), 1.0f, out), 0u) << "away";
    EXPECT_EQ(Sweep(BUVector3(0.0f, -1.0f, 0.0f), BUVector3(0.0f, -4.0f, 0.0f), 1.0f, out), 0u) << "away, behind";
}

TEST_F(PSSphereEnvSweepTest, FallingPastAnEdgeTouchesIt)
{
    PSCheckColOut out;
    // The path runs 0.3 outside the edge at x = -1. With radius 0.5 the contact comes at height
    // 0.4, after a fall of 1.6 at speed 4, so the time is 0.4.
    ASSERT_EQ(Sweep(BUVector3(-1.3f, 2.0f, 0.0f), BUVector3(0.0f, -4.0f, 0.0f), 1.0f, out), 1u);
    EXPECT_NEAR(out.time, 0.4f, 1e-5f);
    ExpectNear(out.normal, BUVector3(-0.6f, 0.8f, 0.0f));
    ExpectNear(out.point, BUVector3(-1.0f, 0.0f, 0.0f));
}

// Beyond two edges the path must meet both edges' cylinders.
TEST_F(PSSphereEnvSweepTest, VertexRegionPathMissingOneEdgeCylinderMisses)
{
    PSCheckColOut out;
    // The path is 0.3 outside the edge at x = -1 but 0.7 outside the one at z = -1, more than the
    // radius of 0.5.
    EXPECT_EQ(Sweep(BUVector3(-1.3f, 2.0f, -1.7f), BUVector3(0.0f, -4.0f, 0.0f), 1.0f, out), 0u);
    // Near enough to both edges it touches the vertex.
    ASSERT_EQ(Sweep(BUVector3(-1.2f, 2.0f, -1.2f), BUVector3(0.0f, -4.0f, 0.0f), 1.0f, out), 1u);
    // The vertex is 0.2 away along both x and z, and 0.04 + 0.04 = 0.08 is taken from the squared
    // radius. The centre is then about 0.412 above the vertex, and doubling the offset divides it
    // by the radius to give a unit normal.
    const float rise = std::sqrt(0.25f - 0.08f);
    EXPECT_NEAR(out.time, (2.0f - rise) / 4.0f, 1e-5f);
    ExpectNear(out.normal, BUVector3(-0.2f, rise, -0.2f) * 2.0f);
}

TEST_F(PSSphereEnvSweepTest, StartOverlapBeyondAnEdgeTakesTheEdgeNormal)
{
    PSCheckColOut out;
    // Offsets of 0.3 and 0.4 put the centre exactly one radius from the edge, which counts as an
    // overlap of depth zero.
    ASSERT_EQ(Sweep(BUVector3(-1.3f, 0.4f, 0.0f), BUVector3(0.0f, -1.0f, 0.0f), 1.0f, out), 2u);
    EXPECT_FLOAT_EQ(out.time, 0.0f);
    ExpectNear(out.normal, BUVector3(-0.6f, 0.8f, 0.0f));
    EXPECT_NEAR(out.depth, 0.0f, 1e-5f);
    // With the centre 0.3 below the face the normal points down, to the centre's side, and the
    // depth is 0.5 - 0.3 = 0.2.
    ASSERT_EQ(Sweep(BUVector3(0.0f, -0.3f, 0.0f), BUVector3(0.0f, -1.0f, 0.0f), 1.0f, out), 2u);
    ExpectNear(out.normal, -kUp);
    EXPECT_NEAR(out.depth, 0.2f, 1e-6f);
}

} // namespace

} // namespace PSSphereSweepTest_cpp
