// Each thread's cache of the small blocks it freed. A block of the
// small-heap chain that a thread frees (16-byte aligned data of 1 to 256
// bytes) may stay with the thread instead of going back to its heap: it
// stays marked in use there, header untouched, so the heap's counters and
// neighbours see a used block. The same thread hands it out again, last
// freed first, for a request on the same manager that its size holds
// within the same 16 bytes, with no heap lock and without touching the
// block: the header keeps its size, which the heap counts rounded up to 16
// as it would the request's. (A header is not rewritten without its heap's
// lock: another thread's allocation beside the block may read its size or
// move its next-node word meanwhile.)
//
// A kept block serves wherever its heap stands in the chain, and leaves
// the chain's current heap alone; the chain's order decides every request
// the cache does not serve. What a cache holds is small (kBinBytes a size)
// and goes back at each tidy, so the tidy still sees later heaps empty and
// deletes them.
//
// Kept blocks go back to their heaps when a bin overflows (its older half),
// when the thread ends, when the chain would grow for want of room (the
// thread's own), when a chain heap's use is asked for (MMHeapBC::GetUsed),
// when the manager tidies the chain and when it is torn down. The flushes
// of other threads' caches reach them through the registry.
//
// Locks, in the order they are taken:
//   the registry's lock: the list of caches; held for each flush, so that
//     one runs at a time;
//   a cache's hold on its bins: its thread takes it for each Keep and Take
//     with plain stores and loads, and leaves the cache alone while a flush
//     holds it; a flush waits for the thread to let go (see the .cpp);
//   the chain lock, then a heap's lock (MMMemoryMgrImp, MMHeapBC).
// A thread holding a chain or heap lock never takes the others.
#pragma once

#include <cstddef>
#include <cstdint>

class MMNode;

class MMHeapThreadCache {
public:
    // Requests up to this size go to the small-heap chain on heap 0
    // (MMMemoryMgrImp::kSmallRequestLimit); larger ones are not kept.
    static constexpr uint32_t kLargestSize = 256;
    // One bin per 16 bytes of rounded size: a heap counts a block by its
    // size rounded up to 16.
    static constexpr uint32_t kGranule = 16;
    static constexpr uint32_t kBinCount = kLargestSize / kGranule;
    // Blocks a bin holds at most, and the data bytes it keeps at most.
    static constexpr uint32_t kBinDepth = 32;
    static constexpr uint32_t kBinBytes = 2048;

    // The calling thread keeps a used block of a chain heap it frees
    // (domain: the manager whose chain the heap is in). False when the
    // block is not kept: the caller frees it to its heap.
    static bool Keep(MMNode* node, const void* domain);
    // The block that the calling thread kept for domain last whose size
    // holds size bytes within the same 16, fit for the alignment. Null when
    // there is none.
    static MMNode* Take(const void* domain, uint32_t size, uint32_t align, uint32_t alignOffset);
    // True when the calling thread keeps blocks of domain's chain.
    static bool KeepsFor(const void* domain);
    // The calling thread's kept blocks go back to their heaps. Not called
    // with a chain or heap lock held.
    static void FlushOwn();
    // Every thread's kept blocks go back to their heaps. Not called with a
    // chain or heap lock held.
    static void FlushAll();
    // Every thread forgets the blocks it keeps in [begin, begin + length),
    // without reading them: a manager is set up anew over that memory (a
    // test or benchmark that rebuilds one where another was).
    static void ForgetWithin(const void* begin, size_t length);
    // Blocks the calling thread keeps now (for tests).
    static uint32_t CountKept();

    // Most blocks a bin keeps.
    static constexpr uint32_t DepthOf(uint32_t bin)
    {
        const uint32_t byBytes = kBinBytes / ((bin + 1) * kGranule);
        return byBytes < kBinDepth ? byBytes : kBinDepth;
    }
};
