// The receiving triangles of a moving projected shadow, chosen each frame:
// the two-level cache keeps the triangles around the shadow and picks the
// ones under it from those, against the plain way of asking the visibility
// manager for the world pieces and projecting them afresh every frame. A
// 48 x 48 m ground of 24 strips (about 18,000 triangles), a 1.5 m shadow
// walking across it. Compare the ratio.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/GROctreeBC.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRProjShadowCache.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

constexpr unsigned kStrips = 24;
constexpr unsigned kQuadsPerStrip = 384;
constexpr float kGround = 48.0f;
constexpr float kRadius = 1.5f, kDepth = 4.0f, kHeight = 2.0f;
constexpr float kStep = 0.05f; // metres a frame
constexpr unsigned kFrames = 64;
constexpr unsigned kWorkBytes = 0x100000;

// One strip of quads along x at one z.
struct Strip {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    GROctreeMaterialRecord record;
    GROctreePrim prim;
};

struct World {
    GRClippingMgrImp clipping;
    std::vector<std::unique_ptr<Strip>> strips;
    GR3dObjShadowsMgr shadows;
    MMWorkBuffer savedWork;

    World() : savedWork(Work())
    {
        Work() = MMWorkBuffer();
        Work().Init(kWorkBytes);
        gpClippingMgrPtr = &clipping;
        const float width = kGround / kStrips, quad = kGround / kQuadsPerStrip;
        for (unsigned s = 0; s < kStrips; ++s) {
            auto& strip = *strips.emplace_back(std::make_unique<Strip>());
            const BUVector3 centre(0.0f, 0.0f, -kGround * 0.5f + (float(s) + 0.5f) * width);
            for (unsigned k = 0; k <= kQuadsPerStrip; ++k) {
                for (float side : {-0.5f, 0.5f}) {
                    strip.positions.insert(strip.positions.end(),
                                           {-kGround * 0.5f + float(k) * quad, 0.0f, side * width});
                    strip.indices.push_back(uint16_t(strip.indices.size()));
                }
            }
            GROctreeMeshData& data = strip.prim.mData;
            data.mpVertices = reinterpret_cast<const uint8_t*>(strip.positions.data());
            data.mpIndices = reinterpret_cast<const uint8_t*>(strip.indices.data());
            data.muiStride = 3 * sizeof(float);
            data.muiVertexCount = uint32_t(strip.positions.size() / 3);
            data.muiIndexCount = uint32_t(strip.indices.size());
            data.mpRecord = &strip.record;
            strip.prim.mBox = BUBox(centre, BUVector3(kGround * 0.5f, 0.01f, width * 0.5f));
            clipping.RegisterEnvironment(&strip.prim, GRCLIPENV_MESH, strip.prim.mBox, 0xF);
        }
        for (int i = 0; i < 8; ++i) {
            clipping.ManageEntryArrays();
            clipping.GetClipTree().Update();
        }
    }
    ~World()
    {
        for (auto& strip : strips)
            clipping.UnregisterClippable(static_cast<GRClippableEnv*>(&strip->prim));
        gpClippingMgrPtr = nullptr;
        Work().Release();
        Work() = savedWork;
    }

    static MMWorkBuffer& Work() { return MTThreadMgr::GetThreadData()->mWorkBuffer; }

    // The shadow of frame f: a walk along a diagonal, looking down.
    static BUSphere ShadowAt(unsigned f, GR3dObjShadowCasterInfos& infos)
    {
        const float t = float(f % kFrames) * kStep;
        const BUVector3 centre(t - 1.0f, kHeight, 0.5f * t);
        const BUVector3 eye = centre + BUVector3(0.0f, kRadius + GR3dObjShadowsMgrBC::kEyeMargin, 0.0f);
        GR3dObjCachedShadowsMgrBC::ComputeViewAndProjMatrices(BUSphere(centre, kRadius), eye, BUVector3(0, 0, 1),
                                                              kDepth, &infos);
        return BUSphere(centre, kRadius);
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_ShadowTrianglesReference(benchmark::State& state)
{
    World& world = GetWorld();
    GR3dObjShadowCasterInfos infos;
    unsigned frame = 0;
    BenchTimer timer;
    for (auto _ : state) {
        GRProjShadowCache cache;
        World::ShadowAt(frame++, infos);
        world.shadows.GenerateCache(&cache, &infos);
        benchmark::DoNotOptimize(cache.muiL1TriCount);
    }
    RecordReference(state, "shadowtriangles", timer.NsPerIteration(state));
}

void BM_ShadowTrianglesCached(benchmark::State& state)
{
    World& world = GetWorld();
    GR3dObjShadowCasterInfos infos;
    GRProjShadowCache cache;
    unsigned frame = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const BUSphere sphere = World::ShadowAt(frame++, infos);
        // Each iteration is a new graphics frame.
        cache.musVerifyStamp = uint16_t(frame);
        world.shadows.ProcessCache(&cache, sphere, &infos, GR3dObjCachedShadowsMgrBC::kCacheGrowth);
        benchmark::DoNotOptimize(cache.muiL1TriCount);
    }
    ReportRatio(state, "ratio", "shadowtriangles", timer.NsPerIteration(state));
}

BENCHMARK(BM_ShadowTrianglesReference);
BENCHMARK(BM_ShadowTrianglesCached);

} // namespace
