// Path queries of the pathfinding manager against a plain A* written here
// over the same triangle arrays: adjacency by neighbour index, g the edge
// cost, h = 1.4142135 x (1 + |goal - centre|) (0 on the goal) so that both
// explore alike, a binary heap and a visit array. Grids of 40 x 40 cells
// (3,200 triangles) and 100 x 100 cells with a tenth of them holes; 1,000
// seeded start/goal pairs shared by both sides, kept only when the plain
// search creates fewer than 500 nodes so that the manager's 512-node pool
// is not the difference. The set-up runs every pair on both sides and
// stops the benchmark when they disagree on finding a corridor; it reports
// the largest cost difference and the pairs where the manager's full
// buckets dropped nodes (status 4). Run with
// --benchmark_enable_random_interleaving and compare medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "support/writer/NavMeshWriter.h"

namespace {

constexpr EnvironmentHandle kEnvironment = 0x00010000;
constexpr float kCell = 3.0f;
constexpr uint32_t kPairs = 1000;
// Find counts the start triangle too and the test is strict, so a kept pair creates 499 nodes at
// most.
constexpr uint32_t kMaxPlainNodes = 500;
constexpr uint32_t kSeed = 20240;
constexpr float kHeuristicScale = 1.4142135f;
constexpr uint32_t kHolePercent = 10;

// The table functions in InstallTables capture nothing and reach the map through this pointer. It
// holds one map, so two scenes must not be alive at once.
const NMNavMeshMap* gpBenchMap = nullptr;

struct Pair {
    uint32_t start;
    uint32_t goal;
};

// The plain search; the corridor's cost, or a negative value when none.
class PlainAStar {
public:
    // Keeps a pointer into the map's triangle array, so the map must be loaded before and must
    // outlive this object.
    explicit PlainAStar(const NMNavMeshMap& map)
        : mpTris(map.GetTriangles(0)), muiCount(map.GetTriCount(0)), mSeen(muiCount, 0), mG(muiCount, 0.0f)
    {}

    // A triangle gets its g from the first neighbour that reaches it and is not reopened by a
    // cheaper way, so the result is the cost of the corridor found, not necessarily the lowest.
    // When start equals goal the first pop returns 0 with one node created.
    float Find(uint32_t start, uint32_t goal, uint32_t* created = nullptr)
    {
        // A new stamp makes all marks of earlier queries stale without clearing the arrays. The
        // marks start at 0 and the first query uses 1. An entry of mG counts only while mSeen
        // holds the current stamp.
        ++muiStamp;
        std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
        open.push({Estimate(start, goal), start});
        mSeen[start] = muiStamp;
        mG[start] = 0.0f;
        uint32_t nodes = 1;
        while (!open.empty()) {
            const uint32_t tri = open.top().tri;
            open.pop();
            if (tri == goal) {
                if (created != nullptr)
                    *created = nodes;
                return mG[tri];
            }
            const NMNavMeshTriInfos& t = mpTris[tri];
            for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount; ++e) {
                const uint32_t n = t.mauiNeighbours[e];
                // An index at or past the triangle count is treated as an edge without a
                // neighbour, and must be tested first because it would read outside mSeen.
                if (n >= muiCount || mSeen[n] == muiStamp)
                    continue;
                mSeen[n] = muiStamp;
                mG[n] = mG[tri] + t.mafEdgeCosts[e];
                open.push({mG[n] + Estimate(n, goal), n});
                ++nodes;
            }
        }
        if (created != nullptr)
            *created = nodes;
        return -1.0f;
    }

private:
    struct Open {
        float f;
        uint32_t tri;
        // With std::greater this puts the lowest f on top of the queue. Equal f values have no
        // defined order between them.
        bool operator>(const Open& o) const { return f > o.f; }
    };

    float Estimate(uint32_t tri, uint32_t goal) const
    {
        // Without this case the goal would still carry the constant part of the estimate,
        // 1.4142135. Elsewhere, centres 3 units apart give 1.4142135 x (1 + 3), about 5.66.
        if (tri == goal)
            return 0.0f;
        const BUVector3 d = mpTris[goal].mCentre - mpTris[tri].mCentre;
        return kHeuristicScale * (1.0f + std::sqrt(d.Dot(d)));
    }

    const NMNavMeshTriInfos* mpTris;
    // Must stay declared before mSeen and mG, since members are initialised in this order and both
    // vectors take their size from it.
    uint32_t muiCount;
    std::vector<uint32_t> mSeen;
    std::vector<float> mG;
    uint32_t muiStamp = 0;
};

