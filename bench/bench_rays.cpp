// Ray casts as the game runs them each frame: thin rays through the
// ray-cast manager over a 50,000-triangle level in the physics world's map
// tree, against Bullet's collision world (btCollisionWorld::rayTest over a
// triangle-mesh BVH of the same triangles) in the same run. The ratio is
// ours over Bullet's; the set-up checks that both find the same nearest hits.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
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
// A triangle's two-sided flag as a collision-map file stores it.
constexpr uint32_t kFileTwoSided = 0x10000;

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
            t.flags = kFileTwoSided;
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

// Bullet's collision world over the level, a triangle-mesh BVH.
struct BulletWorld {
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject level;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};

    explicit BulletWorld(const Scene& s)
    {
        for (const romwriter::CollisionTriangle& t : s.description.triangles) {
            btVector3 v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = btVector3(t.vertices[k][0], t.vertices[k][1], t.vertices[k][2]);
            mesh.addTriangle(v[0], v[1], v[2]);
        }
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        level.setCollisionShape(shape.get());
        world.addCollisionObject(&level);
        world.updateAabbs();
    }
    ~BulletWorld() { world.removeCollisionObject(&level); }

    // The nearest hit's fraction of the ray, 1 for none.
    float Cast(const PSRayIntersectIn& ray)
    {
        const btVector3 from(ray.start.x, ray.start.y, ray.start.z);
        const BUVector3 end = ray.start + ray.rayVector;
        const btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        world.rayTest(from, to, callback);
        return callback.hasHit() ? callback.m_closestHitFraction : 1.0f;
    }
};

// Ours: the level in the physics world's map tree, cast through the
// ray-cast manager.
struct OurWorld {
    std::unique_ptr<PSCollisionMap> map = std::make_unique<PSCollisionMap>();
    std::unique_ptr<PSPhysicMgr> world;
    PSRaycastMgrBC rays;

    explicit OurWorld(const Scene& s)
    {
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        romwriter::Bytes bytes = romwriter::CollisionMapChunk(s.description).Build();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        if (!chunk.Read(stream) || !map->Load(chunk, stream))
            return;
        world = std::make_unique<PSPhysicMgr>();
        gpPhysicMgrPtr = world.get();
        world->Register(map.get());
    }
    ~OurWorld()
    {
        if (!world)
            return;
        world->Unregister(map.get());
        gpPhysicMgrPtr = nullptr;
    }

    float Cast(const PSRayIntersectIn& in)
    {
        PSRayIntersectIn ray = in;
        PSRayIntersectOut out;
        return rays.TestRayIntersection(ray, out, nullptr) == RAY_NO_HIT ? 1.0f : out.fraction;
    }
};

// Every ray once on both sides: the same nearest hits.
bool CheckSameHits(benchmark::State& state)
{
    constexpr float kFractionTolerance = 1e-4f;
    const Scene& s = GetScene();
    BulletWorld bullet(s);
    OurWorld ours(s);
    if (!ours.world)
        return FailUnlessSameWork(state, false, "the level did not load");
    int hits = 0;
    for (int i = 0; i < kRays; ++i) {
        const float theirs = bullet.Cast(s.rays[i]);
        if (std::fabs(ours.Cast(s.rays[i]) - theirs) > kFractionTolerance)
            return FailUnlessSameWork(state, false, "ray " + std::to_string(i) + " hits elsewhere");
        hits += theirs < 1.0f ? 1 : 0;
    }
    return FailUnlessSameWork(state, hits > 0, "no ray hits the level");
}

bool SameHits(benchmark::State& state)
{
    static const bool same = CheckSameHits(state);
    return same || FailUnlessSameWork(state, false, "see the first ray benchmark");
}

void BM_BulletRayTest(benchmark::State& state)
{
    if (!SameHits(state))
        return;
    const Scene& s = GetScene();
    BulletWorld bullet(s);
    int i = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(bullet.Cast(s.rays[i++ % kRays]));
    RecordReference(state, "rays/level", timer.NsPerIteration(state));
}
BENCHMARK(BM_BulletRayTest);

void BM_RaycastMgrRay(benchmark::State& state)
{
    if (!SameHits(state))
        return;
    const Scene& s = GetScene();
    OurWorld ours(s);
    int i = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours.Cast(s.rays[i++ % kRays]));
    ReportRatio(state, "ratio", "rays/level", timer.NsPerIteration(state));
}
BENCHMARK(BM_RaycastMgrRay);

} // namespace
