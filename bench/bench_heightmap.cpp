// The height-map ray cast (a walk over the cells the segment crosses)
// against a plain grid DDA walk over the same samples (the reference), on a
// random 128 x 128 terrain of one-unit cells; both must find the same hits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/RZHeightMapData.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"

namespace {

// Times HeightMapHelper::RayCast against WalkGrid over one shared terrain and the same 256 seeded
// rays. Setup puts its own resource table behind gpAPIResource, so the helper gets the terrain
// through MapData, and restores the previous table when it ends. Each benchmark first runs
// CheckSameHits and leaves without timing if the two sides disagree. The reference records its
// time under a key, and the ray cast benchmark reports its ratio under the same key.
constexpr uint32_t kSide = 128;
constexpr size_t kRays = 256;
constexpr float kSampleMax = 255.0f;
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
        // Points into mSamples, so the vector must not be resized after this. Returning the
        // Terrain keeps the pointer good, because moving a vector hands over its buffer.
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
        // A copy of the family's table, so the overrides below leave the original as it was.
        mTable = *mFamily.GetAPI();
        mTable.GetHeightMapData = &MapData;
        mTable.LoadDiscardableData = &NoRequest;
        mTable.UnloadDiscardableData = &NoRequest;
        mTable.IsDiscardableDataLoaded = &Loaded;
        mpPrevious = gpAPIResource;
        gpAPIResource = &mTable;
        mHelper = std::make_unique<HeightMapHelper>();
        // The table must already be installed here, as the helper knows the map only by its
        // handle.
        mHelper->Initialize(kMap);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> across(0.0f, static_cast<float>(kSide));
        std::uniform_real_distribution<float> high(100.0f, 200.0f);
        for (size_t i = 0; i < kRays; ++i) {
            const BXVector3 start(across(rng), high(rng), across(rng));
            // Ends lie at height 0, at or below any cell top, so a ray over the map has met the
            // terrain by its end.
            const BXVector3 end(across(rng), 0.0f, across(rng));
            mStarts.push_back(start);
            mRays.push_back(end - start);
        }
    }
    ~Setup()
    {
        // The helper goes while gpAPIResource still points at mTable, so its destructor never sees
        // the restored table.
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

// Reference: a grid DDA walk over the samples (cell by cell along the
// segment's ground track, stepping to whichever cell border comes first),
// each cell a flat top at its sample's height: the hit is where the
// segment is first under a cell's top. Starts and ends lie over the map.
bool WalkGrid(const Terrain& terrain, const BXVector3& start, const BXVector3& ray, BXVector3& hit)
{
    const float heightPerSample = terrain.mData.mfHeightRange / kSampleMax;
    int column = static_cast<int>(start.x);
    int row = static_cast<int>(start.z);
    // A zero component also gives -1, but its border distance is then INFINITY, so that axis is
    // never stepped.
    const int stepColumn = ray.x > 0.0f ? 1 : -1;
    const int stepRow = ray.z > 0.0f ? 1 : -1;
    const float deltaX = ray.x != 0.0f ? 1.0f / std::fabs(ray.x) : INFINITY;
    const float deltaZ = ray.z != 0.0f ? 1.0f / std::fabs(ray.z) : INFINITY;
    // Distances are fractions of the ray. From x 10.25 with ray.x 4 the next border is 11, at 0.75
    // / 4 = 0.1875, and later ones follow every 0.25; with ray.x -4 it is 10, at 0.0625.
    float nextX = ray.x != 0.0f ? (static_cast<float>(column + (ray.x > 0.0f)) - start.x) / ray.x : INFINITY;
    float nextZ = ray.z != 0.0f ? (static_cast<float>(row + (ray.z > 0.0f)) - start.z) / ray.z : INFINITY;
    float entered = 0.0f;
    while (column >= 0 && row >= 0 && column < static_cast<int>(kSide) && row < static_cast<int>(kSide)) {
        const float left = std::min(std::min(nextX, nextZ), 1.0f);
        const float top =
            terrain.mSamples[static_cast<size_t>(row) * kSide + static_cast<size_t>(column)] * heightPerSample;
        // Testing only the height on leaving the cell is enough because the rays descend, which
        // makes that their lowest point in it.
        if (start.y + ray.y * left <= top) {
            // From height 150 with ray.y -150, a top of 60 is reached at 0.6. If the cell was
            // entered at 0.65, the segment met its side, and the clamp gives 0.65. A start already
            // under the top gives a negative value, clamped to 0.
            const float t = ray.y != 0.0f ? std::clamp((top - start.y) / ray.y, entered, left) : entered;
            hit = start + ray * t;
            return true;
        }
        // Comes after the height test so that the cell holding the segment's end is still checked.
        if (left >= 1.0f)
            return false;
        entered = left;
        // On a tie the row steps first; the column follows in the next pass, after a cell visit of
        // zero length.
        if (nextX < nextZ) {
            column += stepColumn;
            nextX += deltaX;
        } else {
            row += stepRow;
            nextZ += deltaZ;
        }
    }
    return false;
}

// Both sides cast every ray once and must find the same hits.
bool CheckSameHits(benchmark::State& state, Setup& setup)
{
    constexpr float kTolerance = 1e-3f;
    for (size_t i = 0; i < kRays; ++i) {
        BXVector3 ours, reference;
        const bool hitOurs = setup.mHelper->RayCast(setup.mStarts[i], setup.mRays[i], ours);
        const bool hitReference = WalkGrid(TheTerrain(), setup.mStarts[i], setup.mRays[i], reference);
        // Positions are compared only when both sides hit, as a miss leaves no point to compare.
        if (hitOurs != hitReference || (hitOurs && (ours - reference).Length() > kTolerance))
            return FailUnlessSameWork(state, false, "height-map ray " + std::to_string(i));
    }
    return true;
}

void BM_HeightMapGridWalkReference(benchmark::State& state)
{
    Setup setup;
    if (!CheckSameHits(state, setup))
        return;
    const Terrain& terrain = TheTerrain();
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const size_t i = next++ % kRays;
        BXVector3 hit;
        benchmark::DoNotOptimize(WalkGrid(terrain, setup.mStarts[i], setup.mRays[i], hit));
        benchmark::DoNotOptimize(hit);
    }
    RecordReference(state, "heightmap/raycast", timer.NsPerIteration(state));
}
// Registered ahead of BM_HeightMapRayCast, so the reference time is recorded before the ratio is
// reported.
BENCHMARK(BM_HeightMapGridWalkReference);

void BM_HeightMapRayCast(benchmark::State& state)
{
    Setup setup;
    if (!CheckSameHits(state, setup))
        return;
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        // Cycles through the 256 rays, so the time per iteration averages over short and long
        // walks.
        const size_t i = next++ % kRays;
        BXVector3 hit;
        benchmark::DoNotOptimize(setup.mHelper->RayCast(setup.mStarts[i], setup.mRays[i], hit));
        benchmark::DoNotOptimize(hit);
    }
    ReportRatio(state, "ratio", "heightmap/raycast", timer.NsPerIteration(state));
}
BENCHMARK(BM_HeightMapRayCast);

} // namespace
