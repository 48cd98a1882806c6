// One camera's clip of 10,000 entries through the clip tree against a
// brute-force test of every entry (the reference), in the same run, with
// about 10% of the entries inside the frustum.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BenchClipAgainstBruteForce.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

namespace {

constexpr unsigned kEntries = 10000;
constexpr float kWorld = 500.0f;
constexpr float kHeight = 50.0f;
// sqrt(0.1) of the world on x and z, all of its height: a tenth of the entries.
constexpr float kVisibleHalf = 0.316f * kWorld;

BUPlane Plane(float nx, float ny, float nz, float d)
{
    return BUPlane(BUVector3(nx, ny, nz), d);
}

struct Scene {
    Scene()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> xz(-kWorld, kWorld);
        std::uniform_real_distribution<float> y(-kHeight, kHeight);
        std::uniform_real_distribution<float> radius(0.5f, 3.0f);
        world.muiRenderCamMask = 0xF;
        manager.RegisterEnvironment(&world, GRCLIPENV_MESH,
                                    BUBox(BUVector3(0, 0, 0), BUVector3(kWorld, kHeight, kWorld)), 0x0);
        for (unsigned i = 0; i < kEntries; ++i) {
            auto& sphere = spheres.emplace_back(std::make_unique<GRClippableObjSphere>());
            manager.RegisterClippableObjSphere(sphere.get(), GRCLIPOBJ_3DOBJ);
            sphere->SetBoundingVolume(BUSphere(BUVector3(xz(rng), y(rng), xz(rng)), radius(rng)));
        }
        for (unsigned frame = 0; frame < 200; ++frame) {
            manager.ManageEntryArrays();
            manager.GetClipTree().Update();
        }
        const BUPlane planes[] = {Plane(-1, 0, 0, -kVisibleHalf), Plane(1, 0, 0, -kVisibleHalf),
                                  Plane(0, 0, -1, -kVisibleHalf), Plane(0, 0, 1, -kVisibleHalf),
                                  Plane(0, -1, 0, -2 * kHeight),  Plane(0, 1, 0, -2 * kHeight)};
        std::copy(std::begin(planes), std::end(planes), cam.maPlanes);
        cam.muiPlaneCount = 6;
        cam.muiCamMask = 0x1;
        cam.muiSlotIndex = 0;
    }
    unsigned ClipThroughTree()
    {
        ClipOneCamera(manager, cam, precalc);
        return cam.mResult.maObjCounts[GRCLIPOBJ_3DOBJ];
    }

    // Every entry as the narrow phase tests it: mask, planes, distance; a
    // main-view camera measures the distance of every entry it may see.
    unsigned ClipByBruteForce()
    {
        results.clear();
        const bool mainView = (cam.muiFlags & GRClipCam::kFlagMainView) != 0;
        const BUVector3 origin(0, 0, 0);
        for (auto& sphere : spheres) {
            GRClipEntrySphereObj* entry = sphere->GetEntry();
            if (!(entry->muiRenderCamMask & cam.muiCamMask))
                continue;
            if (mainView)
                entry->mfNearestDistance = std::min(entry->mfNearestDistance, GRClipEntryDistance(origin, *entry));
            if (GRClipIsCulled(cam.maPlanes, 0x3F, entry->Center(), entry->Extents()))
                continue;
            const float distance = GRClipEntryDistance(origin, *entry);
            if (mainView) {
                entry->muiVisibleCamMask |= 0x1;
                entry->mfNearestVisibleDistance = std::min(entry->mfNearestVisibleDistance, distance);
            }
            results.push_back({sphere.get(), distance});
        }
        return static_cast<unsigned>(results.size());
    }

    GRClippingMgrBC manager;
    GRClippableEnv world;
    std::vector<std::unique_ptr<GRClippableObjSphere>> spheres;
    GRClipCam cam;
    GRPrecalcClipCam precalc;
    std::vector<GRObjClipResult> results;
};

// Built once and never torn down: by the time static objects go, other
// benchmarks have reset the host whose locks the manager holds, and
// unregistering then waits forever.
Scene& TheScene()
{
    static Scene* const scene = new Scene;
    return *scene;
}

// Both clips in every iteration; the counter is how many times faster the
// tree is than brute force. Argument 0: a camera that only collects what
// it sees; 1: a main-view camera, which also measures the distance of every
// culled object (for level of detail and sleeping bodies), so both sides
// touch every entry there.
void BM_ClipTreeAgainstBruteForce(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.cam.muiFlags = state.range(0) ? GRClipCam::kFlagMainView : 0;
    RunClipAgainstBruteForce(state, scene, kEntries);
}
BENCHMARK(BM_ClipTreeAgainstBruteForce)->Arg(0)->Arg(1);

} // namespace
