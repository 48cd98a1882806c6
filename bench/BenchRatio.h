// Every benchmark reports its time against a reference measured in the same
// run, as a counter beside its own line (below 1: faster than the reference).
//
//   void BM_PoolReference(benchmark::State& state)
//   {
//       BenchTimer timer;
//       for (auto _ : state) ...
//       RecordReference(state, "pool/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
//   }
//   void BM_Pool(benchmark::State& state)
//   {
//       BenchTimer timer;
//       for (auto _ : state) ...
//       ReportRatio(state, "ratio", "pool/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
//   }
//
// Benchmarks run in the order they are registered: register a reference
// before the benchmarks compared with it. The library calls a benchmark
// function several times while it settles the iteration count, and only the
// last call (the longest) is the reported run: a reference keeps only the
// calls with its largest iteration count, so short, cold calibration runs
// never enter the ratio.
//
// Repetitions are interleaved: the bench programs' main (BenchMain.cpp)
// takes --benchmark_repetitions=N as N rounds of the whole program, one
// repetition each, so every pair runs reference, ours, reference, ours, ...
// and a change of load on the machine hits both sides. A ratio divides by
// the reference's run of the same round; after the last round the main
// prints each ratio's median over the rounds, with its lowest and highest.
// A comparison is only fair when both sides do the same work: each checks
// that in its set-up with FailUnlessSameWork, which stops the benchmark with
// an error (and no ratio) when they differ.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host_runtime.h"

// Times one call of a benchmark function in the calling thread's CPU time,
// so that a busy machine taking the processor away does not count: start it
// right before the loop and read it right after.
class BenchTimer {
public:
    double NsPerIteration(const benchmark::State& state) const
    {
        return state.iterations() > 0 ? ElapsedNs() / static_cast<double>(state.iterations()) : 0.0;
    }
    double ElapsedNs() const { return static_cast<double>(Now() - mStart); }

private:
    static int64_t Now()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    }

    int64_t mStart = Now();
};

// Each reference's reported runs: their iteration count and the time per
// iteration of each repetition.
struct BenchReference {
    int64_t iterations = 0;
    std::vector<double> nsPerIteration;
};

inline std::map<std::string, BenchReference>& BenchReferences()
{
    static std::map<std::string, BenchReference> references;
    return references;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0)
        return upper;
    return (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)) + upper) / 2.0;
}

// Both record from the C library: a benchmark may call them while a scene's
// memory manager serves the global allocator, and that heap is gone before
// the references and counters are read.
inline void RecordReference(const benchmark::State& state, const std::string& key, double nsPerIteration)
{
    host::SystemAllocationScope system;
    BenchReference& reference = BenchReferences()[key];
    const int64_t iterations = static_cast<int64_t>(state.iterations());
    if (iterations < reference.iterations)
        return;
    if (iterations > reference.iterations) {
        reference.iterations = iterations;
        reference.nsPerIteration.clear();
    }
    reference.nsPerIteration.push_back(nsPerIteration);
}

// The counter names ReportRatio has set, which the main sums up over the
// rounds.
inline std::set<std::string>& BenchRatioNames()
{
    static std::set<std::string> names;
    return names;
}

// Adds counter name = nsPerIteration / the reference's time in this round;
// nothing when the reference did not run (filtered out).
inline void ReportRatio(benchmark::State& state, const char* name, const std::string& key, double nsPerIteration)
{
    host::SystemAllocationScope system;
    const auto found = BenchReferences().find(key);
    if (found == BenchReferences().end())
        return;
    const double reference = Median(found->second.nsPerIteration);
    if (reference <= 0.0)
        return;
    state.counters[name] = nsPerIteration / reference;
    BenchRatioNames().insert(name);
}

// False, with the benchmark stopped on an error and the difference printed,
// when the two sides of a comparison did not do the same work.
inline bool FailUnlessSameWork(benchmark::State& state, bool same, const std::string& difference)
{
    if (same)
        return true;
    host::SystemAllocationScope system;
    std::fprintf(stderr, "benchmark set-up check failed, the two sides differ: %s\n", difference.c_str());
    state.SkipWithError(("the two sides differ: " + difference).c_str());
    return false;
}
