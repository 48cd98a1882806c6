// The system tick and the kernel calls built on the host clock.
#include "host/host.h"
#include "nn/os.h"
#include "nn/svc.h"

namespace nn::os {

Tick Tick::GetSystemCurrent()
{
    return Tick(host::GetClock().Ticks());
}

TimeSpan Tick::ToTimeSpan() const
{
    return TimeSpan::FromNanoSeconds(host::TicksToNs(mValue));
}

} // namespace nn::os

namespace nn::svc {

int64_t GetSystemTick()
{
    return host::GetClock().Ticks();
}

void SleepThread(int64_t ns)
{
    if (ns <= 0) {
        host::GetClock().Yield();
        return;
    }
    host::GetClock().SleepFor(ns);
}

} // namespace nn::svc
