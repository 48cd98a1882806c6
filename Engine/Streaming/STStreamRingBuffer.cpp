/*
 * Buffers streamed data in a ring of linked memory slots, from which readers fetch bytes by offset
 * and key. With a stream attached, UpdateStreaming has to be called repeatedly: it turns finished
 * reads into ready slots, then starts reads into free ones. Without one, PushDataReady copies data
 * in and adds a slot when the next is still in use. A slot goes from free to reading (skipped for
 * pushed data), ready and consuming, and is free again once GetData has taken its last byte. The
 * write slot marks where new data goes, the read slot where searches begin.
 */
#include "Engine/Streaming/STStreamRingBuffer.h"

#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOStream.h"

namespace {

constexpr uint32_t kDefaultAlignment = 16;

uint32_t Smaller(uint64_t a, uint64_t b)
{
    return static_cast<uint32_t>(a < b ? a : b);
}

} // namespace

STStreamRingBuffer::STStreamRingBuffer(STIOStream* stream, bool loop, uint32_t slotCount, uint32_t slotSize,
                                       MemoryHeaps_e heap, uint32_t alignment, uint64_t start, uint64_t end,
                                       bool singleSlot)
    : muiSlotSize(slotSize), muiAlignment(alignment != 0 ? alignment : kDefaultAlignment), mpStream(stream),
      meHeap(heap)
{
    const uint64_t size = stream->GetSize();
    mEndOffset = end < size ? end : size;
    // A start at or past the end gives a length of 0, and the slots then get no memory and take no
    // reads.
    mDataLength = mEndOffset > start ? mEndOffset - start : 0;
    mStreamPosition = start;
    mLoopStart = start;
    muiFlags.store((loop ? FLAG_LOOP : 0u) | (singleSlot ? FLAG_SINGLE_SLOT : 0u));
    if (!CreateSlots(slotCount))
        return;
    for (uint32_t i = 0; i < muiSlotCount; ++i)
        Link(i, i == 0 ? kNoSlot : i - 1);

    // One block for every slot, so that the stream can keep all of it alive
    // while a read may still land in it.
    const uint32_t capacity = Smaller(slotSize, mDataLength);
    // Rounds up so that later slots start aligned too: 1000 bytes at an alignment of 16 give a
    // stride of 1008, and three slots take 3024 bytes, each with a capacity of 1000.
    const uint64_t stride = (uint64_t{capacity} + muiAlignment - 1) / muiAlignment * muiAlignment;
    // In single-slot mode the other slots stay in the ring without memory, so IsFree rejects them.
    const uint32_t withMemory = singleSlot ? 1 : muiSlotCount;
    const uint64_t total = stride * withMemory;
    // The total is kept in 64 bits so that this test can catch a size the 32-bit allocation could
    // not express.
    if (capacity == 0 || total > UINT32_MAX)
        return;
    mpSlotBlock = STIOBuffer::AllocBlock(static_cast<uint32_t>(total), muiAlignment, heap);
    if (mpSlotBlock == nullptr)
        return;
    for (uint32_t i = 0; i < withMemory; ++i) {
        mpSlots[i].memory = static_cast<unsigned char*>(mpSlotBlock) + stride * i;
        mpSlots[i].capacity = capacity;
    }
}

STStreamRingBuffer::STStreamRingBuffer(uint32_t slotCount, uint32_t slotSize, MemoryHeaps_e heap, uint32_t alignment,
                                       uint32_t endOffset)
    : muiSlotSize(slotSize), muiAlignment(alignment != 0 ? alignment : kDefaultAlignment), meHeap(heap)
{
    mEndOffset = endOffset;
    mDataLength = endOffset;
    if (!CreateSlots(slotCount))
        return;
    // Two slots start with memory of their own; further ones get theirs through TakeSlotForPush
    // when the ring is full.
    AddNewBuf(0, kNoSlot, slotSize);
    AddNewBuf(1, 0, slotSize);
    muiWriteSlot.store(0);
}

STStreamRingBuffer::~STStreamRingBuffer()
{
    // A read may still be landing in the slots: the stream frees their
    // memory once it can no longer.
    if (mpStream != nullptr) {
        mpStream->SetDeferredBlock(mpSlotBlock);
        mpStream->AbortAllOperation();
    } else {
        for (uint32_t i = 0; i < muiSlotCount; ++i)
            STIOBuffer::FreeBlock(mpSlots[i].memory);
    }
    delete[] mpSlots;
}

