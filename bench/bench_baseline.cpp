// Reference loop: every later benchmark reports its ratio against a
// reference measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>

static void BM_ReferenceSum(benchmark::State& state)
{
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < 1024; ++i)
            sum += i * 2654435761u;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceSum);
