// Lazily created host state of the OS objects: an object constructed during
// static initialisation gets its state on first use, from any thread.
#pragma once

#include "host/host.h"

namespace nn::os::detail {

template <typename T, typename Make>
T* GetOrCreate(T*& slot, Make make)
{
    T* state = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    if (state != nullptr) {
        return state;
    }
    T* fresh = nullptr;
    {
        host::SystemAllocationScope system;
        fresh = make();
    }
    T* expected = nullptr;
    if (__atomic_compare_exchange_n(&slot, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        return fresh;
    }
    delete fresh;
    return expected;
}

// Detaches the state from its object; the caller deletes it.
template <typename T>
T* Take(T*& slot)
{
    return __atomic_exchange_n(&slot, nullptr, __ATOMIC_ACQ_REL);
}

} // namespace nn::os::detail
