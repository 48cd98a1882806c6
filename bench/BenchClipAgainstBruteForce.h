// One camera's clip through the clip tree, timed in every iteration beside
// a brute-force test of the same entries (the reference); the counters give
// the median time of each and how many times faster the tree is.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>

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

// The wall clock, read in tens of nanoseconds. The thread's CPU clock is a
// system call under a hypervisor, a third of a tree clip a read; taking its
// median cost off each interval still left the tree's short side a tenth
// slower than a cheap clock finds it, as the kernel and hypervisor leave
// the caches and predictors to the code that follows. Intervals in which
// the thread lost the processor are outliers, which the medians drop.
class WallTimer {
public:
    double ElapsedNs() const { return std::chrono::duration<double, std::nano>(Clock::now() - mStart).count(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point mStart = Clock::now();
};

// The median of empty timed intervals: what each interval carries of the
// clock's own cost.
inline double EmptyTimedIntervalNs()
{
    constexpr unsigned kSamples = 101;
    double samples[kSamples];
    for (double& sample : samples) {
        const WallTimer timer;
        sample = timer.ElapsedNs();
    }
    std::nth_element(samples, samples + kSamples / 2, samples + kSamples);
    return samples[kSamples / 2];
}

// One side's time in every iteration, less the clock's own cost, in C
// library memory (a scene's memory manager may serve the global allocator).
class IterationTimes {
public:
    IterationTimes(benchmark::IterationCount iterations, double clockCostNs)
        : mpTimes(static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(iterations)))),
          muiCapacity(mpTimes ? static_cast<size_t>(iterations) : 0), mfClockCostNs(clockCostNs)
    {
    }
    ~IterationTimes() { std::free(mpTimes); }
    IterationTimes(const IterationTimes&) = delete;
    IterationTimes& operator=(const IterationTimes&) = delete;

    // Times one call of f and returns what it returns.
    template <class F>
    decltype(auto) Time(F&& f)
    {
        const Interval interval(*this);
        return f();
    }
    double MedianUs()
    {
        if (muiCount == 0)
            return 0.0;
        std::nth_element(mpTimes, mpTimes + muiCount / 2, mpTimes + muiCount);
        constexpr double kNsPerUs = 1e3;
        return mpTimes[muiCount / 2] / kNsPerUs;
    }

private:
    // Adds the time from its making to its end.
    class Interval {
    public:
        explicit Interval(IterationTimes& times) : mTimes(times) {}
        ~Interval() { mTimes.Add(std::max(0.0, mTimer.ElapsedNs() - mTimes.mfClockCostNs)); }
        Interval(const Interval&) = delete;
        Interval& operator=(const Interval&) = delete;

    private:
        IterationTimes& mTimes;
        const WallTimer mTimer;
    };

    void Add(double ns)
    {
        if (muiCount < muiCapacity)
            mpTimes[muiCount++] = ns;
    }

    double* mpTimes;
    size_t muiCapacity;
    size_t muiCount = 0;
    double mfClockCostNs;
};

// Scene gives ClipThroughTree() and ClipByBruteForce(), each returning the
// number of entries found visible; total is the number of entries.
template <class Scene>
void RunClipAgainstBruteForce(benchmark::State& state, Scene& scene, unsigned total)
{
    const double clockCost = EmptyTimedIntervalNs();
    IterationTimes tree(state.max_iterations, clockCost);
    IterationTimes brute(state.max_iterations, clockCost);
    unsigned visible = 0;
    for (auto _ : state) {
        visible = tree.Time([&] { return scene.ClipThroughTree(); });
        benchmark::DoNotOptimize(brute.Time([&] { return scene.ClipByBruteForce(); }));
    }
    const double treeUs = tree.MedianUs();
    const double bruteUs = brute.MedianUs();
    state.counters["visible_percent"] = 100.0 * visible / total;
    state.counters["tree_us"] = treeUs;
    state.counters["brute_force_us"] = bruteUs;
    state.counters["brute_force_over_tree"] = treeUs > 0.0 ? bruteUs / treeUs : 0.0;
}
