// Broad phase: every box of a scene moves a little each step and the
// overlapping pairs are brought up to date, against Bullet's dynamic AABB
// tree (btDbvtBroadphase) on the same boxes making the same moves (the
// reference). Both must have found every overlapping pair. The handle table
// holds 4000 collidables, so the largest scene is 4000 boxes.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatio.h"

#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSOverlappingPairCache.h"
#include "Engine/Physic/PSPair.h"

namespace {

constexpr float kWorldHalfSize = 60.0f;
constexpr float kMaxHalfExtent = 1.5f;
constexpr float kMaxSpeed = 0.2f;
// Steps run before the check and the timing.
constexpr int kSetUpSteps = 20;

struct MovingBox {
    BUVector3 min;
    BUVector3 max;
    BUVector3 velocity;
};

// Boxes that bounce inside a cube, moving a fraction of their size a step.
struct Scene {
    explicit Scene(int count)
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-kWorldHalfSize, kWorldHalfSize);
        std::uniform_real_distribution<float> half(0.2f, kMaxHalfExtent);
        std::uniform_real_distribution<float> speed(-kMaxSpeed, kMaxSpeed);
        for (int i = 0; i < count; ++i) {
            const BUVector3 c(pos(rng), pos(rng), pos(rng));
            const BUVector3 h(half(rng), half(rng), half(rng));
            boxes.push_back({c - h, c + h, BUVector3(speed(rng), speed(rng), speed(rng))});
        }
    }

    void Move()
    {
        for (MovingBox& box : boxes) {
            Bounce(box.min.x, box.max.x, box.velocity.x);
            Bounce(box.min.y, box.max.y, box.velocity.y);
            Bounce(box.min.z, box.max.z, box.velocity.z);
        }
    }

    static void Bounce(float& min, float& max, float& velocity)
    {
        if (min + velocity < -kWorldHalfSize || max + velocity > kWorldHalfSize)
            velocity = -velocity;
        min += velocity;
        max += velocity;
    }

    std::vector<MovingBox> boxes;
};

bool Overlaps(const MovingBox& a, const MovingBox& b)
{
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y && a.min.z <= b.max.z &&
           a.max.z >= b.min.z;
}

uint64_t PairKey(size_t a, size_t b)
{
    return a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
}

// The pairs whose boxes overlap now, tested two by two: what both sides
// must have found (the set-up's check only).
std::vector<uint64_t> OverlappingPairs(const Scene& scene)
{
    std::vector<uint64_t> pairs;
    for (size_t i = 0; i < scene.boxes.size(); ++i)
        for (size_t j = i + 1; j < scene.boxes.size(); ++j)
            if (Overlaps(scene.boxes[i], scene.boxes[j]))
                pairs.push_back(PairKey(i, j));
    return pairs;
}

// Every overlapping pair must be among those a side keeps. A side may keep
// a few more (boxes grown by a margin, or pairs dropped a few steps late):
// counted as stale.
bool CheckPairs(benchmark::State& state, const Scene& scene, std::vector<uint64_t> kept, const char* side)
{
    std::sort(kept.begin(), kept.end());
    const std::vector<uint64_t> overlapping = OverlappingPairs(scene);
    const bool all = std::includes(kept.begin(), kept.end(), overlapping.begin(), overlapping.end());
    state.counters["pairs"] = static_cast<double>(overlapping.size());
    state.counters["stale_pairs"] = static_cast<double>(kept.size() - std::min(kept.size(), overlapping.size()));
    return FailUnlessSameWork(state, all,
                              std::string(side) + " misses overlapping pairs (" + std::to_string(overlapping.size()) +
                                  " overlap, " + std::to_string(kept.size()) + " kept)");
}

std::string Key(const benchmark::State& state)
{
    return "broadphase/" + std::to_string(state.range(0));
}

