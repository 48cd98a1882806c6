// Base of every object found by id in the sound engine's index: reference
// counted, chained in its index bucket.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeIndexable {
public:
    explicit CSeIndexable(SeUniqueID id) : key(id) {}
    virtual ~CSeIndexable() = default;
    CSeIndexable(const CSeIndexable&) = delete;
    CSeIndexable& operator=(const CSeIndexable&) = delete;

    virtual void AddRef() { ++m_lRef; }
    // The last release removes the object from its index and destroys it.
    virtual void Release() = 0;

    SeUniqueID ID() const { return key; }
    int32_t RefCount() const { return m_lRef; }

    // Index bookkeeping, touched under the table's lock.
    int32_t m_lRef = 1;
    CSeIndexable* pNextItem = nullptr;
    SeUniqueID key;
};

// Ids with this bit are objects the engine made for itself.
inline constexpr SeUniqueID SE_TEMPORARY_ID_BIT = 0x80000000u;
