// Handle table: turns object pointers into 32-bit handles (slot index in the
// upper 16 bits, the slot's serial in the lower 16) that go stale when the
// object is released. Serials run from 1 to 0xFFFF, so 0 never names an
// object: it is what a full table gives. Callers use -1 for "no object".
// The table takes no lock; its owner serialises allocation and release.
//
//   static BUHandle<GOTimer, 4096> sHandles;
//   uint32_t handle = sHandles.Allocate(timer);
//   GOTimer* same = sHandles.Get(handle);
//   sHandles.Release(handle);           // Get(handle) is now null
#pragma once

#include <cstdint>

template <class T, unsigned N>
class BUHandle {
public:
    static_assert(N > 0 && N <= 0x10000, "the slot index has 16 bits");
    // Every handle of the table lies below this bound.
    static constexpr uint64_t kHandleLimit = uint64_t{N} << 16;

    // Constant-initialised, so tables are ready before any static constructor runs.
    constexpr BUHandle()
    {
        for (Slot& slot : mSlots)
            slot = Slot{1, nullptr};
    }

    // The object's new handle, or 0 when every slot is taken.
    uint32_t Allocate(T* object)
    {
        if (mFreeCount == 0)
            return 0;
        unsigned index = FindFreeSlot(mNext, N);
        if (index == N)
            index = FindFreeSlot(0, mNext);
        if (index == N)
            return 0;
        mSlots[index].object = object;
        mNext = (index + 1) % N;
        --mFreeCount;
        return (index << 16) | (mSlots[index].serial & 0xFFFFu);
    }

    // Null for -1, a slot index out of range, a stale serial or a free slot.
    T* Get(uint32_t handle) const
    {
        if (handle == 0xFFFFFFFFu)
            return nullptr;
        const unsigned index = handle >> 16;
        if (index >= N || (mSlots[index].serial & 0xFFFFu) != (handle & 0xFFFFu))
            return nullptr;
        return mSlots[index].object;
    }

    // Frees the slot and advances its serial (0xFFFF wraps to 1). Stale,
    // foreign and out-of-range handles are ignored.
    void Release(uint32_t handle)
    {
        if (Get(handle) == nullptr)
            return;
        Slot& slot = mSlots[handle >> 16];
        slot.serial = slot.serial >= 0xFFFFu ? 1 : slot.serial + 1;
        slot.object = nullptr;
        mNext = handle >> 16;
        ++mFreeCount;
    }

    // Points a live handle at its object's new place (the object moved);
    // stale handles are ignored.
    void Repoint(uint32_t handle, T* object)
    {
        if (Get(handle) != nullptr)
            mSlots[handle >> 16].object = object;
    }

    unsigned GetFreeCount() const { return mFreeCount; }

private:
    struct Slot {
        uint32_t serial;
        T* object;
    };

    unsigned FindFreeSlot(unsigned from, unsigned to) const
    {
        for (unsigned i = from; i < to; ++i) {
            if (mSlots[i].object == nullptr)
                return i;
        }
        return N;
    }

    Slot mSlots[N];
    uint32_t mFreeCount = N;
    uint32_t mNext = 0;
};
