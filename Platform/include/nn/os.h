// Operating-system services: threads, synchronisation, thread-local storage,
// the system tick, sleeps and the application memory layout.
//
// Every object here can be constructed during static initialisation, before
// the host is up: constructors only store their parameters (they are constant
// initialised for static objects) and the host state is created on first use.
#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "nn/result.h"

#if defined(__SANITIZE_THREAD__)
#define NN_OS_WITH_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NN_OS_WITH_TSAN 1
#endif
#endif

#ifdef NN_OS_WITH_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace nn::os {

// Durations, in nanoseconds.
class TimeSpan {
public:
    constexpr TimeSpan() = default;
    static constexpr TimeSpan FromNanoSeconds(int64_t ns) { return TimeSpan(ns); }
    static constexpr TimeSpan FromMicroSeconds(int64_t us) { return TimeSpan(us * 1000); }
    static constexpr TimeSpan FromMilliSeconds(int64_t ms) { return TimeSpan(ms * 1000000); }
    static constexpr TimeSpan FromSeconds(int64_t s) { return TimeSpan(s * 1000000000); }
    constexpr int64_t GetNanoSeconds() const { return mNs; }
    constexpr int64_t GetMilliSeconds() const { return mNs / 1000000; }

private:
    constexpr explicit TimeSpan(int64_t ns) : mNs(ns) {}
    int64_t mNs = 0;
};

// The system tick: a monotonic 64-bit count at 268,111,856 per second.
constexpr int64_t kTickFrequency = 268111856;

class Tick {
public:
    constexpr Tick() = default;
    constexpr explicit Tick(int64_t value) : mValue(value) {}
    static Tick GetSystemCurrent();
    constexpr int64_t GetValue() const { return mValue; }
    constexpr operator int64_t() const { return mValue; }
    TimeSpan ToTimeSpan() const;

private:
    int64_t mValue = 0;
};

// Threads. The engine hands in a stack it allocated; the host keeps the
// accounting but runs the thread on a stack of its own (x86-64 frames and
// sanitizers need more room than the handheld's).
constexpr int kCoreNoUse = -2;
constexpr int kDefaultCore = -1;

class Thread {
public:
    using Entry = void (*)(void* arg);

    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; a failure goes to the internal error handler.
    void Start(Entry entry, void* arg, uintptr_t stackTop, size_t stackSize, int priority, int core = kDefaultCore);
    Result TryStart(Entry entry, void* arg, uintptr_t stackTop, size_t stackSize, int priority,
                    int core = kDefaultCore);
    // Waits without limit for the thread to end; a no-op when it was never
    // started or is already joined.
    void Join();
    bool IsAlive() const;
    // Releases the handle; a no-op on a thread never started.
    void Finalize();
    int GetPriority() const { return mPriority; }
    int GetCore() const { return mCore; }
    // The started thread's id (as its own GetCurrentId gives); 0 before Start.
    uint32_t GetId() const;

    // The calling thread's id: stable per thread, the first thread to ask
    // (the main thread) gets the first id.
    static uint32_t GetCurrentId();
    static void Sleep(TimeSpan span);
    static void Yield();

private:
    struct State;
    State* mState = nullptr;
    int mPriority = 0;
    int mCore = kDefaultCore;
};

namespace detail {

// Identifies the calling thread: the address of a thread-local byte, unique
// among live threads and never 0. One instruction, no set-up.
inline thread_local char tThreadKey = 0;

inline uintptr_t CurrentThreadKey()
{
    return reinterpret_cast<uintptr_t>(&tThreadKey);
}

// Tell the thread sanitizer where a lock made of atomics is taken and let
// go, so that it orders what the holders do (instead of the atomics, which
// it then ignores), names the lock in its reports and checks lock order.
// Nothing outside that build.
#ifdef NN_OS_WITH_TSAN
constexpr unsigned kTsanTryLock = __tsan_mutex_try_lock;
constexpr unsigned kTsanTryLockFailed = __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed;
inline void TsanPreLock(void* lock, unsigned flags)
{
    __tsan_mutex_pre_lock(lock, flags);
}
inline void TsanPostLock(void* lock, unsigned flags)
{
    __tsan_mutex_post_lock(lock, flags, 0);
}
inline void TsanPreUnlock(void* lock)
{
    __tsan_mutex_pre_unlock(lock, 0);
}
inline void TsanPostUnlock(void* lock)
{
    __tsan_mutex_post_unlock(lock, 0);
}
inline void TsanDestroy(void* lock)
{
    __tsan_mutex_destroy(lock, 0);
}
#else
constexpr unsigned kTsanTryLock = 0;
constexpr unsigned kTsanTryLockFailed = 0;
inline void TsanPreLock(void*, unsigned) {}
inline void TsanPostLock(void*, unsigned) {}
inline void TsanPreUnlock(void*) {}
inline void TsanPostUnlock(void*) {}
inline void TsanDestroy(void*) {}
#endif

} // namespace detail

