// Critical sections (re-entrant), light semaphores (saturating) and light
// events (manual or automatic reset).
#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <mutex>

#include "lazystate.h"
#include "nn/os.h"

namespace nn::os {

struct CriticalSection::State {
    pthread_mutex_t mutex;

    State()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~State() { pthread_mutex_destroy(&mutex); }
};

CriticalSection::~CriticalSection()
{
    Finalize();
}

CriticalSection::State* CriticalSection::Get()
{
    return detail::GetOrCreate(mState, [] { return new State; });
}

void CriticalSection::Initialize()
{
    Get();
}

Result CriticalSection::TryInitialize()
{
    Get();
    return ResultSuccess();
}

void CriticalSection::Finalize()
{
    delete detail::Take(mState);
}

void CriticalSection::Enter()
{
    pthread_mutex_lock(&Get()->mutex);
}

bool CriticalSection::TryEnter()
{
    return pthread_mutex_trylock(&Get()->mutex) == 0;
}

void CriticalSection::Leave()
{
    // A recursive mutex refuses an unlock by a thread that does not own it.
    const int rc = pthread_mutex_unlock(&Get()->mutex);
    assert(rc == 0 && "CriticalSection left by a thread that does not hold it");
    (void)rc;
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

struct LightEvent::State {
    std::mutex mutex;
    std::condition_variable signalled;
    bool isSignalled = false;
};

LightEvent::~LightEvent()
{
    Finalize();
}

LightEvent::State* LightEvent::Get()
{
    return detail::GetOrCreate(mState, [] { return new State; });
}

void LightEvent::Initialize(bool manualReset)
{
    mManual = manualReset;
    State* state = Get();
    std::lock_guard lock(state->mutex);
    state->isSignalled = false;
}

void LightEvent::Finalize()
{
    delete detail::Take(mState);
}

void LightEvent::Signal()
{
    State* state = Get();
    std::lock_guard lock(state->mutex);
    state->isSignalled = true;
    if (mManual) {
        state->signalled.notify_all();
    } else {
        state->signalled.notify_one();
    }
}

void LightEvent::Clear()
{
    State* state = Get();
    std::lock_guard lock(state->mutex);
    state->isSignalled = false;
}

void LightEvent::Wait()
{
    State* state = Get();
    std::unique_lock lock(state->mutex);
    state->signalled.wait(lock, [state] { return state->isSignalled; });
    if (!mManual) {
        state->isSignalled = false;
    }
}

bool LightEvent::TryWait()
{
    State* state = Get();
    std::lock_guard lock(state->mutex);
    if (!state->isSignalled) {
        return false;
    }
    if (!mManual) {
        state->isSignalled = false;
    }
    return true;
}

bool LightEvent::IsSignaled()
{
    State* state = Get();
    std::lock_guard lock(state->mutex);
    return state->isSignalled;
}

} // namespace nn::os
