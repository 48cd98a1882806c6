// A heap of the small-block chain: heap 1, or a 64 KiB dynamic heap carved
// from heap 0 on demand (deleting one returns its whole block to heap 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Memory/MMHeapDebug.h"
#include "Engine/Memory/MMNode.h"

class MMSmallHeapRoomList;

class MMHeapSmall : public MMHeapDebug<MMNode> {
public:
    MMHeapSmall(MemoryHeaps_e id, bool dynamic);

    static void operator delete(void* block);

    // True when no block is in use, read under the heap's own lock: a free
    // that brought the heap to empty has then also left it, so the heap may
    // be deleted.
    bool IsEmptyAndIdle();
    // From now on the heap keeps its entry in list true to its room.
    void JoinRoomList(MMSmallHeapRoomList* list);
    // True when a free block is listed, read under the heap's own lock.
    bool HasRoom();

    MMHeapSmall* GetNext() const { return mpNext; }
    void SetNext(MMHeapSmall* next) { mpNext = next; }

protected:
    void OnRoomChanged(bool hasRoom) override;

private:
    friend class MMSmallHeapRoomList;

    MMHeapSmall* mpNext = nullptr; // under the manager's chain lock
    MMSmallHeapRoomList* mpRoomList = nullptr;
    // Under the room list's lock: links of the list, whether the heap is on
    // it, and its place in the chain (larger is further back).
    MMHeapSmall* mpRoomPrev = nullptr;
    MMHeapSmall* mpRoomNext = nullptr;
    bool mbListed = false;
    uint32_t muiChainOrder = 0;
};
