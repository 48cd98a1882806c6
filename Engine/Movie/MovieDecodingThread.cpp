#include "Engine/Movie/MovieDecodingThread.h"

#include "Engine/Movie/MVMovieMgr.h"
#include "nn/os.h"

int MovieDecodingThread::MainThreadEntryFn()
{
    muiThreadId.store(nn::os::Thread::GetCurrentId());
    while (!IsStopRequested()) {
        bool decoded = false;
        bool progress = false;
        // Cleared before the pass: a wake-up during it is not lost.
        mWakeEvent.Clear();
        mManager.DecodeAll(decoded, progress);
        if (decoded) {
            if (!progress)
                nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kNoProgressSleepMs));
            continue;
        }
        // A stop asked during the pass must not wait for a wake-up.
        if (!IsStopRequested())
            mWakeEvent.Wait();
    }
    return 0;
}