bool STStreamRingBuffer::CreateSlots(uint32_t slotCount)
{
    const uint32_t count = slotCount > kMinSlots ? slotCount : kMinSlots;
    mpSlots = new (std::nothrow) Slot[count];
    if (mpSlots == nullptr)
        return false;
    muiSlotCount = count;
    return true;
}

// Links the slot in after another, or alone when there is none.
void STStreamRingBuffer::Link(uint32_t slot, uint32_t after)
{
    Slot& linked = mpSlots[slot];
    // A neighbour that is not linked yet has no ring to join, so the slot forms one of its own.
    if (after == kNoSlot || after >= muiSlotCount || mpSlots[after].next == kNoSlot) {
        linked.previous = slot;
        linked.next = slot;
        return;
    }
    // With 0 and 1 in the ring, linking 2 after 0 gives 0, 2, 1 and back to 0.
    const uint32_t next = mpSlots[after].next;
    linked.previous = after;
    linked.next = next;
    mpSlots[after].next = slot;
    mpSlots[next].previous = slot;
}

bool STStreamRingBuffer::IsFree(uint32_t slot) const
{
    // A ready slot stays taken until its flags are back to 0, even when part of it has been read.
    return mpSlots[slot].memory != nullptr && mpSlots[slot].flags.load() == 0;
}

bool STStreamRingBuffer::KeyMatches(const Slot& slot, uint32_t key) const
{
    // The wildcard works for the request alone: a slot stored under kAnyKey does not match a
    // specific key.
    return key == kAnyKey || slot.key == key;
}

// The memory stays for reuse. SLOT_READING is not cleared, so callers leave out slots with a read
// under way.
void STStreamRingBuffer::EmptySlot(Slot& slot)
{
    slot.fill = 0;
    slot.consumed = 0;
    slot.flags.fetch_and(~(SLOT_READY | SLOT_CONSUMING));
}

void STStreamRingBuffer::AdvancePosition(uint64_t bytes)
{
    mStreamPosition += bytes;
    if (mStreamPosition < mEndOffset)
        return;
    // With an end of 1000, position 900 plus 100 bytes gets here: a looping buffer goes on from
    // mLoopStart, otherwise FLAG_END stops further reads.
    if ((muiFlags.load() & FLAG_LOOP) != 0)
        mStreamPosition = mLoopStart;
    else
        muiFlags.fetch_or(FLAG_END | FLAG_STARTED);
}

uint32_t STStreamRingBuffer::AddNewBuf(uint32_t slot, uint32_t after, uint32_t size)
{
    if (mpSlots == nullptr)
        return kNoSlot;
    // PushDataReady gets here through TakeSlotForPush with mLock already held, so the lock must
    // let the same thread enter twice.
    BUScopedLock lock(mLock);
    if (slot == kNoSlot) {
        for (uint32_t i = 0; i < muiSlotCount && slot == kNoSlot; ++i) {
            if (mpSlots[i].memory == nullptr)
                slot = i;
        }
    }
    if (slot >= muiSlotCount || mpSlots[slot].memory != nullptr)
        return kNoSlot;
    Slot& added = mpSlots[slot];
    added.memory = static_cast<unsigned char*>(STIOBuffer::AllocBlock(size, muiAlignment, meHeap));
    if (added.memory == nullptr)
        return kNoSlot;
    added.capacity = size;
    added.fill = 0;
    added.consumed = 0;
    added.flags.store(0);
    Link(slot, after);
    muiLastAddedSlot = slot;
    return slot;
}

void STStreamRingBuffer::UpdateStreaming()
{
    if (mpStream == nullptr || mpSlots == nullptr)
        return;
    if (mpStream->Fail()) {
        muiFlags.fetch_or(FLAG_STREAM_FAILED);
        return;
    }
    // The failure flag follows the stream's state, so reading goes on if the stream stops failing.
    muiFlags.fetch_and(~FLAG_STREAM_FAILED);
    if (!mpStream->IsOperationCompleted())
        return;
    MarkReadSlotsReady();
    // Fetched after the slots were marked ready, so the last data is still delivered at the end. A
    // single-slot buffer reads once: FLAG_STARTED blocks a second read.
    const uint32_t flags = muiFlags.load();
    if ((flags & FLAG_END) != 0 || ((flags & FLAG_SINGLE_SLOT) != 0 && (flags & FLAG_STARTED) != 0))
        return;
    ReadIntoFreeSlots();
}

