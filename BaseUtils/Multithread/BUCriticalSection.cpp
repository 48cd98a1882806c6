/*
 * Tracks who holds each lock and which ranked locks each thread holds, in builds with BU_ASSERTS.
 * CheckOrder runs before a blocking Enter, Entered after the lock is taken, and Leaving before it
 * is released, so the owner and depth change only under the lock. TryEnter skips the order check
 * but still records the lock.
 */
#include "BaseUtils/Multithread/BUCriticalSection.h"

#if BU_ASSERTS

#include <atomic>

#include <nn/os.h>

#include "BaseUtils/Debug/BUAssert.h"

namespace {

constexpr uint32_t kMaxRankedHeld = 16;

// The ranked locks the calling thread holds.
struct HeldRanks {
    const BUCriticalSection* locks[kMaxRankedHeld] = {};
    uint32_t count = 0;
};

HeldRanks& Held()
{
    thread_local HeldRanks held;
    return held;
}

// The owner word is read by other threads' checks while the holder writes it.
uint32_t LoadOwner(const uint32_t& owner)
{
    return std::atomic_ref<const uint32_t>(owner).load(std::memory_order_relaxed);
}

void StoreOwner(uint32_t& owner, uint32_t value)
{
    std::atomic_ref<uint32_t>(owner).store(value, std::memory_order_relaxed);
}

} // namespace

bool BUCriticalSection::IsHeldByCurrentThread() const
{
    return LoadOwner(muiOwner) == nn::os::Thread::GetCurrentId();
}

void BUCriticalSection::CheckOrder() const
{
    // Entering again a lock already held cannot deadlock, so it passes whatever else is held.
    // Otherwise, holding rank 10, a thread may enter 20 but not 6.
    if (mRank == BU_LOCK_RANK_NONE || IsHeldByCurrentThread())
        return;
    const HeldRanks& held = Held();
    for (uint32_t i = 0; i < held.count; ++i)
        BU_ASSERT(held.locks[i]->GetRank() <= mRank, "lock taken out of the order of BULockOrder.h");
}

void BUCriticalSection::Entered()
{
    // Only the outermost entry records the owner and rank; nested ones just count.
    if (muiDepth++ > 0)
        return;
    StoreOwner(muiOwner, nn::os::Thread::GetCurrentId());
    if (mRank == BU_LOCK_RANK_NONE)
        return;
    HeldRanks& held = Held();
    BU_ASSERT(held.count < kMaxRankedHeld, "too many ranked locks held at once");
    held.locks[held.count++] = this;
}

void BUCriticalSection::Leaving()
{
    BU_ASSERT(IsHeldByCurrentThread() && muiDepth > 0, "lock left by a thread that does not hold it");
    if (--muiDepth > 0)
        return;
    StoreOwner(muiOwner, 0);
    if (mRank == BU_LOCK_RANK_NONE)
        return;
    HeldRanks& held = Held();
    for (uint32_t i = 0; i < held.count; ++i) {
        if (held.locks[i] == this) {
            // The last entry fills the gap; order in the list is irrelevant because CheckOrder
            // scans all of it.
            held.locks[i] = held.locks[--held.count];
            return;
        }
    }
}

#endif
