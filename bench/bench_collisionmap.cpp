// Collision-map queries on a 50,000-triangle map: sphere gathering and thin
// ray walks through the octree, each against brute force over the same
// triangles (every triangle tested) in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchRatio.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSGetPrimInVolume.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSShape.h"
#include "support/writer/CollisionMapWriter.h"

namespace {

constexpr uint32_t kTriangles = 50000;
constexpr float kWorldHalf = 200.0f;
constexpr float kTriangleSize = 2.0f;
constexpr float kSphereRadius = 3.0f;
constexpr float kRayLength = 40.0f;
constexpr int kQueries = 256;
constexpr uint32_t kCapacity = 4096;

struct Scene {
    std::unique_ptr<PSCollisionMap> map;
    std::vector<BUVector3> centres;
    std::vector<PSRayIntersectIn> rays;
};

// A ground of small random triangles spread over the world, like a level.
const Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        std::mt19937 random(1);
        std::uniform_real_distribution<float> where(-kWorldHalf, kWorldHalf);
        std::uniform_real_distribution<float> height(-10.0f, 10.0f);
        std::uniform_real_distribution<float> offset(-kTriangleSize, kTriangleSize);
        romwriter::CollisionMap description;
        description.materials.push_back({});
        description.leafTriangles = 32;
        description.maxDepth = 8;
        for (uint32_t i = 0; i < kTriangles; ++i) {
            const float x = where(random);
            const float y = height(random);
            const float z = where(random);
            romwriter::CollisionTriangle t;
            for (auto& v : t.vertices)
                v = {x + offset(random), y + offset(random), z + offset(random)};
            t.flags = 0x10000;
            description.triangles.push_back(t);
        }
        romwriter::Bytes bytes = romwriter::CollisionMapChunk(description).Build();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        s.map = std::make_unique<PSCollisionMap>();
        if (!chunk.Read(stream) || !s.map->Load(chunk, stream))
            s.map.reset();
        std::uniform_real_distribution<float> direction(-1.0f, 1.0f);
        for (int i = 0; i < kQueries; ++i) {
            s.centres.emplace_back(where(random), height(random), where(random));
            PSRayIntersectIn ray;
            ray.start = BUVector3(where(random), height(random), where(random));
            BUVector3 d(direction(random), direction(random) * 0.3f, direction(random));
            d.SetLength(kRayLength);
            ray.rayVector = d;
            ray.environmentMask = 1;
            s.rays.push_back(ray);
        }
        return s;
    }();
    return scene;
}

uint32_t GatherMap(const Scene& s, PSEnvColTriangle** out, const BUVector3& centre)
{
    PSGetPrimInVolume request;
    request.centre = centre;
    request.radius = kSphereRadius;
    request.mask = 1;
    request.triangles = out;
    request.triangleCapacity = kCapacity;
    s.map->GetPrimitivesInSphere(request);
    return request.triangleCount;
}

// Every triangle: plane distance, then the nearest edge when the centre
// projects outside, the same rule the map applies in its leaves.
uint32_t GatherBrute(const Scene& s, PSEnvColTriangle** out, const BUVector3& centre)
{
    uint32_t count = 0;
    const float rSq = kSphereRadius * kSphereRadius;
    for (uint32_t i = 0; i < s.map->GetTriangleCount() && count < kCapacity; ++i) {
        PSEnvColTriangle* t = s.map->GetTriangle(i);
        const PSEnvColTriangleData& d = t->data;
        const float plane = d.plane.mNormal.Dot(centre) + d.plane.mD;
        if (plane * plane > rSq)
            continue;
        float nearest = rSq + 1.0f;
        bool inside = true;
        for (unsigned k = 0; k < 3; ++k) {
            if (d.edgePlanes[k].mNormal.Dot(centre) + d.edgePlanes[k].mD > 0.0f) {
                inside = false;
                nearest = std::min(nearest, PSShape::PointSegmentDistanceSq(nullptr, centre, d.vertices[k],
                                                                           d.vertices[(k + 1) % 3]));
            }
        }
        if (inside || nearest <= rSq)
            out[count++] = t;
    }
    return count;
}

void BM_MapSphereGatherBrute(benchmark::State& state)
{
    const Scene& s = GetScene();
    std::vector<PSEnvColTriangle*> out(kCapacity);
    int i = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(GatherBrute(s, out.data(), s.centres[i++ % kQueries]));
    RecordReference("collisionmap/sphere", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapSphereGatherBrute);

void BM_MapSphereGather(benchmark::State& state)
{
    const Scene& s = GetScene();
    std::vector<PSEnvColTriangle*> out(kCapacity);
    int i = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(GatherMap(s, out.data(), s.centres[i++ % kQueries]));
    ReportRatio(state, "ratio", "collisionmap/sphere", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapSphereGather);

void BM_MapRayBrute(benchmark::State& state)
{
    const Scene& s = GetScene();
    int i = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const PSRayIntersectIn& ray = s.rays[i++ % kQueries];
        PSRayIntersectOut out;
        float fraction = 1.0f;
        PSEnvColMaterial* material = nullptr;
        PSEnvColTriangle* triangle = nullptr;
        BUVector3 normal;
        for (uint32_t t = 0; t < s.map->GetTriangleCount(); ++t)
            PSRequestUtils::CheckRayIntersectionNoRadius(*s.map->GetTriangle(t), ray, out, fraction, material,
                                                         triangle, normal);
        benchmark::DoNotOptimize(fraction);
    }
    RecordReference("collisionmap/ray", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapRayBrute);

void BM_MapRay(benchmark::State& state)
{
    const Scene& s = GetScene();
    int i = 0;
    BenchTimer timer;
    for (auto _ : state) {
        PSRayIntersectOut out;
        float fraction = 1.0f;
        benchmark::DoNotOptimize(s.map->CheckRayIntersectionNoRadius(s.rays[i++ % kQueries], out, fraction));
    }
    ReportRatio(state, "ratio", "collisionmap/ray", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapRay);

} // namespace
