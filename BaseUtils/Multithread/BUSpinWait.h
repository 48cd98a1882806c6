// Waiting a little for another thread's progress before sleeping on an
// event or a semaphore. A hand-over between two threads that are both
// running usually comes within microseconds, and a wake-up through the
// kernel costs more than that. The polls must not take a lock the other
// thread needs to make progress.
#pragma once

#include <nn/os.h>

// Tells the processor that this is a busy wait: it slows the loop down a
// little and gives the core's other hardware thread the pipeline.
inline void BUCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__arm__) || defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Polls ready() up to polls times, yielding in between; whether it came true.
// On a busy machine a yield lets a thread waiting for this core run (often
// the one we wait for); on an idle one it returns at once.
template <class Ready>
bool BUSpinUntil(Ready&& ready, int polls)
{
    for (int poll = 0; poll < polls; ++poll) {
        if (ready())
            return true;
        nn::os::Thread::Yield();
    }
    return ready();
}

// Polls ready() up to polls times, pausing the processor in between and
// yielding once every pollsPerYield polls; whether it came true. For
// hand-overs expected within tens of microseconds, where a sleep's wake-up
// costs more than the wait. Pauses cost no system call; the rare yield lets
// the thread we wait for run when it shares our processor (a busy machine),
// so that the polls never hold it up for long.
template <class Ready>
bool BUPauseUntil(Ready&& ready, int polls, int pollsPerYield)
{
    for (int poll = 1; poll <= polls; ++poll) {
        if (ready())
            return true;
        if (poll % pollsPerYield == 0)
            nn::os::Thread::Yield();
        else
            BUCpuRelax();
    }
    return ready();
}
