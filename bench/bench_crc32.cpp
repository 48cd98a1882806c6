// Name hashing on a short name (the common case at load time) and on 64 KiB,
// against zlib's crc32 ("ratio_zlib") and a plain byte-wise walk of the
// CRC table ("ratio_table"). Our hashing is libdeflate's folding, so the
// ratio against libdeflate called directly ("ratio_libdeflate") compares the
// same code: it shows only the cost of finding the name's length, not a
// speed of ours.
#include "BaseUtils/BUCRC.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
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

// The textbook loop: one table lookup a byte, initial value and final
// complement as the standard CRC has them.
uint32_t TableCrc32(const uint32_t* table, const char* bytes, size_t length)
{
    uint32_t crc = ~0u;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void BM_TableCrc32(benchmark::State& state)
{
    const std::string name = MakeName(static_cast<size_t>(state.range(0)));
    uint32_t table[256];
    BUCrcInitTable32(table);
    if (!FailUnlessSameWork(state, TableCrc32(table, name.data(), name.size()) == BUCRCGenerate(name.c_str()),
                            "the table loop's CRC is not ours"))
        return;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(TableCrc32(table, name.data(), name.size()));
    RecordReference(state, Key("crc-table", state), timer.NsPerIteration(state));
    SetBytes(state);
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::string name = MakeName(static_cast<size_t>(state.range(0)));
    const uLong expected = crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
    if (!FailUnlessSameWork(state, expected == BUCRCGenerate(name.c_str()), "zlib's CRC is not ours"))
        return;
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
    ReportRatio(state, "ratio_zlib", Key("crc-zlib", state), ns);
    ReportRatio(state, "ratio_table", Key("crc-table", state), ns);
    ReportRatio(state, "ratio_libdeflate", Key("crc", state), ns);
    SetBytes(state);
}

} // namespace

BENCHMARK(BM_FoldedCrc32)->Arg(16)->Arg(65536);
BENCHMARK(BM_ZlibCrc32)->Arg(16)->Arg(65536);
BENCHMARK(BM_TableCrc32)->Arg(16)->Arg(65536);
BENCHMARK(BM_BUCRCGenerate)->Arg(16)->Arg(65536);
