// The memory manager and the object pool against glibc malloc/free in the
// same run: small allocate/free pairs (served by the small-block chain), a
// mixed-size working set, and pool objects, 48-byte heap blocks and
// mixed-size heap blocks replaced one at a time among 1,000, 16,000 and
// 100,000 live ones, and the same live mixed-size blocks replaced in
// batches: 64 random blocks freed, then 64 of other sizes taken, then every
// cache line of the new ones written. One at a time, both sides' per-thread
// caches hand back the block just freed (and glibc's writes into it, where
// ours leaves it untouched until it is reused); the batches reach the search
// through the chain of small heaps and pay for the memory they hand out.
// Each case reports "ratio", its time over malloc's; the pool also "over_locks", its time over two empty holds of an
// engine lock, what a pair would cost at least if each call took the pool's
// lock (the thread's cache of released slots spares it).
// Every case runs with a second thread alive, as in the game.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BenchRatio.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "nn/os.h"

namespace {

constexpr unsigned kHeapBytes = 64u * 1024 * 1024;
constexpr unsigned kDeviceBytes = 0x2000000;
constexpr size_t kManagerSize = (sizeof(MMMemoryMgr) + 15u) & ~size_t(15);
constexpr int kLive = 256;

// A thread that waits, doing nothing, until the end of the run.
class IdleThread {
public:
    IdleThread() : mThread([this] { WaitForEnd(); }) {}
    ~IdleThread()
    {
        {
            std::lock_guard lock(mMutex);
            mEnd = true;
        }
        mEnded.notify_one();
        mThread.join();
    }

private:
    void WaitForEnd()
    {
        std::unique_lock lock(mMutex);
        mEnded.wait(lock, [this] { return mEnd; });
    }

    std::mutex mMutex; // guards mEnd
    std::condition_variable mEnded;
    bool mEnd = false;
    std::thread mThread;
};

// The game always runs several threads. While a process has only one, glibc
// leaves out the atomic operations of its locks, which would price every
// lock below what it costs in the game: each case makes sure a second
// thread exists before it starts timing.
void RunAsInTheGame()
{
    static IdleThread thread;
}

// One manager over the mapped heap for the whole run, as at start-up, built
// by the thread that runs the benchmarks (the main thread).
MMMemoryMgr* Manager()
{
    static MMMemoryMgr* mgr = [] {
        if (nn::os::SetDeviceMemorySize(kDeviceBytes).IsFailure() ||
            nn::os::SetHeapSize(kManagerSize + kHeapBytes).IsFailure())
            return static_cast<MMMemoryMgr*>(nullptr);
        auto* heap = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress());
        auto* m = new (heap) MMMemoryMgr;
        m->Init(heap + kManagerSize, kHeapBytes);
        unsigned char* bases[2] = {heap + kManagerSize,
                                   reinterpret_cast<unsigned char*>(nn::os::GetDeviceMemoryAddress())};
        unsigned sizes[2] = {kHeapBytes, kDeviceBytes};
        unsigned map[MEMHEAP_COUNT] = {0, 0, 1, MMMemoryMgr::kNoRegion, 1, 0};
        return m->InitHeaps(bases, sizes, map) ? m : nullptr;
    }();
    return mgr;
}

uint32_t NextRandom(uint32_t& seed)
{
    seed = seed * 214013u + 2531011u;
    return seed >> 8;
}

// Sizes from 16 to 4,096 bytes, weighted towards small blocks.
unsigned MixedSize(uint32_t& seed)
{
    const unsigned r = NextRandom(seed) & 0x7FFF;
    return 16u + (r % 8 == 0 ? r % 4081 : r % 241);
}

std::string Key(const char* group, benchmark::State& state)
{
    return std::string(group) + "/" + std::to_string(state.range(0));
}

void BM_MallocSmallPairs(benchmark::State& state)
{
    RunAsInTheGame();
    const size_t size = static_cast<size_t>(state.range(0));
    BenchTimer timer;
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    RecordReference(state, Key("small", state), timer.NsPerIteration(state));
}

void BM_ManagerSmallPairs(benchmark::State& state)
{
    RunAsInTheGame();
    MMMemoryMgr* mgr = Manager();
    if (mgr == nullptr) {
        state.SkipWithError("cannot map the heap");
        return;
    }
    const unsigned size = static_cast<unsigned>(state.range(0));
    BenchTimer timer;
    for (auto _ : state) {
        void* p = mgr->Alloc(size, 16, MEMHEAP_MAIN, 0);
        benchmark::DoNotOptimize(p);
        MMHeap<MMNode>::Free(p);
    }
    ReportRatio(state, "ratio", Key("small", state), timer.NsPerIteration(state));
}

template <class AllocFn, class FreeFn>
double ReplaceMixed(benchmark::State& state, AllocFn alloc, FreeFn release)
{
    void* live[kLive] = {};
    uint32_t seed = 1;
    BenchTimer timer;
    for (auto _ : state) {
        const unsigned slot = NextRandom(seed) % kLive;
        release(live[slot]);
        live[slot] = alloc(MixedSize(seed));
        benchmark::DoNotOptimize(live[slot]);
    }
    const double ns = timer.NsPerIteration(state);
    for (void* p : live)
        release(p);
    return ns;
}

