// The height-map ray cast (a walk over the cells the segment crosses)
// against a reference that marches along the same segments in quarter-cell
// steps, on a random 128 x 128 terrain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/RZHeightMapData.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"

namespace {

constexpr uint32_t kSide = 128;
constexpr size_t kRays = 256;
constexpr int kMarchStepsPerCell = 4;
constexpr ResourceHandle kMap = 0x00010001u;

struct Terrain {
    RZHeightMapData mData{};
    std::vector<uint8_t> mSamples;
};

Terrain& TheTerrain()
{
    static Terrain terrain = [] {
        Terrain t;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> sample(0, 120);
        t.mSamples.resize(kSide * kSide);
        for (uint8_t& s : t.mSamples)
            s = static_cast<uint8_t>(sample(rng));
        t.mData.mfExtentX = static_cast<float>(kSide);
        t.mData.mfExtentZ = static_cast<float>(kSide);
        t.mData.mfHeightRange = 255.0f;
        t.mData.muiColumns = t.mData.muiRows = t.mData.muiTileWidth = t.mData.muiTileHeight = kSide;
        t.mData.muiSingle = 1;
        t.mData.mpData = t.mSamples.data();
        t.mData.muiDataSize = static_cast<uint32_t>(t.mSamples.size());
        return t;
    }();
    return terrain;
}

const void* MapData(ResourceHandle handle)
{
    return handle == kMap ? &TheTerrain().mData : nullptr;
}
void NoRequest(ResourceHandle) {}
bool Loaded(ResourceHandle handle)
{
    return handle == kMap;
}

// The helper over the terrain, served through a resource table of its own.
class Setup {
public:
    Setup()
    {
        mFamily.Init();
        mTable = *mFamily.GetAPI();
        mTable.GetHeightMapData = &MapData;
        mTable.LoadDiscardableData = &NoRequest;
        mTable.UnloadDiscardableData = &NoRequest;
        mTable.IsDiscardableDataLoaded = &Loaded;
        mpPrevious = gpAPIResource;
        gpAPIResource = &mTable;
        mHelper = std::make_unique<HeightMapHelper>();
        mHelper->Initialize(kMap);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> across(0.0f, static_cast<float>(kSide));
        std::uniform_real_distribution<float> high(100.0f, 200.0f);
        for (size_t i = 0; i < kRays; ++i) {
            const BXVector3 start(across(rng), high(rng), across(rng));
            const BXVector3 end(across(rng), 0.0f, across(rng));
            mStarts.push_back(start);
            mRays.push_back(end - start);
        }
    }
    ~Setup()
    {
        mHelper.reset();
        gpAPIResource = mpPrevious;
    }

    GLAPIResource mFamily;
    APIResource mTable{};
    APIResource* mpPrevious = nullptr;
    std::unique_ptr<HeightMapHelper> mHelper;
    std::vector<BXVector3> mStarts;
    std::vector<BXVector3> mRays;
};

// Reference: fixed steps along the segment, the first point under the terrain.
bool March(HeightMapHelper& helper, const BXVector3& start, const BXVector3& ray, BXVector3& hit)
{
    const float cells = std::max(std::fabs(ray.x), std::fabs(ray.z));
    const int steps = static_cast<int>(cells * kMarchStepsPerCell) + 1;
    for (int i = 0; i <= steps; ++i) {
        const BXVector3 p = start + ray * (static_cast<float>(i) / static_cast<float>(steps));
        if (p.y <= helper.GetHeight(helper.GetX(p.x), helper.GetY(p.z))) {
            hit = p;
            return true;
        }
    }
    return false;
}

void BM_HeightMapMarchReference(benchmark::State& state)
{
    Setup setup;
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const size_t i = next++ % kRays;
        BXVector3 hit;
        benchmark::DoNotOptimize(March(*setup.mHelper, setup.mStarts[i], setup.mRays[i], hit));
        benchmark::DoNotOptimize(hit);
    }
    RecordReference("heightmap/raycast", timer.NsPerIteration(state));
}
BENCHMARK(BM_HeightMapMarchReference);

void BM_HeightMapRayCast(benchmark::State& state)
{
    Setup setup;
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const size_t i = next++ % kRays;
        BXVector3 hit;
        benchmark::DoNotOptimize(setup.mHelper->RayCast(setup.mStarts[i], setup.mRays[i], hit));
        benchmark::DoNotOptimize(hit);
    }
    ReportRatio(state, "ratio", "heightmap/raycast", timer.NsPerIteration(state));
}
BENCHMARK(BM_HeightMapRayCast);

} // namespace
