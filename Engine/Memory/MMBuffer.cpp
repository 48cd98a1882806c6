/*
 * Hands out memory by advancing an offset through a chain of blocks and takes it all back at once.
 * Get moves on to a spare or new block when the current one is too full, Reset turns extra blocks
 * into spares or frees them, and FlushCache walks the chain from mFirst to mpCurrent. Init comes
 * first, since it sets the sizes the others work with.
 */
#include "Engine/Memory/MMBuffer.h"

#include <algorithm>
#include <new>

#include "Engine/Memory/MMBlockSize.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "nngx.h"

namespace {

constexpr uint32_t kAlign = 16;

void* AllocOn(MemoryHeaps_e heap, uint32_t size)
{
    return gpMemoryMgr != nullptr ? gpMemoryMgr->Alloc(size, kAlign, heap, 0) : nullptr;
}

} // namespace

MMBuffer::MMBuffer(MemoryHeaps_e heap) : mpCurrent(&mFirst), mcHeap(static_cast<int8_t>(heap)) {}

MMBuffer::~MMBuffer()
{
    FreeBlocks(mFirst.mpNext);
    FreeBlocks(mpSpares);
    if (mucOwnsFirst != 0)
        MMHeap<MMNode>::Free(mFirst.mpData);
}

bool MMBuffer::Init(unsigned firstSize, unsigned minimumExtraSize, unsigned largestCachedSize)
{
    muiMinExtraSize = minimumExtraSize;
    muiLargestCachedSize = largestCachedSize;
    mFirst.mpData = static_cast<uint8_t*>(AllocOn(static_cast<MemoryHeaps_e>(mcHeap), firstSize));
    mFirst.mpNext = nullptr;
    // A failed first allocation leaves a size of 0, so the next Get with a nonzero size goes
    // straight to an extra block.
    mFirst.muiSize = mFirst.mpData != nullptr ? firstSize : 0;
    mucOwnsFirst = mFirst.mpData != nullptr ? 1 : 0;
    MakeCurrent(&mFirst);
    return mFirst.mpData != nullptr;
}

void MMBuffer::MakeCurrent(Block* block)
{
    mpCurrent = block;
    muiCurrentSize = block->muiSize;
    mpCurrentData = block->mpData;
    muiUsed = 0;
}

MMBuffer::Block* MMBuffer::NewBlock(uint32_t size)
{
    if (size > UINT32_MAX - kBlockHeaderSize)
        return nullptr;
    auto* memory = static_cast<uint8_t*>(AllocOn(static_cast<MemoryHeaps_e>(mcHeap), kBlockHeaderSize + size));
    if (memory == nullptr)
        return nullptr;
    return new (memory) Block{memory + kBlockHeaderSize, nullptr, size, 0};
}

MMBuffer::Block* MMBuffer::TakeSpare(uint32_t size)
{
    Block** link = &mpSpares;
    // The list runs from small to large, so the first block that is big enough is also the
    // tightest fit.
    while (*link != nullptr && (*link)->muiSize < size)
        link = &(*link)->mpNext;
    Block* block = *link;
    if (block != nullptr)
        *link = block->mpNext;
    return block;
}

void MMBuffer::InsertSpare(Block* block)
{
    Block** link = &mpSpares;
    while (*link != nullptr && (*link)->muiSize < block->muiSize)
        link = &(*link)->mpNext;
    block->mpNext = *link;
    *link = block;
}

void MMBuffer::FreeBlocks(Block* block)
{
    while (block != nullptr) {
        Block* next = block->mpNext;
        MMHeap<MMNode>::Free(block);
        block = next;
    }
}

void* MMBuffer::Get(unsigned size)
{
    if (uint64_t(muiUsed) + size > muiCurrentSize) {
        // A failed extra block leaves the chain as it was.
        Block* block = TakeSpare(size);
        if (block == nullptr)
            block = NewBlock(std::max(muiMinExtraSize, size));
        if (block == nullptr)
            return nullptr;
        block->mpNext = nullptr;
        mpCurrent->mpNext = block;
        MakeCurrent(block);
    }
    void* data = mpCurrentData + muiUsed;
    // The sum is rounded in 64 bits and then capped, because a block size need not be a multiple
    // of 16: in a 100-byte block, 96 used plus 4 gives 112, stored as 100.
    muiUsed = static_cast<uint32_t>(std::min<uint64_t>(MMRoundUpToBlock(uint64_t(muiUsed) + size), muiCurrentSize));
    return data;
}

void MMBuffer::Reset()
{
    uint32_t inUse = muiUsed;
    for (Block* block = &mFirst; block != mpCurrent; block = block->mpNext)
        inUse += block->muiSize;

    mpCurrent->mpNext = mpSpares;
    mpSpares = nullptr;

    // A peak counts for the rest of its window of eight resets and the whole next one, so one
    // quiet frame does not give up the blocks.
    if (muiResetCount >= kResetWindow) {
        muiPreviousPeak = muiWindowPeak;
        muiWindowPeak = 0;
        muiResetCount = 0;
    }
    muiWindowPeak = std::max(muiWindowPeak, inUse);
    const uint64_t target = std::max(muiWindowPeak, muiPreviousPeak) + uint64_t(muiMinExtraSize / 4);
    ++muiResetCount;

    Block* detached = mFirst.mpNext;
    mFirst.mpNext = nullptr;
    // With a first block of 131072, the same minimum extra size and a peak of 200000, target is
    // 232768: one more cached block of 131072 brings kept to 262144, and the rest are freed.
    uint64_t kept = mFirst.muiSize;
    while (detached != nullptr) {
        Block* next = detached->mpNext;
        if (target <= kept) {
            FreeBlocks(detached);
            break;
        }
        if (detached->muiSize > muiLargestCachedSize) {
            MMHeap<MMNode>::Free(detached);
        } else {
            InsertSpare(detached);
            kept += detached->muiSize;
        }
        detached = next;
    }
    MakeCurrent(&mFirst);
}

void MMBuffer::FlushCache()
{
    for (Block* block = &mFirst; block != nullptr; block = block->mpNext) {
        if (block == mpCurrent) {
            if (muiUsed != 0)
                nngxUpdateBuffer(block->mpData, static_cast<int>(muiUsed));
            return;
        }
        // Earlier blocks are written back whole, since only the current one has a recorded used
        // count.
        if (block->muiSize != 0)
            nngxUpdateBuffer(block->mpData, static_cast<int>(block->muiSize));
    }
}
