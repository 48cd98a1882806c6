// One camera's clip through the clip tree, timed in every iteration beside
// a brute-force test of the same entries (the reference); the counters give
// both times and how many times faster the tree is.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

inline void ClipOneCamera(GRClippingMgrBC& manager, GRClipCam& cam, GRPrecalcClipCam& precalc)
{
    GRClipCam* cams[] = {&cam};
    GRClipTree& tree = manager.GetClipTree();
    tree.BeginClip(1, cams);
    cam.BeginClip(&precalc, nullptr);
    tree.BroadPhase(&precalc, nullptr);
    tree.NarrowPhase(&cam);
    tree.EndClip(cams);
}

// Scene gives ClipThroughTree() and ClipByBruteForce(), each returning the
// number of entries found visible; total is the number of entries.
template <class Scene>
void RunClipAgainstBruteForce(benchmark::State& state, Scene& scene, unsigned total)
{
    const auto seconds = [](std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); };
    double tree = 0.0;
    double brute = 0.0;
    unsigned visible = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        visible = scene.ClipThroughTree();
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scene.ClipByBruteForce());
        const auto end = std::chrono::steady_clock::now();
        tree += seconds(middle - start);
        brute += seconds(end - middle);
    }
    state.counters["visible_percent"] = 100.0 * visible / total;
    state.counters["tree_us"] = benchmark::Counter(tree * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["brute_force_us"] = benchmark::Counter(brute * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["brute_force_over_tree"] = tree > 0.0 ? brute / tree : 0.0;
}
