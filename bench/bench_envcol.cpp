// The static environment tests (sphere, box and hull against one triangle,
// contacts included) against plain references in the same run: the sphere
// against the closest point of the triangle, the box and the cube hull
// against the largest separating-axis gap over the 13 box-triangle axes.
// Each sees the same random triangles around the shape; the ratio counter
// is the test's time over its reference's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BenchCubeHull.h"
#include "BenchRatio.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColTestContactInfo.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRequestUtils.h"

namespace {

// One benchmark iteration runs a test over all 256 triangles, so the reported times are per sweep,
// not per triangle.
constexpr int kTriangleCount = 256;
constexpr float kMargin = 0.1f;
// Sphere radius, box half extent, hull half extent and the cube in BoxTriangleGap all come from
// this one value, which keeps the tests and their reference on the same shape.
constexpr float kHalf = 0.5f;

struct Scene {
    Scene()
    {
        // A fixed seed gives every run the same triangles, so timings stay comparable between
        // runs.
        std::mt19937 rng(11);
        // Corners fall up to 1.2 from the origin on each axis while the shapes reach 0.5, so
        // triangles can cross a shape as well as miss it.
        std::uniform_real_distribution<float> place(-1.2f, 1.2f);
        for (PSEnvColTriangle& t : triangles) {
            const BUVector3 a(place(rng), place(rng), place(rng));
            const BUVector3 b(place(rng), place(rng), place(rng));
            const BUVector3 c(place(rng), place(rng), place(rng));
            PSRequestUtils::ComputePrimFromPoints(&t, a, b, c);
            t.data.flags = 0;
        }
        BUMatrix identity;
        identity.SetIdentity();
        sphere.boundingRadius = kHalf;
        sphere.worldTransform = identity;
        box.localHalfExtents = BUVector3(kHalf, kHalf, kHalf);
        // The identity transform centres the shapes on the origin, which both reference functions
        // take for granted.
        box.PrecalcData(nullptr, nullptr, identity, true);
        hull.SetHullDef(&cube.def);
        hull.PrecalcData(nullptr, nullptr, identity, true);
    }

    PSEnvColTriangle triangles[kTriangleCount];
    // The hull is handed the address of this member's def, so the cube is declared before it and a
    // Scene must not be copied or moved.
    BenchCubeHull cube{kHalf};
    PSColSphere sphere;
    PSColBox box;
    PSColConvexHull hull;
};

Scene& GetScene()
{
    // Built on the first call and never freed; all benchmarks here share it.
    static Scene* sScene = new Scene;
    return *sScene;
}

// Closest point of the triangle to the origin, by its Voronoi regions.
float ClosestDistance(const PSEnvColTriangleData& t)
{
    const BUVector3& a = t.vertices[0];
    const BUVector3& b = t.vertices[1];
    const BUVector3& c = t.vertices[2];
    const BUVector3 p(0.0f, 0.0f, 0.0f);
    const BUVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return ap.Length();
    const BUVector3 bp = p - b;
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return bp.Length();
    const BUVector3 cp = p - c;
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return cp.Length();
    // An edge holds the closest point when the opposite corner's weight is not positive and the
    // origin projects between the edge's ends. The divisor d1 - d3 equals the squared length of
    // ab. With a = (-1,1,0), b = (3,1,0), c = (0,2,0): d1 = 4, d3 = -12, vc = -16, so the fraction
    // is 4/16 = 0.25, the point (0,1,0) and the distance 1.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return (p - (a + ab * (d1 / (d1 - d3)))).Length();
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return (p - (a + ac * (d2 / (d2 - d6)))).Length();
    const float va = d3 * d6 - d5 * d4;
    // d4 - d3 is the projection of bp on the edge from b to c, and d5 - d6 that of cp on the edge
    // from c to b.
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).Length();
    // The origin projects inside the face, so only the plane's constant term is left as the
    // distance; this relies on a unit normal.
    return std::fabs(t.plane.mD);
}

