// Every benchmark reports its time against a reference measured in the same
// run, as a counter beside its own line (below 1: faster than the reference).
//
//   void BM_PoolReference(benchmark::State& state)
//   {
//       BenchTimer timer;
//       for (auto _ : state) ...
//       RecordReference("pool/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
//   }
//   void BM_Pool(benchmark::State& state)
//   {
//       BenchTimer timer;
//       for (auto _ : state) ...
//       ReportRatio(state, "ratio", "pool/" + std::to_string(state.range(0)), timer.NsPerIteration(state));
//   }
//
// Benchmarks run in the order they are registered: register a reference
// before the benchmarks compared with it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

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

inline std::map<std::string, double>& BenchReferences()
{
    static std::map<std::string, double> references;
    return references;
}

// Both record from the C library: a benchmark may call them while a scene's
// memory manager serves the global allocator, and that heap is gone before
// the references and counters are read.
inline void RecordReference(const std::string& key, double nsPerIteration)
{
    host::SystemAllocationScope system;
    BenchReferences()[key] = nsPerIteration;
}

// Adds counter name = nsPerIteration / the reference's; nothing when the
// reference did not run (filtered out).
inline void ReportRatio(benchmark::State& state, const char* name, const std::string& key, double nsPerIteration)
{
    host::SystemAllocationScope system;
    const auto found = BenchReferences().find(key);
    if (found != BenchReferences().end() && found->second > 0.0)
        state.counters[name] = nsPerIteration / found->second;
}
