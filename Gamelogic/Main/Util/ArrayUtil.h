#pragma once

#include <cstddef>

#include "Gamelogic/Main/Util/BaseArray.h"
#include "Gamelogic/Main/Util/Swap.h"

// Algorithms over the array family.
class ArrayUtil {
public:
    // Whether value is one of the set's entries.
    template <class T, size_t N>
    static bool IsOneOf(const T& value, const T (&set)[N])
    {
        for (const T& member : set)
            if (member == value)
                return true;
        return false;
    }

    // Sorts the live elements in place; less(a, b) is true when a orders
    // before b. A non-recursive quicksort (median of three, selection sort
    // for ranges of up to 8 elements). The larger part of every partition
    // waits on the stack while the smaller is sorted first, so at most
    // log2(count) ranges ever wait and 32 slots always suffice.
    template <class T, class F>
    static void Sort(BaseArray<T>& array, const F& less)
    {
        T* data = array.GetData();
        if (data == nullptr || array.GetCount() < 2)
            return;

        Range pending[kuiMaxPendingRanges];
        unsigned int pendingCount = 0;
        Range range = {0, array.GetCount() - 1};

        for (;;) {
            Range parts[2];
            const unsigned int partCount = SortStep(data, range.muiLo, range.muiHi, less, parts);
            if (partCount == 2) {
                pending[pendingCount++] = parts[1];
                range = parts[0];
            } else if (partCount == 1) {
                range = parts[0];
            } else if (pendingCount != 0) {
                range = pending[--pendingCount];
            } else {
                return;
            }
        }
    }

private:
    static constexpr unsigned int kuiSelectionMax = 8;
    static constexpr unsigned int kuiMaxPendingRanges = 32;

    // Inclusive bounds of a range of elements still to sort.
    struct Range {
        unsigned int muiLo;
        unsigned int muiHi;
    };

    // Sorts [lo, hi] by selection, or partitions it and writes the parts that
    // still need sorting, the smaller first; returns their number.
    template <class T, class F>
    static unsigned int SortStep(T* data, unsigned int lo, unsigned int hi, const F& less, Range* parts)
    {
        if (hi - lo + 1 <= kuiSelectionMax) {
            SelectionSort(data, lo, hi, less);
            return 0;
        }
        unsigned int a = lo;
        unsigned int b = hi;
        Partition(data, lo, hi, less, a, b);

        unsigned int count = 0;
        if (lo < b)
            parts[count++] = {lo, b};
        if (a < hi)
            parts[count++] = {a, hi};
        if (count == 2 && parts[0].muiHi - parts[0].muiLo > parts[1].muiHi - parts[1].muiLo)
            Swap::Swap(parts[0], parts[1]);
        return count;
    }

    // Moves the largest element of [lo, last] to last, for last from hi down.
    template <class T, class F>
    static void SelectionSort(T* data, unsigned int lo, unsigned int hi, const F& less)
    {
        for (unsigned int last = hi; last > lo; --last) {
            unsigned int max = lo;
            for (unsigned int i = lo + 1; i <= last; ++i) {
                if (less(data[max], data[i]))
                    max = i;
            }
            if (max != last)
                Swap::Swap(data[max], data[last]);
        }
    }

    // Median-of-three partition of [lo, hi] (at least 9 elements): afterwards
    // nothing in [lo, b] orders after anything in [a, hi], and b < a.
    template <class T, class F>
    static void Partition(T* data, unsigned int lo, unsigned int hi, const F& less, unsigned int& a, unsigned int& b)
    {
        unsigned int mid = lo + (hi - lo + 1) / 2;
        if (less(data[mid], data[lo]))
            Swap::Swap(data[mid], data[lo]);
        if (less(data[hi], data[lo]))
            Swap::Swap(data[hi], data[lo]);
        if (less(data[hi], data[mid]))
            Swap::Swap(data[hi], data[mid]);

        a = lo;
        b = hi;
        for (;;) {
            if (a < mid) {
                do
                    ++a;
                while (a < mid && less(data[a], data[mid]));
            }
            if (mid <= a) {
                do
                    ++a;
                while (a <= hi && less(data[a], data[mid]));
            }
            do
                --b;
            while (b > mid && less(data[mid], data[b]));

            if (b < a)
                return;
            if (a != b)
                Swap::Swap(data[a], data[b]);
            if (mid == b)
                mid = a;
        }
    }
};
