// Thread records: the start function that builds one on every engine
// thread's stack, and the static records of threads the engine did not start.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Multithread/MTThreadData.h"

class BUThread;

class MTThreadMgr {
public:
    static constexpr uint32_t kStaticThreadDataCount = 8;

    // Start function of every engine thread: builds the thread's record on
    // its stack, runs the thread function, then releases the record.
    static int ThreadDataThreadStart(BUThread* thread);
    // Hands the calling thread one of the static records (made its record,
    // heap 0 pushed). Once all of them are taken, a thread gets a record of
    // its own that lives as long as the thread.
    static MTThreadData* GetStaticThreadData();
    // Pops one heap-stack entry of the caller's record.
    static void ReleaseThreadData();
    // The caller's record, a static one made on first use for a foreign
    // thread.
    static MTThreadData* GetThreadData();
    // The caller's work buffer, in its record.
    static MMWorkBuffer& GetWorkBuffer() { return GetThreadData()->mWorkBuffer; }
    // Number of records handed out to foreign threads so far.
    static uint32_t GetStaticThreadDataCount();

private:
    static MTThreadData* BuildStaticThreadData();

    // Guards the static records and their count.
    static BUCriticalSection mThreadDataCS;
    static MTThreadData mStaticThreadData[kStaticThreadDataCount];
    static uint32_t muiThreadDataCount;
};
