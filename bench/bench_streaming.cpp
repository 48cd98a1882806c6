// Sequential reading of a 64 MiB file in chunks through the streaming road
// (an STIOStream of two 128 KiB buffers, read ahead by the streaming worker)
// against a plain read() loop over the same host file, in the same run.
// Chunks of 64 KiB are partial blocks, copied out of the stream's buffers;
// chunks of 1 MiB are whole blocks, which the worker reads straight into the
// destination. Both cases read into the same 64 MiB destination, which is
// checked against the file's pattern after each timed pass.
// BM_StreamOverPlainRead times both passes in each iteration and reports
// their ratio (stream time over plain time; 1.0 is parity).
//
// Both sides must read memory, not the disk, and write into memory already
// mapped: the file lies on a memory file system (/dev/shm) where there is
// one, else in the page cache after an untimed pass, and the destination is
// one buffer for the whole run, touched before the first pass. (A fresh
// 64 MiB destination per case had the first pass take every page fault,
// about ten times the time of the read itself.) Before each pass the
// destination leaves the processor's caches: the checking thread has just
// cleared it, and a read into it by the same thread (the plain side) would
// otherwise find it in that core's cache while the streaming worker, on
// another core, would not.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <nn/fs.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "host/host.h"

namespace {

constexpr uint32_t kFileSize = 64u * 1024 * 1024;
constexpr int64_t kPartialBlockChunk = 64 * 1024;
constexpr int64_t kWholeBlocksChunk = 1024 * 1024;
constexpr uint32_t kStreamBuffers = 2;
constexpr size_t kPageSize = 4096;
// A memory file system: a file there is read from memory whatever the page
// cache has dropped.
constexpr const char* kMemoryFolder = "/dev/shm";

uint8_t PatternByte(uint32_t position)
{
    return static_cast<uint8_t>(position * 7 + (position >> 17) * 13);
}

struct Card {
    std::string path;
    std::vector<unsigned char> expected;
    STStreamMgr* mgr = nullptr;
};

// The host's temporary folders go where the temporary-folder variable
// says: on the memory file system while the card is made.
std::string StartUpInMemory()
{
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous != nullptr ? previous : "";
    std::error_code error;
    const bool inMemory = std::filesystem::is_directory(kMemoryFolder, error);
    if (inMemory)
        setenv("TMPDIR", kMemoryFolder, 1);
    const std::string root = host::TestStartUp();
    if (inMemory && previous != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else if (inMemory)
        unsetenv("TMPDIR");
    return root;
}

std::string& CardRoot()
{
    static std::string root;
    return root;
}

// The card's file would otherwise stay behind, in memory on a memory file system.
void RemoveCard()
{
    std::error_code error;
    if (!CardRoot().empty())
        std::filesystem::remove_all(CardRoot(), error);
}

// A temporary card with one 64 MiB file and a running stream manager, for
// the whole run.
const Card& TheCard()
{
    static Card card = [] {
        Card made;
        const std::string root = StartUpInMemory();
        CardRoot() = root;
        std::atexit(RemoveCard);
        std::filesystem::create_directories(root + "/rom/Data");
        made.path = root + "/rom/Data/Big.bin";
        made.expected.resize(kFileSize);
        for (uint32_t i = 0; i < kFileSize; ++i)
            made.expected[i] = PatternByte(i);
        std::FILE* file = std::fopen(made.path.c_str(), "wb");
        if (file == nullptr)
            return made;
        std::fwrite(made.expected.data(), 1, kFileSize, file);
        // Written back now, so that no write-back runs under the first
        // case timed.
        std::fflush(file);
        fsync(fileno(file));
        std::fclose(file);
        // One untimed read pass brings the whole file into the page cache
        // (a machine may have dropped pages since the write): both cases
        // then read from memory, not from the disk.
        std::vector<unsigned char> warm(kWholeBlocksChunk);
        if (const int fd = open(made.path.c_str(), O_RDONLY); fd >= 0) {
            while (read(fd, warm.data(), warm.size()) > 0) {
            }
            close(fd);
        }
        static unsigned char work[4096];
        if (nn::fs::MountRom(8, 8, work, sizeof work).IsFailure())
            return made;
        made.mgr = new STStreamMgr;
        gpStreamMgrPtr = made.mgr;
        made.mgr->Init();
        return made;
    }();
    return card;
}

bool StreamPass(unsigned char* dst, uint32_t chunk)
{
    STIOStream stream(STIOStream::PRIORITY_40, kStreamBuffers);
    if (!stream.OpenStream("L:/Big.bin", 0x11, true, 0, 0, nullptr, 0, 0))
        return false;
    for (uint32_t done = 0; done < kFileSize; done += chunk) {
        if (stream.Read(dst + done, chunk) != chunk)
            return false;
    }
    return true;
}

bool PlainPass(unsigned char* dst, uint32_t chunk)
{
    const int fd = open(TheCard().path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    uint32_t done = 0;
    while (done < kFileSize) {
        const ssize_t got = read(fd, dst + done, chunk);
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    close(fd);
    return done == kFileSize;
}

// Page-aligned, as engine blocks are: the worker reads whole blocks straight
// into 32-byte aligned memory only. One for the whole run, every page
// touched once before any pass, so that no pass takes its page faults.
class Destination {
public:
    static const Destination& Get()
    {
        static Destination destination;
        return destination;
    }
    unsigned char* data() const { return mBytes; }

private:
    Destination() : mBytes(static_cast<unsigned char*>(std::aligned_alloc(kPageSize, kFileSize)))
    {
        if (mBytes != nullptr)
            std::memset(mBytes, 0, kFileSize);
    }

    unsigned char* mBytes;
};

constexpr size_t kCacheLine = 64;

// Clears the destination for the next pass and writes it out of every cache.
void ClearForNextPass(const Destination& dst)
{
    std::memset(dst.data(), 0, kFileSize);
#if defined(__x86_64__) || defined(__i386__)
    for (size_t at = 0; at < kFileSize; at += kCacheLine)
        _mm_clflush(dst.data() + at);
    _mm_mfence();
#endif
}

bool Matches(const Destination& dst)
{
    return dst.data() != nullptr && std::memcmp(dst.data(), TheCard().expected.data(), kFileSize) == 0;
}

// Times one kind of pass; the bytes are checked outside the timing.
template <bool (*Pass)(unsigned char*, uint32_t)>
void BM_SequentialRead(benchmark::State& state)
{
    const Destination& dst = Destination::Get();
    if (TheCard().mgr == nullptr || dst.data() == nullptr) {
        state.SkipWithError("cannot build the card");
        return;
    }
    ClearForNextPass(dst);
    for (auto _ : state) {
        const bool read = Pass(dst.data(), static_cast<uint32_t>(state.range(0)));
        state.PauseTiming();
        const bool good = read && Matches(dst);
        ClearForNextPass(dst);
        state.ResumeTiming();
        if (!good) {
            state.SkipWithError("the bytes read differ from the file");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

double Seconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

// One plain pass and one stream pass per iteration, alternately first, so
// that both meet the same state of the machine; the ratio of their totals.
void BM_StreamOverPlainRead(benchmark::State& state)
{
    const Destination& dst = Destination::Get();
    if (TheCard().mgr == nullptr || dst.data() == nullptr) {
        state.SkipWithError("cannot build the card");
        return;
    }
    ClearForNextPass(dst);
    const auto chunk = static_cast<uint32_t>(state.range(0));
    double plain = 0.0;
    double streamed = 0.0;
    bool streamFirst = false;
    for (auto _ : state) {
        double streamedNow = 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            const bool stream = (pass == 0) == streamFirst;
            const auto start = std::chrono::steady_clock::now();
            const bool read = stream ? StreamPass(dst.data(), chunk) : PlainPass(dst.data(), chunk);
            const double took = Seconds(std::chrono::steady_clock::now() - start);
            (stream ? streamedNow : plain) += took;
            if (!read || !Matches(dst)) {
                state.SkipWithError("the bytes read differ from the file");
                return;
            }
            ClearForNextPass(dst);
        }
        streamFirst = !streamFirst;
        streamed += streamedNow;
        state.SetIterationTime(streamedNow);
    }
    state.counters["stream/plain"] = plain > 0.0 ? streamed / plain : 0.0;
}

BENCHMARK_TEMPLATE(BM_SequentialRead, StreamPass)
    ->Arg(kPartialBlockChunk)
    ->Arg(kWholeBlocksChunk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_SequentialRead, PlainPass)
    ->Arg(kPartialBlockChunk)
    ->Arg(kWholeBlocksChunk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StreamOverPlainRead)
    ->Arg(kPartialBlockChunk)
    ->Arg(kWholeBlocksChunk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
