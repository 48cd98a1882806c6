// Applet services over a host applet thread. Requests that are plain state
// (HOME pending, power button, order to close) are set by the thread as it
// carries out events; the sleep query runs the application's callbacks on
// it, as the system does on its own thread.
#include "nn/applet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "../fs/fs_internal.h"
#include "../host/warn.h"
#include "applet_internal.h"
#include "host/applet.h"
#include "host/host.h"

namespace {

using nn::applet::AppletAwakeCallback;
using nn::applet::AppletQueryReply;
using nn::applet::AppletSleepQueryCallback;

// Outside the locked state: set from signal handlers and read every frame.
std::atomic<bool> gCloseOrder{false};
// Counts presented frames and serves both as the clock of the scripted events and as the measure
// for the configured frame limit. AppletHost::Reset sets it back to zero.
std::atomic<int64_t> gPresentedFrames{0};

// One queue entry. An Event entry uses event, an EnterSleep entry uses sleepMs instead, and Submit
// fills in realTime and sequence whichever kind it is.
struct Work {
    enum class Kind : uint8_t { Event, EnterSleep };
    Kind kind = Kind::Event;
    host::AppletEvent event;
    int64_t sleepMs = 0;
    bool realTime = false;
    uint64_t sequence = 0;
};

// The mutex guards every field. wake tells the applet thread of new work or a stop, and done tells
// callers that work has been carried out.
struct AppletState {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Work> queue;
    // Submit increments before it assigns, so the first work item has sequence 1. That leaves 0
    // free to mean that nothing was queued, which RunScriptEvents relies on.
    uint64_t submitted = 0;
    uint64_t completed = 0;
    bool busy = false;
    bool stopping = false;
    std::thread thread;

    AppletSleepQueryCallback sleepCallback = nullptr;
    uintptr_t sleepArg = 0;
    AppletAwakeCallback awakeCallback = nullptr;
    uintptr_t awakeArg = 0;
    bool enabled = false;

    // Set while the application owes an answer after REPLY_LATER. pendingSleepMs keeps the length
    // of that sleep until ReplySleepQuery accepts it.
    bool expectReply = false;
    int64_t pendingSleepMs = 0;
    bool sleeping = false;
    bool homePending = false;
    bool homeClose = false;
    bool powerPressed = false;
    bool powerClose = false;
    bool wakeCancel = false;

    int32_t sleepQueries = 0;
    int32_t repliedSleep = 0;
    int32_t rejectedSleep = 0;
    int32_t awakeCalls = 0;
    int32_t sleepEnabled = 0;
    int32_t powerProcessed = 0;
    int32_t homeProcessed = 0;

    std::vector<host::ScriptEvent> script;
    size_t nextScript = 0;
    std::function<void(const std::string&)> cecHandler;
};

// Never destroyed: the applet thread may outlive static destruction.
AppletState& State()
{
    static AppletState* state = [] {
        host::SystemAllocationScope system;
        return new AppletState;
    }();
    return *state;
}

// Waits on the condition variable instead of sleeping outright, so that StopThread can end a long
// sleep early. Submit also notifies wake, but then the predicate is still false and the wait goes
// on for the time that remains.
void RealTimeSleep(AppletState& s, int64_t ms)
{
    std::unique_lock lock(s.mutex);
    s.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.stopping; });
}

// The lid is closed for ms; then the application is woken.
void Sleep(AppletState& s, int64_t ms, bool realTime)
{
    {
        std::lock_guard lock(s.mutex);
        s.sleeping = true;
    }
    // Only the real clock makes the sleep last. Otherwise a sleep of 5000 ms goes straight on to
    // the awake callback.
    if (realTime && ms > 0) {
        RealTimeSleep(s, ms);
    }
    // The callback is copied under the lock and called after it is released. The mutex is not
    // recursive, so an application that calls back into nn::applet from its callback would
    // otherwise deadlock. sleeping is cleared first, so IsActive is already true inside the
    // callback.
    AppletAwakeCallback callback = nullptr;
    uintptr_t arg = 0;
    {
        std::lock_guard lock(s.mutex);
        s.sleeping = false;
        callback = s.enabled ? s.awakeCallback : nullptr;
        arg = s.awakeArg;
        s.awakeCalls += callback != nullptr ? 1 : 0;
    }
    if (callback != nullptr) {
        callback(arg);
    }
}

