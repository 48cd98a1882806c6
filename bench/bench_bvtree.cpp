// The bounding-volume tree against a flat scan of the same boxes (the
// reference: corners in separate arrays, tested without branches), for maps
// scattered at random over a world: queries at 64, 1,024 and 8,192 leaves,
// and updates (one leaf removed and inserted again where its map moved) at
// 8,192 leaves against a budget of 0.3 us. Each case reports "ratio".
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "BaseUtils/Math/BUDynBoundingVolumeTree.h"
#include "BenchRatio.h"

namespace {

// Scene draws boxes from a fixed seed and puts each one both in the tree and in the flat arrays,
// so the two query benchmarks answer the same questions. The scan's time is stored under a key
// made from the leaf count, and the tree's ratio is reported under that same key. The update
// benchmark has no scan to compare with and records a fixed budget as its reference.
constexpr double kUpdateBudgetNs = 300.0;
constexpr float kWorld = 1000.0f;
constexpr float kMaxMapSize = 40.0f;
constexpr float kMaxQuerySize = 60.0f;
constexpr float kMaxMove = 5.0f;
constexpr int kQueries = 256;

struct BenchMap {
    BUAABB box;
    BUDbvtNode<BenchMap>* leaf = nullptr;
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

// The position is the lowest corner, so with a world of 1000 and a size of 40 a box can reach up
// to 1040.
BUAABB RandomBox(std::mt19937& rng, float world, float maxSize)
{
    std::uniform_real_distribution<float> pos(-world, world);
    std::uniform_real_distribution<float> size(0.0f, maxSize);
    const BUVector3 min(pos(rng), pos(rng), pos(rng));
    return BUAABB(min, min + BUVector3(size(rng), size(rng), size(rng)));
}

// The boxes as the reference scans them: one array per corner coordinate.
struct FlatBoxes {
    std::vector<float> minX, minY, minZ, maxX, maxY, maxZ;

    void Add(const BUAABB& box)
    {
        minX.push_back(box.mMin.x);
        minY.push_back(box.mMin.y);
        minZ.push_back(box.mMin.z);
        maxX.push_back(box.mMax.x);
        maxY.push_back(box.mMax.y);
        maxZ.push_back(box.mMax.z);
    }

    // Inclusive, as the tree's test.
    unsigned CountOverlaps(const BUAABB& q) const
    {
        const size_t n = minX.size();
        unsigned hits = 0;
        for (size_t i = 0; i < n; ++i) {
            // Plain & evaluates all six comparisons and adds 0 or 1, which leaves the loop body
            // free of jumps. Boxes that just touch count as overlapping.
            hits += static_cast<unsigned>((minX[i] <= q.mMax.x) & (maxX[i] >= q.mMin.x) & (minY[i] <= q.mMax.y) &
                                          (maxY[i] >= q.mMin.y) & (minZ[i] <= q.mMax.z) & (maxZ[i] >= q.mMin.z));
        }
        return hits;
    }
};

struct Scene {
    explicit Scene(int count) : rng(1)
    {
        // The static initialiser runs StaticInit once, when the first Scene is built and before
        // anything is inserted, however many scenes follow.
        static const bool sInitialised = (BUDbvtNodePool::StaticInit(), true);
        (void)sInitialised;
        // Sized before the loop because the tree is given the address of each map; growing the
        // vector later would move the maps.
        maps.resize(static_cast<size_t>(count));
        for (BenchMap& map : maps) {
            map.box = RandomBox(rng, kWorld, kMaxMapSize);
            map.leaf = tree.Insert(&map, map.box.mMin, map.box.mMax);
            flat.Add(map.box);
        }
        for (int i = 0; i < kQueries; ++i)
            queries.push_back(RandomBox(rng, kWorld, kMaxQuerySize));
    }
    // The destructor body runs before the members are destroyed, so the tree is still intact while
    // its nodes are deleted.
    ~Scene() { BUDynBoundingVolumeTree<BenchMap>::RecursiveDeleteNode(&tree, tree.mpRoot); }

    unsigned TreeHits(const BUAABB& query) const
    {
        CountHits hits;
        tree.Collide(query, hits);
        return hits.mHits;
    }

    std::mt19937 rng;
    std::vector<BenchMap> maps;
    std::vector<BUAABB> queries;
    FlatBoxes flat;
    BUDynBoundingVolumeTree<BenchMap> tree;
};

std::string Key(benchmark::State& state)
{
    return "query/" + std::to_string(state.range(0));
}

void BM_FlatScanQuery(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.flat.CountOverlaps(scene.queries[next++ % scene.queries.size()]));
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}

void BM_BVTreeQuery(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    // Runs all 256 queries both ways before timing starts. One differing count ends the benchmark
    // with an error, so no ratio is reported for a tree that misses or invents hits.
    for (const BUAABB& query : scene.queries) {
        if (scene.TreeHits(query) != scene.flat.CountOverlaps(query)) {
            state.SkipWithError("the tree and the scan disagree");
            return;
        }
    }
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.TreeHits(scene.queries[next++ % scene.queries.size()]));
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}

// A map moves a little: its leaf is removed and a new one inserted.
void BM_BVTreeUpdate(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    std::uniform_int_distribution<size_t> pick(0, scene.maps.size() - 1);
    std::uniform_real_distribution<float> move(-kMaxMove, kMaxMove);
    // Drawn ahead so that random number generation stays out of the timed loop. Offsets add up:
    // when the list wraps after 4096 updates, the same maps move on again by the same amounts.
    std::vector<std::pair<size_t, BUVector3>> moves(4096);
    for (auto& m : moves)
        m = {pick(scene.rng), BUVector3(move(scene.rng), move(scene.rng), move(scene.rng))};
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const auto& [index, offset] = moves[next++ % moves.size()];
        BenchMap& map = scene.maps[index];
        // The old leaf goes before the box changes, and the leaf returned by Insert must be kept,
        // since the next move of this map removes it. The flat arrays keep the old boxes, which
        // this benchmark does not read.
        scene.tree.Remove(map.leaf);
        map.box = BUAABB(map.box.mMin + offset, map.box.mMax + offset);
        map.leaf = scene.tree.Insert(&map, map.box.mMin, map.box.mMax);
        benchmark::DoNotOptimize(map.leaf);
    }
    // Recording the budget here, just before the report, means this case does not depend on
    // another benchmark having run.
    RecordReference(state, "update-budget", kUpdateBudgetNs);
    ReportRatio(state, "ratio", "update-budget", timer.NsPerIteration(state));
}

} // namespace

// The scan comes first and both use the same leaf counts, so in the default order each tree case
// finds its reference.
BENCHMARK(BM_FlatScanQuery)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_BVTreeQuery)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_BVTreeUpdate)->Arg(8192);
