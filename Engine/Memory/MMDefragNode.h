// Header of one block of a defragmenting heap, kept outside the block so
// that the data can move without its header. Nodes are pooled objects.
//
// Nodes cover the heap's region in address order without gaps: a free
// node's size reaches exactly to the next node's data; a used node's size
// is its rounded request, and the space up to the next node is slack.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class MMDefrag;
class MMDefragHeap;

class MMDefragNode {
public:
    static constexpr uint32_t kAlignMask = 0x1FFFF;
    static constexpr uint32_t kFlagUsed = 1u << 28;

    static BUPool<MMDefragNode, 16> sPool;
    // Gives the node pool its pages; done once, by the first heap's Init.
    static void StaticInit();
    static void* operator new(size_t) noexcept { return sPool.Alloc(); }
    static void operator delete(void* node) { sPool.Free(node); }

    MMDefragNode() = default;
    virtual ~MMDefragNode() = default;
    MMDefragNode(const MMDefragNode&) = delete;
    MMDefragNode& operator=(const MMDefragNode&) = delete;

    MMDefragNode* GetNext() const { return mpNext; }
    MMDefragNode* GetPrev() const { return mpPrev; }
    MMDefragNode* GetFreeNext() const { return mpFreeNext; }
    MMDefragNode* GetFreePrev() const { return mpFreePrev; }
    void SetFreeLinks(MMDefragNode* prev, MMDefragNode* next)
    {
        mpFreePrev = prev;
        mpFreeNext = next;
    }
    void SetFreeNext(MMDefragNode* next) { mpFreeNext = next; }
    void SetFreePrev(MMDefragNode* prev) { mpFreePrev = prev; }

    unsigned char* GetData() const { return mpData; }
    uint32_t GetSize() const { return muiSize; }
    uint32_t GetAlign() const { return muiFlags & kAlignMask; }
    uint32_t GetAlignOffset() const { return muiAlignOffset; }
    bool IsUsed() const { return (muiFlags & kFlagUsed) != 0; }
    MMDefragHeap* GetHeap() const { return mpHeap; }
    MMDefrag* GetOwner() const { return mpOwner; }
    void SetOwner(MMDefrag* owner) { mpOwner = owner; }

    // A free node over size bytes at data.
    void SetFree(unsigned char* data, uint32_t size);
    // A used node of size bytes at data, with the placement it was given.
    void SetUsed(unsigned char* data, uint32_t size, uint32_t align, uint32_t alignOffset);
    void SetSize(uint32_t size) { muiSize = size; }
    void SetData(unsigned char* data) { mpData = data; }
    void SetHeap(MMDefragHeap* heap) { mpHeap = heap; }

    // Links this node into the address order right after prev.
    void InsertAfter(MMDefragNode* prev);
    // Takes this node out of the address order.
    void Unlink();

    // Moves this used block down into the free node before it, at its
    // alignment; the space it leaves joins the free node after it or
    // becomes a new one. False, with nothing changed, when the node before
    // is not free, the block would not move down, or no node can be had.
    bool MergeForDefrag();

private:
    MMDefragNode* mpNext = nullptr;
    MMDefragNode* mpPrev = nullptr;
    MMDefragNode* mpFreeNext = nullptr;
    MMDefragNode* mpFreePrev = nullptr;
    unsigned char* mpData = nullptr;
    uint32_t muiSize = 0;
    uint32_t muiFlags = 0;
    MMDefragHeap* mpHeap = nullptr;
    MMDefrag* mpOwner = nullptr;
    // Kept so that a moved block keeps the placement it was asked for.
    uint32_t muiAlignOffset = 0;
};
