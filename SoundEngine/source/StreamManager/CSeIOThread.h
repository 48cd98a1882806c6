// The I/O thread of a streaming device, and what a stream needs to block its
// client until a transfer is done. Streams say that they need data through
// two counting semaphores (standard and automatic streams), each a counter
// with a manual-reset event signalled while it is above 0; a third event is
// signalled while fewer than the maximum transfers are in flight, a fourth
// stops the thread. The thread performs one transfer per wake-up.
//
// Lock order of a device: task-list lock, then a stream's status lock, then
// m_lockSems.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Audio2/ADSndIOHooks.h"
#include "nn/os.h"

// A stream whose client may wait for its transfers.
class CSeClientThreadAware {
public:
    CSeClientThreadAware() = default;
    CSeClientThreadAware(const CSeClientThreadAware&) = delete;
    CSeClientThreadAware& operator=(const CSeClientThreadAware&) = delete;

    // The client is about to wait: the event is made (first use) or cleared.
    // Called with the stream's status lock held.
    void SetBlockedStatus();

    nn::os::Event m_eventBlock;
    bool m_bEventMade = false;
    bool m_bIsBlocked = false;
    // From SetBlockedStatus until the client is back from its wait: the
    // stream, which holds the event, is not freed meanwhile.
    bool m_bIsWaiting = false;
};

class CSeIOThread {
public:
    // Pause between two clearing passes of a stopping thread.
    static constexpr int64_t kClearRetryMs = 100;

    CSeIOThread() = default;
    virtual ~CSeIOThread() = default;
    CSeIOThread(const CSeIOThread&) = delete;
    CSeIOThread& operator=(const CSeIOThread&) = delete;

    SERESULT Init(const SeThreadProperties& properties);
    // Stops the thread (it clears its streams first) and closes the events.
    void Term();

    void StdSemIncr();
    void StdSemDecr();
    void AutoSemIncr();
    void AutoSemDecr();
    // Both with m_lockSems held: no I/O block was free / one was released.
    void NotifyMemIdle();
    void NotifyMemChange();
    void IncrementIOCount();
    void DecrementIOCount();
    bool IsWaitingForMemory();

    static void WaitForIOCompletion(CSeClientThreadAware* client);
    // The stream's status lock is held.
    static void SignalIOCompleted(CSeClientThreadAware* client);

    // Guards the counters below, and the device's I/O memory, memory-view
    // pool and transfer pool.
    BUCriticalSection m_lockSems;

protected:
    // One transfer, when the scheduler finds a stream.
    virtual void PerformIO() = 0;
    // Kills the live streams and frees the dead ones: true when none is left.
    virtual bool ClearStreams() = 0;
    virtual void OnThreadStart() = 0;

    uint32_t m_uMaxConcurrentIO = 0;

private:
    static void IOSchedThread(void* arg);
    void Run();
    uint32_t InFlight();

    nn::os::Thread m_threadIO;
    void* m_pStack = nullptr;
    bool m_bThreadStarted = false;
    bool m_bEventsMade = false;
    nn::os::Event m_eventIOThreadStop;
    nn::os::Event m_eventMaxIOGate;
    nn::os::Event m_eventStdSem;
    nn::os::Event m_eventAutoSem;
    int32_t m_cPendingStdStms = 0;
    int32_t m_cRunningAutoStms = 0;
    bool m_bDoWaitMemoryChange = false;
    uint32_t m_uNumConcurrentIO = 0;
};
