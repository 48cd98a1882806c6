// A camera's transparent draws: the transparency list takes its entries and
// the sort array from the thread's work buffer, sorts pointers and walks
// the runs of each kind, against the plain alternative of sorting the
// entries themselves by key in a heap array. 600 entries of interleaved
// kinds and scattered depths a frame. Compare the ratio.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BenchRatio.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Multithread/MTThreadData.h"

namespace {

constexpr unsigned kEntries = 600;
constexpr unsigned kKindsUsed = 3;
constexpr unsigned kWorkBufferBytes = 0x40000;
constexpr unsigned kScatter = 7919; // a prime: keys in no particular order

std::vector<TransSortEntry> Entries()
{
    std::vector<TransSortEntry> entries(kEntries);
    for (unsigned i = 0; i < kEntries; ++i) {
        entries[i].mucKind = uint8_t(i % kKindsUsed);
        entries[i].mfKey = float(i * kScatter % kEntries);
    }
    return entries;
}

// Draws nothing: walks the run.
void WalkRun(TransSortEntry**& walk, GRCamera*)
{
    const uint8_t kind = (*walk)->mucKind;
    do
        benchmark::DoNotOptimize(*walk++);
    while ((*walk)->mucKind == kind);
}

void BM_TransparencySortEntriesReference(benchmark::State& state)
{
    const std::vector<TransSortEntry> source = Entries();
    BenchTimer timer;
    for (auto _ : state) {
        std::vector<TransSortEntry> entries(source);
        std::sort(entries.begin(), entries.end(),
                  [](const TransSortEntry& a, const TransSortEntry& b) { return a.mfKey > b.mfKey; });
        benchmark::DoNotOptimize(entries.data());
    }
    RecordReference(state, "transparency", timer.NsPerIteration(state));
}

void BM_TransparencyList(benchmark::State& state)
{
    MTThreadData record;
    void* previous = BUThreadDataMgr::GetTlsValue();
    BUThreadDataMgr::SetTlsValue(&record);
    record.mWorkBuffer.Init(kWorkBufferBytes);
    GRTransparencyList::KindRenderer saved[GRTransparencyList::kKinds];
    std::copy(std::begin(GRTransparencyList::smapRenderers), std::end(GRTransparencyList::smapRenderers), saved);
    std::fill(std::begin(GRTransparencyList::smapRenderers), std::end(GRTransparencyList::smapRenderers), &WalkRun);
    const std::vector<TransSortEntry> source = Entries();

    BenchTimer timer;
    for (auto _ : state) {
        GRTransparencyList list;
        list.Begin(kEntries);
        for (const TransSortEntry& entry : source)
            list.Add(entry);
        list.Render(nullptr);
        list.End();
    }
    ReportRatio(state, "ratio", "transparency", timer.NsPerIteration(state));

    std::copy(std::begin(saved), std::end(saved), GRTransparencyList::smapRenderers);
    record.mWorkBuffer.Release();
    BUThreadDataMgr::SetTlsValue(previous);
}

} // namespace

BENCHMARK(BM_TransparencySortEntriesReference);
BENCHMARK(BM_TransparencyList);
