// The memory manager against glibc malloc/free in the same run: small
// allocate/free pairs (served by the small-block chain) and a mixed-size
// working set. Compare the ratios of each pair of cases.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "Engine/Memory/MMMemoryMgr.h"
#include "nn/os.h"

namespace {

constexpr unsigned kHeapBytes = 64u * 1024 * 1024;
constexpr unsigned kDeviceBytes = 0x2000000;
constexpr size_t kManagerSize = (sizeof(MMMemoryMgr) + 15u) & ~size_t(15);
constexpr int kLive = 256;

// One manager over the mapped heap for the whole run, as at start-up.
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

// Sizes from 16 to 4,096 bytes, weighted towards small blocks.
unsigned MixedSize(uint32_t& seed)
{
    seed = seed * 214013u + 2531011u;
    const unsigned r = (seed >> 16) & 0x7FFF;
    return 16u + (r % 8 == 0 ? r % 4081 : r % 241);
}

void BM_ManagerSmallPairs(benchmark::State& state)
{
    MMMemoryMgr* mgr = Manager();
    if (mgr == nullptr) {
        state.SkipWithError("cannot map the heap");
        return;
    }
    const unsigned size = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        void* p = mgr->Alloc(size, 16, MEMHEAP_MAIN, 0);
        benchmark::DoNotOptimize(p);
        MMHeap<MMNode>::Free(p);
    }
}

void BM_MallocSmallPairs(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void BM_ManagerMixed(benchmark::State& state)
{
    MMMemoryMgr* mgr = Manager();
    if (mgr == nullptr) {
        state.SkipWithError("cannot map the heap");
        return;
    }
    void* live[kLive] = {};
    uint32_t seed = 1;
    for (auto _ : state) {
        const unsigned slot = (seed >> 8) % kLive;
        MMHeap<MMNode>::Free(live[slot]);
        live[slot] = mgr->Alloc(MixedSize(seed), 16, MEMHEAP_MAIN, 0);
        benchmark::DoNotOptimize(live[slot]);
    }
    for (void* p : live)
        MMHeap<MMNode>::Free(p);
    mgr->Update();
}

void BM_MallocMixed(benchmark::State& state)
{
    void* live[kLive] = {};
    uint32_t seed = 1;
    for (auto _ : state) {
        const unsigned slot = (seed >> 8) % kLive;
        std::free(live[slot]);
        live[slot] = std::malloc(MixedSize(seed));
        benchmark::DoNotOptimize(live[slot]);
    }
    for (void* p : live)
        std::free(p);
}

} // namespace

BENCHMARK(BM_ManagerSmallPairs)->Arg(16)->Arg(256);
BENCHMARK(BM_MallocSmallPairs)->Arg(16)->Arg(256);
BENCHMARK(BM_ManagerMixed);
BENCHMARK(BM_MallocMixed);