// Without an enabled callback the system sleeps at once.
void DeliverSleepQuery(AppletState& s, int64_t ms, bool realTime)
{
    // Asks the application whether it may sleep. Accepting sleeps within this work item,
    // REPLY_LATER ends the item and leaves the sleep to ReplySleepQuery, and any other reply
    // counts as a rejection.
    AppletSleepQueryCallback callback = nullptr;
    uintptr_t arg = 0;
    {
        std::lock_guard lock(s.mutex);
        ++s.sleepQueries;
        callback = s.enabled ? s.sleepCallback : nullptr;
        arg = s.sleepArg;
    }
    const AppletQueryReply reply = callback != nullptr ? callback(arg) : nn::applet::REPLY_ACCEPT;
    // An acceptance given here is not counted in repliedSleep, which counts only the acceptances
    // that arrive later through ReplySleepQuery.
    if (reply == nn::applet::REPLY_ACCEPT) {
        Sleep(s, ms, realTime);
        return;
    }
    std::lock_guard lock(s.mutex);
    if (reply == nn::applet::REPLY_LATER) {
        s.expectReply = true;
        s.pendingSleepMs = ms;
        return;
    }
    ++s.rejectedSleep;
}

// Runs on the applet thread without the lock held. Sleep, close and SD events return before the
// lock is taken, because the calls they make do their own locking or need none.
void CarryOut(AppletState& s, const Work& work)
{
    if (work.kind == Work::Kind::EnterSleep) {
        Sleep(s, work.sleepMs, work.realTime);
        return;
    }
    const host::AppletEvent& event = work.event;
    switch (event.type) {
    case host::AppletEventType::Sleep:
        DeliverSleepQuery(s, event.sleepMs, work.realTime);
        return;
    case host::AppletEventType::Close:
        host::RaiseCloseOrder();
        return;
    case host::AppletEventType::SdRemove:
    case host::AppletEventType::SdInsert:
        nn::fs::detail::SetSdInserted(event.type == host::AppletEventType::SdInsert);
        return;
    default:
        break;
    }
    std::unique_lock lock(s.mutex);
    if (event.type == host::AppletEventType::Home) {
        s.homePending = true;
        s.homeClose = event.close;
    } else if (event.type == host::AppletEventType::Power) {
        s.powerPressed = true;
        s.powerClose = event.close;
    } else if (event.type == host::AppletEventType::WakeCancel) {
        s.wakeCancel = true;
    } else if (event.type == host::AppletEventType::Cec) {
        // The handler is copied so that SetCecHandler can replace it during the call, and the lock
        // is released because the handler is foreign code that may take its own locks or call the
        // applet again.
        const auto handler = s.cecHandler;
        lock.unlock();
        if (handler) {
            handler(event.file);
        } else {
            host::detail::Warn("pass-by message \"%s\" arrived with no pass-by service; dropped", event.file.c_str());
        }
    }
}

void ThreadMain(AppletState& s)
{
    host::SystemAllocationScope system;
    while (true) {
        Work work;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
            // A stop is looked at before the queue, so work still waiting is not started once a
            // stop is ordered.
            if (s.stopping) {
                return;
            }
            work = std::move(s.queue.front());
            s.queue.pop_front();
            s.busy = true;
        }
        // Carried out without the lock, so that work can be queued and state read meanwhile.
        // completed moves on only afterwards, so whoever waits for this sequence number sees the
        // full effect of the event.
        CarryOut(s, work);
        std::lock_guard lock(s.mutex);
        s.busy = false;
        s.completed = work.sequence;
        s.done.notify_all();
    }
}

// Stops the applet thread and leaves the state ready for a new one. The next Submit finds no
// joinable thread and starts another.
void StopThread(AppletState& s)
{
    std::thread thread;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        s.queue.clear();
        s.completed = s.submitted;
        // The thread object is moved out under the lock but joined without it, because the thread
        // needs the same mutex to notice the stop and leave.
        thread = std::move(s.thread);
    }
    s.wake.notify_all();
    s.done.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
    std::lock_guard lock(s.mutex);
    // Cleared only after the join. Any earlier, the thread might miss the stop and go back to
    // waiting, and the join would never return.
    s.stopping = false;
    s.busy = false;
}

// Queues the work (lock held) and returns its sequence number.
uint64_t Submit(AppletState& s, Work work)
{
    // The hook is registered with the first work item, so a process that never queues any has no
    // thread to stop at shutdown.
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] { host::AddShutdownHook([] { StopThread(State()); }); });
    work.sequence = ++s.submitted;
    work.realTime = host::Config().clock == host::ClockMode::Real;
    s.queue.push_back(std::move(work));
    // The thread is started on first use. It blocks on the mutex until the caller lets go of it,
    // so it cannot run ahead of the rest of this function.
    if (!s.thread.joinable()) {
        s.thread = std::thread(ThreadMain, std::ref(s));
    }
    s.wake.notify_all();
    return s.submitted;
}

