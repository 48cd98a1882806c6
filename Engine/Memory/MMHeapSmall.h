// A heap of the small-block chain: heap 1, or a 64 KiB dynamic heap carved
// from heap 0 on demand (deleting one returns its whole block to heap 0).
#pragma once

#include <cstddef>

#include "Engine/Memory/MMHeapDebug.h"
#include "Engine/Memory/MMNode.h"

class MMHeapSmall : public MMHeapDebug<MMNode> {
public:
    MMHeapSmall(MemoryHeaps_e id, bool dynamic);

    static void operator delete(void* block);

    // True when no block is in use, read under the heap's own lock: a free
    // that brought the heap to empty has then also left it, so the heap may
    // be deleted.
    bool IsEmptyAndIdle();

    MMHeapSmall* GetNext() const { return mpNext; }
    void SetNext(MMHeapSmall* next) { mpNext = next; }

private:
    MMHeapSmall* mpNext = nullptr; // under the manager's chain lock
};
