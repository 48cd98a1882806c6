/*
 * Checks the closest-point code for convex shapes, from reading stored hull bytes to contacts in a
 * manifold. RunPair gives two placed shapes to PSGJKPair, whose contacts go to a manifold held by
 * the returned PairRun, so contact and detector state can be read afterwards. Other tests drive
 * the lower layers by hand: a PSMinkowskiDiff is initialised first, PSGJK evaluates it, and PSEPA
 * starts from that result. Expected numbers come from plain geometry, with the collision margin
 * counted where it matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSEPA.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSGJKPair.h"
#include "PSHullFixture.h"
#include "PSManifoldTestSupport.h"

namespace PSGJKPairTest_cpp {

using namespace PSHullFixture;
using PSManifoldTestSupport::ManifoldRig;

namespace {

const BUVector3 kHalfCube(0.5f, 0.5f, 0.5f);
constexpr float kMargin = PSConvexPrim::kCollisionMargin;

void ExpectNear(const BUVector3& a, const BUVector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Keeps what is left of a run after the detector itself is gone. It owns the rig, so references to
// its manifold points hold as long as the PairRun does.
struct PairRun {
    bool reported = false;
    std::unique_ptr<ManifoldRig> rig;
    int32_t method = 0;
    uint32_t degenerate = 0;
    uint32_t iterations = 0;
};

// A against B through the pair detector with catch-degeneracies on, as the hull pair test runs it.
PairRun RunPair(PSConvexPrim& a, const BUMatrix& tA, PSConvexPrim& b, const BUMatrix& tB, float maxDistance,
                PSEnvColTriangle* triangle = nullptr)
{
    PairRun run;
    run.rig = std::make_unique<ManifoldRig>(maxDistance);
    PSCheckColPrimVsPrim info;
    info.manifold = run.rig->manifold;
    PSGJKClosesPointInput input;
    // The detector takes the limit squared, while the rig is given the plain distance.
    input.maximumDistanceSquared = maxDistance * maxDistance;
    input.transformA = tA;
    input.transformB = tB;
    PSGJKPair pair(&a, &b);
    // This has to be set before the query, and the fields copied below are read after it.
    pair.catchDegeneracies = true;
    run.reported = pair.GetClosestPoints(input, info, triangle, true);
    run.method = pair.lastUsedMethod;
    run.degenerate = pair.degenerateSimplex;
    run.iterations = pair.curIter;
    return run;
}

// Distance between two boxes with parallel axes: the gaps per axis.
float BoxDistance(const BUVector3& centreA, const BUVector3& halfA, const BUVector3& centreB, const BUVector3& halfB)
{
    const BUVector3 d = centreA - centreB;
    // A gap is negative where the boxes overlap on that axis, and then adds nothing to the sum.
    // Gaps of 3, 4 and -1 give a distance of 5, and overlap on all three axes gives 0.
    const float gap[3] = {std::fabs(d.x) - halfA.x - halfB.x, std::fabs(d.y) - halfA.y - halfB.y,
                          std::fabs(d.z) - halfA.z - halfB.z};
    float sq = 0.0f;
    for (float g : gap)
        sq += g > 0.0f ? g * g : 0.0f;
    return std::sqrt(sq);
}

} // namespace

TEST(CMConvexHullDefTest, StoredSizeFollowsTheCounts)
{
    EXPECT_EQ(CMConvexHullDef::StoredSize(4, 4, 6, 4), 392u);
}

TEST(CMConvexHullDefTest, ReadsTheHeaderAndPointsIntoTheArrays)
{
    StoredHull stored(BoxVertices(BUVector3(1.0f, 2.0f, 3.0f)), BoxFaces(), 6);
    CMConvexHullDef def;
    ASSERT_TRUE(CMConvexHullDef::Read(stored.Bytes(), stored.Size(), def));
    EXPECT_EQ(def.vertexCount, 8u);
    EXPECT_EQ(def.faceCount, 6u);
    // Edges are counted once per face that uses them: 6 faces of 4 make 24, not the 12 of a cube.
    EXPECT_EQ(def.edgeCount, 24u);
    EXPECT_EQ(def.extraCount, 6u);
    EXPECT_EQ(def.boxHalfExtents, BUVector3(1.0f, 2.0f, 3.0f));
    // The vertices follow the 72-byte header, and the support vertices come after 8 * 12 = 96 more
    // bytes. The pointers lead into the stored bytes, so these must outlive the definition.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(def.vertices), stored.Bytes() + 72);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(def.supportVertices), stored.Bytes() + 72 + 96);
    EXPECT_EQ(def.vertices[7], BUVector3(1.0f, 2.0f, 3.0f));
}

// Counts that need more bytes than the data holds, a header cut short and misaligned data are refused.
TEST(CMConvexHullDefTest, RefusesDataTooShortForItsCounts)
{
    StoredHull stored(BoxVertices(kHalfCube), BoxFaces(), 6);
    // The arguments are the vertex, face, edge and extra counts of the stored box, which gives the
    // least size that Read may accept.
    const size_t exact = CMConvexHullDef::StoredSize(8, 6, 24, 6);
    CMConvexHullDef def;
    EXPECT_TRUE(CMConvexHullDef::Read(stored.Bytes(), exact, def));
    CMConvexHullDef untouched;
    EXPECT_FALSE(CMConvexHullDef::Read(stored.Bytes(), exact - 1, untouched));
    // One byte less than the header, so not even the counts may be read.
    EXPECT_FALSE(CMConvexHullDef::Read(stored.Bytes(), 71, untouched));
    EXPECT_FALSE(CMConvexHullDef::Read(stored.Bytes() + 1, exact, untouched));
    // Makes a count in the header huge while the size stays the same, so the arrays could no
    // longer fit.
    stored.Bytes()[0] = 0xFF;
    stored.Bytes()[1] = 0xFF;
    EXPECT_FALSE(CMConvexHullDef::Read(stored.Bytes(), exact, untouched));
    // The same definition went through the refused reads above, so a failed Read must leave its
    // target as it was.
    EXPECT_EQ(untouched.vertexCount, 0u);
    EXPECT_EQ(untouched.vertices, nullptr);
}

// Two unit cubes 0.3 apart along each of four directions: distance 0.3, normal from B to A, point on B.
TEST(PSGJKPairTest, SeparatedCubesGiveTheGapAndANormalFromBToA)
{
    const BUVector3 directions[] = {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
    for (const BUVector3& dir : directions) {
        Hull a(BoxVertices(kHalfCube));
        Hull b(BoxVertices(kHalfCube));
        // Centres 1.3 apart less two halves of 0.5 leave the gap of 0.3, and B's near face lies at
        // 1.3 - 0.5 = 0.8. The cores, smaller by the margin, are 0.38 apart, far enough for GJK to
        // answer alone.
        const PairRun run = RunPair(a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), b.shape, At(dir * 1.3f), 1.0f);
        ASSERT_TRUE(run.reported);
        ASSERT_EQ(run.rig->Count(), 1u);
        const PSManifoldPoint& point = run.rig->Point(0);
        EXPECT_NEAR(point.distance, 0.3f, 1e-4f);
        ExpectNear(point.normal, -dir, 1e-4f);
        EXPECT_NEAR(point.worldPointB.Dot(dir), 0.8f, 1e-4f);
        EXPECT_EQ(run.method, PSGJKPair::kMethodGJK);
    }
}

// Overlapping by 0.1: the penetration pass gives the depth as a negative distance.
TEST(PSGJKPairTest, OverlappingCubesGiveThePenetrationDepth)
{
    Hull a(BoxVertices(kHalfCube));
    Hull b(BoxVertices(kHalfCube));
    // The cubes overlap by 0.1 in y but by 0.8 in z, so y is the shortest way out. The cores
    // overlap too, 0.92 against 0.9, which leaves GJK no distance to give. B's lower face is at
    // 0.9 - 0.5 = 0.4.
    const PairRun run =
        RunPair(a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), b.shape, At(BUVector3(0.0f, 0.9f, 0.2f)), 0.1f);
    ASSERT_TRUE(run.reported);
    const PSManifoldPoint& point = run.rig->Point(0);
    EXPECT_NEAR(point.distance, -0.1f, 1e-3f);
    ExpectNear(point.normal, BUVector3(0.0f, -1.0f, 0.0f), 1e-3f);
    EXPECT_NEAR(point.worldPointB.y, 0.4f, 1e-3f);
    EXPECT_EQ(run.method, PSGJKPair::kMethodPenetration);
}

// Cores within 0.01 of touching: the penetration pass runs even though GJK found a distance.
TEST(PSGJKPairTest, RestingCubesRunThePenetrationPass)
{
    Hull a(BoxVertices(kHalfCube));
    Hull b(BoxVertices(kHalfCube));
    // Two cores of half size 0.46 touch at 0.92, so here they are 0.005 apart. Taking off both
    // margins gives 0.005 - 0.08 = -0.075.
    const PairRun run =
        RunPair(a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), b.shape, At(BUVector3(0.0f, 0.92f + 0.005f, 0.0f)), 0.2f);
    ASSERT_TRUE(run.reported) << run.method << " " << run.degenerate;
    // Either outcome of the penetration pass will do, as the distance must be the same.
    EXPECT_TRUE(run.method == PSGJKPair::kMethodPenetration || run.method == PSGJKPair::kMethodPenetrationNotDeeper)
        << run.method;
    EXPECT_NEAR(run.rig->Point(0).distance, -0.075f, 1e-3f);
}

// A tetrahedron's apex 0.25 above a cube's top face.
TEST(PSGJKPairTest, TetrahedronApexAboveACubeFace)
{
    Hull tetra({{0.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}, {0.0f, 1.0f, 1.0f}});
    Hull cube(BoxVertices(kHalfCube));
    // The apex is the hull's own origin, placed at y = 0.75 over a top face at 0.5. The shift of
    // 0.1 in x keeps it off the middle of the face.
    const PairRun run =
        RunPair(tetra.shape, At(BUVector3(0.1f, 0.75f, 0.0f)), cube.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), 1.0f);
    ASSERT_TRUE(run.reported);
    EXPECT_NEAR(run.rig->Point(0).distance, 0.25f, 2e-3f);
    ExpectNear(run.rig->Point(0).normal, BUVector3(0.0f, 1.0f, 0.0f), 1e-3f);
}

TEST(PSGJKPairTest, FartherThanTheMaximumDistanceStopsWithoutContact)
{
    Hull a(BoxVertices(kHalfCube));
    Hull b(BoxVertices(kHalfCube));
    // The gap is 2 - 1 = 1, twice the maximum of 0.5.
    const PairRun run =
        RunPair(a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), b.shape, At(BUVector3(2.0f, 0.0f, 0.0f)), 0.5f);
    EXPECT_FALSE(run.reported);
    EXPECT_EQ(run.degenerate, PSGJKPair::kDegenerateSeparated);
    EXPECT_EQ(run.rig->Count(), 0u);
}

// The same pair far from the origin gives the same contact, moved with it.
TEST(PSGJKPairTest, FarFromTheOriginGivesTheSameContact)
{
    Hull a(BoxVertices(kHalfCube));
    Hull b(BoxVertices(kHalfCube));
    const BUVector3 far(4000.0f, 0.0f, 0.0f);
    const BUVector3 offset(0.2f, 1.2f, 0.0f);
    const PairRun nearRun = RunPair(a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), b.shape, At(offset), 1.0f);
    const PairRun farRun = RunPair(a.shape, At(far), b.shape, At(far + offset), 1.0f);
    ASSERT_TRUE(nearRun.reported);
    ASSERT_TRUE(farRun.reported);
    EXPECT_NEAR(farRun.rig->Point(0).distance, nearRun.rig->Point(0).distance, 1e-4f);
    ExpectNear(farRun.rig->Point(0).normal, nearRun.rig->Point(0).normal, 1e-4f);
    // Floats near 4000 are about 0.00024 apart, so the moved point gets a wider tolerance than the
    // distance and the normal.
    ExpectNear(farRun.rig->Point(0).worldPointB - far, nearRun.rig->Point(0).worldPointB, 1e-3f);
}

// A one-sided triangle with A's centre behind it: no contact, and GJK does not run.
TEST(PSGJKPairTest, OneSidedTriangleFacingAwayFromAGivesNothing)
{
    Hull a(BoxVertices(kHalfCube));
    Hull b(BoxVertices(kHalfCube));
    PSEnvColTriangle triangle;
    // The plane is y = 1 facing up, and A's centre at the origin gives 0 - 1 = -1, which is behind
    // it. The shape tested as B is still a cube hull; the triangle is passed along beside it.
    triangle.data.plane = BUPlane(BUVector3(0.0f, 1.0f, 0.0f), -1.0f);
    triangle.data.flags = 0;
    const BUMatrix tA = At(BUVector3(0.0f, 0.0f, 0.0f));
    const BUMatrix tB = At(BUVector3(0.0f, 0.9f, 0.0f));
    PairRun run = RunPair(a.shape, tA, b.shape, tB, 0.5f, &triangle);
    EXPECT_FALSE(run.reported);
    EXPECT_EQ(run.method, PSGJKPair::kMethodNone);
    // Just the flag changes and the cubes overlap as before, so the first result came from the
    // side check alone.
    triangle.data.flags = PSEnvColTriangleData::kFlagTwoSided;
    run = RunPair(a.shape, tA, b.shape, tB, 0.5f, &triangle);
    EXPECT_TRUE(run.reported);
}

// Two spheres overlapping by 0.1: depth 0.1 along the centre line.
TEST(PSGJKPairTest, OverlappingSpheresPenetrateAlongTheCentreLine)
{
    PSColSphere a;
    a.boundingRadius = a.innerRadius = 1.0f;
    PSColSphere b;
    b.boundingRadius = b.innerRadius = 1.0f;
    BUVector3 v, witnessA, witnessB;
    ASSERT_TRUE(PSGJKPair::CalculatePenetrationDepth(&a, &b, At(BUVector3(0.0f, 0.0f, 0.0f)),
                                                     At(BUVector3(1.9f, 0.0f, 0.0f)), v, witnessA, witnessB, true));
    // Each witness lies on its own sphere, A's at x = 1 and B's at 1.9 - 1 = 0.9, and the distance
    // between them is the depth.
    EXPECT_NEAR((witnessA - witnessB).Length(), 0.1f, 1e-3f);
    EXPECT_NEAR(witnessA.x, 1.0f, 1e-3f);
    EXPECT_NEAR(witnessB.x, 0.9f, 1e-3f);
}

TEST(PSGJKTest, TouchingShapesAreInsideAtOnce)
{
    Hull a(BoxVertices(kHalfCube));
    Hull b(BoxVertices(kHalfCube));
    PSMinkowskiDiff diff;
    // At 1.0 apart the full cubes just touch, while their cores would be 0.08 apart, so the
    // margins have to be counted. Touching then counts as inside, with distance 0.
    diff.Initialize(&a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), &b.shape, At(BUVector3(1.0f, 0.0f, 0.0f)), true);
    PSGJK gjk;
    EXPECT_EQ(gjk.Evaluate(diff, BUVector3(1.0f, 0.0f, 0.0f)), PSGJK::kInside);
    EXPECT_EQ(gjk.distance, 0.0f);
}

// A rank-1 simplex is grown along the axes to a tetrahedron around the origin.
TEST(PSGJKTest, RankOneSimplexIsGrownAroundTheOrigin)
{
    Hull a(BoxVertices(kHalfCube));
    Hull b(BoxVertices(kHalfCube));
    PSMinkowskiDiff diff;
    diff.Initialize(&a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), &b.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), true);
    PSGJK gjk;
    ASSERT_EQ(gjk.Evaluate(diff, BUVector3(0.0f, 0.0f, 0.0f)), PSGJK::kInside);
    // Strips the simplex of the finished run down to one vertex, the poorest start EncloseOrigin
    // is given here.
    while (gjk.simplex->rank > 1)
        gjk.RemoveVertice(*gjk.simplex);
    EXPECT_TRUE(gjk.EncloseOrigin());
    EXPECT_EQ(gjk.simplex->rank, 4u);
    const PSGJK::PSSimplex& s = *gjk.simplex;
    float w[4];
    uint32_t mask = 0;
    // A distance of 0 means the origin lies within the tetrahedron, and mask 15, binary 1111, that
    // all four vertices take part.
    EXPECT_EQ(PSGJK::ProjectOrigin(s.c[0]->w, s.c[1]->w, s.c[2]->w, s.c[3]->w, w, mask), 0.0f);
    EXPECT_EQ(mask, 15u);
}

// A deep sphere pair needs more vertices than the polytope holds: EPA stops
// before its stores overflow and still answers with its best face.
TEST(PSEPATest, PolytopeOutOfVerticesStillAnswers)
{
    PSColSphere a;
    a.boundingRadius = a.innerRadius = 10.0f;
    PSColSphere b;
    b.boundingRadius = b.innerRadius = 10.0f;
    PSMinkowskiDiff diff;
    diff.Initialize(&a, At(BUVector3(0.0f, 0.0f, 0.0f)), &b, At(BUVector3(0.3f, 0.2f, 0.1f)), true);
    PSGJK gjk;
    // EPA grows its polytope from the simplex GJK ends with, so GJK must have found the shapes
    // inside each other first.
    ASSERT_EQ(gjk.Evaluate(diff, BUVector3(0.3f, 0.2f, 0.1f)), PSGJK::kInside);
    PSEPA epa;
    const PSEPA::Status_e status = epa.Evaluate(gjk, BUVector3(0.3f, 0.2f, 0.1f));
    EXPECT_TRUE(status == PSEPA::kOutOfVertices || status == PSEPA::kInvalidHull) << status;
    EXPECT_LE(epa.nextVertex, PSEPA::kMaxVertices);
    EXPECT_EQ(epa.result.rank, 3u);
    EXPECT_NEAR(epa.normal.Length(), 1.0f, 1e-4f);
    // The centres are about 0.37 apart, so the true depth is near 20 - 0.37 = 19.63. The bound is
    // loose because the polytope stops before it fits the round surface.
    EXPECT_GT(epa.depth, 18.0f);
}

// Random box pairs with parallel axes: the detector ends within its limits
// and its distance matches the per-axis gaps.
TEST(PSGJKPairTest, RandomBoxPairsMatchTheAxisGaps)
{
    // A fixed seed repeats the same pairs on each run of a build, so the index printed on failure
    // leads back to the pair.
    std::mt19937 random(67);
    std::uniform_real_distribution<float> size(0.1f, 1.5f);
    std::uniform_real_distribution<float> place(-3.0f, 3.0f);
    for (int i = 0; i < 200; ++i) {
        const BUVector3 halfA(size(random), size(random), size(random));
        const BUVector3 halfB(size(random), size(random), size(random));
        const BUVector3 centreB(place(random), place(random), place(random));
        Hull a(BoxVertices(halfA));
        Hull b(BoxVertices(halfB));
        // The limit of 100 is far beyond what these positions can reach, so no pair is dropped for
        // its distance.
        const PairRun run = RunPair(a.shape, At(BUVector3(0.0f, 0.0f, 0.0f)), b.shape, At(centreB), 100.0f);
        EXPECT_LE(run.iterations, PSGJKPair::kMaxIterations);
        // Each hull is its core box grown by the margin: rounded edges and corners.
        const BUVector3 margin(kMargin, kMargin, kMargin);
        // The distance is taken between the cores and both margins come off afterwards. Box gaps
        // of 0.3 and 0.4 would give 0.5, but the core gaps 0.38 and 0.48 give 0.612 - 0.08 =
        // 0.532, because the corners are round.
        const float expected =
            BoxDistance(BUVector3(0.0f, 0.0f, 0.0f), halfA - margin, centreB, halfB - margin) - 2.0f * kMargin;
        // Pairs that overlap or nearly touch are left out: the gap sum stops at 0 for them and
        // says nothing about depth. The iteration limit above is still checked.
        if (expected > 0.02f) {
            ASSERT_TRUE(run.reported) << i;
            EXPECT_NEAR(run.rig->Point(0).distance, expected, 2e-3f) << i;
        }
    }
}

} // namespace PSGJKPairTest_cpp
