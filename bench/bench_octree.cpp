// One camera's walk of a world octree's pieces: 20,000 primitive and
// instance boxes registered as environment entries, clipped through the
// clip tree against a brute-force test of every piece's box (the
// reference), in the same run, with about a tenth of the world in view.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BenchClipAgainstBruteForce.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

namespace {

constexpr unsigned kPieces = 20000;
// Every third piece is a primitive mesh, the others are instances.
constexpr unsigned kMeshEvery = 3;
constexpr float kWorld = 500.0f;
constexpr float kHeight = 20.0f;
// sqrt(0.1) of the world on x and z, all of its height: a tenth of the pieces.
constexpr float kVisibleHalf = 0.316f * kWorld;
constexpr unsigned kSettleFrames = 200;

struct Scene {
    Scene()
    {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> xz(-kWorld, kWorld);
        std::uniform_real_distribution<float> y(-kHeight, kHeight);
        std::uniform_real_distribution<float> half(0.5f, 6.0f);
        for (unsigned i = 0; i < kPieces; ++i) {
            auto& piece = pieces.emplace_back(std::make_unique<GRClippableEnv>());
            const BUBox box(BUVector3(xz(rng), y(rng), xz(rng)), BUVector3(half(rng), half(rng), half(rng)));
            manager.RegisterEnvironment(piece.get(), i % kMeshEvery == 0 ? GRCLIPENV_MESH : GRCLIPENV_INSTANCE, box,
                                        0x1);
        }
        for (unsigned frame = 0; frame < kSettleFrames; ++frame) {
            manager.ManageEntryArrays();
            manager.GetClipTree().Update();
        }
        const BUPlane planes[] = {BUPlane(BUVector3(-1, 0, 0), -kVisibleHalf), BUPlane(BUVector3(1, 0, 0), -kVisibleHalf),
                                  BUPlane(BUVector3(0, 0, -1), -kVisibleHalf), BUPlane(BUVector3(0, 0, 1), -kVisibleHalf),
                                  BUPlane(BUVector3(0, -1, 0), -2 * kHeight),  BUPlane(BUVector3(0, 1, 0), -2 * kHeight)};
        std::copy(std::begin(planes), std::end(planes), cam.maPlanes);
        cam.muiPlaneCount = 6;
        cam.muiCamMask = 0x1;
        cam.muiSlotIndex = 0;
    }
    ~Scene()
    {
        for (auto& piece : pieces)
            manager.UnregisterClippable(piece.get());
    }

    unsigned ClipThroughTree()
    {
        ClipOneCamera(manager, cam, precalc);
        return cam.mResult.muiMeshCount + cam.mResult.muiInstanceCount;
    }

    // Every piece's box against the planes, sorted into the two lists.
    unsigned ClipByBruteForce()
    {
        meshes.clear();
        instances.clear();
        for (auto& piece : pieces) {
            const GRClipEntryBoxEnv* entry = piece->GetEntry();
            if (GRClipIsCulled(cam.maPlanes, 0x3F, entry->Center(), entry->Extents()))
                continue;
            (entry->mucKind == GRCLIPENV_MESH ? meshes : instances).push_back(piece.get());
        }
        return static_cast<unsigned>(meshes.size() + instances.size());
    }

    GRClippingMgrBC manager;
    std::vector<std::unique_ptr<GRClippableEnv>> pieces;
    GRClipCam cam;
    GRPrecalcClipCam precalc;
    std::vector<GRClippable*> meshes;
    std::vector<GRClippable*> instances;
};

void BM_OctreePiecesThroughTreeAgainstBruteForce(benchmark::State& state)
{
    static Scene scene;
    RunClipAgainstBruteForce(state, scene, kPieces);
}
BENCHMARK(BM_OctreePiecesThroughTreeAgainstBruteForce);

} // namespace
