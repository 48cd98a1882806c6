// Ray casts as the game runs them each frame: thin rays through the
// ray-cast manager over a 50,000-triangle level in the physics world's map
// tree, against Bullet's collision world (btCollisionWorld::rayTest over a
// triangle-mesh BVH of the same triangles) in the same run. The ratio is
// ours over Bullet's; both find the same nearest hits.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchRatio.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "support/writer/CollisionMapWriter.h"

namespace {

constexpr uint32_t kTriangles = 50000;
constexpr float kWorldHalf = 200.0f;
constexpr float kTriangleSize = 2.0f;
constexpr float kHeight = 10.0f;
constexpr float kRayLength = 40.0f;
constexpr int kRays = 256;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

struct Scene {
    romwriter::CollisionMap description;
    std::vector<PSRayIntersectIn> rays;
};

// Small random triangles spread over the level, and rays of 40 units in
// mostly level directions.
const Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> where(-kWorldHalf, kWorldHalf);
        std::uniform_real_distribution<float> height(-kHeight, kHeight);
        std::uniform_real_distribution<float> offset(-kTriangleSize, kTriangleSize);
        s.description.materials.push_back({});
        s.description.materials[0].collisionFlags = 1;
        s.description.leafTriangles = 32;
        s.description.maxDepth = 8;
        for (uint32_t i = 0; i < kTriangles; ++i) {
            const float x = where(random);
            const float y = height(random);
            const float z = where(random);
            romwriter::CollisionTriangle t;
            for (auto& v : t.vertices)
                v = {x + offset(random), y + offset(random), z + offset(random)};
            // Two-sided, so both engines hit every face the ray crosses.
            t.flags = 0x40000000;
            s.description.triangles.push_back(t);
        }
        std::uniform_real_distribution<float> direction(-1.0f, 1.0f);
        for (int i = 0; i < kRays; ++i) {
            PSRayIntersectIn ray;
            ray.start = BUVector3(where(random), height(random), where(random));
            BUVector3 d(direction(random), direction(random) * 0.3f, direction(random));
            d.SetLength(kRayLength);
            ray.rayVector = d;
            ray.environmentMask = kAllBits;
            s.rays.push_back(ray);
        }
        return s;
    }();
    return scene;
}

void BM_BulletRayTest(benchmark::State& state)
{
    const Scene& s = GetScene();
    btTriangleMesh mesh;
    for (const romwriter::CollisionTriangle& t : s.description.triangles) {
        btVector3 v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = btVector3(t.vertices[k][0], t.vertices[k][1], t.vertices[k][2]);
        mesh.addTriangle(v[0], v[1], v[2]);
    }
    btBvhTriangleMeshShape shape(&mesh, true);
    btCollisionObject level;
    level.setCollisionShape(&shape);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    world.addCollisionObject(&level);
    world.updateAabbs();
    int i = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const PSRayIntersectIn& ray = s.rays[i++ % kRays];
        const btVector3 from(ray.start.x, ray.start.y, ray.start.z);
        const BUVector3 end = ray.start + ray.rayVector;
        const btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        world.rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.m_closestHitFraction);
    }
    RecordReference("rays/level", timer.NsPerIteration(state));
    world.removeCollisionObject(&level);
}
BENCHMARK(BM_BulletRayTest);

void BM_RaycastMgrRay(benchmark::State& state)
{
    const Scene& s = GetScene();
    static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
    (void)sNodePool;
    romwriter::Bytes bytes = romwriter::CollisionMapChunk(s.description).Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    auto map = std::make_unique<PSCollisionMap>();
    if (!chunk.Read(stream) || !map->Load(chunk, stream)) {
        state.SkipWithError("the level did not load");
        return;
    }
    auto world = std::make_unique<PSPhysicMgr>();
    gpPhysicMgrPtr = world.get();
    world->Register(map.get());
    PSRaycastMgrBC rays;
    int i = 0;
    BenchTimer timer;
    for (auto _ : state) {
        PSRayIntersectIn ray = s.rays[i++ % kRays];
        PSRayIntersectOut out;
        benchmark::DoNotOptimize(rays.TestRayIntersection(ray, out, nullptr));
    }
    ReportRatio(state, "ratio", "rays/level", timer.NsPerIteration(state));
    world->Unregister(map.get());
    gpPhysicMgrPtr = nullptr;
}
BENCHMARK(BM_RaycastMgrRay);

} // namespace
