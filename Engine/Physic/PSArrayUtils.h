// Unordered lists of the physics world kept in growable arrays.
#pragma once

#include <type_traits>

#include "BaseUtils/Containers/BUArray.h"

// Appends item; false when the array cannot grow.
template <class T>
bool PSArrayAppend(BUArray<T>& array, std::type_identity_t<T> item)
{
    const unsigned count = array.GetCount();
    array.SetCount(count + 1);
    if (array.GetCount() != count + 1)
        return false;
    array[count] = item;
    return true;
}

// Removes the first entry equal to item, the last entry taking its place;
// false when it is not there.
template <class T>
bool PSArraySwapRemove(BUArray<T*>& array, T* item)
{
    const unsigned count = array.GetCount();
    for (unsigned i = 0; i < count; ++i) {
        if (array[i] == item) {
            array[i] = array[count - 1];
            array.SetCount(count - 1);
            return true;
        }
    }
    return false;
}
