// Broad phase: every box of a scene moves a little each step and the
// overlapping pairs are brought up to date, against an all-pairs test of the
// same boxes (the reference). The handle table holds 4000 collidables, so
// the largest scene is 4000 boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSOverlappingPairCache.h"

namespace {

constexpr float kWorldHalfSize = 60.0f;
constexpr float kMaxHalfExtent = 1.5f;
constexpr float kMaxSpeed = 0.2f;

struct MovingBox {
    BUVector3 min;
    BUVector3 max;
    BUVector3 velocity;
};

// Boxes that bounce inside a cube, moving a fraction of their size a step.
struct Scene {
    explicit Scene(int count)
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-kWorldHalfSize, kWorldHalfSize);
        std::uniform_real_distribution<float> half(0.2f, kMaxHalfExtent);
        std::uniform_real_distribution<float> speed(-kMaxSpeed, kMaxSpeed);
        for (int i = 0; i < count; ++i) {
            const BUVector3 c(pos(rng), pos(rng), pos(rng));
            const BUVector3 h(half(rng), half(rng), half(rng));
            boxes.push_back({c - h, c + h, BUVector3(speed(rng), speed(rng), speed(rng))});
        }
    }

    void Move()
    {
        for (MovingBox& box : boxes) {
            Bounce(box.min.x, box.max.x, box.velocity.x);
            Bounce(box.min.y, box.max.y, box.velocity.y);
            Bounce(box.min.z, box.max.z, box.velocity.z);
        }
    }

    static void Bounce(float& min, float& max, float& velocity)
    {
        if (min + velocity < -kWorldHalfSize || max + velocity > kWorldHalfSize)
            velocity = -velocity;
        min += velocity;
        max += velocity;
    }

    std::vector<MovingBox> boxes;
};

bool Overlaps(const MovingBox& a, const MovingBox& b)
{
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y && a.min.z <= b.max.z &&
           a.max.z >= b.min.z;
}

void BM_BroadPhaseStep(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    PSBroadPhaseMgr broadPhase;
    std::vector<std::unique_ptr<PSCollidable>> clients;
    std::vector<PSBroadPhaseHandle*> handles;
    for (const MovingBox& box : scene.boxes) {
        clients.push_back(std::make_unique<PSCollidable>());
        handles.push_back(broadPhase.CreateHandle(box.min, box.max, clients.back().get()));
    }
    for (auto _ : state) {
        scene.Move();
        for (size_t i = 0; i < handles.size(); ++i)
            broadPhase.UpdateAabb(handles[i], scene.boxes[i].min, scene.boxes[i].max);
        benchmark::DoNotOptimize(broadPhase.GetPairCache()->GetCount());
    }
    state.counters["pairs"] = static_cast<double>(broadPhase.GetPairCache()->GetCount());
}
BENCHMARK(BM_BroadPhaseStep)->Arg(1000)->Arg(4000);

// Reference: the pairs of every step found by testing every two boxes.
void BM_BruteForceStep(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    size_t pairs = 0;
    for (auto _ : state) {
        scene.Move();
        pairs = 0;
        const size_t count = scene.boxes.size();
        for (size_t i = 0; i < count; ++i) {
            for (size_t j = i + 1; j < count; ++j)
                pairs += Overlaps(scene.boxes[i], scene.boxes[j]) ? 1u : 0u;
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_BruteForceStep)->Arg(1000)->Arg(4000);

} // namespace
