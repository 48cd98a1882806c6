/*
 * Gives BaseArray a buffer inside the object, so copying goes element by element into the copy's
 * own storage.
 */
#pragma once

#include "Gamelogic/Main/Util/BaseArray.h"

// A BaseArray whose N elements of storage live inside the object.
template <class T, unsigned int N>
class StaticArray : public BaseArray<T> {
public:
    StaticArray() : BaseArray<T>(N, Storage()) {}

    StaticArray(const StaticArray& other) : BaseArray<T>(N, Storage()) { CopyFrom(other); }

    StaticArray& operator=(const StaticArray& other)
    {
        // Clearing first would empty the source too.
        if (this == &other)
            return *this;
        this->Clear();
        CopyFrom(other);
        return *this;
    }

    // Done here because mStorage is gone by the time the base destructor runs.
    ~StaticArray() { this->Clear(); }

private:
    T* Storage() { return reinterpret_cast<T*>(mStorage); }

    void CopyFrom(const StaticArray& other)
    {
        for (const T& element : other)
            this->PushBack(element);
    }

    alignas(T) unsigned char mStorage[N * sizeof(T)];
};