// Ours: sweep and prune; each step moves every box, then the pairs are
// brought up to date as the boxes' end points are sorted.
struct OurSide {
    explicit OurSide(const Scene& scene)
    {
        for (size_t i = 0; i < scene.boxes.size(); ++i) {
            clients.push_back(std::make_unique<PSCollidable>());
            indices[clients.back().get()] = i;
            handles.push_back(broadPhase.CreateHandle(scene.boxes[i].min, scene.boxes[i].max, clients.back().get()));
        }
    }
    void Step(const Scene& scene)
    {
        for (size_t i = 0; i < handles.size(); ++i)
            broadPhase.UpdateAabb(handles[i], scene.boxes[i].min, scene.boxes[i].max);
    }
    std::vector<uint64_t> Kept() const
    {
        std::vector<uint64_t> kept;
        const PSOverlappingPairCache& cache = *broadPhase.GetPairCache();
        for (uint32_t i = 0; i < cache.GetCount(); ++i) {
            const PSPair& pair = *cache.GetPair(i);
            kept.push_back(PairKey(indices.at(pair.mpHandle0->client), indices.at(pair.mpHandle1->client)));
        }
        return kept;
    }

    PSBroadPhaseMgr broadPhase;
    std::vector<std::unique_ptr<PSCollidable>> clients;
    std::unordered_map<const PSCollidable*, size_t> indices;
    std::vector<PSBroadPhaseHandle*> handles;
};

// Bullet's: the dynamic AABB tree broad phase; each step moves every box,
// then its pairs are brought up to date.
struct BulletSide {
    explicit BulletSide(const Scene& scene)
    {
        for (size_t i = 0; i < scene.boxes.size(); ++i)
            proxies.push_back(broadPhase.createProxy(ToBullet(scene.boxes[i].min), ToBullet(scene.boxes[i].max),
                                                     BOX_SHAPE_PROXYTYPE, reinterpret_cast<void*>(i), kAllGroups,
                                                     kAllGroups, nullptr));
        broadPhase.calculateOverlappingPairs(nullptr);
    }
    ~BulletSide()
    {
        for (btBroadphaseProxy* proxy : proxies)
            broadPhase.destroyProxy(proxy, nullptr);
    }
    void Step(const Scene& scene)
    {
        for (size_t i = 0; i < proxies.size(); ++i)
            broadPhase.setAabb(proxies[i], ToBullet(scene.boxes[i].min), ToBullet(scene.boxes[i].max), nullptr);
        broadPhase.calculateOverlappingPairs(nullptr);
    }
    std::vector<uint64_t> Kept()
    {
        std::vector<uint64_t> kept;
        const btBroadphasePairArray& pairs = broadPhase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            kept.push_back(PairKey(reinterpret_cast<size_t>(pairs[i].m_pProxy0->m_clientObject),
                                   reinterpret_cast<size_t>(pairs[i].m_pProxy1->m_clientObject)));
        return kept;
    }

    static btVector3 ToBullet(const BUVector3& v) { return btVector3(v.x, v.y, v.z); }
    static constexpr int kAllGroups = -1;

    btDbvtBroadphase broadPhase;
    std::vector<btBroadphaseProxy*> proxies;
};

// Runs a few steps as the set-up, checks the side found every overlapping
// pair, then times steps.
template <class Side>
bool SetUp(benchmark::State& state, Scene& scene, Side& side, const char* name)
{
    for (int step = 0; step < kSetUpSteps; ++step) {
        scene.Move();
        side.Step(scene);
    }
    return CheckPairs(state, scene, side.Kept(), name);
}

void BM_BulletDbvtBroadPhaseStep(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    BulletSide bullet(scene);
    if (!SetUp(state, scene, bullet, "Bullet's broad phase"))
        return;
    BenchTimer timer;
    for (auto _ : state) {
        scene.Move();
        bullet.Step(scene);
    }
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_BulletDbvtBroadPhaseStep)->Arg(1000)->Arg(4000);

void BM_BroadPhaseStep(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    OurSide ours(scene);
    if (!SetUp(state, scene, ours, "the broad phase"))
        return;
    BenchTimer timer;
    for (auto _ : state) {
        scene.Move();
        ours.Step(scene);
    }
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_BroadPhaseStep)->Arg(1000)->Arg(4000);

} // namespace
