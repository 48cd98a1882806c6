// One camera's clip through the clip tree, timed in every iteration beside
// a brute-force test of the same entries (the reference), both in the
// thread's CPU time; the counters give both times and how many times faster
// the tree is.
#pragma once

#include <benchmark/benchmark.h>

#include "BenchRatio.h"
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
    double tree = 0.0;
    double brute = 0.0;
    unsigned visible = 0;
    for (auto _ : state) {
        const BenchTimer treeTimer;
        visible = scene.ClipThroughTree();
        tree += treeTimer.ElapsedNs();
        const BenchTimer bruteTimer;
        benchmark::DoNotOptimize(scene.ClipByBruteForce());
        brute += bruteTimer.ElapsedNs();
    }
    constexpr double kNsPerUs = 1e3;
    state.counters["visible_percent"] = 100.0 * visible / total;
    state.counters["tree_us"] = benchmark::Counter(tree / kNsPerUs, benchmark::Counter::kAvgIterations);
    state.counters["brute_force_us"] = benchmark::Counter(brute / kNsPerUs, benchmark::Counter::kAvgIterations);
    state.counters["brute_force_over_tree"] = tree > 0.0 ? brute / tree : 0.0;
}
