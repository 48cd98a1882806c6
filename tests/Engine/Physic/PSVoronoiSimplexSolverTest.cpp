/*
 * Feeds small hand-made simplices to the solver and checks the point nearest the origin, the
 * vertices kept and the degenerate case. Tests that hold a solver call Reset, add vertices one at
 * a time and then query the stored simplex. Closest writes the nearest point and also drops
 * vertices that do not support it, so NumVertices is read after it. The static triangle and
 * tetrahedron functions are called directly where the mask, the weights or the degenerate flag
 * matter.
 */
#include <gtest/gtest.h>

#include "Engine/Physic/PSVoronoiSimplexSolver.h"

namespace PSVoronoiSimplexSolverTest_cpp {

namespace {

const BUVector3 kOrigin(0.0f, 0.0f, 0.0f);

void ExpectNear(const BUVector3& a, const BUVector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A point added with p = w and q = 0, so that the closest vector is the closest point.
void Add(PSVoronoiSimplexSolver& solver, const BUVector3& w)
{
    solver.AddVertex(w, w, kOrigin);
}

} // namespace

// Each of the seven regions of the triangle (0,0,0) (2,0,0) (0,2,0) seen from a point above it.
TEST(PSVoronoiSimplexSolverTest, TriangleRegionsGiveTheirPointAndVertices)
{
    // used is a bit mask: 1 for a, 2 for b, 4 for c. An edge region sets two bits, so 6 is the
    // edge from b to c, and 7 is the interior.
    struct Case {
        BUVector3 p;
        BUVector3 closest;
        uint32_t used;
    };
    const Case cases[] = {
        {{-1.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1}, {{3.0f, -1.0f, 1.0f}, {2.0f, 0.0f, 0.0f}, 2},
        {{1.0f, -1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 3},  {{-1.0f, 3.0f, 1.0f}, {0.0f, 2.0f, 0.0f}, 4},
        {{-1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 5},  {{2.0f, 2.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, 6},
        {{0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.0f}, 7},
    };
    const BUVector3 a(0.0f, 0.0f, 0.0f), b(2.0f, 0.0f, 0.0f), c(0.0f, 2.0f, 0.0f);
    for (const Case& test : cases) {
        PSSubSimplexClosestResult result;
        EXPECT_TRUE(PSVoronoiSimplexSolver::ClosestPtPointTriangle(test.p, a, b, c, result));
        ExpectNear(result.closestPoint, test.closest);
        EXPECT_EQ(result.usedVertices, test.used) << test.p.x << "," << test.p.y;
        // The weights must rebuild the same point: (1, 1, 0) is half b and half c.
        const BUVector3 blend = a * result.barycentric[0] + b * result.barycentric[1] + c * result.barycentric[2];
        ExpectNear(blend, test.closest);
    }
}

TEST(PSVoronoiSimplexSolverTest, SameSupportPointIsReportedBeforeItIsAddedTwice)
{
    PSVoronoiSimplexSolver solver;
    solver.Reset();
    const BUVector3 w(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(solver.IsInSimplex(w));
    Add(solver, w);
    EXPECT_TRUE(solver.IsInSimplex(w));
    // A difference of 0.0001 in one coordinate already makes a new point.
    EXPECT_FALSE(solver.IsInSimplex(BUVector3(1.0f, 2.0f, 3.0001f)));
}

// The origin lies beyond the first end: only that vertex is kept.
TEST(PSVoronoiSimplexSolverTest, SegmentNearestAtItsFirstEndKeepsOnlyThatEnd)
{
    PSVoronoiSimplexSolver solver;
    solver.Reset();
    // The nearest parameter on the line is -2 / 4 = -0.5, before the start, so the result is
    // clamped to the first vertex.
    Add(solver, BUVector3(1.0f, 0.0f, 0.0f));
    Add(solver, BUVector3(3.0f, 0.0f, 0.0f));
    BUVector3 v;
    EXPECT_TRUE(solver.Closest(v));
    ExpectNear(v, BUVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(solver.NumVertices(), 1u);
}

TEST(PSVoronoiSimplexSolverTest, SegmentInteriorKeepsBothEnds)
{
    PSVoronoiSimplexSolver solver;
    solver.Reset();
    // Here the parameter is 4 / 16 = 0.25, inside the segment, giving x = -1 + 0.25 * 4 = 0.
    Add(solver, BUVector3(-1.0f, 1.0f, 0.0f));
    Add(solver, BUVector3(3.0f, 1.0f, 0.0f));
    BUVector3 v;
    EXPECT_TRUE(solver.Closest(v));
    ExpectNear(v, BUVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(solver.NumVertices(), 2u);
}

TEST(PSVoronoiSimplexSolverTest, TetrahedronAroundTheOriginGivesAZeroVector)
{
    PSVoronoiSimplexSolver solver;
    solver.Reset();
    Add(solver, BUVector3(1.0f, 1.0f, 1.0f));
    Add(solver, BUVector3(-1.0f, -1.0f, 1.0f));
    Add(solver, BUVector3(-1.0f, 1.0f, -1.0f));
    Add(solver, BUVector3(1.0f, -1.0f, -1.0f));
    // Starts away from zero so that the zero checked below has to come from Closest.
    BUVector3 v(9.0f, 9.0f, 9.0f);
    EXPECT_TRUE(solver.Closest(v));
    ExpectNear(v, kOrigin);
    EXPECT_EQ(solver.NumVertices(), 4u);
}

TEST(PSVoronoiSimplexSolverTest, TetrahedronBesideTheOriginKeepsItsNearestFace)
{
    PSVoronoiSimplexSolver solver;
    solver.Reset();
    // The first three points form the face z = 1, which the origin projects into with weights 0.5,
    // 0.25 and 0.25; the apex at z = 4 is dropped.
    Add(solver, BUVector3(-1.0f, -1.0f, 1.0f));
    Add(solver, BUVector3(3.0f, -1.0f, 1.0f));
    Add(solver, BUVector3(-1.0f, 3.0f, 1.0f));
    Add(solver, BUVector3(0.0f, 0.0f, 4.0f));
    BUVector3 v;
    EXPECT_TRUE(solver.Closest(v));
    ExpectNear(v, BUVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(solver.NumVertices(), 3u);
}

TEST(PSVoronoiSimplexSolverTest, FlatTetrahedronIsDegenerate)
{
    PSVoronoiSimplexSolver solver;
    solver.Reset();
    Add(solver, BUVector3(1.0f, 0.0f, 1.0f));
    Add(solver, BUVector3(-1.0f, 1.0f, 1.0f));
    Add(solver, BUVector3(-1.0f, -1.0f, 1.0f));
    // Only 0.00001 off the plane z = 1 of the other three, so the volume is almost nothing.
    Add(solver, BUVector3(0.5f, 0.0f, 1.00001f));
    BUVector3 v;
    EXPECT_FALSE(solver.Closest(v));

    PSSubSimplexClosestResult result;
    EXPECT_FALSE(PSVoronoiSimplexSolver::ClosestPtPointTetrahedron(
        kOrigin, BUVector3(1.0f, 0.0f, 1.0f), BUVector3(-1.0f, 1.0f, 1.0f), BUVector3(-1.0f, -1.0f, 1.0f),
        BUVector3(0.5f, 0.0f, 1.00001f), result));
    EXPECT_TRUE(result.degenerate);
}

} // namespace PSVoronoiSimplexSolverTest_cpp
