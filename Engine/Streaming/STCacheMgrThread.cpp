/*
 * Asks the stream manager for a cache flush at a fixed interval. The thread sleeps and polls in
 * turn, and Poll compares the system tick with the time of the last request to decide whether to
 * queue a task.
 */
#include "Engine/Streaming/STCacheMgrThread.h"

#include <nn/os.h>

#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STIOTask.h"
#include "Engine/Streaming/STStreamMgr.h"

STCacheMgrThread::STCacheMgrThread(STStreamMgr& mgr) : mrMgr(mgr), miLastFlushNs(NowNs()) {}

int64_t STCacheMgrThread::NowNs()
{
    return nn::os::Tick::GetSystemCurrent().ToTimeSpan().GetNanoSeconds();
}

int STCacheMgrThread::MainThreadEntryFn()
{
    miLastFlushNs = NowNs();
    // A stop asked for during the sleep is noticed only after that sleep and one more poll.
    while (!IsStopRequested()) {
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kPollIntervalMs));
        Poll();
    }
    return 0;
}

void STCacheMgrThread::Poll()
{
    const int64_t now = NowNs();
    if (now - miLastFlushNs < kFlushIntervalNs)
        return;
    // No file: the worker writes every dirty cache file's map.
    mrMgr.RequestFileOperation(new STIOTask(nullptr, STIOStream::PRIORITY_20, STIOTask::TYPE_CACHE_FLUSH, nullptr, 0));
    miLastFlushNs = now;
}