// One grid, registered with a manager, and the pairs both sides run.
class Scene {
public:
    explicit Scene(uint32_t cells)
    {
        std::mt19937 holes(kSeed + cells);
        // The 40-cell grid gets no holes. In the larger one the first row and column stay whole,
        // and each other call draws a number, so the pattern depends on the order in which cells
        // are asked for.
        const auto hole = [&holes, cells](uint32_t col, uint32_t row) {
            return cells > 40 && col != 0 && row != 0 && holes() % 100 < kHolePercent;
        };
        romwriter::NavMeshMap data;
        data.meshes = {romwriter::NavMeshFromFaces(romwriter::NavGridFaces(cells, cells, kCell, 0.0f, hole))};
        data.octree = romwriter::NavOctree(data.meshes);
        romwriter::Bytes bytes = romwriter::NavMeshMapChunk(data).Build();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        mMap = std::make_unique<NMNavMeshMap>(kEnvironment);
        if (!chunk.Read(stream) || !mMap->Load(chunk, stream))
            std::abort();
        // The map pointer and the tables are in place before the manager is created and given its
        // mesh, so its calls through them reach this scene. The pairs come last because choosing
        // them needs the plain search.
        gpBenchMap = mMap.get();
        InstallTables();
        mManager = std::make_unique<PathfindingManager>(nullptr);
        PathfindingManager::AddNavMesh_MsgData add{{kEnvironment, 0}, 0};
        mManager->HandleMessage(PathfindingManager::kMsgAddNavMesh, &add);
        mPlain = std::make_unique<PlainAStar>(*mMap);
        ChoosePairs();
    }
    ~Scene()
    {
        // The manager goes while this scene's tables are still installed, so a work buffer it
        // returns at this point reaches the free that matches its malloc. After that the earlier
        // tables come back.
        mManager.reset();
        gpAPINavMesh = mpSavedNavMesh;
        gpAPIUtil = mpSavedUtil;
        gpBenchMap = nullptr;
    }

    // The manager's search alone; its status.
    uint8_t Search(PathfindingModule& module, const Pair& pair)
    {
        Prepare(module, pair);
        mManager->FindPath(module);
        return module.mucStatus;
    }
    // The whole request: projections, straight test, search, corridor.
    uint8_t Request(PathfindingModule& module, const Pair& pair)
    {
        Prepare(module, pair);
        mManager->PreFindPath(module);
        return module.mucStatus;
    }
    // The corridor's cost along the edges the manager took.
    float CorridorCost() const
    {
        float cost = 0.0f;
        // Reads the path the manager holds from its latest search, so it must be called before the
        // next one. For each step it adds the cost of the edge leading to the following triangle;
        // a path of no or one triangle costs 0.
        for (uint32_t i = 0; i + 1 < mManager->GetPathLength(); ++i) {
            const NMNavMeshTriInfos& t = mMap->GetTriangles(0)[mManager->GetPathTri(i)];
            for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount; ++e) {
                if (t.mauiNeighbours[e] == mManager->GetPathTri(i + 1))
                    cost += t.mafEdgeCosts[e];
            }
        }
        return cost;
    }

    // Runs every pair on both sides; false (benchmark stopped) when they
    // disagree on finding a corridor.
    bool Check(benchmark::State& state)
    {
        PathfindingModule module;
        uint32_t overflows = 0;
        float worst = 0.0f;
        for (const Pair& pair : mPairs) {
            const float plain = mPlain->Find(pair.start, pair.goal);
            const uint8_t status = Search(module, pair);
            // Running out of nodes says nothing about whether a corridor exists, so such a pair is
            // counted and left out of the comparison.
            if (status == PathfindingManager::STATUS_OUT_OF_NODES) {
                ++overflows;
                continue;
            }
            const bool found = status == PathfindingManager::STATUS_OK && mManager->GetPathLength() != 0;
            if (found != (plain >= 0.0f))
                return FailUnlessSameWork(state, false,
                                          "pair " + std::to_string(pair.start) + " -> " + std::to_string(pair.goal));
            // The difference is relative to the plain cost: 31.5 against 30 gives 0.05. The
            // divisor is at least 1, which covers a plain cost of 0 when start and goal are the
            // same.
            if (found)
                worst = std::fmax(worst, std::fabs(CorridorCost() - plain) / std::fmax(plain, 1.0f));
        }
        state.counters["pairs"] = static_cast<double>(mPairs.size());
        state.counters["overflows"] = overflows;
        state.counters["max_cost_diff"] = worst;
        return true;
    }

    PlainAStar& Plain() { return *mPlain; }
    const std::vector<Pair>& Pairs() const { return mPairs; }

