#include "Engine/Memory/MMSmallHeapTable.h"

#include <functional>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMHeapSmall.h"

void MMSmallHeapTable::Adopt(MMHeapSmall* heap)
{
    BU_ASSERT(!IsFull(), "a heap joins a full table");
    BU_ASSERT(heap->muiPlace == kNoPlace, "a heap joins the chain twice");
    const uint32_t place = GetEnd();
    Place(heap, place);
    SetEnd(place + 1);
    ++muiCount;
}

void MMSmallHeapTable::Release(MMHeapSmall* heap)
{
    const uint32_t place = heap->muiPlace;
    BU_ASSERT(place < GetEnd() && mapHeaps[place] == heap, "a heap leaves a place it does not hold");
    mapHeaps[place] = nullptr;
    maSummaries[place].store(0, std::memory_order_relaxed);
    heap->muiPlace = kNoPlace;
    heap->mpTable = nullptr;
    --muiCount;
}

void MMSmallHeapTable::Swap(MMHeapSmall* first, MMHeapSmall* second)
{
    // Both heaps publish to their places under their own locks: both are
    // held while the places change hands. No other code holds two small
    // heaps' locks at once; they are taken lower address first, whatever
    // the chain's order.
    const bool firstLower = std::less<MMHeapSmall*>()(first, second);
    MMHeapSmall* lower = firstLower ? first : second;
    MMHeapSmall* upper = firstLower ? second : first;
    BUScopedLock lowerLock(lower->mCS);
    BUScopedLock upperLock(upper->mCS);
    const uint32_t place = first->muiPlace;
    BU_ASSERT(place < second->muiPlace, "chain neighbours out of order");
    Place(first, second->muiPlace);
    Place(second, place);
}

void MMSmallHeapTable::Pack(MMHeapSmall* first)
{
    uint32_t place = 0;
    for (MMHeapSmall* heap = first; heap != nullptr; heap = heap->GetNext(), ++place) {
        if (heap->muiPlace == place)
            continue;
        // Every heap before this one has moved already, none after it lies
        // below its place: the place it moves to is empty.
        BU_ASSERT(heap->muiPlace > place && mapHeaps[place] == nullptr, "chain places out of order");
        BUScopedLock lock(heap->mCS);
        const uint32_t old = heap->muiPlace;
        Place(heap, place);
        mapHeaps[old] = nullptr;
        maSummaries[old].store(0, std::memory_order_relaxed);
    }
    BU_ASSERT(place == muiCount, "the table and the chain hold different heaps");
    SetEnd(place);
}

MMHeapSmall* MMSmallHeapTable::FindFrom(uint32_t& place, uint32_t size, const MMHeapSmall* skip) const
{
    if (size > MMHeapSmall::kMaxRequest)
        return nullptr;
    // A heap may serve when a list from the request's own one up is filled.
    const uint32_t start = MMHeapSmall::GetSearchStart(size);
    const uint32_t end = GetEnd();
    for (uint32_t p = FindSummaryAbove(place, end, start); p < end; p = FindSummaryAbove(p + 1, end, start)) {
        if (mapHeaps[p] != skip) {
            place = p;
            return mapHeaps[p];
        }
    }
    return nullptr;
}

namespace {

// Eight summaries read as one word, each an atomic byte of their own.
using ScanWord = uint64_t __attribute__((may_alias));
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
// Summaries stay below this (1 + a list index), which the word test needs.
constexpr uint32_t kSummaryLimit = 0x80;

// The high bit of each byte of word that exceeds start (bytes and start
// below kSummaryLimit): adding 127 - start carries into the high bit exactly
// for bytes above start, and no byte carries into the next.
uint64_t BytesAbove(uint64_t word, uint32_t start)
{
    return ((word + kEveryByte * (kSummaryLimit - 1 - start)) | word) & kHighBits;
}

static_assert(MMHeapSmall::kListCount < kSummaryLimit, "a summary must leave each byte's high bit clear");

} // namespace

uint32_t MMSmallHeapTable::FindSummaryAbove(uint32_t from, uint32_t to, uint32_t start) const
{
    BU_ASSERT(to <= kCapacity, "a scan past the table");
    if (start >= kSummaryLimit - 1)
        return to;
    uint32_t p = from;
    for (; p < to && p % kScanWordBytes != 0; ++p) {
        if (maSummaries[p].load(std::memory_order_relaxed) > start)
            return p;
    }
    for (; p + kScanWordBytes <= to; p += kScanWordBytes) {
        const auto* word = reinterpret_cast<const ScanWord*>(&maSummaries[p]);
        const uint64_t above = BytesAbove(__atomic_load_n(word, __ATOMIC_RELAXED), start);
        if (above != 0)
            return p + static_cast<uint32_t>(__builtin_ctzll(above)) / 8;
    }
    for (; p < to; ++p) {
        if (maSummaries[p].load(std::memory_order_relaxed) > start)
            return p;
    }
    return to;
}

void MMSmallHeapTable::Clear()
{
    const uint32_t end = GetEnd();
    for (uint32_t place = 0; place < end; ++place) {
        if (MMHeapSmall* heap = mapHeaps[place]) {
            heap->muiPlace = kNoPlace;
            heap->mpTable = nullptr;
        }
        mapHeaps[place] = nullptr;
        maSummaries[place].store(0, std::memory_order_relaxed);
    }
    SetEnd(0);
    muiCount = 0;
}

void MMSmallHeapTable::Place(MMHeapSmall* heap, uint32_t place)
{
    heap->muiPlace = place;
    heap->mpTable = this;
    mapHeaps[place] = heap;
    maSummaries[place].store(heap->GetSummary(), std::memory_order_relaxed);
}
