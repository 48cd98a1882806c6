// The hull pair test (GJK closest points, with the penetration pass when the
// hulls overlap) against a plain reference in the same run: the brute-force
// separating-axis gap of the two vertex sets over the 15 box axes. Both see
// the same random box-hull pairs; the ratio counter is GJK time over reference time.
// The box pair test (separating axes with up to four clipped contacts) runs on
// the same boxes against the hull pair test as its reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

constexpr int kPairCount = 256;
constexpr uint32_t kBoxVertexCount = 8;
constexpr float kBreakingThreshold = 10.0f;

// One stored box hull definition and its shape.
struct BenchHull {
    std::vector<uint32_t> words;
    CMConvexHullDef def;
    PSColConvexHull shape;
    // The same box as a box shape.
    PSColBox box;
    BUVector3 vertices[kBoxVertexCount];
};

void Build(BenchHull& hull, const BUVector3& half, const BUMatrix& world)
{
    hull.words.assign(CMConvexHullDef::StoredSize(kBoxVertexCount, 0, 0, 0) / 4, 0u);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(hull.words.data());
    const uint16_t count = kBoxVertexCount;
    std::memcpy(bytes, &count, sizeof(count));
    const float m = PSConvexPrim::kCollisionMargin;
    for (uint32_t i = 0; i < kBoxVertexCount; ++i) {
        const BUVector3 sign(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        const BUVector3 v(sign.x * half.x, sign.y * half.y, sign.z * half.z);
        const BUVector3 core(sign.x * (half.x - m), sign.y * (half.y - m), sign.z * (half.z - m));
        std::memcpy(bytes + 72 + 12 * i, &v, 12);
        std::memcpy(bytes + 72 + 12 * (kBoxVertexCount + i), &core, 12);
        world.TransformPoint(hull.vertices[i], v);
    }
    CMConvexHullDef::Read(bytes, hull.words.size() * 4, hull.def);
    hull.shape.SetHullDef(&hull.def);
    hull.shape.worldTransform = world;
    hull.box.localHalfExtents = half;
    hull.box.PrecalcData(nullptr, nullptr, world, false);
}

struct Scene {
    Scene()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> size(0.2f, 1.0f);
        std::uniform_real_distribution<float> place(-2.0f, 2.0f);
        std::uniform_real_distribution<float> angle(0.0f, 3.0f);
        for (int i = 0; i < kPairCount; ++i) {
            BUMatrix world;
            world.SetIdentity();
            Build(a[i], BUVector3(size(rng), size(rng), size(rng)), world);
            world.Rotate(BUVector3(0.0f, 0.0f, 1.0f), angle(rng));
            world.SetRow(3, BUVector3(place(rng), place(rng), place(rng)));
            Build(b[i], BUVector3(size(rng), size(rng), size(rng)), world);
        }
        manifold = manifolds.GetNewManifold(&body0, &body1);
        manifold->SetContactBreakingThreshold(kBreakingThreshold);
    }
    BenchHull a[kPairCount];
    BenchHull b[kPairCount];
    // One manifold, emptied before each pair.
    PSManifoldMgr manifolds;
    PSRigidBody body0{PSRigidBody::kKindGameObjBody};
    PSRigidBody body1{PSRigidBody::kKindGameObjBody};
    PSManifold* manifold = nullptr;
};

Scene& GetScene()
{
    static Scene* sScene = new Scene;
    return *sScene;
}

float SupportGap(const BenchHull& a, const BenchHull& b, const BUVector3& axis)
{
    float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
    for (uint32_t i = 0; i < kBoxVertexCount; ++i) {
        const float pa = a.vertices[i].Dot(axis);
        const float pb = b.vertices[i].Dot(axis);
        minA = std::fmin(minA, pa);
        maxA = std::fmax(maxA, pa);
        minB = std::fmin(minB, pb);
        maxB = std::fmax(maxB, pb);
    }
    return std::fmax(minB - maxA, minA - maxB);
}

