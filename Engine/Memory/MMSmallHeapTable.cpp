#include "Engine/Memory/MMSmallHeapTable.h"

#include <functional>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMHeapSmall.h"

void MMSmallHeapTable::Adopt(MMHeapSmall* heap)
{
    BU_ASSERT(!IsFull(), "a heap joins a full table");
    BU_ASSERT(heap->muiPlace == kNoPlace, "a heap joins the chain twice");
    Place(heap, muiEnd++);
    ++muiCount;
}

void MMSmallHeapTable::Release(MMHeapSmall* heap)
{
    const uint32_t place = heap->muiPlace;
    BU_ASSERT(place < muiEnd && mapHeaps[place] == heap, "a heap leaves a place it does not hold");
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
    muiEnd = place;
}

MMHeapSmall* MMSmallHeapTable::FindFrom(uint32_t& place, uint32_t size, const MMHeapSmall* skip) const
{
    if (size > MMHeapSmall::kMaxRequest)
        return nullptr;
    // A heap may serve when a list from the request's own one up is filled.
    const uint32_t start = MMHeapSmall::GetSearchStart(size);
    for (uint32_t p = place; p < muiEnd; ++p) {
        if (maSummaries[p].load(std::memory_order_relaxed) > start && mapHeaps[p] != skip) {
            place = p;
            return mapHeaps[p];
        }
    }
    return nullptr;
}

bool MMSmallHeapTable::MayServeBefore(uint32_t place, uint32_t size) const
{
    if (size > MMHeapSmall::kMaxRequest)
        return false;
    const uint32_t start = MMHeapSmall::GetSearchStart(size);
    for (uint32_t p = 0; p < place && p < kCapacity; ++p) {
        if (maSummaries[p].load(std::memory_order_relaxed) > start)
            return true;
    }
    return false;
}

void MMSmallHeapTable::Clear()
{
    for (uint32_t place = 0; place < muiEnd; ++place) {
        if (MMHeapSmall* heap = mapHeaps[place]) {
            heap->muiPlace = kNoPlace;
            heap->mpTable = nullptr;
        }
        mapHeaps[place] = nullptr;
        maSummaries[place].store(0, std::memory_order_relaxed);
    }
    muiEnd = 0;
    muiCount = 0;
}

void MMSmallHeapTable::Place(MMHeapSmall* heap, uint32_t place)
{
    heap->muiPlace = place;
    heap->mpTable = this;
    mapHeaps[place] = heap;
    maSummaries[place].store(heap->GetSummary(), std::memory_order_relaxed);
}
