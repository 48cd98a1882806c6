// Name hashing on a short name (the common case at load time) and on 64 KiB,
// against carry-less-multiply folding of the same CRC (libdeflate called
// directly: "ratio") and against zlib's crc32 ("ratio_zlib").
#include "BaseUtils/BUCRC.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <string>

#include "BenchRatio.h"

namespace {

std::string MakeName(size_t length)
{
    std::string name;
    for (size_t i = 0; i < length; ++i)
        name.push_back(static_cast<char>('a' + (i * 7) % 26));
    return name;
}

std::string Key(const char* group, benchmark::State& state)
{
    return std::string(group) + "/" + std::to_string(state.range(0));
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_FoldedCrc32(benchmark::State& state)
{
    const std::string name = MakeName(static_cast<size_t>(state.range(0)));
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(libdeflate_crc32(0, name.data(), name.size()));
    RecordReference(state, Key("crc", state), timer.NsPerIteration(state));
    SetBytes(state);
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::string name = MakeName(static_cast<size_t>(state.range(0)));
    BenchTimer timer;
    for (auto _ : state) {
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
        benchmark::DoNotOptimize(crc);
    }
    RecordReference(state, Key("crc-zlib", state), timer.NsPerIteration(state));
    SetBytes(state);
}

// The name is zero-terminated, so its length is found first, as every
// caller's is.
void BM_BUCRCGenerate(benchmark::State& state)
{
    BUCrcInitTable();
    const std::string name = MakeName(static_cast<size_t>(state.range(0)));
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(BUCRCGenerate(name.c_str()));
    const double ns = timer.NsPerIteration(state);
    ReportRatio(state, "ratio", Key("crc", state), ns);
    ReportRatio(state, "ratio_zlib", Key("crc-zlib", state), ns);
    SetBytes(state);
}

} // namespace

BENCHMARK(BM_FoldedCrc32)->Arg(16)->Arg(65536);
BENCHMARK(BM_ZlibCrc32)->Arg(16)->Arg(65536);
BENCHMARK(BM_BUCRCGenerate)->Arg(16)->Arg(65536);
