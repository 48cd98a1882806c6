// Places arrays of host records one after the other in one memory block.
// Every array starts on a pointer boundary, so a block's size is the sum of
// Bytes<T>(count) over the arrays it will hold, in any order.
#pragma once

#include <cstdint>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"

class WaypointBlockCarver {
public:
    static constexpr uint64_t kuiAlign = alignof(void*);

    WaypointBlockCarver(unsigned char* block, uint64_t size) : mpBlock(block), muiSize(size) {}

    // What an array of count T takes in a block.
    template <class T>
    static constexpr uint64_t Bytes(uint64_t count)
    {
        static_assert(alignof(T) <= kuiAlign, "street records are at most pointer-aligned");
        return (count * sizeof(T) + kuiAlign - 1) / kuiAlign * kuiAlign;
    }

    // Room for count default-constructed T at the cursor.
    template <class T>
    T* Take(uint64_t count)
    {
        BU_ASSERT(reinterpret_cast<uintptr_t>(mpBlock) % kuiAlign == 0, "street block is not pointer-aligned");
        BU_ASSERT(muiUsed + Bytes<T>(count) <= muiSize, "street block carved past its measured size");
        T* items = reinterpret_cast<T*>(mpBlock + muiUsed);
        muiUsed += Bytes<T>(count);
        for (uint64_t i = 0; i < count; ++i)
            new (items + i) T();
        return items;
    }

    uint64_t GetUsed() const { return muiUsed; }

private:
    unsigned char* mpBlock;
    uint64_t muiSize;
    uint64_t muiUsed = 0;
};