// The wait releases the lock, which the applet thread needs to finish the item. It must not be
// called on the applet thread, which would then wait for itself.
void WaitCompleted(AppletState& s, std::unique_lock<std::mutex>& lock, uint64_t sequence)
{
    s.done.wait(lock, [&] { return s.completed >= sequence; });
}

// Queues the script's events up to frame and waits until they are done.
void RunScriptEvents(AppletState& s, int64_t frame)
{
    host::SystemAllocationScope system;
    std::unique_lock lock(s.mutex);
    uint64_t last = 0;
    // The script is sorted by frame, so the loop can stop at the first later event. With events at
    // frames 1, 3 and 5, frame 3 takes the first two if neither has run, and nextScript keeps them
    // from running again.
    while (s.nextScript < s.script.size() && s.script[s.nextScript].frame <= frame) {
        Work work;
        work.event = s.script[s.nextScript++].event;
        last = Submit(s, std::move(work));
    }
    // Work is carried out in queue order, so waiting for the last item covers the ones before it.
    if (last != 0) {
        WaitCompleted(s, lock, last);
    }
}

// Reads one field by member pointer under the lock. Two calls in a row are two separate looks at
// the state, which may change in between.
template <typename T>
T Read(T AppletState::*field)
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    return s.*field;
}

} // namespace

namespace host {

// Returns once the event has been carried out, including any callback and sleep it causes. A sleep
// put off with REPLY_LATER is a work item of its own, for which WaitIdle is needed.
void AppletHost::Inject(const AppletEvent& event)
{
    host::SystemAllocationScope system;
    AppletState& s = State();
    std::unique_lock lock(s.mutex);
    Work work;
    work.event = event;
    WaitCompleted(s, lock, Submit(s, std::move(work)));
}

void AppletHost::WaitIdle()
{
    AppletState& s = State();
    std::unique_lock lock(s.mutex);
    // submitted is read afresh at each wake-up, so work queued during the wait is waited for as
    // well.
    s.done.wait(lock, [&] { return s.completed >= s.submitted; });
}

int32_t AppletHost::SleepQueries() const
{
    return Read(&AppletState::sleepQueries);
}
int32_t AppletHost::RepliedSleep() const
{
    return Read(&AppletState::repliedSleep);
}
int32_t AppletHost::RejectedSleep() const
{
    return Read(&AppletState::rejectedSleep);
}
int32_t AppletHost::AwakeCalls() const
{
    return Read(&AppletState::awakeCalls);
}
int32_t AppletHost::SleepEnabledCount() const
{
    return Read(&AppletState::sleepEnabled);
}
int32_t AppletHost::PowerProcessed() const
{
    return Read(&AppletState::powerProcessed);
}
int32_t AppletHost::HomeProcessed() const
{
    return Read(&AppletState::homeProcessed);
}
bool AppletHost::IsSleeping() const
{
    return Read(&AppletState::sleeping);
}

void AppletHost::SetCecHandler(std::function<void(const std::string& file)> handler)
{
    host::SystemAllocationScope system;
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    s.cecHandler = std::move(handler);
}

void AppletHost::Reset()
{
    AppletState& s = State();
    // The thread is stopped before anything is cleared, so no event can write into the state
    // halfway through the reset.
    StopThread(s);
    std::lock_guard lock(s.mutex);
    s.sleepCallback = nullptr;
    s.sleepArg = 0;
    s.awakeCallback = nullptr;
    s.awakeArg = 0;
    s.enabled = false;
    s.expectReply = false;
    s.pendingSleepMs = 0;
    s.sleeping = false;
    s.homePending = s.homeClose = false;
    s.powerPressed = s.powerClose = false;
    s.wakeCancel = false;
    s.sleepQueries = s.repliedSleep = s.rejectedSleep = s.awakeCalls = 0;
    s.sleepEnabled = s.powerProcessed = s.homeProcessed = 0;
    s.script.clear();
    s.nextScript = 0;
    s.cecHandler = nullptr;
    gCloseOrder.store(false);
    gPresentedFrames.store(0);
    nn::fs::detail::SdReset();
}

AppletHost& Applet()
{
    static AppletHost applet;
    return applet;
}

// Touches nothing but an atomic, so it can be called with the applet mutex held, as
// ProcessPowerButton does. The order stands until Reset.
void RaiseCloseOrder()
{
    gCloseOrder.store(true);
}

void OnFramePresented()
{
    // fetch_add returns the old value, so the 1 makes frames include the one just presented.
    const int64_t frames = gPresentedFrames.fetch_add(1) + 1;
    const int64_t closeAfter = Config().frames;
    // A negative limit means none. With a limit of 3 the order comes at the third frame, and a
    // limit of 0 acts at the first.
    if (closeAfter >= 0 && frames >= closeAfter) {
        RaiseCloseOrder();
    }
    RunScriptEvents(State(), frames);
}

int64_t PresentedFrames()
{
    return gPresentedFrames.load();
}

namespace detail {

void SetScriptEvents(std::vector<ScriptEvent> events)
{
    host::SystemAllocationScope system;
    AppletState& s = State();
    // The sort is stable, so events of the same frame keep the order in which the script gave
    // them. RunScriptEvents depends on the order by frame.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    {
        std::lock_guard lock(s.mutex);
        s.script = std::move(events);
        s.nextScript = 0;
    }
    RunScriptEvents(s, PresentedFrames());
}

} // namespace detail
} // namespace host

