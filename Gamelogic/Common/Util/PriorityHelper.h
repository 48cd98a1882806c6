// A small stack of prioritised values: each add returns a key that removes
// exactly that entry later; the top is the entry with the greatest
// priority, the one stored last among equals. Every instance of one
// instantiation issues keys from its own base, instance number x 100,000,
// so the keys of two stacks never meet.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"

template <class T, uint32_t N>
class PriorityHelper {
public:
    static constexpr uint32_t kuiCapacity = N;
    static constexpr uint32_t kuiKeyBaseStep = 100000;
    // The key of no entry: what a full stack gives and an empty stack's top.
    static constexpr uint32_t kuiNoKey = 0;

    PriorityHelper() : muiNextKey(suiInstanceCount++ * kuiKeyBaseStep) {}

    // The new entry's key; kuiNoKey, with nothing stored, when the stack is
    // full.
    uint32_t AddEntry(const T& value, uint32_t priority)
    {
        if (muiCount >= N)
            return kuiNoKey;
        const uint32_t key = muiNextKey++;
        BU_ASSERT(key != kuiNoKey, "a stack's keys ran into the key of no entry");
        mEntries[muiCount++] = {key, value, priority};
        return key;
    }

    // Stores the value at the priority, replacing the entry that already has
    // that priority; either way the entry takes a new key, which is
    // returned. kuiNoKey, with nothing stored, when a new entry does not fit.
    uint32_t AddOverwrite(const T& value, uint32_t priority)
    {
        BU_ASSERT(muiCount <= N, "more entries than the stack holds");
        for (uint32_t i = 0; i < muiCount; ++i) {
            if (mEntries[i].muiPriority != priority)
                continue;
            const uint32_t key = muiNextKey++;
            BU_ASSERT(key != kuiNoKey, "a stack's keys ran into the key of no entry");
            mEntries[i] = {key, value, priority};
            return key;
        }
        return AddEntry(value, priority);
    }

    // Removes the entry with the priority, the last entry taking its place;
    // whether one was found.
    bool RemovePriority(uint32_t priority)
    {
        BU_ASSERT(muiCount <= N, "more entries than the stack holds");
        for (uint32_t i = 0; i < muiCount; ++i) {
            if (mEntries[i].muiPriority != priority)
                continue;
            mEntries[i] = mEntries[--muiCount];
            return true;
        }
        return false;
    }

    // The top key among the entries whose priority is below limit; kuiNoKey
    // when there is none.
    uint32_t GetTopKeyBelow(uint32_t limit) const
    {
        const Entry* top = FindTop(limit);
        return top != nullptr ? top->muiKey : kuiNoKey;
    }

    // Removes the entry with the key, the last entry taking its place;
    // whether one was found.
    bool RemoveEntry(uint32_t key)
    {
        BU_ASSERT(muiCount <= N, "more entries than the stack holds");
        for (uint32_t i = 0; i < muiCount; ++i) {
            if (mEntries[i].muiKey != key)
                continue;
            mEntries[i] = mEntries[--muiCount];
            return true;
        }
        return false;
    }

    // The top entry's key; kuiNoKey when the stack is empty.
    uint32_t GetTopKey() const
    {
        const Entry* top = FindTop();
        return top != nullptr ? top->muiKey : kuiNoKey;
    }

    // The value of the entry with the key; fallback when there is none.
    T GetValue(uint32_t key, const T& fallback) const
    {
        for (uint32_t i = 0; i < muiCount; ++i) {
            if (mEntries[i].muiKey == key)
                return mEntries[i].mValue;
        }
        return fallback;
    }

    uint32_t GetCount() const { return muiCount; }
    // Drops every entry; keys go on from where they were.
    void Clear() { muiCount = 0; }

private:
    struct Entry {
        uint32_t muiKey;
        T mValue;
        uint32_t muiPriority;
    };

    // No limit: every priority counts.
    static constexpr uint32_t kuiNoLimit = UINT32_MAX;

    const Entry* FindTop(uint32_t limit = kuiNoLimit) const
    {
        BU_ASSERT(muiCount <= N, "more entries than the stack holds");
        const Entry* top = nullptr;
        for (uint32_t i = 0; i < muiCount; ++i) {
            if (limit != kuiNoLimit && mEntries[i].muiPriority >= limit)
                continue;
            if (top == nullptr || mEntries[i].muiPriority >= top->muiPriority)
                top = &mEntries[i];
        }
        return top;
    }

    // Instance numbers of this instantiation, counted from 1.
    static inline uint32_t suiInstanceCount = 1;

    uint32_t muiCount = 0;
    uint32_t muiNextKey;
    Entry mEntries[N] = {};
};
