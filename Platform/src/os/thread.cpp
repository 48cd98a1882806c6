// Threads on host pthreads, sequential thread ids and the main-thread mark.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "host/host.h"
#include "nn/err.h"
#include "nn/os.h"
#include "results.h"

namespace {

// Ids start at 1, leaving 0 to mean none yet. TryStart and GetCurrentId draw from this one
// counter, so threads not started here get distinct ids too.
std::atomic<uint32_t> gNextThreadId{1};
std::atomic<uint32_t> gMainThreadId{0};
thread_local uint32_t tThreadId = 0;

constexpr uint32_t kFirstThreadId = 1;

// Four times the request, raised to the configured floor and the pthread minimum, then rounded up
// to whole pages: where both minimums are lower, 5000 bytes become 20000, then 20480 with
// 4096-byte pages.
size_t HostStackSize(size_t requested)
{
    const size_t floor = size_t(host::Config().threadStackMinKiB) * 1024u;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t size = std::max(requested * 4u, floor);
    size = std::max<size_t>(size, PTHREAD_STACK_MIN);
    return (size + page - 1) / page * page;
}

} // namespace

namespace nn::os {

// Shared by the owner and the running thread: each holds one reference.
struct Thread::State {
    pthread_t handle{};
    Entry entry = nullptr;
    void* arg = nullptr;
    uint32_t id = 0;
    std::atomic<bool> alive{true};
    std::atomic<int> refs{2};
    // Read and written by the owner's side only, so it is not atomic, unlike alive and refs.
    bool joined = false;

    void Release()
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    static void* Run(void* param)
    {
        State* state = static_cast<State*>(param);
        // Set before entry runs, so that GetCurrentId inside the thread agrees with the owner's
        // GetId.
        tThreadId = state->id;
        state->entry(state->arg);
        // Must come before Release, after which the state may be gone. Pairs with the acquire load
        // in IsAlive.
        state->alive.store(false, std::memory_order_release);
        state->Release();
        return nullptr;
    }
};

Thread::~Thread()
{
    Finalize();
}

void Thread::Start(Entry entry, void* arg, uintptr_t stackTop, size_t stackSize, int priority, int core)
{
    const Result result = TryStart(entry, arg, stackTop, stackSize, priority, core);
    if (result.IsFailure()) {
        dbg::Break(result);
    }
}

// Refuses while an earlier thread is unjoined, even if it has already finished. The host provides
// the stack, so stackTop is ignored; priority and core are just recorded.
Result Thread::TryStart(Entry entry, void* arg, uintptr_t /*stackTop*/, size_t stackSize, int priority, int core)
{
    if (mState != nullptr && !mState->joined) {
        return detail::ResultInvalidState();
    }
    Finalize();

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, HostStackSize(stackSize));

    State* state = nullptr;
    {
        host::SystemAllocationScope system;
        state = new State;
    }
    state->entry = entry;
    state->arg = arg;
    // Filled in before pthread_create, as the new thread may read it at once. A failed start uses
    // up its number.
    state->id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
    const int rc = pthread_create(&state->handle, &attr, &State::Run, state);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread exists to drop the second reference, so Release would leave the state
        // allocated.
        delete state;
        return rc == EAGAIN ? detail::ResultOutOfResource() : detail::ResultStartFailed();
    }
    mState = state;
    mPriority = priority;
    mCore = core;
    return ResultSuccess();
}

void Thread::Join()
{
    if (mState == nullptr || mState->joined) {
        return;
    }
    pthread_join(mState->handle, nullptr);
    // The state is kept, so GetId still answers, a second Join does nothing and TryStart may start
    // anew.
    mState->joined = true;
}

bool Thread::IsAlive() const
{
    return mState != nullptr && mState->alive.load(std::memory_order_acquire);
}

// Does not stop a running thread: it is detached and carries on, and its own reference keeps the
// state alive until it ends. The detach needs the handle, so it precedes Release.
void Thread::Finalize()
{
    if (mState == nullptr) {
        return;
    }
    if (!mState->joined) {
        pthread_detach(mState->handle);
    }
    mState->Release();
    mState = nullptr;
}

uint32_t Thread::GetId() const
{
    return mState != nullptr ? mState->id : 0;
}

uint32_t Thread::GetCurrentId()
{
    if (tThreadId == 0) {
        tThreadId = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
    }
    return tThreadId;
}

void Thread::Sleep(TimeSpan span)
{
    host::GetClock().SleepFor(span.GetNanoSeconds());
}

void Thread::Yield()
{
    host::GetClock().Yield();
}

} // namespace nn::os

namespace host {

void MarkMainThread()
{
    gMainThreadId.store(nn::os::Thread::GetCurrentId(), std::memory_order_relaxed);
}

bool IsMainThread()
{
    const uint32_t main = gMainThreadId.load(std::memory_order_relaxed);
    // Until a thread is marked, the one that drew id 1 counts as main. Asking can itself draw an
    // id.
    return nn::os::Thread::GetCurrentId() == (main != 0 ? main : kFirstThreadId);
}

} // namespace host
