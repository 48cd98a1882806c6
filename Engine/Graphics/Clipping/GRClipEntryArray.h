// The entries of one kind, stored contiguously. Freed entries go on a free
// list and are compacted away once a frame; whenever an entry moves, its
// owner's entry pointer and its neighbours in its node list follow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

template <class T>
class GRClipEntryArray {
public:
    static constexpr uint32_t kMinSize = 128;

    GRClipEntryArray() : mpStorage(new T[kMinSize]), muiCapacity(kMinSize), muiHighWater(0), muiLive(0)
    {
        mFreeList.InitSentinel();
    }
    ~GRClipEntryArray() { delete[] mpStorage; }
    GRClipEntryArray(const GRClipEntryArray&) = delete;
    GRClipEntryArray& operator=(const GRClipEntryArray&) = delete;

    // A fresh entry owned by clippable, outside every list.
    T* Insert(GRClippable* clippable)
    {
        T* entry = TakeSlot();
        std::memset(static_cast<void*>(entry), 0, sizeof(T));
        ResetFrame(*entry);
        entry->mucKind = GRCLIPOBJ_NEW;
        entry->mpOwner = clippable;
        clippable->mpEntry = entry;
        ++muiLive;
        return entry;
    }

    // Gives back an entry already taken out of its node.
    void Release(T* entry)
    {
        BU_ASSERT(entry->mpOwner && entry->mpNode == nullptr && muiLive > 0, "entry released twice or still linked");
        entry->mpOwner->mpEntry = nullptr;
        entry->mpOwner = nullptr;
        entry->PushFront(mFreeList);
        --muiLive;
    }

    // Moves the live entries, compacted in storage order, into new storage.
    void Realloc(uint32_t capacity)
    {
        T* storage = new T[capacity];
        uint32_t moved = 0;
        for (uint32_t i = 0; i < muiHighWater; ++i) {
            if (mpStorage[i].mpOwner)
                MoveEntry(mpStorage[i], storage[moved++]);
        }
        BU_ASSERT(moved == muiLive, "live count differs from the owned entries");
        delete[] mpStorage;
        mpStorage = storage;
        muiCapacity = capacity;
        muiHighWater = moved;
        mFreeList.InitSentinel();
    }

    // Once a frame: shrink or compact, then reset the per-frame fields.
    void Manage()
    {
        const uint32_t n = muiLive;
        const uint32_t shrunk = std::max(kMinSize, n + n / 2);
        if (n < muiCapacity / 2 && shrunk != muiCapacity)
            Realloc(shrunk);
        else if (muiHighWater != n)
            CompactInPlace();
        mFreeList.InitSentinel();
        for (uint32_t i = 0; i < n; ++i)
            ResetFrame(mpStorage[i]);
    }

    uint32_t GetCapacity() const { return muiCapacity; }
    uint32_t GetHighWater() const { return muiHighWater; }
    uint32_t GetLiveCount() const { return muiLive; }
    T& operator[](uint32_t index) { return mpStorage[index]; }
    uint32_t IndexOf(const T* entry) const { return static_cast<uint32_t>(entry - mpStorage); }

private:
    T* TakeSlot()
    {
        if (muiLive == muiCapacity) {
            const uint32_t index = muiCapacity;
            Realloc(muiCapacity + muiCapacity / 2);
            muiHighWater = muiLive + 1;
            return &mpStorage[index];
        }
        if (mFreeList.IsEmpty()) {
            if (muiHighWater < muiCapacity)
                return &mpStorage[muiHighWater++];
            for (uint32_t i = 0; i < muiCapacity; ++i) {
                if (!mpStorage[i].mpOwner)
                    return &mpStorage[i];
            }
            BU_ASSERT(false, "no free entry below a full high-water mark");
        }
        T* entry = static_cast<T*>(static_cast<GRClipEntry*>(mFreeList.mpNext));
        entry->Unlink();
        muiHighWater = std::max(muiHighWater, IndexOf(entry) + 1);
        return entry;
    }

    // Copies an owned entry to another slot and points everything at the copy.
    static void MoveEntry(T& from, T& to)
    {
        std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(T));
        to.mpOwner->mpEntry = &to;
        if (to.mpNext) {
            to.mpNext->mpPrev = &to;
            to.mpPrev->mpNext = &to;
        }
        from.mpOwner = nullptr;
    }

    // Fills the free slots below the live count with owned entries from the top.
    void CompactInPlace()
    {
        const uint32_t n = muiLive;
        GRClipEntryLink* hole = mFreeList.mpNext;
        auto nextHole = [&]() -> T* {
            for (; hole != &mFreeList; hole = hole->mpNext) {
                T* slot = static_cast<T*>(static_cast<GRClipEntry*>(hole));
                if (IndexOf(slot) < n) {
                    hole = hole->mpNext;
                    return slot;
                }
            }
            return nullptr;
        };
        for (uint32_t i = muiHighWater; i > n; --i) {
            T& entry = mpStorage[i - 1];
            if (!entry.mpOwner)
                continue;
            T* slot = nextHole();
            BU_ASSERT(slot != nullptr, "no free slot below the live count");
            MoveEntry(entry, *slot);
        }
        muiHighWater = n;
    }

    static void ResetFrame(T& entry)
    {
        if constexpr (std::is_base_of_v<GRClipEntryObjFields, T>) {
            entry.ResetFrame();
        } else if constexpr (std::is_same_v<T, GRClipEntrySimpleSphere>) {
            entry.mucVisibleCamMask = 0;
            entry.mucPending = 0;
        }
    }

    T* mpStorage;
    GRClipEntryLink mFreeList;
    uint32_t muiCapacity;
    uint32_t muiHighWater;
    uint32_t muiLive;
};