// The largest gap over the faces of both boxes and the crosses of their edges.
float ReferenceSeparation(const BenchHull& a, const BenchHull& b)
{
    BUVector3 axes[6];
    for (int i = 0; i < 3; ++i) {
        axes[i] = a.shape.worldTransform.GetRow(i);
        axes[3 + i] = b.shape.worldTransform.GetRow(i);
    }
    float best = -1e30f;
    for (const BUVector3& axis : axes)
        best = std::fmax(best, SupportGap(a, b, axis));
    for (int i = 0; i < 3; ++i) {
        for (int j = 3; j < 6; ++j) {
            BUVector3 axis = axes[i] ^ axes[j];
            const float length = axis.Length();
            if (length > 1e-4f)
                best = std::fmax(best, SupportGap(a, b, axis * (1.0f / length)));
        }
    }
    return best;
}

// Runs one pair test over every pair into the scene's manifold, emptied first.
double RunPairTests(Scene& scene, bool (*test)(BenchHull& a, BenchHull& b, PSCheckColPrimVsPrim& info))
{
    double sum = 0.0;
    PSManifold* manifold = scene.manifold;
    for (int i = 0; i < kPairCount; ++i) {
        while (manifold->GetNumContacts() != 0)
            manifold->RemoveContactPoint(0);
        PSCheckColPrimVsPrim info;
        info.manifold = manifold;
        test(scene.a[i], scene.b[i], info);
        sum += manifold->GetNumContacts() > 0 ? manifold->GetContactPoint(0).distance : 0.0f;
    }
    return sum;
}

double RunGJK(Scene& scene)
{
    return RunPairTests(scene, [](BenchHull& a, BenchHull& b, PSCheckColPrimVsPrim& info) {
        return a.shape.CheckCollisionRB(&b.shape, b.shape.worldTransform, info);
    });
}

double RunBoxSAT(Scene& scene)
{
    return RunPairTests(scene, [](BenchHull& a, BenchHull& b, PSCheckColPrimVsPrim& info) {
        return a.box.CheckCollisionRB(&b.box, info);
    });
}

double RunReference(Scene& scene)
{
    double sum = 0.0;
    for (int i = 0; i < kPairCount; ++i)
        sum += ReferenceSeparation(scene.a[i], scene.b[i]);
    return sum;
}

// Times measured and reference runs alternately over the scene: measured time over reference time.
double AlternateRatio(benchmark::State& state, double (*measured)(Scene&), double (*reference)(Scene&))
{
    Scene& scene = GetScene();
    using Clock = std::chrono::steady_clock;
    Clock::duration measuredTime{};
    Clock::duration referenceTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(measured(scene));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(reference(scene));
        const auto t2 = Clock::now();
        measuredTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    return static_cast<double>(measuredTime.count()) /
           static_cast<double>(referenceTime.count() > 0 ? referenceTime.count() : 1);
}

void BM_HullPairGJK(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunGJK(scene));
    state.SetItemsProcessed(state.iterations() * kPairCount);
}
BENCHMARK(BM_HullPairGJK);

void BM_HullPairReference(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunReference(scene));
    state.SetItemsProcessed(state.iterations() * kPairCount);
}
BENCHMARK(BM_HullPairReference);

// Both in one run, timed alternately; the ratio is GJK time over reference time.
void BM_HullPairRatio(benchmark::State& state)
{
    state.counters["gjk_over_reference"] = AlternateRatio(state, RunGJK, RunReference);
}
BENCHMARK(BM_HullPairRatio);

// The box pair test and the hull pair test on the same boxes, timed alternately.
void BM_BoxPairRatio(benchmark::State& state)
{
    state.counters["box_over_gjk"] = AlternateRatio(state, RunBoxSAT, RunGJK);
    state.SetItemsProcessed(state.iterations() * kPairCount);
}
BENCHMARK(BM_BoxPairRatio);

} // namespace
