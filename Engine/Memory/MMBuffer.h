// A bump allocator over chained blocks, emptied as a whole: the renderer
// fills one per frame for data the GPU reads, flushes it, and resets it at
// its next use. Spare blocks are kept between resets, as many as the peak
// use of recent resets needs.
//
//   MMBuffer buffer(MEMHEAP_DEVICE);
//   buffer.Init(131072, 131072, 524288);
//   void* vertices = buffer.Get(size);   // null when no memory is left
//   buffer.FlushCache(); ... buffer.Reset();
#pragma once

#include <cstdint>

#include "Engine/Memory/MMMemoryHeaps.h"

class MMBuffer {
public:
    static constexpr uint32_t kResetWindow = 8;

    // A block: the first is embedded, extra ones carry this record as a
    // header in front of their data.
    struct Block {
        uint8_t* mpData;
        Block* mpNext;
        uint32_t muiSize;
        uint32_t muiSpare;
    };
    static constexpr uint32_t kBlockHeaderSize = (sizeof(Block) + 15u) & ~15u;

    explicit MMBuffer(MemoryHeaps_e heap);
    ~MMBuffer();
    MMBuffer(const MMBuffer&) = delete;
    MMBuffer& operator=(const MMBuffer&) = delete;

    // Allocates the first block; false when it cannot be had.
    bool Init(unsigned firstSize, unsigned minimumExtraSize, unsigned largestCachedSize);
    // size bytes, 16-byte aligned; null when no extra block can be had.
    void* Get(unsigned size);
    // Makes all memory reusable and trims the spare blocks.
    void Reset();
    // Writes back the data cache over everything handed out since the last
    // reset.
    void FlushCache();

    const Block* GetFirstBlock() const { return &mFirst; }
    const Block* GetCurrentBlock() const { return mpCurrent; }
    const Block* GetSpareBlocks() const { return mpSpares; }
    uint32_t GetUsed() const { return muiUsed; }

private:
    Block* NewBlock(uint32_t size);
    Block* TakeSpare(uint32_t size);
    void InsertSpare(Block* block);
    static void FreeBlocks(Block* block);
    void MakeCurrent(Block* block);

    Block* mpCurrent;
    Block mFirst{nullptr, nullptr, 0, 0};
    Block* mpSpares = nullptr;
    uint32_t muiUsed = 0;
    uint32_t muiCurrentSize = 0;
    uint8_t* mpCurrentData = nullptr;
    uint32_t muiMinExtraSize = 0;
    uint32_t muiLargestCachedSize = 0;
    uint8_t mucOwnsFirst = 0;
    int8_t mcHeap;
    uint32_t muiPreviousPeak = 0;
    uint32_t muiWindowPeak = 0;
    uint32_t muiResetCount = 0;
};
