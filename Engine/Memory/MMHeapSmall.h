// A heap of the small-block chain: heap 1, or a 64 KiB dynamic heap carved
// from heap 0 on demand (deleting one returns its whole block to heap 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Memory/MMHeapDebug.h"
#include "Engine/Memory/MMNode.h"

class MMSmallHeapTable;

class MMHeapSmall : public MMHeapDebug<MMNode> {
public:
    MMHeapSmall(MemoryHeaps_e id, bool dynamic);

    static void operator delete(void* block);

    // True when no block is in use, read under the heap's own lock: a free
    // that brought the heap to empty has then also left it, so the heap may
    // be deleted.
    bool IsEmptyAndIdle();
    // The heap joins the chain's table (which is not full): from now on it
    // keeps its summary there true. Called under the chain lock.
    void JoinTable(MMSmallHeapTable* table);
    // True when a free block is listed, read under the heap's own lock.
    bool HasRoom();
    // The heap's place in the chain's table; MMSmallHeapTable::kNoPlace
    // before it joins.
    uint32_t GetPlace() const { return muiPlace; }

    MMHeapSmall* GetNext() const { return mpNext; }
    void SetNext(MMHeapSmall* next) { mpNext = next; }

protected:
    void OnSummaryChanged(uint8_t summary) override;

private:
    friend class MMSmallHeapTable;

    MMHeapSmall* mpNext = nullptr; // under the manager's chain lock
    // Written under both the chain lock and the heap's own lock, so either
    // suffices to read them.
    MMSmallHeapTable* mpTable = nullptr;
    uint32_t muiPlace = 0xFFFFFFFFu;
};
