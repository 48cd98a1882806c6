// Critical sections (re-entrant), light semaphores (saturating) and light
// events (manual or automatic reset).
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <condition_variable>
#include <mutex>

#include "lazystate.h"
#include "nn/os.h"

namespace nn::os {

namespace {

// Attempts to take a contended section before sleeping: a holder that is
// running usually leaves within a few hundred cycles.
constexpr int kSpinCount = 64;

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

uint32_t* FutexWord(std::atomic<uint32_t>& word)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    return reinterpret_cast<uint32_t*>(&word);
}

} // namespace

void CriticalSection::EnterContended()
{
    for (int spin = 0; spin < kSpinCount; ++spin) {
        uint32_t expected = kFree;
        if (mState.load(std::memory_order_relaxed) == kFree &&
            mState.compare_exchange_weak(expected, kHeld, std::memory_order_acquire))
            return;
        CpuRelax();
    }
    // From here on the section is marked as having sleepers, so the leaving
    // owner wakes one; a woken thread takes it still marked, since others
    // may sleep too.
    while (mState.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
        syscall(SYS_futex, FutexWord(mState), FUTEX_WAIT_PRIVATE, kHeldWithSleepers, nullptr, nullptr, 0);
}

void CriticalSection::WakeOne()
{
    syscall(SYS_futex, FutexWord(mState), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

struct LightSemaphore::State {
    std::mutex mutex;
    std::condition_variable available;
    int32_t count;
    int32_t max;
};

LightSemaphore::~LightSemaphore()
{
    Finalize();
}

LightSemaphore::State* LightSemaphore::Get()
{
    return detail::GetOrCreate(mState, [this] {
        State* state = new State;
        state->count = mInitial;
        state->max = mMax;
        return state;
    });
}

void LightSemaphore::Initialize(int32_t initialCount, int32_t maxCount)
{
    mInitial = initialCount;
    mMax = maxCount;
    State* state = Get();
    std::lock_guard lock(state->mutex);
    state->count = initialCount;
    state->max = maxCount;
}

void LightSemaphore::Finalize()
{
    delete detail::Take(mState);
}

void LightSemaphore::Acquire()
{
    State* state = Get();
    std::unique_lock lock(state->mutex);
    state->available.wait(lock, [state] { return state->count > 0; });
    --state->count;
}

bool LightSemaphore::TryAcquire()
{
    State* state = Get();
    std::lock_guard lock(state->mutex);
    if (state->count <= 0) {
        return false;
    }
    --state->count;
    return true;
}

int32_t LightSemaphore::Release(int32_t count)
{
    State* state = Get();
    std::lock_guard lock(state->mutex);
    const int32_t previous = state->count;
    if (count <= 0) {
        return previous;
    }
    state->count = int32_t(std::min<int64_t>(int64_t(previous) + count, state->max));
    if (count == 1) {
        state->available.notify_one();
    } else {
        state->available.notify_all();
    }
    return previous;
}

void LightEvent::Initialize(bool manualReset)
{
    mManual = manualReset;
    mWord.fetch_and(~kSignalled, std::memory_order_relaxed);
}

void LightEvent::Signal()
{
    // Nothing of the event is read once it is signalled: a waiter that sees
    // the signal may return and end the event's life (one on its stack) at
    // once. The wake only names the word's address.
    const int wakeCount = mManual ? INT_MAX : 1;
    const uint32_t previous = mWord.fetch_or(kSignalled, std::memory_order_release);
    // Sleepers only sleep while the event is clear: an event already
    // signalled has woken them, or they will see the signal.
    if ((previous & kSignalled) != 0 || previous < kOneSleeper)
        return;
    syscall(SYS_futex, FutexWord(mWord), FUTEX_WAKE_PRIVATE, wakeCount, nullptr, nullptr, 0);
}

void LightEvent::Clear()
{
    mWord.fetch_and(~kSignalled, std::memory_order_relaxed);
}

bool LightEvent::TakeSignal(uint32_t& word)
{
    if (mManual)
        return true;
    return mWord.compare_exchange_weak(word, word & ~kSignalled, std::memory_order_acquire, std::memory_order_acquire);
}

void LightEvent::Wait()
{
    uint32_t word = mWord.load(std::memory_order_acquire);
    for (;;) {
        if ((word & kSignalled) != 0) {
            if (TakeSignal(word))
                return;
            continue;
        }
        // Counted as a sleeper in the same word, so that a Signal between
        // here and the sleep either sees the count or changes the word the
        // kernel compares.
        const uint32_t sleeping = word + kOneSleeper;
        if (!mWord.compare_exchange_weak(word, sleeping, std::memory_order_acquire, std::memory_order_acquire))
            continue;
        syscall(SYS_futex, FutexWord(mWord), FUTEX_WAIT_PRIVATE, sleeping, nullptr, nullptr, 0);
        word = mWord.fetch_sub(kOneSleeper, std::memory_order_acquire) - kOneSleeper;
    }
}

bool LightEvent::TryWait()
{
    uint32_t word = mWord.load(std::memory_order_acquire);
    while ((word & kSignalled) != 0) {
        if (TakeSignal(word))
            return true;
    }
    return false;
}

bool LightEvent::IsSignaled()
{
    return (mWord.load(std::memory_order_acquire) & kSignalled) != 0;
}

} // namespace nn::os
