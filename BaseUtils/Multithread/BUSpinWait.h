// Waiting a little for another thread's progress before sleeping on an
// event or a semaphore. A hand-over between two threads that are both
// running usually comes within microseconds, and a wake-up through the
// kernel costs more than that. Each poll yields: on a busy machine that
// lets a thread waiting for this core run (often the one we wait for); on
// an idle one it returns at once. The polls must not take a lock the other
// thread needs to make progress.
#pragma once

#include <nn/os.h>

// Polls ready() up to polls times, yielding in between; whether it came true.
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
