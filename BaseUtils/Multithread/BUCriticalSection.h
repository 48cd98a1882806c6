// The engine's critical section: re-entrant, with try-enter. A lock that is
// held together with others has a rank (BULockOrder.h); builds with
// BU_ASSERTS check the order and that only the owner leaves.
//
//   BUCriticalSection cs;
//   BUScopedLock lock(cs);
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/3ds/BUCriticalSectionImp.h"
#include "BaseUtils/Multithread/BULockOrder.h"

class BUCriticalSection : public BUCriticalSectionImp {
public:
    BUCriticalSection() = default;
    explicit BUCriticalSection(BULockRank rank) : mRank(rank) {}

    void Enter()
    {
#if BU_ASSERTS
        CheckOrder();
#endif
        BUCriticalSectionImp::Enter();
#if BU_ASSERTS
        Entered();
#endif
    }

    // False at once when another thread holds the lock.
    bool TryEnter()
    {
        if (!BUCriticalSectionImp::TryEnter())
            return false;
#if BU_ASSERTS
        Entered();
#endif
        return true;
    }

    void Leave()
    {
#if BU_ASSERTS
        Leaving();
#endif
        BUCriticalSectionImp::Leave();
    }

    BULockRank GetRank() const
    {
        return mRank;
    }

#if BU_ASSERTS
    // Whether the calling thread holds the lock (for BU_ASSERT).
    bool IsHeldByCurrentThread() const;
#endif

private:
#if BU_ASSERTS
    void CheckOrder() const;
    void Entered();
    void Leaving();

    uint32_t muiOwner = 0; // thread id of the holder, 0 when free; written under the lock
    uint32_t muiDepth = 0; // entries of the holder not yet left
#endif
    BULockRank mRank = BU_LOCK_RANK_NONE;
};
