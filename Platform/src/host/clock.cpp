// The host clocks and the clock every tick read and sleep goes through.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

#include "host/host.h"
#include "nn/os.h"

namespace host {

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kNsPerMs = 1000000;

int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepReal(int64_t ns)
{
    if (ns <= 0) {
        sched_yield();
        return;
    }
    timespec request{time_t(ns / kNsPerSecond), long(ns % kNsPerSecond)};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0) {
        request = remaining;
    }
}

// The installed clock. The holder is never destroyed: threads may still read
// the clock while the process exits.
struct ClockSlot {
    std::mutex mutex;
    std::shared_ptr<Clock> owner;
    std::atomic<Clock*> current{nullptr};
};

ClockSlot& Slot()
{
    static ClockSlot* slot = new ClockSlot;
    return *slot;
}

std::shared_ptr<Clock> MakeConfiguredClock()
{
    switch (Config().clock) {
    case ClockMode::Virtual:
        return std::make_shared<VirtualClock>();
    case ClockMode::Manual:
        return std::make_shared<ManualClock>();
    case ClockMode::Real:
        break;
    }
    return std::make_shared<RealClock>();
}

} // namespace

int64_t TicksToNs(int64_t ticks)
{
    return int64_t(__int128(ticks) * kNsPerSecond / nn::os::kTickFrequency);
}

int64_t NsToTicks(int64_t ns)
{
    return int64_t(__int128(ns) * nn::os::kTickFrequency / kNsPerSecond);
}

namespace {

// The first nanosecond that reads the tick count.
int64_t FirstNsOfTick(int64_t ticks)
{
    const int64_t ns = TicksToNs(ticks);
    return NsToTicks(ns) < ticks ? ns + 1 : ns;
}

} // namespace

RealClock::RealClock() : mOriginNs(SteadyNs()) {}

int64_t RealClock::Ticks()
{
    return NsToTicks(SteadyNs() - mOriginNs);
}

void RealClock::SleepFor(int64_t ns)
{
    SleepReal(ns);
}

void RealClock::Yield()
{
    sched_yield();
}

// A worker's sleep ends after its span of real time or once virtual time
// has moved on as far, whichever comes first: a worker that paces itself
// by sleeps (the save thread's pauses between pieces) then keeps up with
// frames that pass faster than real time, as it does on the device, and
// frames that pass slower leave it as it was.
void VirtualClock::SleepWorker(int64_t ns)
{
    if (ns <= 0) {
        SleepReal(ns);
        return;
    }
    const int64_t virtualEnd = Nanoseconds() + ns;
    const int64_t realEnd = SteadyNs() + ns;
    for (int64_t now = SteadyNs(); now < realEnd && Nanoseconds() < virtualEnd; now = SteadyNs())
        SleepReal(std::min(realEnd - now, kNsPerMs));
}

int64_t VirtualClock::Ticks()
{
    return NsToTicks(Nanoseconds());
}

void VirtualClock::SleepFor(int64_t ns)
{
    if (!IsMainThread()) {
        SleepWorker(ns);
        return;
    }
    if (ns > 0) {
        Advance(ns);
    }
    SleepReal(std::min(ns, kNsPerMs));
}

void VirtualClock::Yield()
{
    sched_yield();
}

// Virtual time moves in whole ticks: the clock stands on the first
// nanosecond of a tick, and an advance adds the whole ticks the span holds.
// Spans between the same points of two frames then read the same number of
// ticks wherever the frames fall, which nanosecond steps, each a fraction of
// a tick, cannot give.
void VirtualClock::Advance(int64_t ns)
{
    int64_t now = __atomic_load_n(&mNs, __ATOMIC_SEQ_CST);
    int64_t later = 0;
    do {
        later = FirstNsOfTick(NsToTicks(now) + NsToTicks(ns));
    } while (!__atomic_compare_exchange_n(&mNs, &now, later, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST));
}

void VirtualClock::AdvanceTo(int64_t ticks)
{
    const int64_t target = FirstNsOfTick(ticks);
    int64_t now = __atomic_load_n(&mNs, __ATOMIC_SEQ_CST);
    while (now < target &&
           !__atomic_compare_exchange_n(&mNs, &now, target, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
    }
}

int64_t VirtualClock::Nanoseconds() const
{
    return __atomic_load_n(&mNs, __ATOMIC_SEQ_CST);
}

struct ManualClock::State {
    std::mutex mutex;
    int64_t tickBase = 0;
    int64_t elapsedNs = 0;
    std::vector<int64_t> sleeps;
};

ManualClock::ManualClock() : mState(std::make_shared<State>()) {}

int64_t ManualClock::Ticks()
{
    std::lock_guard lock(mState->mutex);
    return mState->tickBase + NsToTicks(mState->elapsedNs);
}

void ManualClock::SleepFor(int64_t ns)
{
    std::lock_guard lock(mState->mutex);
    mState->sleeps.push_back(ns);
    mState->elapsedNs += std::max<int64_t>(ns, 0);
}

void ManualClock::Yield()
{
    sched_yield();
}

void ManualClock::SetTicks(int64_t ticks)
{
    std::lock_guard lock(mState->mutex);
    mState->tickBase = ticks;
    mState->elapsedNs = 0;
}

void ManualClock::AdvanceNs(int64_t ns)
{
    std::lock_guard lock(mState->mutex);
    mState->elapsedNs += ns;
}

std::vector<int64_t> ManualClock::Sleeps()
{
    std::lock_guard lock(mState->mutex);
    return mState->sleeps;
}

void ManualClock::ClearSleeps()
{
    std::lock_guard lock(mState->mutex);
    mState->sleeps.clear();
}

Clock& GetClock()
{
    ClockSlot& slot = Slot();
    Clock* current = slot.current.load(std::memory_order_acquire);
    if (current != nullptr) {
        return *current;
    }
    std::lock_guard lock(slot.mutex);
    if (slot.owner == nullptr) {
        slot.owner = MakeConfiguredClock();
        slot.current.store(slot.owner.get(), std::memory_order_release);
    }
    return *slot.owner;
}

void SetClock(std::shared_ptr<Clock> clock)
{
    host::SystemAllocationScope system;
    ClockSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.owner = clock != nullptr ? std::move(clock) : MakeConfiguredClock();
    slot.current.store(slot.owner.get(), std::memory_order_release);
}

void VirtualClockAdvance(int64_t ns)
{
    VirtualClock* clock = GetClock().AsVirtual();
    if (clock != nullptr) {
        clock->Advance(ns);
    }
}

} // namespace host
