// A ring of memory slots read by stream offset and key. In stream mode the
// slots are filled in the background from an STIOStream (movie data); in
// push mode a caller pushes pieces read from any byte stream (streamed
// cutscene audio). Readers on other threads take the data of ready slots,
// and a slot read to its end is free again.
//
//   STStreamRingBuffer ring(&stream, false, 4, 0x20000, MEMHEAP_CURRENT, 32, 0, ~0ull, false);
//   ring.UpdateStreaming();                       // feeding thread, regularly
//   if (ring.IsDataReadyFor(offset, n, STStreamRingBuffer::kAnyKey))
//       ring.GetData(offset, n, dst, STStreamRingBuffer::kAnyKey);
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Memory/MMMemoryHeaps.h"

class BUStream;
class STIOStream;

class STStreamRingBuffer {
public:
    static constexpr uint32_t kAnyKey = ~0u;
    static constexpr uint32_t kNoSlot = ~0u;
    static constexpr uint32_t kMinSlots = 2;
    // Destinations one stream task carries at most: the free slots read by
    // one update.
    static constexpr uint32_t kMaxSlotsPerRead = 5;

    enum Flags_e : uint32_t {
        FLAG_LOOP = 0x1,
        FLAG_SINGLE_SLOT = 0x2,
        FLAG_END = 0x4,
        FLAG_STARTED = 0x8,
        FLAG_STREAM_FAILED = 0x10,
    };
    enum SlotFlags_e : uint32_t {
        SLOT_READING = 0x1,
        SLOT_READY = 0x2,
        SLOT_CONSUMING = 0x4,
    };

    // Stream mode: the data from start to the smaller of end and the
    // stream's size, in slots of at most slotSize bytes (only the first has
    // memory in single-slot mode). The stream must outlive the ring.
    STStreamRingBuffer(STIOStream* stream, bool loop, uint32_t slotCount, uint32_t slotSize, MemoryHeaps_e heap,
                       uint32_t alignment, uint64_t start, uint64_t end, bool singleSlot);
    // Push mode: two slots of slotSize bytes at first; the others get their
    // memory when pushes find no free slot.
    STStreamRingBuffer(uint32_t slotCount, uint32_t slotSize, MemoryHeaps_e heap, uint32_t alignment,
                       uint32_t endOffset);
    virtual ~STStreamRingBuffer();
    STStreamRingBuffer(const STStreamRingBuffer&) = delete;
    STStreamRingBuffer& operator=(const STStreamRingBuffer&) = delete;

    // Stream mode: marks the slots whose read has ended ready, and starts
    // reading into the free slots.
    void UpdateStreaming();
    // Push mode: reads up to one slot of length bytes from the stream into
    // the next free slot. A key other than the ring's (and not kAnyKey)
    // starts a new sequence at position 0. 0 when no slot is free.
    uint32_t PushDataReady(BUStream& stream, uint32_t length, uint32_t unused, float time, uint32_t key,
                           uint32_t endOffset);

    // Whether the slot holding the end of the range is ready.
    bool IsDataReadyFor(uint64_t offset, uint32_t length, uint32_t key);
    // Copies from the ready slot that holds offset, at most to the end of
    // that slot; returns the bytes copied. A slot read to its end is free.
    uint32_t GetData(uint64_t offset, uint32_t length, unsigned char* dst, uint32_t key);
    void CancelStreamingByCRC(uint32_t key);
    // Empties every slot and tells the audio layer to cancel the streaming
    // of each key held.
    void ClearAll();
    void ResetStream();
    // Gives a slot without memory (kNoSlot: the first one) size bytes and
    // links it in after the slot after; returns it, or kNoSlot.
    uint32_t AddNewBuf(uint32_t slot, uint32_t after, uint32_t size);

    uint32_t GetFlags() const { return muiFlags.load(); }
    uint64_t GetStreamPosition() const { return mStreamPosition; }

private:
    struct Slot {
        uint64_t offset = 0;
        std::atomic<uint32_t> flags{0};
        uint32_t fill = 0;
        unsigned char* memory = nullptr;
        uint32_t key = kAnyKey;
        uint32_t previous = kNoSlot;
        uint32_t next = kNoSlot;
        float time = 0.0f;
        uint32_t consumed = 0;
        uint32_t capacity = 0;
    };

    bool CreateSlots(uint32_t slotCount);
    void Link(uint32_t slot, uint32_t after);
    bool IsFree(uint32_t slot) const;
    bool KeyMatches(const Slot& slot, uint32_t key) const;
    void EmptySlot(Slot& slot);
    void AdvancePosition(uint64_t bytes);
    void MarkReadSlotsReady();
    void ReadIntoFreeSlots();
    uint32_t TakeSlotForPush();

    std::atomic<uint32_t> muiFlags{0};
    uint32_t muiSlotCount = 0;
    uint32_t muiSlotSize;
    uint32_t muiAlignment;
    uint32_t muiLastAddedSlot = kNoSlot;
    uint64_t mDataLength = 0;
    uint64_t mStreamPosition = 0;
    uint64_t mLoopStart = 0;
    uint64_t mEndOffset = 0;
    std::atomic<uint32_t> muiWriteSlot{0};
    uint32_t muiReadSlot = 0;
    uint32_t muiKey = kAnyKey;
    Slot* mpSlots = nullptr;
    // Stream mode: one block carved into the slots.
    void* mpSlotBlock = nullptr;
    STIOStream* mpStream = nullptr;
    MemoryHeaps_e meHeap;
    // Guards the readers' walks, the read slot, slot allocation and the push position.
    BUCriticalSection mLock;
};
