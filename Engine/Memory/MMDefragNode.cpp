/*
 * Keeps the headers of a defragmenting heap's blocks, which form a chain in address order beside
 * the heap's own free list. MergeForDefrag is the compaction step: it swaps a used block with the
 * free space before it and has the heap relist the space that results. Only headers change here
 * and no bytes are copied, so a caller that needs the old data address must read it first.
 */
#include "Engine/Memory/MMDefragNode.h"

#include "Engine/Memory/MMDefragHeap.h"

BUPool<MMDefragNode, 16> MMDefragNode::sPool;

namespace {

// A heap of a few hundred blocks fits the first page; pages grow by 64.
constexpr BUPoolPageSizes kNodePageSizes = {"MMDefragNode", 16, 256, 64};

unsigned char* RoundUp4(unsigned char* p)
{
    return reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(p) + 3u) & ~uintptr_t{3});
}

} // namespace

void MMDefragNode::StaticInit()
{
    // The initialiser of a local static runs once, even when several threads arrive together.
    static const bool sbDone = (sPool.StaticInit(kNodePageSizes), true);
    (void)sbDone;
}

void MMDefragNode::SetFree(unsigned char* data, uint32_t size)
{
    mpData = data;
    muiSize = size;
    muiFlags = 0;
    muiAlignOffset = 0;
    mpOwner = nullptr;
}

void MMDefragNode::SetUsed(unsigned char* data, uint32_t size, uint32_t align, uint32_t alignOffset)
{
    mpData = data;
    muiSize = size;
    muiFlags = (align & kAlignMask) | kFlagUsed;
    muiAlignOffset = alignOffset;
    mpFreeNext = nullptr;
    mpFreePrev = nullptr;
}

void MMDefragNode::InsertAfter(MMDefragNode* prev)
{
    mpPrev = prev;
    mpNext = prev->mpNext;
    if (mpNext != nullptr)
        mpNext->mpPrev = this;
    prev->mpNext = this;
}

void MMDefragNode::Unlink()
{
    if (mpPrev != nullptr)
        mpPrev->mpNext = mpNext;
    if (mpNext != nullptr)
        mpNext->mpPrev = mpPrev;
    mpPrev = nullptr;
    mpNext = nullptr;
}

bool MMDefragNode::MergeForDefrag()
{
    MMDefragNode* prev = mpPrev;
    if (prev == nullptr || prev->IsUsed())
        return false;
    unsigned char* dst = MMDefragHeap::AlignedData(prev->mpData, GetAlign(), muiAlignOffset);
    if (dst >= mpData)
        return false;
    MMDefragHeap* heap = mpHeap;
    unsigned char* end = heap->ExtentEnd(this);
    unsigned char* tail = RoundUp4(dst + muiSize);
    MMDefragNode* next = mpNext;
    const bool nextFree = next != nullptr && !next->IsUsed();
    MMDefragNode* spare = nullptr;
    // Taken before the first change, so that running out of nodes can still return false with the
    // heap as it was.
    if (!nextFree && tail < end) {
        spare = new MMDefragNode;
        if (spare == nullptr)
            return false;
    }

    heap->UnlinkFree(prev);
    if (dst == prev->mpData) {
        heap->DeleteNode(prev);
    } else {
        // prev keeps only the alignment padding: with prev at 0x1000 and dst at 0x1010 that is 16
        // bytes.
        prev->muiSize = static_cast<uint32_t>(dst - prev->mpData);
        heap->PushFree(prev);
    }
    mpData = dst;
    if (tail >= end)
        return true;
    if (nextFree) {
        // The space left joins the free block after it.
        unsigned char* nextEnd = heap->ExtentEnd(next);
        // Off the free list before its start and size change, and listed again afterwards.
        heap->UnlinkFree(next);
        next->SetFree(tail, static_cast<uint32_t>(nextEnd - tail));
        heap->PushFree(next);
        return true;
    }
    spare->InsertAfter(this);
    spare->SetFree(tail, static_cast<uint32_t>(end - tail));
    spare->SetHeap(heap);
    heap->PushFree(spare);
    return true;
}