void BM_MallocMixed(benchmark::State& state)
{
    RunAsInTheGame();
    RecordReference(state, "mixed", ReplaceMixed(
                                 state, [](unsigned size) { return std::malloc(size); }, std::free));
}

void BM_ManagerMixed(benchmark::State& state)
{
    RunAsInTheGame();
    MMMemoryMgr* mgr = Manager();
    if (mgr == nullptr) {
        state.SkipWithError("cannot map the heap");
        return;
    }
    const double ns = ReplaceMixed(
        state, [mgr](unsigned size) { return mgr->Alloc(size, 16, MEMHEAP_MAIN, 0); }, MMHeap<MMNode>::Free);
    mgr->Update();
    ReportRatio(state, "ratio", "mixed", ns);
}

// A pooled object of a typical size, in pages of the tree node pool's sizes
// (64, then 16 at a time): the pool with the most pages per object.
struct PoolItem {
    uint64_t words[6];
};
using ItemPool = BUPool<PoolItem, 16, false>;

// Keeps state.range(0) objects alive and replaces a random one per
// iteration, so releases fall on every page.
template <class AllocFn, class FreeFn>
double ReplaceLive(benchmark::State& state, AllocFn alloc, FreeFn release)
{
    std::vector<void*> live(static_cast<size_t>(state.range(0)));
    bool refused = false;
    for (void*& p : live) {
        p = alloc();
        refused |= p == nullptr;
    }
    uint32_t seed = 1;
    BenchTimer timer;
    for (auto _ : state) {
        void*& p = live[NextRandom(seed) % live.size()];
        release(p);
        p = alloc();
        refused |= p == nullptr;
        benchmark::DoNotOptimize(p);
    }
    const double ns = timer.NsPerIteration(state);
    for (void* p : live)
        release(p);
    // A refused allocation is cheaper than a served one: both sides must
    // have held every block for their times to compare.
    if (refused) {
        state.SkipWithError("an allocation was refused: the sides did not do the same work");
        return 0.0;
    }
    return ns;
}

void BM_MallocLiveObjects(benchmark::State& state)
{
    RunAsInTheGame();
    const double ns = ReplaceLive(
        state, [] { return std::malloc(sizeof(PoolItem)); }, std::free);
    RecordReference(state, Key("pool", state), ns);
}

// Small heap blocks of a typical object size, state.range(0) of them alive:
// at the larger counts they spread over a long chain of small heaps.
constexpr unsigned kLiveBlockSize = 48;

void BM_MallocLiveBlocks(benchmark::State& state)
{
    RunAsInTheGame();
    const double ns = ReplaceLive(
        state, [] { return std::malloc(kLiveBlockSize); }, std::free);
    RecordReference(state, Key("heap-live", state), ns);
}

// Mixed sizes from 16 to 4,096 bytes, state.range(0) of them alive; the
// same sequence of sizes on both sides.
void BM_MallocLiveMixed(benchmark::State& state)
{
    RunAsInTheGame();
    uint32_t sizes = 7;
    const double ns = ReplaceLive(
        state, [&sizes] { return std::malloc(MixedSize(sizes)); }, std::free);
    RecordReference(state, Key("heap-mixed", state), ns);
}

void BM_ManagerLiveMixed(benchmark::State& state)
{
    RunAsInTheGame();
    MMMemoryMgr* mgr = Manager();
    if (mgr == nullptr) {
        state.SkipWithError("cannot map the heap");
        return;
    }
    uint32_t sizes = 7;
    const double ns = ReplaceLive(
        state, [mgr, &sizes] { return mgr->Alloc(MixedSize(sizes), 16, MEMHEAP_MAIN, 0); }, MMHeap<MMNode>::Free);
    mgr->Update();
    ReportRatio(state, "ratio", Key("heap-mixed", state), ns);
}

void BM_ManagerLiveBlocks(benchmark::State& state)
{
    RunAsInTheGame();
    MMMemoryMgr* mgr = Manager();
    if (mgr == nullptr) {
        state.SkipWithError("cannot map the heap");
        return;
    }
    const double ns = ReplaceLive(
        state, [mgr] { return mgr->Alloc(kLiveBlockSize, 16, MEMHEAP_MAIN, 0); }, MMHeap<MMNode>::Free);
    mgr->Update();
    ReportRatio(state, "ratio", Key("heap-live", state), ns);
}

constexpr size_t kBatch = 64;
constexpr size_t kCacheLine = 64;
// A new block's size is never the freed one's: this is added when it would be.
constexpr unsigned kOtherSizeStep = 16;

// Writes one byte in every cache line of a block, as a caller filling it would.
void Touch(void* block, unsigned size)
{
    auto* bytes = static_cast<volatile uint8_t*>(block);
    for (size_t at = 0; at < size; at += kCacheLine)
        bytes[at] = static_cast<uint8_t>(at);
}

