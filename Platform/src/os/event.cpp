// Events that can be waited on together. All events share one lock and one
// condition: a signal wakes every waiter, which then rechecks its own events.
// No caller waits on many events at once, so this stays cheap.
#include <condition_variable>
#include <mutex>

#include "host/host.h"
#include "lazystate.h"
#include "nn/os.h"

namespace nn::os {

struct Event::State {
    bool isSignalled = false;
};

namespace {

// Never destroyed: threads may still wait while the process exits.
std::mutex& EventMutex()
{
    static std::mutex* mutex = [] {
        host::SystemAllocationScope system;
        return new std::mutex;
    }();
    return *mutex;
}

std::condition_variable& EventCondition()
{
    static std::condition_variable* condition = [] {
        host::SystemAllocationScope system;
        return new std::condition_variable;
    }();
    return *condition;
}

} // namespace

Event::~Event()
{
    Finalize();
}

Event::State* Event::Get()
{
    return detail::GetOrCreate(mState, [] { return new State; });
}

// Called with the event lock held.
bool Event::TakeSignal()
{
    State* state = Get();
    if (!state->isSignalled) {
        return false;
    }
    if (!mManual) {
        state->isSignalled = false;
    }
    return true;
}

void Event::Initialize(bool manualReset)
{
    std::lock_guard lock(EventMutex());
    mManual = manualReset;
    Get()->isSignalled = false;
}

void Event::Finalize()
{
    std::lock_guard lock(EventMutex());
    delete detail::Take(mState);
}

void Event::Signal()
{
    std::lock_guard lock(EventMutex());
    Get()->isSignalled = true;
    EventCondition().notify_all();
}

void Event::ClearSignal()
{
    std::lock_guard lock(EventMutex());
    Get()->isSignalled = false;
}

void Event::Wait()
{
    Event* const self[] = {this};
    WaitAny(self, 1);
}

bool Event::TryWait()
{
    std::lock_guard lock(EventMutex());
    return TakeSignal();
}

bool Event::IsSignaled()
{
    std::lock_guard lock(EventMutex());
    return Get()->isSignalled;
}

int Event::WaitAny(Event* const events[], int count)
{
    std::unique_lock lock(EventMutex());
    for (;;) {
        for (int i = 0; i < count; ++i) {
            if (events[i]->TakeSignal()) {
                return i;
            }
        }
        EventCondition().wait(lock);
    }
}

} // namespace nn::os
