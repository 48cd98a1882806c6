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

// Takes a lock if no other thread holds it, and holds it for the rest of the
// enclosing scope if it did.
//
//   BUScopedTryLock attempt(mCS);
//   if (attempt.IsHeld()) ...
template <class Lock>
class BUScopedTryLock {
public:
    explicit BUScopedTryLock(Lock& lock) : mLock(lock), mbHeld(lock.TryEnter()) {}
    ~BUScopedTryLock()
    {
        if (mbHeld)
            mLock.Leave();
    }
    BUScopedTryLock(const BUScopedTryLock&) = delete;
    BUScopedTryLock& operator=(const BUScopedTryLock&) = delete;

    bool IsHeld() const { return mbHeld; }

private:
    Lock& mLock;
    bool mbHeld;
};

// Lets go of a lock the caller holds for the rest of the enclosing scope,
// and takes it again at its end (a wait that must not hold the lock).
//
//   BUScopedUnlock unlocked(mCS);
//   WaitForSomething();
template <class Lock>
class BUScopedUnlock {
public:
    explicit BUScopedUnlock(Lock& lock) : mLock(lock) { mLock.Leave(); }
    ~BUScopedUnlock() { mLock.Enter(); }
    BUScopedUnlock(const BUScopedUnlock&) = delete;
    BUScopedUnlock& operator=(const BUScopedUnlock&) = delete;

private:
    Lock& mLock;
};
