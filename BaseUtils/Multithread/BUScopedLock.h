// Holds a lock for the rest of the enclosing scope.
//
//   BUScopedLock lock(mCS);
//
// Works with any lock that has Enter and Leave (BUCriticalSection and the
// critical sections built on it).
#pragma once

template <class Lock>
class BUScopedLock {
public:
    explicit BUScopedLock(Lock& lock) : mLock(lock) { mLock.Enter(); }
    ~BUScopedLock() { mLock.Leave(); }
    BUScopedLock(const BUScopedLock&) = delete;
    BUScopedLock& operator=(const BUScopedLock&) = delete;

private:
    Lock& mLock;
};
