// Name hashing against zlib's crc32 on the same bytes: short names (the
// common case at load time) and 4 KiB buffers. Compare the ratios.
#include "BaseUtils/BUCRC.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

namespace {

std::string MakeName(size_t length)
{
    std::string name;
    for (size_t i = 0; i < length; ++i)
        name.push_back(static_cast<char>('a' + (i * 7) % 26));
    return name;
}

void BM_BUCRCGenerate(benchmark::State& state)
{
    BUCrcInitTable();
    const std::string name = MakeName(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BUCRCGenerate(name.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::string name = MakeName(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_BUCRCGenerate)->Arg(16)->Arg(4096);
BENCHMARK(BM_ZlibCrc32)->Arg(16)->Arg(4096);
