#pragma once

#include <new>

// Contiguous elements stored by value in storage owned by a derived class.
// Elements [0, count) are live; the rest of the storage is raw. PushBack and
// Insert do not test the capacity: the caller keeps the count within it.
template <class T>
class BaseArray {
public:
    typedef T* Iterator;
    typedef const T* ConstIterator;

    BaseArray(const BaseArray&) = delete;
    BaseArray& operator=(const BaseArray&) = delete;

    unsigned int GetCapacity() const { return muiCapacity; }
    unsigned int GetCount() const { return muiCount; }
    bool IsEmpty() const { return muiCount == 0; }
    bool IsFull() const { return muiCount >= muiCapacity; }

    T* GetData() { return mpData; }
    const T* GetData() const { return mpData; }
    T& operator[](unsigned int index) { return mpData[index]; }
    const T& operator[](unsigned int index) const { return mpData[index]; }

    Iterator begin() { return mpData; }
    Iterator end() { return mpData + muiCount; }
    ConstIterator begin() const { return mpData; }
    ConstIterator end() const { return mpData + muiCount; }

    T* PushBack(const T& value)
    {
        T* slot = new (mpData + muiCount) T(value);
        ++muiCount;
        return slot;
    }

    // Opens n places at index (moving the tail up, last element first) and
    // fills them with copies of value.
    void Insert(const T& value, unsigned int index, unsigned int n)
    {
        for (unsigned int i = muiCount; i > index; --i)
            Place(i - 1 + n, mpData[i - 1]);
        for (unsigned int i = index; i < index + n; ++i)
            Place(i, value);
        muiCount += n;
    }

    // Removes the element at index keeping the order of the others.
    void Erase(unsigned int index)
    {
        for (unsigned int i = index; i + 1 < muiCount; ++i)
            mpData[i] = mpData[i + 1];
        --muiCount;
        mpData[muiCount].~T();
    }

    // Removes the first element equal to value, the last element taking its
    // place (the order of the others is not kept); false when none is equal.
    bool EraseFirstUnordered(const T& value)
    {
        for (unsigned int i = 0; i < muiCount; ++i) {
            if (!(mpData[i] == value))
                continue;
            if (i + 1 < muiCount)
                mpData[i] = mpData[muiCount - 1];
            Erase(muiCount - 1);
            return true;
        }
        return false;
    }

    void Clear()
    {
        for (unsigned int i = 0; i < muiCount; ++i)
            mpData[i].~T();
        muiCount = 0;
    }

protected:
    BaseArray(unsigned int capacity, T* data) : muiCapacity(capacity), muiCount(0), mpData(data) {}
    ~BaseArray() = default;

    void SetStorage(unsigned int capacity, T* data)
    {
        muiCapacity = capacity;
        muiCount = 0;
        mpData = data;
    }

private:
    // Writes value at index: a live slot is assigned, a raw one constructed.
    void Place(unsigned int index, const T& value)
    {
        if (index < muiCount)
            mpData[index] = value;
        else
            new (mpData + index) T(value);
    }

    unsigned int muiCapacity;
    unsigned int muiCount;
    T* mpData;
};
