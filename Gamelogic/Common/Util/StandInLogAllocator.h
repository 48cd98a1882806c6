// Storage of the stand-ins' call logs. A log outlives every game run in a
// process, while the game's heaps are torn down and rebuilt between runs:
// its storage comes from the C library so it never points into a heap that
// is gone.
#pragma once

#include <cstddef>
#include <cstdlib>

template <typename T>
struct StandInLogAllocator {
    using value_type = T;
    StandInLogAllocator() = default;
    template <typename U>
    StandInLogAllocator(const StandInLogAllocator<U>&) noexcept
    {}
    T* allocate(std::size_t count)
    {
        void* block = std::malloc(count * sizeof(T));
        if (block == nullptr)
            std::abort(); // a test log with no memory left: nothing sensible to record
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }
    template <typename U>
    bool operator==(const StandInLogAllocator<U>&) const noexcept
    {
        return true;
    }
};
