/*
 * Edits the headers between blocks as a heap carves, frees or shrinks them. Each operation repairs
 * the links on both sides and the previous-free bit, which lets a later free merge without
 * searching. Absorbed neighbours are unlinked here, but the caller must list the node that Free or
 * Realloc returns and can correct its figures from mergedSizes and usedDelta.
 */
#include "Engine/Memory/MMNode.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Memory/MMHeap.h"

namespace {

BU_NO_ASAN void Unlink(MMNode* node)
{
    // Needs no null test: the first element's previous link is the list head.
    MMNode* prev = node->GetListPrev();
    MMNode* next = node->GetListNext();
    prev->SetListNext(next);
    if (next != nullptr)
        next->SetListPrev(prev);
}

} // namespace

BU_NO_ASAN MMNode* MMNode::GetNew(uint8_t*& cursor, uint32_t size)
{
    MMNode* node = reinterpret_cast<MMNode*>(cursor);
    node->muiWord0 = 0;
    node->muiPrev = 0;
    node->muiWord2 = 0;
    node->SetSize(size, false);
    cursor += kHeaderSize + size;
    return node;
}

BU_NO_ASAN MMNode* MMNode::SetUsed(MMNode* freeNode, uint8_t* data, uint32_t size, MMHeap<MMNode>* heap)
{
    MMNode* end = freeNode->GetNextNode();
    MMNode* prev = freeNode->GetPrevNode();
    MMNode* header = FromData(data);
    header->SetPrevNode(prev);
    if (header != freeNode) {
        // The header moved into the free node: the gap before it goes back
        // to the previous block, as a free node when large enough.
        prev->SetNextNode(header);
        heap->TryAddFreeNode(prev, header);
    }
    header->SetNextNode(end);
    header->SetSize(size, true);
    // Must follow SetSize, since it copies the header's used bit into end's previous-free bit.
    end->SetPrevNode(header);
    header->SetHeap(heap);
    heap->TryAddFreeNode(header, end);
    return header;
}

BU_NO_ASAN MMNode* MMNode::Free(MMNode* node, unsigned* mergedSizes, unsigned& mergedCount)
{
    mergedCount = 0;
    MMNode* start = node;
    // Read while the node is still marked used: its stored link also spans slack that its size
    // leaves out.
    MMNode* end = node->GetNextNode();
    // The header stays marked free even when a neighbour absorbs it.
    node->SetSize(node->GetSize(), false);
    if (!end->IsUsed()) {
        Unlink(end);
        mergedSizes[mergedCount++] = end->GetSize();
        end = end->GetNextNode();
    }
    MMNode* prev = node->GetPrevNode();
    BU_ASSERT(node->IsPrevFree() == (prev != nullptr && !prev->IsUsed()), "previous node's state not recorded");
    if (node->IsPrevFree()) {
        Unlink(prev);
        mergedSizes[mergedCount++] = prev->GetSize();
        start = prev;
    }
    // A 32-byte block absorbing a free 48-byte successor spans 16 + 32 + 16 + 48 = 112 bytes,
    // giving size 96.
    start->SetSize(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(start)) -
                       kHeaderSize,
                   false);
    end->SetPrevNode(start);
    return start;
}

BU_NO_ASAN MMNode* MMNode::Realloc(MMNode* node, unsigned newSize, unsigned* mergedSizes, unsigned& mergedCount,
                                   int& usedDelta, MMHeap<MMNode>* heap)
{
    mergedCount = 0;
    usedDelta = 0;
    const uint32_t oldSize = node->GetSize();
    const uint32_t size = (newSize + 3u) & ~3u;
    if (newSize > MMHeap<MMNode>::kMaxRequest || size > oldSize)
        return nullptr;
    // Shrinking 100 bytes to 50 stores size 52 and yields 64 - 112 = -48.
    usedDelta = static_cast<int>((size + 15u) & ~15u) - static_cast<int>((oldSize + 15u) & ~15u);
    node->SetSize(size, true);
    MMNode* next = node->GetNextNode();
    if (next->IsUsed()) {
        heap->TryAddFreeNode(node, next);
        return nullptr;
    }
    Unlink(next);
    mergedSizes[mergedCount++] = next->GetSize();
    // Read before tail is written, because after a small shrink tail's header can overlap next's.
    MMNode* after = next->GetNextNode();
    MMNode* tail = reinterpret_cast<MMNode*>(node->GetData() + size);
    tail->SetSize(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(after) - reinterpret_cast<uintptr_t>(tail)) -
                      kHeaderSize,
                  false);
    tail->SetPrevNode(node);
    node->SetNextNode(tail);
    after->SetPrevNode(tail);
    return tail;
}