void STStreamRingBuffer::MarkReadSlotsReady()
{
    // ReadIntoFreeSlots leaves the write slot at the first slot it filled, so the walk starts
    // there and stops at the first slot without a read.
    uint32_t slot = muiWriteSlot.load();
    for (uint32_t i = 0; i < muiSlotCount && (mpSlots[slot].flags.load() & SLOT_READING) != 0; ++i) {
        // Reads go into slots whose flags are 0, so READY is clear here and one xor clears READING
        // and sets READY together.
        mpSlots[slot].flags.fetch_xor(SLOT_READING | SLOT_READY);
        slot = mpSlots[slot].next;
    }
    muiWriteSlot.store(slot);
}

// Consecutive free slots are read by one task: every piece but the last
// defers the task's submission. A task carries kMaxSlotsPerRead pieces at
// most; the next update reads on once it has ended. A task reads its pieces
// one after the other in the file, so the piece that reaches the end offset
// is always the last: after a loop's wrap, the next task starts again at the
// loop start.
void STStreamRingBuffer::ReadIntoFreeSlots()
{
    const uint32_t first = muiWriteSlot.load();
    uint32_t slot = first;
    uint32_t pieces = 0;
    while (IsFree(slot)) {
        Slot& filled = mpSlots[slot];
        // The position is below the end here, since AdvancePosition wraps or sets FLAG_END on
        // reaching it. With 50000 bytes left and two free slots of 32768, the pieces are 32768 and
        // 17232; the second equals what is left and ends the task.
        const uint64_t left = mEndOffset - mStreamPosition;
        const uint32_t want = Smaller(filled.capacity - filled.fill, left);
        if (want == 0)
            return;
        const uint32_t flags = muiFlags.load();
        const bool endsHere = want == left;
        const uint32_t next = filled.next;
        ++pieces;
        const bool more =
            (flags & FLAG_SINGLE_SLOT) == 0 && !endsHere && pieces < kMaxSlotsPerRead && next != first && IsFree(next);
        const uint32_t accepted = mpStream->ReadAsync(filled.memory + filled.fill, want, mStreamPosition, more);
        if (accepted == 0)
            return;
        if (filled.fill == 0)
            filled.offset = mStreamPosition;
        filled.key = muiKey;
        filled.fill += accepted;
        filled.flags.fetch_or(SLOT_READING);
        muiFlags.fetch_or(FLAG_STARTED);
        // The stream may accept less than was wanted; moving on by the accepted bytes keeps the
        // position in step with the fill.
        AdvancePosition(accepted);
        if (!more)
            return;
        slot = next;
    }
}

// The write slot, or a slot given memory and linked in before it when the
// write slot still holds data; kNoSlot when neither is free.
uint32_t STStreamRingBuffer::TakeSlotForPush()
{
    // The caller holds mLock. If slots 0 and 1 are both full and 0 is the write slot, slot 2 is
    // linked after 1, giving 0, 1, 2: the new data follows the old, and the write slot then
    // returns to 0.
    uint32_t slot = muiWriteSlot.load();
    if (!IsFree(slot)) {
        const uint32_t added = AddNewBuf(kNoSlot, mpSlots[slot].previous, muiSlotSize);
        if (added != kNoSlot) {
            slot = added;
            muiWriteSlot.store(slot);
        }
    }
    return IsFree(slot) ? slot : kNoSlot;
}

// Returns 1 when a slot took the push and 0 when there was none, not the number of bytes read.
uint32_t STStreamRingBuffer::PushDataReady(BUStream& stream, uint32_t length, uint32_t, float time, uint32_t key,
                                           uint32_t endOffset)
{
    if (mpSlots == nullptr)
        return 0;
    uint32_t slot;
    uint64_t position;
    {
        BUScopedLock lock(mLock);
        // Another key starts a new source at position 0 with its own end, while kAnyKey goes on
        // from the current position.
        if (key != muiKey && key != kAnyKey) {
            muiFlags.fetch_and(~FLAG_END);
            mStreamPosition = 0;
            mEndOffset = endOffset;
            mDataLength = endOffset;
        }
        muiKey = key;
        slot = TakeSlotForPush();
        position = mStreamPosition;
    }
    // The input stream has not been read yet, so the caller can offer the same data again later.
    if (slot == kNoSlot)
        return 0;

    // Readers leave a free slot alone: its data is read outside the lock.
    Slot& pushed = mpSlots[slot];
    // The slot still looks free during this read, so pushes must come from one thread at a time.
    // Bytes beyond the slot's room are left in the stream.
    const uint32_t got = stream.Read(pushed.memory + pushed.fill, Smaller(length, pushed.capacity - pushed.fill));

    BUScopedLock lock(mLock);
    pushed.time = time;
    pushed.offset = position;
    pushed.key = key;
    pushed.fill += got;
    AdvancePosition(got);
    muiFlags.fetch_or(FLAG_STARTED);
    muiWriteSlot.store(pushed.next);
    // Readers skip the slot until this flag is set, so it comes after the other fields.
    pushed.flags.fetch_or(SLOT_READY);
    return 1;
}

