// The game's per-object and per-triangle math against a reference in the
// same run: the cofactor inverse against the engine's Gauss-Jordan inverse,
// the quaternion of a rotation against the engine's, and the segment-
// triangle test against a Moller-Trumbore test of the same segments.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr size_t kInputs = 256;
constexpr float kInverseThreshold = 1e-6f;

// Reseeds on each call, so every benchmark that calls it works on identical matrices and a test
// can be compared with its reference.
std::vector<BXMatrix4> RigidTransforms()
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<BXMatrix4> result(kInputs);
    for (BXMatrix4& m : result) {
        BXVector3 axis(unit(rng), unit(rng), unit(rng));
        axis.Normalize();
        BXMatrix3 rotation;
        // Angles run from -3 to 3 radians, just short of a half turn either way.
        rotation.FromAxisAngle(axis, unit(rng) * 3.0f);
        m.SetRotation(rotation);
        // Translations reach 100 units on each axis.
        m.SetTranslation(BXVector3(unit(rng), unit(rng), unit(rng)) * 100.0f);
    }
    return result;
}

void BM_BXMatrix4Inverse(benchmark::State& state)
{
    const std::vector<BXMatrix4> inputs = RigidTransforms();
    size_t next = 0;
    for (auto _ : state) {
        // Inverse works in place, so each pass takes a fresh copy; otherwise later rounds would
        // invert results instead of the inputs. The copy is inside the timed loop.
        BXMatrix4 m = inputs[next++ % kInputs];
        m.Inverse(kInverseThreshold);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_BXMatrix4Inverse);

// Reference: the engine's inverse of the same matrices.
void BM_BUMatrixInvert(benchmark::State& state)
{
    const std::vector<BXMatrix4> inputs = RigidTransforms();
    size_t next = 0;
    for (auto _ : state) {
        BUMatrix m;
        // Writes to a separate matrix, so the input needs no copy here.
        inputs[next++ % kInputs].Invert(m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_BUMatrixInvert);

void BM_BXQuaternionFromMatrix(benchmark::State& state)
{
    const std::vector<BXMatrix4> inputs = RigidTransforms();
    size_t next = 0;
    for (auto _ : state) {
        const BXQuaternion q(inputs[next++ % kInputs]);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_BXQuaternionFromMatrix);

// Reference: the engine's quaternion of the same rotations.
void BM_BUMatrixToQuat(benchmark::State& state)
{
    const std::vector<BXMatrix4> inputs = RigidTransforms();
    size_t next = 0;
    for (auto _ : state) {
        BUQuaternion q;
        inputs[next++ % kInputs].ToQuat(q);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_BUMatrixToQuat);

// The segment is the whole displacement from start, not an end point or a unit direction, so a hit
// lies at a fraction of 0 to 1 along it.
struct SegmentTriangle {
    BXVector3 start;
    BXVector3 segment;
    BXVector3 corners[3];
};

std::vector<SegmentTriangle> SegmentTriangles()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
    std::vector<SegmentTriangle> result(kInputs);
    for (SegmentTriangle& c : result) {
        // Each segment drops from y = 20 to y = -20 and so passes through the height of every
        // triangle; whether it hits depends on x and z.
        c.start = BXVector3(pos(rng), 20.0f, pos(rng));
        c.segment = BXVector3(pos(rng), -40.0f, pos(rng));
        // Corner heights are squeezed to within 1 of zero, so a hit falls at a fraction between
        // 19/40 and 21/40 of the segment.
        for (BXVector3& corner : c.corners)
            corner = BXVector3(pos(rng), pos(rng) * 0.1f, pos(rng));
    }
    return result;
}

void BM_RayCastTriangle(benchmark::State& state)
{
    const std::vector<SegmentTriangle> inputs = SegmentTriangles();
    size_t next = 0;
    for (auto _ : state) {
        const SegmentTriangle& c = inputs[next++ % kInputs];
        BXVector3 hit;
        // Both the result and the hit point are kept alive, so the compiler cannot drop the work
        // behind either.
        benchmark::DoNotOptimize(
            MathUtil::RayCastTriangle(c.start, c.segment, c.corners[0], c.corners[1], c.corners[2], hit));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RayCastTriangle);

// Reference: Moller-Trumbore on the same segments.
bool MollerTrumbore(const SegmentTriangle& c, BXVector3& hit)
{
    const BXVector3 e1 = c.corners[1] - c.corners[0];
    const BXVector3 e2 = c.corners[2] - c.corners[0];
    const BXVector3 p = c.segment ^ e2;
    // Between two vectors ^ is the cross product and * the dot product. The determinant nears zero
    // when the segment runs parallel to the triangle or the triangle has no area; its sign is not
    // tested, so both faces count.
    const float det = e1 * p;
    if (det > -1e-6f && det < 1e-6f)
        return false;
    const float inv = 1.0f / det;
    const BXVector3 s = c.start - c.corners[0];
    // u and v are the weights of corners 1 and 2. For a segment from (0,20,0) by (0,-40,0) and
    // corners (-1,0,-1), (3,0,-1), (-1,0,3), det is -640, u = -160 / -640 = 0.25 and v is 0.25
    // too.
    const float u = (s * p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const BXVector3 q = s ^ e1;
    const float v = (c.segment * q) * inv;
    // v alone needs no upper check: u is already at least 0, so the sum covers it.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // In the same example t = -320 / -640 = 0.5, which puts the hit at the origin. Values outside
    // 0 to 1 lie on the line but beyond the segment.
    const float t = (e2 * q) * inv;
    if (t < 0.0f || t > 1.0f)
        return false;
    // Written on a hit only; on a miss the caller's vector is left as it was.
    hit = c.start + c.segment * t;
    return true;
}

void BM_MollerTrumbore(benchmark::State& state)
{
    const std::vector<SegmentTriangle> inputs = SegmentTriangles();
    size_t next = 0;
    for (auto _ : state) {
        BXVector3 hit;
        benchmark::DoNotOptimize(MollerTrumbore(inputs[next++ % kInputs], hit));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_MollerTrumbore);

} // namespace
