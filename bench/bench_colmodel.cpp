// The environment pass of a collision model (a body resting on uneven
// ground: every cached triangle through the surface filter, the shape's
// test, direction choice and the manifold's point merge) against a plain
// reference in the same run: the same shape tested against the same cached
// triangles with the contacts only summed. The ratio is the price of the
// dispatch and of keeping the contacts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseUtils/Math/BUDbvtNode.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchRatio.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSColTestContactInfo.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSShape.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/CollisionMapWriter.h"

namespace {

// Sets up a body of one sphere or box on a bumpy ground 16 units wide, fills its triangle cache,
// and times the model's own environment pass and a bare loop over the same cache. Each benchmark
// run builds its own Scene, whose constructor loads and registers the map, places the body and
// then fills the cache, in that order. The bare loop's time is recorded under a key made from the
// shape kind, and the other benchmark reads it for its ratio, so it must run first.
constexpr int kGridCells = 32;
constexpr float kCellSize = 0.5f;
constexpr float kBumpHeight = 0.05f;
// A sphere of radius 0.5 at this height has its lowest point at -0.05, as low as the ground gets,
// so the bumps around it reach into the shape and give contacts.
constexpr float kRestHeight = 0.45f;

// Takes grid corners, not cells, so i and j run from 0 to 32. Neighbouring cells compute a shared
// corner from the same indices, which leaves no cracks.
float GroundHeight(int i, int j)
{
    return kBumpHeight * std::sin(1.3f * static_cast<float>(i)) * std::cos(0.7f * static_cast<float>(j));
}

// Uneven ground centred on the origin, two triangles per cell.
romwriter::CollisionMap Ground()
{
    romwriter::CollisionMap map;
    map.materials.push_back({});
    const float origin = -0.5f * kGridCells * kCellSize;
    const auto at = [&](int i, int j) -> romwriter::Vec3 {
        return {origin + i * kCellSize, GroundHeight(i, j), origin + j * kCellSize};
    };
    for (int i = 0; i < kGridCells; ++i) {
        for (int j = 0; j < kGridCells; ++j) {
            romwriter::CollisionTriangle a;
            // Both triangles of a cell are wound the same way, so the cross product of their first
            // and second edges points up for each.
            a.vertices = {at(i, j), at(i, j + 1), at(i + 1, j + 1)};
            romwriter::CollisionTriangle b;
            b.vertices = {at(i, j), at(i + 1, j + 1), at(i + 1, j)};
            map.triangles.push_back(a);
            map.triangles.push_back(b);
        }
    }
    return map;
}

// A body of one primitive resting on the ground with its cache filled.
struct Scene {
    explicit Scene(const romwriter::ColVolume& volume)
    {
        // The comma expression runs StaticInit when the first Scene is built; later scenes in the
        // same process skip it.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        // The global points into this Scene until the destructor clears it, so two scenes must not
        // be alive together.
        gpPhysicMgrPtr = &physics;
        romwriter::Bytes bytes = romwriter::CollisionMapChunk(Ground()).Build();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        if (chunk.Read(stream) && map.Load(chunk, stream))
            physics.Register(&map);
        data = romwriter::ColVolumeData({volume});
        model.InitCollisionVolumes(1, data.data(), data.size(), nullptr, 0, false, nullptr, nullptr, nullptr);
        body.mWorld.SetIdentity();
        body.mInvWorld.SetIdentity();
        body.mpColModel = &model;
        body.AllocEnvManifold(&physics.GetEnvBody());
        // The model is placed with the body's matrix before its bounding sphere is read for the
        // cache in the next call.
        model.PreCalcData(&body.mWorld);
        cache.Update(model.boundCentre, model.boundRadius, nullptr, 0xFFFFFFFFu);
    }
    ~Scene()
    {
        // The manifold was allocated against the manager's environment body, so it is released
        // while the manager is still alive.
        body.ReleaseEnvManifold();
        physics.Unregister(&map);
        gpPhysicMgrPtr = nullptr;
    }

    // Declared first and so destroyed last, after the map, model, body and cache that were set up
    // with it.
    PSPhysicMgr physics;
    PSCollisionMap map;
    romwriter::Bytes data;
    PSColModelBC model;
    PSRigidBody body{PSRigidBody::kKindGameObjBody};
    PSColPrimCache cache;
};

romwriter::ColVolume Resting(int kind)
{
    romwriter::ColVolume volume;
    volume.kind = static_cast<uint32_t>(kind);
    // A box takes three values and a sphere one, so the count has to follow the kind.
    volume.values = kind == romwriter::kShapeBox ? std::vector<float>{0.5f, 0.5f, 0.5f} : std::vector<float>{0.5f};
    // The sideways shift puts the centre inside a cell, away from the grid corner at the origin
    // where several triangles meet.
    volume.transform = romwriter::Translation({0.1f, kRestHeight, 0.2f});
    return volume;
}

std::string Key(int kind)
{
    return "colmodel/" + std::to_string(kind);
}

void BM_ColModelEnvReference(benchmark::State& state)
{
    Scene scene(Resting(static_cast<int>(state.range(0))));
    PSShape* shape = scene.model.GetPrim(0)->shape;
    const float threshold = scene.body.GetEnvContactThreshold();
    // Overwritten for each triangle, so it needs room for one triangle's contacts, not for the
    // whole cache.
    PSColTestContactInfo contacts[PSShape::kMaxEnvContacts];
    BenchTimer timer;
    for (auto _ : state) {
        // Adding up the depths gives the loop a result that depends on every contact, so the
        // compiler cannot drop the tests.
        float sum = 0.0f;
        for (uint32_t t = 0; t < scene.cache.triangleCount; ++t) {
            const unsigned found = shape->CheckEnvColRB(scene.cache.triangles[t], threshold, contacts);
            for (unsigned c = 0; c < found; ++c)
                sum += contacts[c].depth;
        }
        benchmark::DoNotOptimize(sum);
    }
    RecordReference(state, Key(static_cast<int>(state.range(0))), timer.NsPerIteration(state));
    state.counters["triangles"] = static_cast<double>(scene.cache.triangleCount);
}

void BM_ColModelEnv(benchmark::State& state)
{
    Scene scene(Resting(static_cast<int>(state.range(0))));
    BenchTimer timer;
    for (auto _ : state) {
        scene.model.CheckRBEnvCol(scene.cache, scene.body);
        // The pass leaves its result in the body's memory and nothing is returned, so the compiler
        // is told that this memory may be read.
        benchmark::ClobberMemory();
    }
    ReportRatio(state, "ratio", Key(static_cast<int>(state.range(0))), timer.NsPerIteration(state));
}

} // namespace

// Registered before the benchmark that needs its time, and with the same shape kinds, so that each
// key has its reference.
BENCHMARK(BM_ColModelEnvReference)->Arg(romwriter::kShapeSphere)->Arg(romwriter::kShapeBox);
BENCHMARK(BM_ColModelEnv)->Arg(romwriter::kShapeSphere)->Arg(romwriter::kShapeBox);
