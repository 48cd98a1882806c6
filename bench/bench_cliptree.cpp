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
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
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

    // Every entry, in storage order, as the narrow phase tests an object
    // entry of a node the frustum cuts, for any camera: mask, distance and
    // nearest distance, planes, then the visible fields and the result.
    unsigned ClipByBruteForce()
    {
        results.clear();
        const BUVector3 origin(0, 0, 0);
        const uint32_t camMask = cam.muiCamMask;
        GRClipEntryArray<GRClipEntrySphereObj>& entries = manager.GetEntryArray<GRClipEntrySphereObj>();
        for (uint32_t i = 0; i < entries.GetHighWater(); ++i) {
            GRClipEntrySphereObj* entry = &entries[i];
            if (!(entry->muiRenderCamMask & camMask))
                continue;
            const float distance = GRClipEntryDistance(origin, *entry);
            entry->mfNearestDistance = std::min(entry->mfNearestDistance, distance);
            if (GRClipIsCulled(cam.maPlanes, 0x3F, entry->Center(), entry->Extents()))
                continue;
            entry->muiVisibleCamMask |= static_cast<uint16_t>(camMask);
            entry->mfNearestVisibleDistance = std::min(entry->mfNearestVisibleDistance, distance);
            results.push_back({entry->mpOwner, distance});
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
// tree is than brute force, which does the same for both arguments.
// Argument 0: a camera that only collects what it sees, so the tree skips
// culled nodes and measures nothing in nodes it sees whole; 1: a main-view
// camera, which also measures the distance of every culled object (for
// level of detail and sleeping bodies), so the tree touches every entry too.
void BM_ClipTreeAgainstBruteForce(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.cam.muiFlags = state.range(0) ? GRClipCam::kFlagMainView : 0;
    RunClipAgainstBruteForce(state, scene, kEntries);
}
BENCHMARK(BM_ClipTreeAgainstBruteForce)->Arg(0)->Arg(1);

template <class F>
void ForEachNode(GRClipTreeNode* node, F& f)
{
    for (; node; node = node->GetRight()) {
        f(node);
        ForEachNode(node->GetLeft(), f);
    }
}

// Turns every node's list of objects around, so that no entry's list
// neighbour is the next slot any more.
void ScatterLists(Scene& scene)
{
    auto reverse = [](GRClipTreeNode* node) {
        GRClipEntryLink& list = node->GetList(GRCLIPLIST_SPHERE_OBJ);
        GRClipEntryLink* at = list.mpNext;
        while (at != &list) {
            GRClipEntry* entry = static_cast<GRClipEntry*>(at);
            at = at->mpNext;
            node->UnlinkEntry(*entry);
            node->LinkFront(*entry, GRCLIPLIST_SPHERE_OBJ);
        }
    };
    ForEachNode(scene.manager.GetClipTree().GetRoot(), reverse);
}

// The array management of every frame against the brute-force clip of the
// same scene, in the same run. Argument 0: entries already laid out node by
// node; 1: every list scattered before each management (untimed), which
// then lays the whole array out again.
void BM_ClipTreeManageEntryArrays(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.cam.muiFlags = 0;
    const double clockCost = EmptyTimedIntervalNs();
    IterationTimes manage(state.max_iterations, clockCost);
    IterationTimes brute(state.max_iterations, clockCost);
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            ScatterLists(scene);
            state.ResumeTiming();
        }
        manage.Time([&] { scene.manager.ManageEntryArrays(); });
        benchmark::DoNotOptimize(brute.Time([&] { return scene.ClipByBruteForce(); }));
    }
    const double manageUs = manage.MedianUs();
    const double bruteUs = brute.MedianUs();
    state.counters["manage_us"] = manageUs;
    state.counters["brute_force_us"] = bruteUs;
    state.counters["manage_over_brute_force"] = bruteUs > 0.0 ? manageUs / bruteUs : 0.0;
}
BENCHMARK(BM_ClipTreeManageEntryArrays)->Arg(0)->Arg(1);

} // namespace
