// Growable array of plain elements. The capacity grows in steps from an
// initial capacity (a growth step of 0 fixes it) and shrinks back only when
// asked to; elements move by bitwise copy, so they must be trivially copyable.
//
//   BUArray<PSModule*> modules(16, 8, false);
//   modules.SetCount(n);
//   modules.QuickSort(PSModuleCompareFunc(), 0, static_cast<int>(n) - 1);
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class BUArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved bitwise");

public:
    BUArray() = default;

    // Without memory for the initial capacity the array starts empty with capacity 0.
    BUArray(unsigned initialCapacity, unsigned growthStep, bool shrink)
        : mGrowthStep(growthStep), mInitialCapacity(initialCapacity), mShrink(shrink), mOwns(1)
    {
        mpItems = Allocate(initialCapacity);
        mCapacity = mpItems != nullptr ? initialCapacity : 0;
    }

    // A fixed array over count elements of the caller's storage, which it
    // never grows or frees.
    BUArray(T* items, unsigned count) : mCapacity(count), mCount(count), mpItems(items) {}

    BUArray(const BUArray&) = delete;
    BUArray& operator=(const BUArray&) = delete;

    ~BUArray()
    {
        if (mOwns)
            delete[] mpItems;
        mCapacity = 0;
        mCount = 0;
        mpItems = nullptr;
    }

    // Sets the number of elements in use, growing (or, with shrink, reducing)
    // the capacity to the step that holds them. A fixed array, or one whose new
    // storage cannot be had, keeps its capacity and leaves the count unchanged
    // when the count does not fit.
    void SetCount(unsigned count)
    {
        if (mGrowthStep != 0) {
            const unsigned needed = NeededCapacity(count);
            if (mCapacity < needed || (mCapacity > needed && mShrink))
                Reallocate(needed);
        }
        if (mCapacity >= count)
            mCount = count;
    }

    // Sorts elements first..last in place; pred(a, b) is true when a must come before b.
    template <class Pred>
    void QuickSort(Pred pred, int first, int last)
    {
        if (first >= last)
            return;
        T pivot = mpItems[(first + last) / 2];
        int i = first;
        int j = last;
        do {
            while (pred(mpItems[i], pivot))
                ++i;
            while (pred(pivot, mpItems[j]))
                --j;
            if (i <= j) {
                std::swap(mpItems[i], mpItems[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j)
            QuickSort(pred, first, j);
        if (i < last)
            QuickSort(pred, i, last);
    }

    T& operator[](unsigned index) { return mpItems[index]; }
    const T& operator[](unsigned index) const { return mpItems[index]; }
    unsigned GetCount() const { return mCount; }
    unsigned GetCapacity() const { return mCapacity; }
    T* GetItems() const { return mpItems; }

private:
    static T* Allocate(unsigned count) { return count != 0 ? new (std::nothrow) T[count]() : nullptr; }

    unsigned NeededCapacity(unsigned count) const
    {
        const unsigned wanted = count > mInitialCapacity ? count : mInitialCapacity;
        const unsigned steps = (wanted - mInitialCapacity + mGrowthStep - 1) / mGrowthStep;
        return mInitialCapacity + mGrowthStep * steps;
    }

    void Reallocate(unsigned capacity)
    {
        T* items = Allocate(capacity);
        if (capacity != 0 && items == nullptr)
            return;
        const unsigned kept = capacity < mCapacity ? capacity : mCapacity;
        if (kept != 0)
            std::memcpy(static_cast<void*>(items), mpItems, sizeof(T) * kept);
        if (mOwns)
            delete[] mpItems;
        mpItems = items;
        mCapacity = capacity;
        mOwns = 1;
    }

    uint32_t mCapacity = 0;
    uint32_t mCount = 0;
    uint32_t mGrowthStep = 0;
    uint32_t mInitialCapacity = 0;
    uint8_t mShrink = 0;
    uint8_t mOwns = 0;
    T* mpItems = nullptr;
};
