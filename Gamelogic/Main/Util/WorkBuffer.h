#pragma once

#include "Gamelogic/Main/Util/AllocUtil.h"

// A temporary array of `count` default-constructed elements from the game's
// allocation layer (tag 1), released when the buffer goes out of scope. With
// the work-buffer type, buffers must be released in reverse order.
template <class T>
class WorkBuffer {
public:
    // Null for count 0, an unknown type or no memory.
    WorkBuffer(unsigned int count, MemAllocType_e type)
        : mpData(count == 0 ? nullptr : AllocUtil::ConstructArray(AllocUtil::NewTable<T>(count, type), count))
    {}
    ~WorkBuffer() { AllocUtil::MemFree(mpData, 1); }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;

    T* Get() const { return mpData; }
    T& operator[](unsigned int i) const { return mpData[i]; }

private:
    T* mpData;
};
