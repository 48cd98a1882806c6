// Light selection for one object: the lights manager keeps the eight
// strongest of a camera's lights with a single lowest-score slot, against
// the plain alternative of scoring every light into an array and partially
// sorting it. 8 directional and 120 point lights around a row of spheres.
// Compare the ratio; both run in the same benchmark, in turn.
#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BaseUtils/Math/BUSphere.h"
#include "BenchGraphicsHost.h"
#include "BenchRatio.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/Lights/3ds/GRLightsMgrImp.h"

namespace {

constexpr unsigned kDirectional = 8;
constexpr unsigned kPoint = 120;
constexpr unsigned kSpheres = 64;
constexpr unsigned kScatter = 7919; // a prime: positions in no particular order
constexpr float kSpread = 40.0f;
constexpr unsigned kHeapBytes = 0x1000000;

struct Scene {
    BenchGraphicsHost host{kHeapBytes};
    // Its pools make the lights.
    GOGameObjMgr objects;
    std::vector<std::unique_ptr<GOLight>> lights;
    GRCameraBC camera;
    std::vector<BUSphere> spheres;

    Scene()
    {
        gpGameObjMgrPtr = &objects;
        for (unsigned i = 0; i < kDirectional + kPoint; ++i) {
            auto& light = lights.emplace_back(std::make_unique<GOLight>(0));
            light->intensity = 0.2f + float(i % 5) * 0.3f;
            light->rangeStart = 1.0f;
            light->range = 12.0f;
            light->worldMatrix.SetIdentity();
            const BUVector3 position(float(i * kScatter % 97) / 97.0f * kSpread, float(i % 3),
                                     float(i * kScatter % 89) / 89.0f * kSpread);
            GRLight entry{light.get(), 0x1, position, light->range, 1.0f};
            camera.mLights.Append(i < kDirectional ? GRCameraLights::kDirectional : GRCameraLights::kPoint, entry);
        }
        for (unsigned i = 0; i < kSpheres; ++i)
            spheres.emplace_back(BUVector3(float(i) / kSpheres * kSpread, 0.0f, float(i % 8) * 5.0f), 1.0f);
    }
    ~Scene()
    {
        lights.clear();
        gpGameObjMgrPtr = nullptr;
    }
};

// The reference: every light scored into an array, the best partially sorted.
void ReferencePass(const Scene& scene, std::vector<std::pair<float, const GRLight*>>& scored)
{
    const GRCameraLights& lights = scene.camera.mLights;
    for (const BUSphere& sphere : scene.spheres) {
        scored.clear();
        const GRLight* directional = lights.GetLights(GRCameraLights::kDirectional);
        for (uint32_t i = 0; i < lights.GetCount(GRCameraLights::kDirectional); ++i)
            scored.emplace_back(directional[i].mpLight->intensity, &directional[i]);
        const GRLight* point = lights.GetLights(GRCameraLights::kPoint);
        for (uint32_t i = 0; i < lights.GetCount(GRCameraLights::kPoint); ++i) {
            const float score = GRLightsMgrImp::PointLightIntensitySphere(&sphere, point[i]);
            if (score > 0.0f)
                scored.emplace_back(score, &point[i]);
        }
        const size_t kept = std::min<size_t>(GRLightSelection::kMaxLights, scored.size());
        std::partial_sort(scored.begin(), scored.begin() + ptrdiff_t(kept), scored.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(scored.data());
    }
}

void SelectPass(const Scene& scene, GRLightSelection& selection)
{
    for (const BUSphere& sphere : scene.spheres) {
        GRLightsMgrImp::SelectLights(&scene.camera, 0x1, GRLightsMgrImp::PointLightIntensitySphere,
                                     GRLightsMgrImp::SpotLightIntensitySphere, &sphere, &selection);
        benchmark::DoNotOptimize(&selection);
    }
}

// Both passes over one scene in every iteration, each on its own clock: a
// busy machine slows them alike, where two benchmarks run one after the
// other each met a different load.
void BM_SelectLights(benchmark::State& state)
{
    Scene scene;
    std::vector<std::pair<float, const GRLight*>> scored;
    scored.reserve(kDirectional + kPoint);
    GRLightSelection selection;
    double referenceNs = 0.0, selectNs = 0.0;
    for (auto _ : state) {
        const BenchTimer reference;
        ReferencePass(scene, scored);
        referenceNs += reference.ElapsedNs();
        const BenchTimer select;
        SelectPass(scene, selection);
        selectNs += select.ElapsedNs();
    }
    const double iterations = std::max<double>(1.0, double(state.iterations()));
    RecordReference(state, "selectlights", referenceNs / iterations);
    ReportRatio(state, "ratio", "selectlights", selectNs / iterations);
}
BENCHMARK(BM_SelectLights);

} // namespace
