// The cache manager's thread: while it runs it asks the stream manager's
// worker for a cache flush (the dirty chunk maps written into the cache
// index) every 20 seconds. The stream manager constructs it with itself and
// never starts it, so in the game the index is only flushed on request.
//
//   STCacheMgrThread thread(*gpStreamMgrPtr);
//   thread.Poll();    // one pass, as the running thread makes every second
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"

class STStreamMgr;

class STCacheMgrThread : public BUThreadImp {
public:
    static constexpr int64_t kPollIntervalMs = 1000;
    static constexpr int64_t kFlushIntervalNs = 20000000000;

    // The 20 s count starts here.
    explicit STCacheMgrThread(STStreamMgr& mgr);
    STCacheMgrThread(const STCacheMgrThread&) = delete;
    STCacheMgrThread& operator=(const STCacheMgrThread&) = delete;

    // Restarts the count, then sleeps a second and polls until a stop is
    // asked.
    int MainThreadEntryFn() override;
    // Queues a cache-flush task when the count has reached 20 s since the
    // last request, and restarts it.
    void Poll();

private:
    static int64_t NowNs();

    STStreamMgr& mrMgr;
    int64_t miLastFlushNs;
};
