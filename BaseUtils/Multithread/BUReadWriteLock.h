// A reader/writer lock for tables that many threads read and few change:
// readers share it, a writer has it alone. A waiting writer shuts out new
// readers (it holds the gate while the readers inside leave), so a steady
// stream of readers cannot starve it. Not re-entrant for readers while a
// writer waits; a writer may read what it holds.
//
//   BUReadWriteLock lock;
//   { BUScopedReadLock read(lock); ...lookup... }
//   { BUScopedLock<BUReadWriteLock> write(lock); ...change... }
#pragma once

#include <atomic>
#include <cstdint>

#include <nn/os.h>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUSpinWait.h"

class BUReadWriteLock {
public:
    BUReadWriteLock() = default;
    BUReadWriteLock(const BUReadWriteLock&) = delete;
    BUReadWriteLock& operator=(const BUReadWriteLock&) = delete;

    void EnterRead()
    {
        BUScopedLock<BUCriticalSection> gate(mGate);
        miReaders.fetch_add(1, std::memory_order_acquire);
    }

    void LeaveRead()
    {
        const int32_t before = miReaders.fetch_sub(1, std::memory_order_release);
        BU_ASSERT(before > 0, "read side left more often than entered");
        (void)before;
    }

    // The write side: holds the gate, then waits for the readers inside.
    void Enter()
    {
        mGate.Enter();
        while (!BUSpinUntil([this] { return miReaders.load(std::memory_order_acquire) == 0; }, kPollsBeforeSleep))
            nn::os::Thread::Sleep(nn::os::TimeSpan::FromMicroSeconds(kSleepMicroseconds));
    }

    void Leave() { mGate.Leave(); }

private:
    static constexpr int kPollsBeforeSleep = 64;
    static constexpr int64_t kSleepMicroseconds = 50;

    // Held by a writer for its whole change, and briefly by each entering
    // reader: guards the admission of readers.
    BUCriticalSection mGate;
    // Readers inside the lock.
    std::atomic<int32_t> miReaders{0};
};

// Holds the read side of a BUReadWriteLock for the rest of the scope.
class BUScopedReadLock {
public:
    explicit BUScopedReadLock(BUReadWriteLock& lock) : mLock(lock) { mLock.EnterRead(); }
    ~BUScopedReadLock() { mLock.LeaveRead(); }
    BUScopedReadLock(const BUScopedReadLock&) = delete;
    BUScopedReadLock& operator=(const BUScopedReadLock&) = delete;

private:
    BUReadWriteLock& mLock;
};
