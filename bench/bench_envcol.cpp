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

#include "BenchRatio.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColTestContactInfo.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRequestUtils.h"

namespace {

constexpr int kTriangleCount = 256;
constexpr float kMargin = 0.1f;
constexpr float kHalf = 0.5f;

// A unit cube hull definition stored as the collision data holds it.
class CubeDef {
public:
    CubeDef()
    {
        const uint16_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        const uint16_t counts[4] = {8, 6, 24, 0};
        mWords.assign(CMConvexHullDef::StoredSize(8, 6, 24, 0) / 4, 0u);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(mWords.data());
        std::memcpy(bytes, counts, sizeof(counts));
        const uint16_t starts[6] = {0, 1, 2, 3, 4, 5};
        std::memcpy(bytes + 8, starts, sizeof(starts));
        const BUVector3 half(kHalf, kHalf, kHalf);
        std::memcpy(bytes + 32, &half, 12);
        BUVector3 v[8];
        for (int i = 0; i < 8; ++i) {
            v[i] = BUVector3(i & 1 ? kHalf : -kHalf, i & 2 ? kHalf : -kHalf, i & 4 ? kHalf : -kHalf);
            std::memcpy(bytes + 72 + 12 * i, &v[i], 12);
            std::memcpy(bytes + 72 + 96 + 12 * i, &v[i], 12);
        }
        CMConvexHullFace* faceOut = reinterpret_cast<CMConvexHullFace*>(bytes + 72 + 192);
        CMConvexHullEdge* edgeOut = reinterpret_cast<CMConvexHullEdge*>(bytes + 72 + 192 + 6 * 20);
        for (uint16_t f = 0; f < 6; ++f) {
            BUVector3 n(0.0f, 0.0f, 0.0f);
            (f / 2 == 0 ? n.x : (f / 2 == 1 ? n.y : n.z)) = f % 2 == 0 ? -1.0f : 1.0f;
            faceOut[f] = CMConvexHullFace{BUPlane(n, -kHalf), 4, static_cast<uint16_t>(4 * f)};
            for (uint16_t j = 0; j < 4; ++j) {
                const uint16_t a = faces[f][j];
                const uint16_t b = faces[f][(j + 1) % 4];
                BUVector3 side = (v[b] - v[a]) ^ n;
                side.SetLength(1.0f);
                edgeOut[4 * f + j] = CMConvexHullEdge{BUPlane(side, -side.Dot(v[a])), a, Neighbour(faces, b, a)};
            }
        }
        CMConvexHullDef::Read(bytes, mWords.size() * 4, def);
    }

    CMConvexHullDef def;

private:
    static uint16_t Neighbour(const uint16_t (&faces)[6][4], uint16_t a, uint16_t b)
    {
        for (uint16_t f = 0; f < 6; ++f) {
            for (int j = 0; j < 4; ++j) {
                if (faces[f][j] == a && faces[f][(j + 1) % 4] == b)
                    return f;
            }
        }
        return 0;
    }

    std::vector<uint32_t> mWords;
};

struct Scene {
    Scene()
    {
        std::mt19937 rng(11);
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
        box.PrecalcData(nullptr, nullptr, identity, true);
        hull.SetHullDef(&cube.def);
        hull.PrecalcData(nullptr, nullptr, identity, true);
    }

    PSEnvColTriangle triangles[kTriangleCount];
    CubeDef cube;
    PSColSphere sphere;
    PSColBox box;
    PSColConvexHull hull;
};

Scene& GetScene()
{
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
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return (p - (a + ab * (d1 / (d1 - d3)))).Length();
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return (p - (a + ac * (d2 / (d2 - d6)))).Length();
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).Length();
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
        for (int k = 1; k < 4; ++k)
            axes[count++] = axes[k] ^ edge;
    }
    float best = -1e30f;
    for (int i = 0; i < count; ++i) {
        const float length = axes[i].Length();
        if (length < 1e-6f)
            continue;
        const BUVector3 axis = axes[i] * (1.0f / length);
        const float r = kHalf * (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z));
        const float p0 = t.vertices[0].Dot(axis), p1 = t.vertices[1].Dot(axis), p2 = t.vertices[2].Dot(axis);
        const float lo = std::fmin(p0, std::fmin(p1, p2));
        const float hi = std::fmax(p0, std::fmax(p1, p2));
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
    Shape(state, "envcol/box", GetScene().hull);
}
BENCHMARK(BM_EnvHull);

} // namespace
