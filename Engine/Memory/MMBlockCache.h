// A thread's cache of the small blocks it freed from a small-block chain:
// its next small request of the same rounded size takes one back without a
// heap lock, a free-list search or the merge with the block's neighbours
// (at a hundred thousand live blocks those reads of cold headers and list
// links are most of a free). Only the chain's tidy thread (the main thread,
// which makes most requests) keeps one: a cache is given back only by its
// own thread, and another thread's would leave its blocks' headers unmerged
// in every figure read meanwhile.
//
// A cached block stays a used block of its heap, untouched: its header, its
// neighbours and the heap's lists do not change, so no heap is deleted or
// walked under it. Its heap counts it as free (`used` drops by its rounded
// size when the cache takes it and grows again when the cache hands it
// out), so `used` and `peak` follow what callers hold. The blocks go back to
// their heaps, merged as a free merges, when the thread ends, when the
// thread reads a heap's `used`, before the chain adds a heap, when a request
// fails, at the per-frame tidy, and before the manager is torn down.
//
// A block is handed out again only for a request no larger than its own
// recorded size, of the same rounded size: its header keeps that recorded
// size, so a reuse writes nothing in the heap.
#pragma once

#include <cstdint>

class MMNode;
template <typename T>
class MMHeap;

class MMBlockCache {
public:
    // Largest block cached: the largest request the chain serves for heap 0.
    static constexpr uint32_t kLargestBlock = 256;
    // Blocks are kept by their size rounded up to this.
    static constexpr uint32_t kSizeStep = 16;
    static constexpr uint32_t kBinCount = kLargestBlock / kSizeStep;
    // Blocks kept per rounded size; the next free of that size goes to its heap.
    static constexpr uint32_t kBlocksPerBin = 8;

    // Takes a used block of heap freed by the calling thread (the tidy thread); group names
    // the chain the heap belongs to. False when the block is too large or
    // its size's bin is full: the caller frees it to its heap.
    static bool Put(MMNode* node, MMHeap<MMNode>* heap, const void* group);
    // A block of the chain group cached by the calling thread that holds
    // size bytes with its data + alignOffset a multiple of align, or null.
    static MMNode* Take(const void* group, uint32_t size, uint32_t align, uint32_t alignOffset);
    // Gives the calling thread's cached blocks back to their heaps; true when
    // there were any.
    static bool FlushThisThread();
    // The heaps are torn down: every thread's cache forgets its blocks
    // without touching them. The calling thread flushes its own first.
    static void ForgetAll();
};