// Re-entrant for its owner: each Enter needs a Leave. Entering a free
// section and leaving it are inline, one atomic operation each; only a
// contended Enter goes to the host (a short spin, then a sleep). The
// sanitizer sees only the owner's first Enter and last Leave.
class CriticalSection {
public:
    constexpr CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // The section needs no set-up or release: these only keep the system's
    // interface (Finalize ends the section for the thread sanitizer).
    void Initialize() {}
    Result TryInitialize() { return ResultSuccess(); }
    void Finalize() { detail::TsanDestroy(this); }

    void Enter()
    {
        const uintptr_t self = detail::CurrentThreadKey();
        if (mOwner.load(std::memory_order_relaxed) != self) {
            detail::TsanPreLock(this, 0);
            uint32_t expected = kFree;
            if (!mState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire))
                EnterContended();
            mOwner.store(self, std::memory_order_relaxed);
            detail::TsanPostLock(this, 0);
        }
        ++muiDepth;
    }

    // False at once when another thread holds it.
    bool TryEnter()
    {
        const uintptr_t self = detail::CurrentThreadKey();
        if (mOwner.load(std::memory_order_relaxed) != self) {
            detail::TsanPreLock(this, detail::kTsanTryLock);
            uint32_t expected = kFree;
            if (!mState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) {
                detail::TsanPostLock(this, detail::kTsanTryLockFailed);
                return false;
            }
            mOwner.store(self, std::memory_order_relaxed);
            detail::TsanPostLock(this, detail::kTsanTryLock);
        }
        ++muiDepth;
        return true;
    }

    void Leave()
    {
        assert(mOwner.load(std::memory_order_relaxed) == detail::CurrentThreadKey() && muiDepth > 0 &&
               "CriticalSection left by a thread that does not hold it");
        if (--muiDepth > 0)
            return;
        detail::TsanPreUnlock(this);
        mOwner.store(0, std::memory_order_relaxed);
        if (mState.exchange(kFree, std::memory_order_release) == kHeldWithSleepers)
            WakeOne();
        detail::TsanPostUnlock(this);
    }

    class ScopedLock {
    public:
        explicit ScopedLock(CriticalSection& cs) : mCs(cs) { mCs.Enter(); }
        ~ScopedLock() { mCs.Leave(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        CriticalSection& mCs;
    };

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kHeld = 1;
    static constexpr uint32_t kHeldWithSleepers = 2;

    void EnterContended();
    void WakeOne();

    std::atomic<uint32_t> mState{kFree};
    // Entries of the owner not yet left; touched only by the owner.
    uint32_t muiDepth = 0;
    // The owner's thread key, 0 when free: a thread reads its own key here
    // only when it holds the section.
    std::atomic<uintptr_t> mOwner{0};
};

// Counting semaphore; Release saturates at the maximum.
class LightSemaphore {
public:
    LightSemaphore() = default;
    constexpr LightSemaphore(int32_t initialCount, int32_t maxCount) : mInitial(initialCount), mMax(maxCount) {}
    ~LightSemaphore();
    LightSemaphore(const LightSemaphore&) = delete;
    LightSemaphore& operator=(const LightSemaphore&) = delete;

    // Sets the counts afresh (waiters must not be blocked on it).
    void Initialize(int32_t initialCount, int32_t maxCount);
    void Finalize();
    // Blocks until a count is free and takes it.
    void Acquire();
    bool TryAcquire();
    // Adds count (one by default) up to the maximum; returns the previous count.
    int32_t Release(int32_t count = 1);
    int32_t GetMax() const { return mMax; }

private:
    struct State;
    State* Get();
    State* mState = nullptr;
    int32_t mInitial = 0;
    int32_t mMax = 1;
};

enum ResetType : uint8_t { RESET_TYPE_ONESHOT = 0, RESET_TYPE_STICKY = 1, RESET_TYPE_PULSE = 2 };

// Manual reset (sticky) stays signalled until Clear; automatic reset (one
// shot) releases one waiter and clears. One word holds the signalled bit
// and the number of threads asleep on it: Signal makes a system call only
// when a thread sleeps on the event, and never holds a lock while it wakes.
class LightEvent {
public:
    constexpr LightEvent() = default;
    constexpr explicit LightEvent(bool manualReset) : mManual(manualReset) {}
    LightEvent(const LightEvent&) = delete;
    LightEvent& operator=(const LightEvent&) = delete;

    // Not signalled after Initialize (no thread may be waiting on it).
    void Initialize(bool manualReset);
    // The event needs no release: this only keeps the system's interface.
    void Finalize() {}
    void Signal();
    void Clear();
    void Wait();
    // Whether it was signalled (an automatic-reset event is then cleared).
    bool TryWait();
    // Whether it is signalled, without clearing it.
    bool IsSignaled();

private:
    static constexpr uint32_t kSignalled = 1;
    static constexpr uint32_t kOneSleeper = 2; // the sleepers are counted above the signalled bit

    // Takes the signal seen in word (clearing it for an automatic reset);
    // false when another thread took it first, with word reloaded.
    bool TakeSignal(uint32_t& word);

    std::atomic<uint32_t> mWord{0};
    bool mManual = false;
};

// Event that can be waited on together with others (WaitAny).
class Event {
public:
    Event() = default;
    constexpr explicit Event(bool manualReset) : mManual(manualReset) {}
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Initialize(bool manualReset);
    void Finalize();
    void Signal();
    void ClearSignal();
    void Wait();
    bool TryWait();
    bool IsSignaled();

    // Blocks until one of the events is signalled and returns the lowest
    // signalled index (an automatic-reset event that is returned is cleared).
    static int WaitAny(Event* const events[], int count);

    struct State;

private:
    State* Get();
    bool TakeSignal();
    State* mState = nullptr;
    bool mManual = true;
};

// One pointer per thread; null on a thread that never set it. A process has
// at most kMaxTlsSlots of them.
constexpr uint32_t kMaxTlsSlots = 64;

class ThreadLocalStorage {
public:
    constexpr ThreadLocalStorage() = default;
    ~ThreadLocalStorage() = default;
    ThreadLocalStorage(const ThreadLocalStorage&) = delete;
    ThreadLocalStorage& operator=(const ThreadLocalStorage&) = delete;

    void SetValue(uintptr_t value);
    uintptr_t GetValue() const;

private:
    uint32_t Slot() const;
    mutable uint32_t mSlot = 0; // 0 until first use, then the slot number + 1
};

// Application memory. The heap and device memory are mapped at fixed
// addresses below 2 GiB with physical address = virtual address, so GPU
// addresses and device-memory offsets fit 32-bit fields.
constexpr uintptr_t kHeapAddress = 0x10000000u;
constexpr uintptr_t kDeviceMemoryAddress = 0x20000000u;

// The heap and device memory together may not exceed the application memory.
size_t GetAppMemorySize();
size_t GetUsingMemorySize();
// Maps (or resizes, keeping its contents) the heap at kHeapAddress; the size
// is rounded up to 4 KiB; size 0 unmaps it.
Result SetHeapSize(size_t size);
size_t GetHeapSize();
uintptr_t GetHeapAddress();
// Maps device memory at kDeviceMemoryAddress; size 0 unmaps it.
Result SetDeviceMemorySize(size_t size);
size_t GetDeviceMemorySize();
uintptr_t GetDeviceMemoryAddress();
// Identity inside the heap and device memory; 0 for any other address.
uintptr_t ConvertToPhysicalAddress(uintptr_t virtualAddress);

} // namespace nn::os
