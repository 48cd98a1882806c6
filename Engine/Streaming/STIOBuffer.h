// A 128 KiB block buffer of the streaming road: the memory a read task
// fills and the event its readers wait on.
//
// A buffer is shared by reference count: its owner holds one reference and
// every task that targets it one more; it is destroyed at 0, together with
// its memory and its deferred block. Its event is signalled while no read is
// in flight into it. The worker changes the block (offset and valid size)
// while the owner may look at it, so the pair is read and changed as one:
// a look never pairs one block's offset with another's size. The owner
// reads the memory only after waiting on the event.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUWaitableEvent.h"
#include "Engine/Memory/MMMemoryHeaps.h"

class STIOBuffer {
public:
    // Offset of a fresh buffer: low word all ones, high word 0, which
    // matches no block.
    static constexpr uint64_t kNoBlock = 0xFFFFFFFFull;
    static constexpr uint32_t kMemoryAlignment = 32;
    // Valid size of a buffer whose read waits for its file to be opened.
    static constexpr uint32_t kPendingOpen = 1;

    // One reference, event signalled, no block, no memory yet.
    explicit STIOBuffer(uint32_t capacity);
    ~STIOBuffer();
    STIOBuffer(const STIOBuffer&) = delete;
    STIOBuffer& operator=(const STIOBuffer&) = delete;

    void AddRef() { miRefCount.fetch_add(1); }
    // Drops one reference; the buffer is destroyed at 0.
    void Release();
    int32_t GetRefCount() const { return miRefCount.load(); }

    // Gives the buffer its capacity of memory (32-byte aligned, main heap)
    // when it has none; false when the heap has none to give.
    bool AllocMemory();
    // Frees the memory and forgets the block.
    void FreeMemory();
    // Puts other memory in place of the buffer's own (a direct read into a
    // caller's memory) and returns what was there.
    unsigned char* SwapMemory(unsigned char* memory);
    // A heap block freed with the buffer, once no read can land in it any
    // more. A block handed over before is freed at once.
    void SetDeferredBlock(void* block);

    // The block a buffer holds, or announces while its read is in flight.
    struct Block {
        uint64_t offset;
        uint32_t validSize;
        uint64_t End() const { return offset + validSize; }
        bool Covers(uint64_t at) const { return at >= offset && at - offset < validSize; }
    };
    Block GetBlock() const;
    void SetBlock(uint64_t offset, uint32_t validSize);

    // Whether the block held covers the offset.
    bool HoldsOffset(uint64_t offset) const { return GetBlock().Covers(offset); }

    // The flag is the truth, the event only lets a waiter sleep: a signal
    // whose event lands after the waiter has cleared the buffer for its next
    // read must not pass for the end of that read. A read signals its buffer
    // once, when it has ended, failed or been cancelled. The event is set
    // only when a waiter sleeps, or is about to: a waiter counts itself
    // before it looks at the flag a last time, and the signal sets the flag
    // before it looks at the count, so one of the two sees the other.
    void Signal()
    {
        mbReady.store(true, std::memory_order_seq_cst);
        if (miSleepers.load(std::memory_order_seq_cst) != 0)
            mReadyEvent.Signal();
    }
    void ClearEvent()
    {
        mbReady.store(false, std::memory_order_relaxed);
        mReadyEvent.Clear();
    }
    // Returns once the buffer is signalled; an event left over from an
    // earlier read is cleared and waited past. The wait polls for about as
    // long as a read of the given bytes from memory takes (one block at
    // least, a few at most), then sleeps.
    void Wait(uint32_t awaitedBytes = 0);
    bool IsReady() const { return mbReady.load(std::memory_order_acquire); }

    uint32_t GetUseStamp() const { return muiUseStamp; }
    void SetUseStamp(uint32_t stamp) { muiUseStamp = stamp; }
    uint64_t GetOffset() const { return mOffset.load(std::memory_order_acquire); }
    uint32_t GetCapacity() const { return muiCapacity; }
    // Only while the buffer has no memory.
    void SetCapacity(uint32_t capacity) { muiCapacity = capacity; }
    uint32_t GetValidSize() const { return muiValidSize.load(std::memory_order_acquire); }
    // The block keeps its size.
    void SetOffset(uint64_t offset);
    // The block keeps its offset.
    void SetValidSize(uint32_t size);
    unsigned char* GetMemory() const { return mpMemory; }

    // Heap blocks of the streaming road: from the given heap in the given
    // alignment, or from the C library before the memory manager exists.
    static void* AllocBlock(uint32_t size, uint32_t alignment, MemoryHeaps_e heap);
    static void FreeBlock(void* block);

private:
    // Takes the block's change count odd (waiting out another writer) and
    // returns it as it was; EndBlockChange makes it even again.
    uint32_t BeginBlockChange();
    void EndBlockChange(uint32_t version);

    std::atomic<int32_t> miRefCount{1};
    // Wakes a waiter; may be signalled while the flag is clear (see Signal).
    BUWaitableEvent mReadyEvent;
    // Set while no read is in flight into the buffer.
    std::atomic<bool> mbReady{true};
    // Waiters that sleep, or are about to, on the event.
    std::atomic<int32_t> miSleepers{0};
    uint32_t muiUseStamp = 0;
    // Even while the block is at rest; odd while a writer changes it. A look
    // at the pair is taken again when the count moved under it.
    std::atomic<uint32_t> muiBlockVersion{0};
    std::atomic<uint64_t> mOffset{kNoBlock};
    uint32_t muiCapacity;
    std::atomic<uint32_t> muiValidSize{0};
    unsigned char* mpMemory = nullptr;
    void* mpDeferredBlock = nullptr;
};