// Keeps state.range(0) mixed-size blocks alive; each iteration frees kBatch
// distinct random ones, then allocates kBatch of other sizes in their
// places, then touches them. The time is per block replaced.
template <class AllocFn, class FreeFn>
double ReplaceBatched(benchmark::State& state, AllocFn alloc, FreeFn release)
{
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<void*> live(count);
    std::vector<unsigned> sizes(count);
    uint32_t sizeSeed = 7;
    bool refused = false;
    for (size_t i = 0; i < count; ++i) {
        sizes[i] = MixedSize(sizeSeed);
        live[i] = alloc(sizes[i]);
        refused |= live[i] == nullptr;
    }
    uint32_t seed = 1;
    size_t slots[kBatch];
    BenchTimer timer;
    for (auto _ : state) {
        for (size_t& slot : slots) {
            slot = NextRandom(seed) % count;
            while (live[slot] == nullptr)
                slot = (slot + 1) % count;
            release(live[slot]);
            live[slot] = nullptr;
        }
        for (const size_t slot : slots) {
            unsigned size = MixedSize(sizeSeed);
            if (size == sizes[slot])
                size += kOtherSizeStep;
            sizes[slot] = size;
            live[slot] = alloc(size);
            refused |= live[slot] == nullptr;
        }
        for (const size_t slot : slots)
            if (live[slot] != nullptr)
                Touch(live[slot], sizes[slot]);
    }
    const double ns = timer.NsPerIteration(state) / kBatch;
    for (void* p : live)
        release(p);
    if (refused) {
        state.SkipWithError("an allocation was refused: the sides did not do the same work");
        return 0.0;
    }
    state.counters["ns_per_block"] = ns;
    return ns;
}

void BM_MallocBatchedMixed(benchmark::State& state)
{
    RunAsInTheGame();
    const double ns = ReplaceBatched(
        state, [](unsigned size) { return std::malloc(size); }, std::free);
    RecordReference(state, Key("heap-batched", state), ns);
}

void BM_ManagerBatchedMixed(benchmark::State& state)
{
    RunAsInTheGame();
    MMMemoryMgr* mgr = Manager();
    if (mgr == nullptr) {
        state.SkipWithError("cannot map the heap");
        return;
    }
    const double ns = ReplaceBatched(
        state, [mgr](unsigned size) { return mgr->Alloc(size, 16, MEMHEAP_MAIN, 0); }, MMHeap<MMNode>::Free);
    mgr->Update();
    ReportRatio(state, "ratio", Key("heap-batched", state), ns);
}

void BM_TwoLockHolds(benchmark::State& state)
{
    RunAsInTheGame();
    static BUCriticalSection lock;
    BenchTimer timer;
    for (auto _ : state) {
        {
            BUScopedLock held(lock);
            benchmark::ClobberMemory();
        }
        {
            BUScopedLock held(lock);
            benchmark::ClobberMemory();
        }
    }
    RecordReference(state, "two-lock-holds", timer.NsPerIteration(state));
}

void BM_PoolLiveObjects(benchmark::State& state)
{
    RunAsInTheGame();
    static ItemPool* pool = [] {
        auto* p = new ItemPool;
        p->StaticInit(BUPoolPageSizesOf("BUDbvtNodePool", 16));
        return p;
    }();
    const double ns = ReplaceLive(
        state, [] { return pool->Alloc(); }, [](void* p) { pool->Free(p); });
    ReportRatio(state, "ratio", Key("pool", state), ns);
    ReportRatio(state, "over_locks", "two-lock-holds", ns);
}

} // namespace

BENCHMARK(BM_MallocSmallPairs)->Arg(16)->Arg(256);
BENCHMARK(BM_ManagerSmallPairs)->Arg(16)->Arg(256);
BENCHMARK(BM_MallocMixed);
BENCHMARK(BM_ManagerMixed);
BENCHMARK(BM_MallocLiveObjects)->Arg(1000)->Arg(16000)->Arg(100000);
BENCHMARK(BM_MallocLiveBlocks)->Arg(1000)->Arg(16000)->Arg(100000);
BENCHMARK(BM_ManagerLiveBlocks)->Arg(1000)->Arg(16000)->Arg(100000);
BENCHMARK(BM_MallocLiveMixed)->Arg(1000)->Arg(16000)->Arg(100000);
BENCHMARK(BM_ManagerLiveMixed)->Arg(1000)->Arg(16000)->Arg(100000);
BENCHMARK(BM_MallocBatchedMixed)->Arg(1000)->Arg(16000)->Arg(100000);
BENCHMARK(BM_ManagerBatchedMixed)->Arg(1000)->Arg(16000)->Arg(100000);
BENCHMARK(BM_TwoLockHolds);
BENCHMARK(BM_PoolLiveObjects)->Arg(1000)->Arg(16000)->Arg(100000);
