// Timer slots of the GameObj family: a timer is made for an object and is
// handled afterwards by its own handle.
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGameObjWalk.h"
#include "Engine/GameObj/GOTimer.h"

namespace {

// Intervals of 0 or less would fire at every update; they become tiny instead.
constexpr float kSmallestInterval = 0.00001f;

// Written as a test for greater than zero so that NaN, which fails every comparison, also becomes
// the smallest interval. A value of 0.5 passes unchanged.
float ValidInterval(float interval)
{
    return interval > 0.0f ? interval : kSmallestInterval;
}

// An object that makes no timer is passed over, so the timer may belong to a later object than the
// first one designated. Null means that none of them made one.
GOTimer* CreateTimerOnFirst(GameObjHandle handle, GetObjParams* params, unsigned int value)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    // The walk starts from null, and each object found is handed back to get the next.
    for (GOGameObj* object = gpGameObjMgrPtr->GetNextObj(handle, params, nullptr, GAMEOBJ_ALL, false); object;
         object = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_ALL, false)) {
        if (GOTimer* timer = object->CreateTimer(value))
            return timer;
    }
    return nullptr;
}

// Clearing comes before setting, so a bit named in both masks ends up set. A handle without a
// timer changes nothing.
void ChangeTimerFlags(unsigned int handle, uint32_t set, uint32_t clear)
{
    GOTimer* timer = GOTimer::Get(handle);
    if (timer)
        timer->flags = (timer->flags & ~clear) | set;
}

} // namespace

unsigned int GLAPIGameObj::TimerCreate(GameObjHandle handle, GetObjParams* params, unsigned int value)
{
    const GOTimer* timer = CreateTimerOnFirst(handle, params, value);
    // A result of 0 stands for no timer.
    return timer ? timer->handle : 0;
}

// The timer goes at its object's next timer update.
void GLAPIGameObj::TimerKill(unsigned int timer)
{
    ChangeTimerFlags(timer, GOTimer::kFlagDelete, 0);
}

void GLAPIGameObj::TimerReset(unsigned int timer)
{
    GOTimer* object = GOTimer::Get(timer);
    if (!object)
        return;
    // Resetting also stops the timer: TimerStart is needed before it counts again.
    object->elapsed = 0.0f;
    object->flags &= ~GOTimer::kFlagRunning;
}

float GLAPIGameObj::TimerGetTime(unsigned int timer)
{
    const GOTimer* object = GOTimer::Get(timer);
    // An unknown handle reads as 0, just like a timer that was reset.
    return object ? object->elapsed : 0.0f;
}

void GLAPIGameObj::TimerSetInterval(unsigned int timer, float interval)
{
    GOTimer* object = GOTimer::Get(timer);
    // The elapsed time is kept when the interval changes.
    if (object)
        object->interval = ValidInterval(interval);
}

void GLAPIGameObj::TimerStart(unsigned int timer)
{
    // Neither starting nor stopping touches elapsed, so a stopped timer goes on from the time it
    // had reached.
    ChangeTimerFlags(timer, GOTimer::kFlagRunning, 0);
}

void GLAPIGameObj::TimerStop(unsigned int timer)
{
    ChangeTimerFlags(timer, 0, GOTimer::kFlagRunning);
}

void GLAPIGameObj::TimerUseScale(unsigned int timer, bool useScale)
{
    // The flag means unscaled, so using the scale clears it.
    if (useScale)
        ChangeTimerFlags(timer, 0, GOTimer::kFlagUnscaled);
    else
        ChangeTimerFlags(timer, GOTimer::kFlagUnscaled, 0);
}

unsigned int GLAPIGameObj::TimerSingleShot(GameObjHandle handle, GetObjParams* params, unsigned int value,
                                           float interval, bool useScale)
{
    GOTimer* timer = CreateTimerOnFirst(handle, params, value);
    if (!timer)
        return 0;
    // The interval and scale are in place before the running flag goes on, so the timer is never
    // marked running with the settings it was made with.
    timer->interval = ValidInterval(interval);
    timer->flags = useScale ? (timer->flags & ~GOTimer::kFlagUnscaled) : (timer->flags | GOTimer::kFlagUnscaled);
    timer->flags |= GOTimer::kFlagRunning | GOTimer::kFlagSingleShot;
    return timer->handle;
}

void GLAPIGameObj::InitTimerSlots()
{
    // Each of these slots, apart from the two that create, takes a timer handle and no object.
    mAPI.TimerCreate = &TimerCreate;
    mAPI.TimerKill = &TimerKill;
    mAPI.TimerReset = &TimerReset;
    mAPI.TimerGetTime = &TimerGetTime;
    mAPI.TimerSetInterval = &TimerSetInterval;
    mAPI.TimerStart = &TimerStart;
    mAPI.TimerStop = &TimerStop;
    mAPI.TimerUseScale = &TimerUseScale;
    mAPI.TimerSingleShot = &TimerSingleShot;
}
