/*
 * Owns a block of elements whose number is set by Initialize, which constructs them all; Release
 * destroys them and returns the block. Calling Initialize again discards the old elements first.
 */
#pragma once

#include "Gamelogic/Main/Util/AllocUtil.h"

// Elements taken once through AllocUtil, all of them live from Initialize on.
template <class T>
class DynArray {
public:
    DynArray() = default;
    // A copy would share the block, and both destructors would free it.
    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;
    ~DynArray() { Release(); }

    void Initialize(unsigned int count)
    {
        Release();
        mpData = AllocUtil::ConstructArray(AllocUtil::NewTable<T>(count, MEMALLOCTYPE_OBJECT), count);
        // A failed allocation leaves count 0, so loops over the array run zero times.
        muiCount = mpData != nullptr ? count : 0;
    }

    unsigned int GetCount() const { return muiCount; }
    T& operator[](unsigned int index) { return mpData[index]; }
    const T& operator[](unsigned int index) const { return mpData[index]; }
    T* begin() { return mpData; }
    T* end() { return mpData + muiCount; }
    const T* begin() const { return mpData; }
    const T* end() const { return mpData + muiCount; }

private:
    void Release()
    {
        for (unsigned int i = 0; i < muiCount; ++i)
            mpData[i].~T();
        AllocUtil::MemFree(mpData, 1);
        // Resetting both fields makes a repeated Release harmless.
        mpData = nullptr;
        muiCount = 0;
    }

    T* mpData = nullptr;
    unsigned int muiCount = 0;
};
