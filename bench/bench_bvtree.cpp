// Bounding-volume tree queries against a linear scan of the same boxes
// (the reference), for maps scattered at random over a world.
#include <benchmark/benchmark.h>

#include "BaseUtils/Math/BUDynBoundingVolumeTree.h"

#include <random>
#include <vector>

namespace {

struct BenchMap {
    BUAABB box;
};

class CountHits : public BUDynCollideCallback<BenchMap> {
public:
    bool Process(const BUDbvtNode<BenchMap>*) override
    {
        ++mHits;
        return true;
    }
    unsigned mHits = 0;
};

BUAABB RandomBox(std::mt19937& rng, float world, float maxSize)
{
    std::uniform_real_distribution<float> pos(-world, world);
    std::uniform_real_distribution<float> size(0.0f, maxSize);
    const BUVector3 min(pos(rng), pos(rng), pos(rng));
    return BUAABB(min, min + BUVector3(size(rng), size(rng), size(rng)));
}

struct Scene {
    explicit Scene(int count)
    {
        static const bool sInitialised = (BUDbvtNodePool::StaticInit(), true);
        (void)sInitialised;
        std::mt19937 rng(1);
        maps.resize(static_cast<size_t>(count));
        for (BenchMap& map : maps) {
            map.box = RandomBox(rng, 1000, 40);
            tree.Insert(&map, map.box.mMin, map.box.mMax);
        }
        for (int i = 0; i < 256; ++i)
            queries.push_back(RandomBox(rng, 1000, 60));
    }
    ~Scene() { BUDynBoundingVolumeTree<BenchMap>::RecursiveDeleteNode(&tree, tree.mpRoot); }

    std::vector<BenchMap> maps;
    std::vector<BUAABB> queries;
    BUDynBoundingVolumeTree<BenchMap> tree;
};

bool Overlaps(const BUAABB& a, const BUAABB& b)
{
    return a.mMin.x <= b.mMax.x && a.mMax.x >= b.mMin.x && a.mMin.y <= b.mMax.y && a.mMax.y >= b.mMin.y
        && a.mMin.z <= b.mMax.z && a.mMax.z >= b.mMin.z;
}

void BM_BVTreeQuery(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    size_t next = 0;
    for (auto _ : state) {
        CountHits hits;
        scene.tree.Collide(scene.queries[next++ % scene.queries.size()], hits);
        benchmark::DoNotOptimize(hits.mHits);
    }
}
BENCHMARK(BM_BVTreeQuery)->Arg(64)->Arg(1024);

// Reference: the same queries by testing every box.
void BM_BruteForceQuery(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    size_t next = 0;
    for (auto _ : state) {
        const BUAABB& query = scene.queries[next++ % scene.queries.size()];
        unsigned hits = 0;
        for (const BenchMap& map : scene.maps)
            hits += Overlaps(map.box, query) ? 1u : 0u;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BruteForceQuery)->Arg(64)->Arg(1024);

} // namespace