// Copies from one slot per call, so a range that crosses slots takes several calls. With a slot at
// offset 4096 holding 4096 bytes, asking for 500 at 8000 gives the last 192 and frees the slot;
// the caller goes on at 8192. A result of 0 means that the data is not there yet or no longer.
uint32_t STStreamRingBuffer::GetData(uint64_t offset, uint32_t length, unsigned char* dst, uint32_t key)
{
    if (mpSlots == nullptr || length == 0)
        return 0;
    BUScopedLock lock(mLock);
    uint32_t slot = muiReadSlot;
    for (uint32_t i = 0; i < muiSlotCount && slot != kNoSlot; ++i) {
        Slot& read = mpSlots[slot];
        if (read.memory == nullptr)
            break;
        if ((read.flags.load() & SLOT_READY) != 0 && KeyMatches(read, key) && offset >= read.offset &&
            offset - read.offset < read.fill) {
            muiReadSlot = slot;
            read.flags.fetch_or(SLOT_CONSUMING);
            const uint32_t inSlot = static_cast<uint32_t>(offset - read.offset);
            const uint32_t n = Smaller(length, read.fill - inSlot);
            std::memcpy(dst, read.memory + inSlot, n);
            read.consumed += n;
            // Reading the last byte frees the slot even when earlier bytes were skipped.
            if (inSlot + n == read.fill)
                EmptySlot(read);
            return n;
        }
        slot = read.next;
        if (slot == muiReadSlot)
            break;
    }
    return 0;
}

bool STStreamRingBuffer::IsDataReadyFor(uint64_t offset, uint32_t length, uint32_t key)
{
    if (mpSlots == nullptr)
        return false;
    // The slot with the range's last byte decides: offset 8000 and length 500 look for byte 8499.
    // A length of 0 looks for the offset itself.
    const uint64_t last = offset + (length != 0 ? length - 1 : 0);
    BUScopedLock lock(mLock);
    uint32_t slot = muiReadSlot;
    bool ready = false;
    for (uint32_t i = 0; i < muiSlotCount && slot != kNoSlot; ++i) {
        const Slot& read = mpSlots[slot];
        if (read.memory == nullptr)
            break;
        const uint32_t flags = read.flags.load();
        if ((flags & (SLOT_READING | SLOT_READY)) != 0 && KeyMatches(read, key) && last >= read.offset &&
            last - read.offset < read.fill) {
            // A slot still being read ends the search with false.
            ready = (flags & SLOT_READY) != 0;
            break;
        }
        slot = read.next;
        if (slot == muiReadSlot)
            break;
    }
    return ready;
}

void STStreamRingBuffer::CancelStreamingByCRC(uint32_t key)
{
    BUScopedLock lock(mLock);
    for (uint32_t i = 0; i < muiSlotCount; ++i) {
        Slot& slot = mpSlots[i];
        // A slot with a read under way is left out, as the stream may still write to its memory.
        // The key is compared exactly, so kAnyKey is no wildcard here.
        if (slot.memory != nullptr && slot.key == key && (slot.flags.load() & SLOT_READING) == 0)
            EmptySlot(slot);
    }
}

void STStreamRingBuffer::ClearAll()
{
    BUScopedLock lock(mLock);
    uint32_t runKey = kAnyKey;
    for (uint32_t i = 0; i < muiSlotCount; ++i) {
        Slot& slot = mpSlots[i];
        if (slot.memory == nullptr)
            continue;
        // Neighbouring slots with the same key cause one cancel call: keys 7, 7, 9 give a call for
        // 7 and one for 9.
        if (slot.key != runKey && slot.key != 0 && slot.key != kAnyKey && gpAudio2MgrPtr != nullptr)
            gpAudio2MgrPtr->CancelAllStreamingFromIndirectStreamCRC(slot.key);
        runKey = slot.key;
        if ((slot.flags.load() & SLOT_READING) == 0)
            EmptySlot(slot);
    }
    // The read slot can stay where it is, because GetData searches round the ring from there.
    muiWriteSlot.store(0);
}

void STStreamRingBuffer::ResetStream()
{
    BUScopedLock lock(mLock);
    muiFlags.fetch_and(~FLAG_END);
    mStreamPosition = 0;
    // Makes the next push with a specific key count as a new source, which also brings its own end
    // offset. Slots already filled keep their data.
    muiKey = kAnyKey;
}
