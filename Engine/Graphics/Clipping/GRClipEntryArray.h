// The entries of one kind, stored contiguously. Freed entries go on a free
// list and are compacted away once a frame; whenever an entry moves, its
// owner's entry pointer and its neighbours in its node list follow. Once
// their lists have scattered, the entries are laid out again node by node,
// so that the clip reads a node's entries one after another.
//
// Entries move only in the once-a-frame management on the main thread:
// other threads may be writing their entries through their clippables at
// any other time. So a registration that finds the storage full takes an
// entry of its own on a side list instead of growing the storage; the next
// management grows the storage and moves the side entries into it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

template <class T>
class GRClipEntryArray {
public:
    static constexpr uint32_t kMinSize = 128;
    // Entries are laid out again when more than one in this many is scattered.
    static constexpr uint32_t kScatterDivisor = 16;

    GRClipEntryArray() : mpStorage(new T[kMinSize]), muiCapacity(kMinSize), muiHighWater(0), muiLive(0)
    {
        mFreeList.InitSentinel();
    }
    ~GRClipEntryArray()
    {
        delete[] mpStorage;
        DeleteSideEntries();
    }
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
        --muiLive;
        // A side entry stays where it is, owner-less, until the next management.
        if (!IsInStorage(entry)) {
            --muiSideLive;
            return;
        }
        entry->PushFront(mFreeList);
    }

    // Moves the live entries, compacted in storage order and followed by the
    // side entries in registration order, into new storage. Main thread only,
    // while no other thread touches entries.
    void Realloc(uint32_t capacity)
    {
        BU_ASSERT(capacity >= muiLive, "new storage smaller than the live entries");
        T* storage = new T[capacity];
        uint32_t moved = 0;
        for (uint32_t i = 0; i < muiHighWater; ++i) {
            if (mpStorage[i].mpOwner)
                MoveEntry(mpStorage[i], storage[moved++]);
        }
        for (SideEntry* side = mpSideFirst; side; side = side->mpNextSide) {
            if (side->mEntry.mpOwner)
                MoveEntry(side->mEntry, storage[moved++]);
        }
        BU_ASSERT(moved == muiLive, "live count differs from the owned entries");
        DeleteSideEntries();
        delete[] mpStorage;
        mpStorage = storage;
        muiCapacity = capacity;
        muiHighWater = moved;
        mFreeList.InitSentinel();
        mbMovedAll = true;
    }

    // Once a frame: shrink, grow to take in the side entries, or compact;
    // then reset the per-frame fields and count the entries whose list
    // neighbour is not the next slot.
    void Manage()
    {
        const uint32_t n = muiLive;
        const uint32_t shrunk = std::max(kMinSize, n + n / 2);
        mbMovedAll = false;
        if (n < muiCapacity / 2 && shrunk != muiCapacity)
            Realloc(shrunk);
        else if (mpSideFirst)
            Realloc(GrownCapacity(n));
        else if (muiHighWater != n)
            CompactInPlace();
        mFreeList.InitSentinel();
        muiScattered = 0;
        for (uint32_t i = 0; i < n; ++i) {
            ResetFrame(mpStorage[i]);
            muiScattered += IsScattered(i);
        }
    }

    // After Manage: when more than one entry in kScatterDivisor has its list
    // neighbour elsewhere in the storage, lays the entries out again list by
    // list, so walking a list reads memory in order. forEachList(visit) calls
    // visit(sentinel) for every list holding entries of this array, in the
    // order the clip walks them. At most one full move per frame: not when
    // Manage has just moved every entry. Main thread only, while no other
    // thread touches entries.
    template <class ForEachList>
    void KeepListOrder(ForEachList&& forEachList)
    {
        if (mbMovedAll || muiScattered * kScatterDivisor <= muiLive)
            return;
        OrderByLists(forEachList);
    }

    // Lays the entries out again in place: the linked ones list by list in
    // the order forEachList gives, then the others in storage order. Each
    // entry moves at most once, following the cycles of the new order.
    template <class ForEachList>
    void OrderByLists(ForEachList&& forEachList)
    {
        BU_ASSERT(mpSideFirst == nullptr && mFreeList.IsEmpty() && muiHighWater == muiLive,
                  "entries ordered before the management");
        // maSource[k]: the slot of the entry that goes to slot k.
        maSource.clear();
        forEachList([&](GRClipEntryLink& list) {
            for (GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext)
                maSource.push_back(IndexOf(static_cast<T*>(static_cast<GRClipEntry*>(at))));
        });
        for (uint32_t i = 0; i < muiLive; ++i) {
            if (mpStorage[i].mpNext == nullptr)
                maSource.push_back(i);
        }
        BU_ASSERT(maSource.size() == muiLive, "live count differs from the entries listed");
        for (uint32_t start = 0; start < muiLive; ++start) {
            if (maSource[start] != start)
                FollowCycle(start);
        }
        muiScattered = 0;
        mbMovedAll = true;
    }

    uint32_t GetCapacity() const { return muiCapacity; }
    uint32_t GetHighWater() const { return muiHighWater; }
    uint32_t GetLiveCount() const { return muiLive; }
    // Owned entries waiting on the side list for the next management.
    uint32_t GetSideCount() const { return muiSideLive; }
    // Entries whose list neighbour was not the next slot at the last management.
    uint32_t GetScatteredCount() const { return muiScattered; }
    T& operator[](uint32_t index) { return mpStorage[index]; }
    uint32_t IndexOf(const T* entry) const { return static_cast<uint32_t>(entry - mpStorage); }