private:
    void Prepare(PathfindingModule& module, const Pair& pair) const
    {
        const NMNavMeshTriInfos* tris = mMap->GetTriangles(0);
        PathRequestSettings& r = module.mRequest;
        // The module is reused from pair to pair, so the request and the status are reset to drop
        // what the previous query left. Positions and indices then name the same two triangles.
        r = PathRequestSettings();
        r.mStartNavMesh = {kEnvironment, 0};
        r.muiStartTri = pair.start;
        r.muiGoalTri = pair.goal;
        r.mStartPos = BXVector3(tris[pair.start].mCentre.x, 0.0f, tris[pair.start].mCentre.z);
        r.mGoalPos = BXVector3(tris[pair.goal].mCentre.x, 0.0f, tris[pair.goal].mCentre.z);
        module.mucStatus = PathfindingManager::STATUS_OK;
    }

    void ChoosePairs()
    {
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<uint32_t> any(0, mMap->GetTriCount(0) - 1);
        while (mPairs.size() < kPairs) {
            // Braces evaluate left to right, so the start is drawn before the goal; as function
            // arguments the order would be open and the pairs could change.
            const Pair pair{any(random), any(random)};
            uint32_t created = 0;
            mPlain->Find(pair.start, pair.goal, &created);
            // A pair without a corridor is kept as well if the search gave up below the limit, so
            // Check also covers goals that cannot be reached.
            if (created < kMaxPlainNodes)
                mPairs.push_back(pair);
        }
    }

    void InstallTables()
    {
        mpSavedNavMesh = gpAPINavMesh;
        mpSavedUtil = gpAPIUtil;
        mNavMesh.FillNotInit();
        // The environment argument is ignored because a scene has a single map.
        mNavMesh.GetTriCount = [](EnvironmentHandle, uint32_t mesh) { return gpBenchMap->GetTriCount(mesh); };
        mNavMesh.GetTriangles = [](EnvironmentHandle, uint32_t mesh) { return gpBenchMap->GetTriangles(mesh); };
        mNavMesh.GetGroupData = [](EnvironmentHandle, uint32_t group) { return gpBenchMap->GetGroupData(group); };
        mNavMesh.FindTriIdxFromRay = [](EnvironmentHandle, uint32_t mesh, const BUVector3& start,
                                        const BUVector3& end, uint32_t hint) {
            float t = 1.0f;
            NMNavOctreeInfo info;
            // The table passes two end points while the map takes a start and the vector to the
            // end, so t = 1 corresponds to the end point.
            gpBenchMap->FindTriIdxFromRay(mesh, start, end - start, hint, false, t, info);
            return info.muiTriangle;
        };
        gpAPINavMesh = &mNavMesh;
        mUtil.FillNotInit();
        mUtil.GetWorkBuffer = [](uint32_t size) { return std::malloc(size); };
        mUtil.FreeWorkBuffer = [](uint32_t, void* block) { std::free(block); };
        gpAPIUtil = &mUtil;
    }

    std::unique_ptr<NMNavMeshMap> mMap;
    std::unique_ptr<PathfindingManager> mManager;
    std::unique_ptr<PlainAStar> mPlain;
    std::vector<Pair> mPairs;
    APINavMesh mNavMesh;
    APIUtil mUtil;
    APINavMesh* mpSavedNavMesh = nullptr;
    APIUtil* mpSavedUtil = nullptr;
};

std::string Key(const benchmark::State& state)
{
    return "navpath/" + std::to_string(state.range(0));
}

void BM_NavPlainAStar(benchmark::State& state)
{
    Scene scene(static_cast<uint32_t>(state.range(0)));
    if (!scene.Check(state))
        return;
    BenchTimer timer;
    size_t at = 0;
    for (auto _ : state) {
        // Cycles through the pairs in order, as the manager's benchmarks do. A run of fewer than
        // 1,000 iterations times just the first ones.
        const Pair& pair = scene.Pairs()[at++ % scene.Pairs().size()];
        benchmark::DoNotOptimize(scene.Plain().Find(pair.start, pair.goal));
    }
    state.counters["queries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}

void BM_NavPathQuery(benchmark::State& state)
{
    Scene scene(static_cast<uint32_t>(state.range(0)));
    if (!scene.Check(state))
        return;
    PathfindingModule module;
    BenchTimer timer;
    size_t at = 0;
    // Filling in the request is part of the measured time, since Search prepares the module for
    // each query.
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Search(module, scene.Pairs()[at++ % scene.Pairs().size()]));
    state.counters["queries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}

// The whole request without a spline: projections, straight test, search.
void BM_NavPathRequest(benchmark::State& state)
{
    Scene scene(static_cast<uint32_t>(state.range(0)));
    if (!scene.Check(state))
        return;
    PathfindingModule module;
    BenchTimer timer;
    size_t at = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Request(module, scene.Pairs()[at++ % scene.Pairs().size()]));
    state.counters["queries_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
    // The key is the same as in BM_NavPathQuery, so the whole request is set against the plain
    // search alone, and its projections and straight test weigh on the ratio.
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}

} // namespace

// The argument is the number of cells along a side; 100 is above the limit of 40 in the hole test,
// so that grid has holes.
BENCHMARK(BM_NavPlainAStar)->Arg(40)->Arg(100);
BENCHMARK(BM_NavPathQuery)->Arg(40)->Arg(100);
BENCHMARK(BM_NavPathRequest)->Arg(40)->Arg(100);
