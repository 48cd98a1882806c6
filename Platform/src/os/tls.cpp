// Thread-local storage slots: one pointer-sized value per thread and slot.
#include <atomic>
#include <cstdio>

#include "nn/err.h"
#include "nn/os.h"
#include "results.h"

namespace nn::os {

namespace {

std::atomic<uint32_t> gSlotsInUse{0};
thread_local uintptr_t tValues[kMaxTlsSlots];

uint32_t AllocateSlot()
{
    const uint32_t slot = gSlotsInUse.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kMaxTlsSlots) {
        std::fprintf(stderr, "host: more than %u thread-local storage slots\n", kMaxTlsSlots);
        dbg::Break(detail::ResultOutOfResource());
    }
    return slot + 1;
}

} // namespace

uint32_t ThreadLocalStorage::Slot() const
{
    uint32_t slot = __atomic_load_n(&mSlot, __ATOMIC_ACQUIRE);
    if (slot != 0) {
        return slot - 1;
    }
    // Two threads may race for the first use; the loser's number is wasted.
    uint32_t expected = 0;
    const uint32_t fresh = AllocateSlot();
    if (__atomic_compare_exchange_n(&mSlot, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        return fresh - 1;
    }
    return expected - 1;
}

void ThreadLocalStorage::SetValue(uintptr_t value)
{
    tValues[Slot()] = value;
}

uintptr_t ThreadLocalStorage::GetValue() const
{
    return tValues[Slot()];
}

} // namespace nn::os