private:
    // An entry of the storage's own allocation, linked on the side list.
    struct SideEntry {
        SideEntry* mpNextSide;
        T mEntry;
    };

    // Every free slot of the storage is either on the free list or at or
    // above the high-water mark; with neither, the storage is full.
    T* TakeSlot()
    {
        if (!mFreeList.IsEmpty()) {
            T* entry = static_cast<T*>(static_cast<GRClipEntry*>(mFreeList.mpNext));
            entry->Unlink();
            muiHighWater = std::max(muiHighWater, IndexOf(entry) + 1);
            return entry;
        }
        if (muiHighWater < muiCapacity)
            return &mpStorage[muiHighWater++];
        BU_ASSERT(muiLive - muiSideLive == muiCapacity, "a free slot neither listed nor above the high-water mark");
        return TakeSideSlot();
    }

    T* TakeSideSlot()
    {
        SideEntry* side = new SideEntry{};
        if (mpSideLast)
            mpSideLast->mpNextSide = side;
        else
            mpSideFirst = side;
        mpSideLast = side;
        ++muiSideLive;
        return &side->mEntry;
    }

    void DeleteSideEntries()
    {
        while (mpSideFirst) {
            SideEntry* next = mpSideFirst->mpNextSide;
            delete mpSideFirst;
            mpSideFirst = next;
        }
        mpSideLast = nullptr;
        muiSideLive = 0;
    }

    bool IsInStorage(const T* entry) const
    {
        return !std::less<const T*>()(entry, mpStorage) && std::less<const T*>()(entry, mpStorage + muiCapacity);
    }

    // Whether entry i links to another entry of the storage that is not the
    // next slot (a list end links to its node's sentinel, which is fine).
    bool IsScattered(uint32_t i) const
    {
        // A sentinel or no link at all lies outside the storage's bytes.
        const uintptr_t offset =
            reinterpret_cast<uintptr_t>(mpStorage[i].mpNext) - reinterpret_cast<uintptr_t>(mpStorage);
        return offset < uintptr_t{muiCapacity} * sizeof(T) && offset != uintptr_t{i + 1} * sizeof(T);
    }

    // The capacity grown by half as often as it takes to hold count entries.
    uint32_t GrownCapacity(uint32_t count) const
    {
        uint32_t capacity = muiCapacity;
        while (capacity < count)
            capacity += capacity / 2;
        return capacity;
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

    // Moves the entries of one cycle of maSource, starting from slot start,
    // each to its new slot; a slot done points at itself.
    void FollowCycle(uint32_t start)
    {
        T parked;
        MoveEntry(mpStorage[start], parked);
        uint32_t slot = start;
        for (uint32_t from = maSource[slot]; from != start; from = maSource[slot]) {
            MoveEntry(mpStorage[from], mpStorage[slot]);
            maSource[slot] = slot;
            slot = from;
        }
        MoveEntry(parked, mpStorage[slot]);
        maSource[slot] = slot;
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
    // Owned entries, in the storage and on the side list.
    uint32_t muiLive;
    SideEntry* mpSideFirst = nullptr;
    SideEntry* mpSideLast = nullptr;
    uint32_t muiSideLive = 0;
    // Counted by Manage, for KeepListOrder.
    uint32_t muiScattered = 0;
    // Set when this frame's management moved every entry already.
    bool mbMovedAll = false;
    // Scratch of OrderByLists, kept to spare an allocation per layout.
    std::vector<uint32_t> maSource;
};
