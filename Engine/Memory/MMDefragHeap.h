// A heap whose blocks can be moved while the program runs, so that free
// space is gathered again. Blocks belong to MMDefrag handles; headers live
// in pooled MMDefragNode objects outside the data. The free lists are those
// of the other heaps (twelve classes, first fit up to 4,096 bytes, best fit
// above).
//
// A move copies a block while its owner may still use it; the owner's lock
// bit and access counter decide whether a copy is kept or made again:
//   0 idle -> 1 copying to a temporary block -> 2 first copy kept, waiting
//   -> 3 copying to the final place -> 4 final copy kept, waiting -> 0.
// A block that fits into the free space right before it goes straight to 3.
//
// The copy is done by a worker: Update signals it and DoPendingCopy is its
// body. Update(true) does the copies itself on the calling thread. Update
// runs on one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include <nn/os.h>

#include "Engine/Memory/MMHeapBC.h"
#include "Engine/Memory/MMUser.h"

class MMDefragNode;

enum MMHeapDefragStates_e : uint8_t {
    MMHEAPDEFRAG_IDLE = 0,
    MMHEAPDEFRAG_COPY_TEMP = 1,
    MMHEAPDEFRAG_TEMP_DONE = 2,
    MMHEAPDEFRAG_COPY_FINAL = 3,
    MMHEAPDEFRAG_FINAL_DONE = 4
};

class MMDefragHeap : public MMHeapBC {
public:
    static constexpr uint32_t kMaxAlign = 0x10000;
    // Heap state flag: the moving block was freed during the move.
    static constexpr uint32_t kFlagMovedFreed = 2;

    explicit MMDefragHeap(MemoryHeaps_e id);
    // Blocks still allocated are released and their owners emptied. No copy
    // may be running.
    ~MMDefragHeap() override;

    // Lays out the region as one free block; false when nothing is left of
    // it after alignment or no node can be had.
    bool Init(uint8_t* start, uint32_t length);
    // Allocates size bytes for owner, so that the address plus alignOffset
    // is a multiple of align; on failure the owner's fallback heaps are
    // tried. The node and address are recorded in owner. Null on failure.
    void* Alloc(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset);
    void Free(MMDefragNode* node);
    // Advances the move in progress and starts the next one.
    void Update(bool bSyncCopy);
    // The copy worker's body: runs the copy asked for, if any.
    bool DoPendingCopy();

    void Walk(bool) override {}
    void GetBigChunksInfo(unsigned& count, unsigned& largest) override
    {
        count = 0;
        largest = 0;
    }

    MMHeapDefragStates_e GetDefragState() const { return meState; }
    MMDefragNode* GetFirstNode() const { return mpFirstNode; }
    MMDefragNode* GetFreeListHead(uint32_t cls) const { return mpFreeLists[cls]; }
    unsigned char* GetEnd() const { return mpBase + muiSize; }
    // Where the space of node ends: the next node's data or the region end.
    unsigned char* ExtentEnd(const MMDefragNode* node) const;
    void PushFree(MMDefragNode* node);
    void UnlinkFree(MMDefragNode* node);
    // Takes a node out of the address order and returns it to the pool.
    void DeleteNode(MMDefragNode* node);

    // The first address from start at which a block of this placement fits.
    static unsigned char* AlignedData(unsigned char* start, uint32_t align, uint32_t alignOffset);

private:
    void* AllocIntern(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset, uint32_t tried);
    void* AllocFallback(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset, uint32_t tried);
    MMDefragNode* AllocNode(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset);
    MMDefragNode* FindFit(uint32_t size, uint32_t align, uint32_t alignOffset, unsigned char*& data) const;
    void FreeIntern(MMDefragNode* node);

    bool Step(bool bSyncCopy);
    bool StepCopying(bool bSyncCopy);
    bool StepWaiting();
    bool UpdateIdle();
    MMDefragNode* FindDefragNode() const;
    uint32_t GetFreeNodesList(MMDefragNode** list, MMDefragNode*& largest) const;
    bool StartMove(MMDefragNode* node);
    bool StartInPlace(MMDefragNode* node, unsigned char* dst);
    void StartCopy(MMDefrag* owner, unsigned char* dst, unsigned char* src);
    bool TryLockDataOrRetry();
    void FinishMove(MMDefrag* owner);
    // Frees the destination of the move in progress and returns to idle.
    void ReleaseMove();

    MMDefragNode* mpFirstNode = nullptr;
    MMDefragNode* mpFreeLists[kClassCount] = {};

    // Holds the temporary block of a move.
    MMDefrag mDefrag;
    nn::os::LightEvent mCopyEvent;
    std::atomic<uint8_t> mucCopyDone{0};
    MMHeapDefragStates_e meState = MMHEAPDEFRAG_IDLE;
    uint32_t muiDefragFlags = 0;
    // The owner's node; the destination node of a move in place.
    MMDefragNode* mpMoveNode = nullptr;
    MMDefragNode* mpTempNode = nullptr;
    uint32_t muiWait = 0;
    uint32_t muiExpectedAccess = 0;
    uint32_t muiMoveSize = 0;
    unsigned char* mpSrc = nullptr;
    unsigned char* mpDst = nullptr;
};