namespace nn::applet {
inline namespace CTR {

// The callback and its argument change under one lock, so the applet thread cannot pair one with
// the other's old value. Neither callback is called before Enable.
void SetSleepQueryCallback(AppletSleepQueryCallback callback, uintptr_t arg)
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    s.sleepCallback = callback;
    s.sleepArg = arg;
}

void SetAwakeCallback(AppletAwakeCallback callback, uintptr_t arg)
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    s.awakeCallback = callback;
    s.awakeArg = arg;
}

void Enable()
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    s.enabled = true;
}

bool IsExpectedToReplySleepQuery()
{
    return Read(&AppletState::expectReply);
}

void ReplySleepQuery(AppletQueryReply reply)
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    // Does nothing unless an answer is owed, so a second reply has no effect. REPLY_LATER leaves
    // the query open.
    if (!s.expectReply || reply == REPLY_LATER) {
        return;
    }
    s.expectReply = false;
    if (reply != REPLY_ACCEPT) {
        ++s.rejectedSleep;
        return;
    }
    ++s.repliedSleep;
    Work work;
    work.kind = Work::Kind::EnterSleep;
    work.sleepMs = s.pendingSleepMs;
    // The sleep runs on the applet thread. This function only queues it and returns without
    // waiting for the awake callback.
    Submit(s, std::move(work));
}

void EnableSleep()
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    ++s.sleepEnabled;
}

void DisableSleep()
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    --s.sleepEnabled;
}

// Uses up the press: a close order is raised only if the event asked for one, and both flags are
// then cleared, so a second call raises nothing.
bool ProcessPowerButton()
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    ++s.powerProcessed;
    if (s.powerClose) {
        host::RaiseCloseOrder();
    }
    s.powerPressed = false;
    s.powerClose = false;
    return true;
}

// Stays true once a wake-cancel event has come, until the host resets the applet.
bool IsReceivedWakeupByCancel()
{
    return Read(&AppletState::wakeCancel);
}

bool IsExpectedToProcessHomeButton()
{
    return Read(&AppletState::homePending);
}

void ClearHomeButtonState()
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    s.homePending = false;
    s.homeClose = false;
}

Result PrepareToCloseApplication()
{
    return ResultSuccess();
}

void CloseApplication()
{
    // The hooks run first so that the applet thread is joined before std::exit starts destroying
    // static objects.
    host::RunShutdownHooks();
    std::exit(0);
}

namespace detail {

PowerButtonState GetPowerButtonState()
{
    return Read(&AppletState::powerPressed) ? POWER_BUTTON_STATE_CLICK : POWER_BUTTON_STATE_NONE;
}

void WaitForStarting() {}

// With closeAtLaunch set the answer is true from the first query, and resetting the raised order
// does not change that.
bool GetOrderToCloseState()
{
    return gCloseOrder.load() || host::Config().closeAtLaunch;
}

// Unlike the power button, this leaves the pending state in place. IsExpectedToProcessHomeButton
// stays true, and a repeated call raises the close order again, until ClearHomeButtonState.
bool ProcessHomeButton()
{
    AppletState& s = State();
    std::lock_guard lock(s.mutex);
    ++s.homeProcessed;
    if (s.homeClose) {
        host::RaiseCloseOrder();
    }
    return true;
}

bool IsActive()
{
    return !Read(&AppletState::sleeping);
}

} // namespace detail
} // namespace CTR
} // namespace nn::applet
