/*
 * Elapsed time is the kept ticks plus, while running, the span since mResumeTick; Stop folds that
 * span into the kept ticks.
 */
#include "BaseUtils/3ds/BUTimer.h"

#include "nn/os.h"

namespace {
int64_t Now()
{
    return nn::os::Tick::GetSystemCurrent().GetValue();
}
} // namespace

void BUTimer::Start()
{
    mStartTick = Now();
    mResumeTick = mStartTick;
    mAccumulated = 0;
    muiFlags |= kRunning;
}

void BUTimer::Stop()
{
    // Without this return, a second Stop would add the span since mResumeTick twice.
    if (!IsRunning())
        return;
    mAccumulated += Now() - mResumeTick;
    muiFlags &= ~kRunning;
}

void BUTimer::Resume()
{
    if (IsRunning())
        return;
    mResumeTick = Now();
    muiFlags |= kRunning;
}

void BUTimer::Restart()
{
    mResumeTick = Now();
    mAccumulated = 0;
    muiFlags |= kRunning;
}

int64_t BUTimer::Lap()
{
    // Must be read before the reset below; a stopped timer gives its kept ticks once, then 0.
    const int64_t elapsed = GetElapsedTicks();
    if (IsRunning())
        mResumeTick = Now();
    mAccumulated = 0;
    return elapsed;
}

int64_t BUTimer::GetElapsedTicks() const
{
    if (!IsRunning())
        return mAccumulated;
    return mAccumulated + (Now() - mResumeTick);
}

float BUTimer::GetElapsedSeconds() const
{
    return TicksToSeconds(GetElapsedTicks());
}
