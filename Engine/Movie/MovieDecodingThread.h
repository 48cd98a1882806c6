// The movie decoding thread ("CRI Decoding"): runs a decoding pass of every
// movie that starts or plays, each under its slot lock. It rests a little
// while its passes make no progress, and waits to be woken while no movie
// decodes.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUWaitableEvent.h"

class MVMovieMgr;

class MovieDecodingThread : public BUThreadImp {
public:
    static constexpr int kPriority = 17;
    static constexpr unsigned kStackSize = 0x4000;
    static constexpr int64_t kNoProgressSleepMs = 5;

    explicit MovieDecodingThread(MVMovieMgr& manager) : mManager(manager) {}

    int MainThreadEntryFn() override;
    void ClearStopRequest() { mbStopRequested.store(false); }
    // A movie decodes, or the thread must stop.
    void Wake() { mWakeEvent.Signal(); }
    uint32_t GetDecodingThreadId() const { return muiThreadId.load(); }

private:
    MVMovieMgr& mManager;
    std::atomic<uint32_t> muiThreadId{0};
    BUWaitableEvent mWakeEvent;
};
