// The 16-byte header before every block of a heap: four 32-bit words.
// Heaps live below 4 GiB, so node and heap addresses fit a word.
//   used node: next node in address order, previous node, owning heap,
//              requested size << 1 | 1
//   free node: next in its free list, previous node, previous in its free
//              list (the list head for the first element), size << 1
// A free node has no slack: the next node lies 16 + size bytes after it.
// Node addresses are multiples of 4, so the previous-node word keeps in its
// bit 0 whether that node is free: a free looks at its neighbour's header
// only when there is a merge to make.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUPoison.h"

template <typename T>
class MMHeap;

class MMNode {
public:
    static constexpr uint32_t kHeaderSize = 16;

    BU_NO_ASAN uint32_t GetSize() const { return muiSizeUsed >> 1; }
    BU_NO_ASAN bool IsUsed() const { return (muiSizeUsed & 1u) != 0; }
    BU_NO_ASAN void SetSize(uint32_t size, bool used) { muiSizeUsed = (size << 1) | (used ? 1u : 0u); }
    BU_NO_ASAN uint8_t* GetData() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }

    // Next node in address order (for a free node, computed from its size).
    BU_NO_ASAN MMNode* GetNextNode() const
    {
        if (IsUsed())
            return FromWord<MMNode>(muiWord0);
        return reinterpret_cast<MMNode*>(reinterpret_cast<uintptr_t>(this) + kHeaderSize + GetSize());
    }
    BU_NO_ASAN void SetNextNode(MMNode* node) { muiWord0 = ToWord(node); }
    BU_NO_ASAN MMNode* GetPrevNode() const { return FromWord<MMNode>(muiPrev & ~kPrevFreeBit); }
    // Records the previous node and whether it is free: its used bit must
    // already be final.
    BU_NO_ASAN void SetPrevNode(MMNode* node)
    {
        muiPrev = ToWord(node) | (node != nullptr && !node->IsUsed() ? kPrevFreeBit : 0u);
    }
    BU_NO_ASAN bool IsPrevFree() const { return (muiPrev & kPrevFreeBit) != 0; }
    BU_NO_ASAN MMHeap<MMNode>* GetHeap() const { return FromWord<MMHeap<MMNode>>(muiWord2); }
    BU_NO_ASAN void SetHeap(MMHeap<MMNode>* heap) { muiWord2 = ToWord(heap); }

    // Free-list links.
    BU_NO_ASAN MMNode* GetListNext() const { return FromWord<MMNode>(muiWord0); }
    BU_NO_ASAN void SetListNext(MMNode* node) { muiWord0 = ToWord(node); }
    BU_NO_ASAN MMNode* GetListPrev() const { return FromWord<MMNode>(muiWord2); }
    BU_NO_ASAN void SetListPrev(MMNode* node) { muiWord2 = ToWord(node); }

    // Writes a header of the given size at the cursor (keeping the used bit)
    // and advances the cursor past the header and the data.
    static MMNode* GetNew(uint8_t*& cursor, uint32_t size);
    BU_NO_ASAN static MMNode* GetNodeAnHeapFromData(void* data, MMHeap<MMNode>*& heap)
    {
        MMNode* node = FromData(data);
        heap = node->GetHeap();
        return node;
    }
    static MMNode* FromData(void* data) { return reinterpret_cast<MMNode*>(static_cast<uint8_t*>(data) - kHeaderSize); }

    // Places a used header of size bytes with its data at data, inside the
    // free node (already unlinked from its list); splits off what is left.
    static MMNode* SetUsed(MMNode* freeNode, uint8_t* data, uint32_t size, MMHeap<MMNode>* heap);
    // Marks a used node free and merges it with free neighbours. The sizes
    // of the absorbed neighbours are stored in mergedSizes.
    static MMNode* Free(MMNode* node, unsigned* mergedSizes, unsigned& mergedCount);
    // Shrinks a used block in place. Returns a new free node the caller must
    // put on its list, or null.
    static MMNode* Realloc(MMNode* node, unsigned newSize, unsigned* mergedSizes, unsigned& mergedCount, int& usedDelta,
                           MMHeap<MMNode>* heap);

    static uint32_t ToWord(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
    template <typename T>
    static T* FromWord(uint32_t w)
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(w));
    }

private:
    static constexpr uint32_t kPrevFreeBit = 1;

    uint32_t muiWord0;
    uint32_t muiPrev;
    uint32_t muiWord2;
    uint32_t muiSizeUsed;
};

static_assert(sizeof(MMNode) == MMNode::kHeaderSize);
