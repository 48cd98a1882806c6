// Up to N elements held inline after a count, with no pointer to itself: a
// record that holds one can be copied byte for byte, posted as a message
// payload or kept in a save image. The count of a record that came from
// elsewhere is not trusted: reads stop at N elements, ClampCount fixes it.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"

template <class T, unsigned int N>
struct InlineArray {
    static constexpr unsigned int kCapacity = N;

    uint32_t muiCount = 0;
    T maData[N] = {};

    unsigned int GetCount() const { return muiCount < N ? muiCount : N; }
    bool IsEmpty() const { return muiCount == 0; }
    bool IsFull() const { return muiCount >= N; }

    T& operator[](unsigned int index)
    {
        BU_ASSERT(index < GetCount(), "inline array index past the count");
        return maData[index];
    }
    const T& operator[](unsigned int index) const
    {
        BU_ASSERT(index < GetCount(), "inline array index past the count");
        return maData[index];
    }

    T* begin() { return maData; }
    T* end() { return maData + GetCount(); }
    const T* begin() const { return maData; }
    const T* end() const { return maData + GetCount(); }

    void PushBack(const T& value)
    {
        BU_ASSERT(muiCount < N, "inline array full");
        maData[muiCount++] = value;
    }

    void Clear() { muiCount = 0; }

    // A count that came from elsewhere brought within the capacity.
    void ClampCount() { muiCount = GetCount(); }
};
