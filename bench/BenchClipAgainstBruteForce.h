// One camera's clip through the clip tree, timed in every iteration beside
// a brute-force test of the same entries (the reference), both in the
// thread's CPU time less the clock's own cost; the counters give both times
// and how many times faster the tree is.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>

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

// Reading the thread's CPU clock is a system call, which costs more than a
// microsecond under a hypervisor: a share of a clip's own time. The median
// of empty timed intervals is what each interval carries of it, and it is
// taken off both sides' times.
inline double EmptyTimedIntervalNs()
{
    constexpr unsigned kSamples = 101;
    double samples[kSamples];
    for (double& sample : samples) {
        const BenchTimer timer;
        sample = timer.ElapsedNs();
    }
    std::nth_element(samples, samples + kSamples / 2, samples + kSamples);
    return samples[kSamples / 2];
}

// Scene gives ClipThroughTree() and ClipByBruteForce(), each returning the
// number of entries found visible; total is the number of entries.
template <class Scene>
void RunClipAgainstBruteForce(benchmark::State& state, Scene& scene, unsigned total)
{
    const double clockCost = EmptyTimedIntervalNs();
    double tree = 0.0;
    double brute = 0.0;
    unsigned visible = 0;
    for (auto _ : state) {
        const BenchTimer treeTimer;
        visible = scene.ClipThroughTree();
        tree += std::max(0.0, treeTimer.ElapsedNs() - clockCost);
        const BenchTimer bruteTimer;
        benchmark::DoNotOptimize(scene.ClipByBruteForce());
        brute += std::max(0.0, bruteTimer.ElapsedNs() - clockCost);
    }
    constexpr double kNsPerUs = 1e3;
    state.counters["visible_percent"] = 100.0 * visible / total;
    state.counters["tree_us"] = benchmark::Counter(tree / kNsPerUs, benchmark::Counter::kAvgIterations);
    state.counters["brute_force_us"] = benchmark::Counter(brute / kNsPerUs, benchmark::Counter::kAvgIterations);
    state.counters["brute_force_over_tree"] = tree > 0.0 ? brute / tree : 0.0;
}
