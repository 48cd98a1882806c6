// A table of 8,192 slots handing out handles slot << 16 | serial. Serials
// start at 1 and wrap from 0xFFFF to 1, so 0 (what a full table answers)
// never resolves; neither does anything from 0x20000000 on.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

template <class T>
class ADHandleTable {
public:
    static constexpr uint32_t kSlots = 8192;
    static constexpr uint32_t kFull = 0;
    static constexpr uint32_t kSerialMask = 0xFFFF;
    static constexpr uint32_t kSlotShift = 16;
    // The handle that is never issued, when the table skips it.
    static constexpr uint32_t kSkippedHandle = 1;

    explicit ADHandleTable(bool skipFirstHandle) : mbSkipFirst(skipFirstHandle)
    {
        for (Entry& entry : maEntries)
            entry = Entry{1, nullptr};
    }

    uint32_t Allocate(T* item)
    {
        BU_ASSERT(item != nullptr, "an item for the handle");
        BUScopedLock guard(mLock);
        uint32_t handle = Take(item);
        if (mbSkipFirst && handle == kSkippedHandle) {
            // Slot 0 with serial 1 would be the value 1: take another and
            // give slot 0 back with its serial advanced.
            const uint32_t other = Take(item);
            ReleaseLocked(handle);
            handle = other;
        }
        return handle;
    }

    T* Resolve(uint32_t handle) const
    {
        if (handle >= (kSlots << kSlotShift))
            return nullptr;
        BUScopedLock guard(mLock);
        const Entry& entry = maEntries[handle >> kSlotShift];
        return entry.serial == (handle & kSerialMask) ? entry.item : nullptr;
    }

    // Only a handle whose serial matches frees its slot.
    void Release(uint32_t handle)
    {
        BUScopedLock guard(mLock);
        ReleaseLocked(handle);
    }

    uint32_t GetFreeCount() const
    {
        BUScopedLock guard(mLock);
        return muiFree;
    }

    // The serial of a slot (for tests of the wrap).
    uint32_t GetSerial(uint32_t slot) const
    {
        BUScopedLock guard(mLock);
        return slot < kSlots ? maEntries[slot].serial : 0;
    }

private:
    struct Entry {
        uint32_t serial;
        T* item;
    };

    uint32_t Take(T* item)
    {
        if (muiFree == 0)
            return kFull;
        uint32_t slot = muiHint;
        while (slot < kSlots && maEntries[slot].item != nullptr)
            ++slot;
        if (slot == kSlots) {
            slot = 0;
            while (slot < muiHint && maEntries[slot].item != nullptr)
                ++slot;
        }
        BU_ASSERT(slot < kSlots && maEntries[slot].item == nullptr, "a free slot while the free count says so");
        maEntries[slot].item = item;
        muiHint = (slot + 1) % kSlots;
        --muiFree;
        return slot << kSlotShift | maEntries[slot].serial;
    }

    void ReleaseLocked(uint32_t handle)
    {
        if (handle >= (kSlots << kSlotShift))
            return;
        const uint32_t slot = handle >> kSlotShift;
        Entry& entry = maEntries[slot];
        if (entry.serial != (handle & kSerialMask) || entry.item == nullptr)
            return;
        entry.serial = entry.serial == kSerialMask ? 1 : entry.serial + 1;
        entry.item = nullptr;
        muiHint = slot;
        ++muiFree;
        BU_ASSERT(muiFree <= kSlots, "free count within the table");
    }

    mutable BUCriticalSection mLock; // the entries, the free count and the hint
    Entry maEntries[kSlots];
    uint32_t muiFree = kSlots;
    uint32_t muiHint = 0;
    const bool mbSkipFirst;
};