// The largest gap between the cube at the origin and the triangle over the
// triangle's normal, the cube's axes and their 9 edge crosses.
float BoxTriangleGap(const PSEnvColTriangleData& t)
{
    BUVector3 axes[13] = {t.plane.mNormal, BUVector3(1, 0, 0), BUVector3(0, 1, 0), BUVector3(0, 0, 1)};
    int count = 4;
    for (int e = 0; e < 3; ++e) {
        const BUVector3 edge = t.vertices[(e + 1) % 3] - t.vertices[e];
        // Starts at 1 because axes[0] is the triangle's normal; three edges by three cube axes
        // fill slots 4 to 12.
        for (int k = 1; k < 4; ++k)
            axes[count++] = axes[k] ^ edge;
    }
    float best = -1e30f;
    for (int i = 0; i < count; ++i) {
        const float length = axes[i].Length();
        // An edge parallel to a cube axis gives a zero cross product, which names no direction and
        // could not be normalised.
        if (length < 1e-6f)
            continue;
        const BUVector3 axis = axes[i] * (1.0f / length);
        // Half the cube's extent along the axis: for (0.6, 0.8, 0) it is 0.5 * 1.4 = 0.7.
        const float r = kHalf * (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z));
        const float p0 = t.vertices[0].Dot(axis), p1 = t.vertices[1].Dot(axis), p2 = t.vertices[2].Dot(axis);
        const float lo = std::fmin(p0, std::fmin(p1, p2));
        const float hi = std::fmax(p0, std::fmax(p1, p2));
        // The cube covers -r to r. With r = 0.7 and a triangle from 0.8 to 1.1 the gap is 0.1; a
        // negative result means the two overlap on this axis.
        best = std::fmax(best, std::fmax(lo - r, -r - hi));
    }
    return best;
}

template <typename Test>
double RunAll(Test test)
{
    double sum = 0.0;
    for (PSEnvColTriangle& t : GetScene().triangles)
        sum += test(t);
    return sum;
}

// Files the time under the key that Shape later names, so a reference has to be registered ahead
// of the tests that share its key.
void Reference(benchmark::State& state, const char* key, float (*reference)(const PSEnvColTriangleData&))
{
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunAll([&](PSEnvColTriangle& t) { return reference(t.data); }));
    RecordReference(state, key, timer.NsPerIteration(state));
}

void Shape(benchmark::State& state, const char* key, PSShape& shape)
{
    BenchTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunAll([&](PSEnvColTriangle& t) {
            PSColTestContactInfo contacts[PSShape::kMaxEnvContacts];
            const unsigned count = shape.CheckEnvColRB(&t, kMargin, contacts);
            // Without a contact the array holds nothing to read, so such a triangle adds zero.
            return count > 0 ? contacts[0].depth : 0.0f;
        }));
    }
    ReportRatio(state, "ratio", key, timer.NsPerIteration(state));
}

void BM_EnvSphereReference(benchmark::State& state)
{
    Reference(state, "envcol/sphere", ClosestDistance);
}
BENCHMARK(BM_EnvSphereReference);

void BM_EnvSphere(benchmark::State& state)
{
    Shape(state, "envcol/sphere", GetScene().sphere);
}
BENCHMARK(BM_EnvSphere);

void BM_EnvBoxReference(benchmark::State& state)
{
    Reference(state, "envcol/box", BoxTriangleGap);
}
BENCHMARK(BM_EnvBoxReference);

void BM_EnvBox(benchmark::State& state)
{
    Shape(state, "envcol/box", GetScene().box);
}
BENCHMARK(BM_EnvBox);

void BM_EnvHull(benchmark::State& state)
{
    // The hull is the same cube as the box, so it is measured against the box's reference.
    Shape(state, "envcol/box", GetScene().hull);
}
BENCHMARK(BM_EnvHull);

} // namespace
