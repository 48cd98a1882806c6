/*
 * Runs a device's I/O thread and decides when it may work. Run first waits for the concurrency
 * gate, then for a pending standard stream or a running automatic one, and calls PerformIO once
 * per pass. The semaphores are counters under m_lockSems paired with events, and an event changes
 * only when its counter crosses a threshold. Lack of I/O memory masks the automatic event alone,
 * so standard streams are still served.
 */
#include "StreamManager/CSeIOThread.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADSndHooks.h"

void CSeClientThreadAware::SetBlockedStatus()
{
    // The event is created on first use and cleared on later ones, so a signal from an earlier
    // operation cannot end the next wait. This must run before WaitForIOCompletion.
    if (!m_bEventMade) {
        m_eventBlock.Initialize(true);
        m_bEventMade = true;
    } else {
        m_eventBlock.ClearSignal();
    }
    m_bIsBlocked = true;
    m_bIsWaiting = true;
}

SERESULT CSeIOThread::Init(const SeThreadProperties& properties)
{
    m_eventIOThreadStop.Initialize(true);
    m_eventMaxIOGate.Initialize(true);
    m_eventStdSem.Initialize(true);
    m_eventAutoSem.Initialize(true);
    // Set before the steps that can fail, so Term finalizes the events even if the thread never
    // started.
    m_bEventsMade = true;
    // Nothing is in flight yet, so the gate starts open; the two stream events wait for their
    // first stream.
    m_eventMaxIOGate.Signal();
    m_cPendingStdStms = 0;
    m_cRunningAutoStms = 0;
    m_bDoWaitMemoryChange = false;
    m_uNumConcurrentIO = 0;
    m_pStack = SE::AllocHook(properties.uStackSize);
    if (m_pStack == nullptr)
        return SE_Fail;
    // The thread is given the top of its stack, the end address of the allocation.
    const uintptr_t top = reinterpret_cast<uintptr_t>(m_pStack) + properties.uStackSize;
    if (m_threadIO
            .TryStart(&CSeIOThread::IOSchedThread, this, top, properties.uStackSize, properties.nPriority,
                      nn::os::kDefaultCore)
            .IsFailure()) {
        SE::FreeHook(m_pStack);
        m_pStack = nullptr;
        return SE_Fail;
    }
    m_bThreadStarted = true;
    return SE_Success;
}

void CSeIOThread::Term()
{
    if (m_bThreadStarted) {
        m_eventIOThreadStop.Signal();
        // Run returns only after ClearStreams succeeds, so this can block until the last stream is
        // gone. The stack and events must outlive the thread and are released after it.
        m_threadIO.Join();
        m_threadIO.Finalize();
        SE::FreeHook(m_pStack);
        m_pStack = nullptr;
        m_bThreadStarted = false;
    }
    if (m_bEventsMade) {
        m_eventIOThreadStop.Finalize();
        m_eventStdSem.Finalize();
        m_eventAutoSem.Finalize();
        m_eventMaxIOGate.Finalize();
        m_bEventsMade = false;
    }
    m_cPendingStdStms = 0;
    m_cRunningAutoStms = 0;
}

void CSeIOThread::IOSchedThread(void* arg)
{
    static_cast<CSeIOThread*>(arg)->Run();
}

uint32_t CSeIOThread::InFlight()
{
    BUScopedLock guard(m_lockSems);
    return m_uNumConcurrentIO;
}

void CSeIOThread::Run()
{
    OnThreadStart();
    nn::os::Event* const stopOrGate[] = {&m_eventIOThreadStop, &m_eventMaxIOGate};
    nn::os::Event* const stopOrSems[] = {&m_eventIOThreadStop, &m_eventStdSem, &m_eventAutoSem};
    constexpr int kStop = 0;
    for (;;) {
        if (nn::os::Event::WaitAny(stopOrGate, 2) != kStop && nn::os::Event::WaitAny(stopOrSems, 3) != kStop) {
            // The second wait may have been long, so the count is checked again before new work
            // starts.
            if (InFlight() < m_uMaxConcurrentIO)
                PerformIO();
            continue;
        }
        // Stopping: the stop event stays signalled, so this repeats until
        // every stream is gone (their transfers must all come back first).
        if (ClearStreams())
            return;
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kClearRetryMs));
    }
}

void CSeIOThread::StdSemIncr()
{
    BUScopedLock guard(m_lockSems);
    // Only the step from 0 to 1 signals; further streams find the event already set.
    if (++m_cPendingStdStms == 1)
        m_eventStdSem.Signal();
}

void CSeIOThread::StdSemDecr()
{
    BUScopedLock guard(m_lockSems);
    BU_ASSERT(m_cPendingStdStms > 0, "a standard stream leaves the semaphore it entered");
    if (--m_cPendingStdStms == 0)
        m_eventStdSem.ClearSignal();
}

void CSeIOThread::AutoSemIncr()
{
    BUScopedLock guard(m_lockSems);
    // While memory is short the stream is only counted, and NotifyMemChange signals for it later.
    if (++m_cRunningAutoStms == 1 && !m_bDoWaitMemoryChange)
        m_eventAutoSem.Signal();
}

void CSeIOThread::AutoSemDecr()
{
    BUScopedLock guard(m_lockSems);
    BU_ASSERT(m_cRunningAutoStms > 0, "an automatic stream leaves the semaphore it entered");
    if (--m_cRunningAutoStms == 0)
        m_eventAutoSem.ClearSignal();
}

void CSeIOThread::NotifyMemIdle()
{
    // Takes no lock itself: CreateMemViewAuto calls it with m_lockSems held. The flag also keeps
    // AutoSemIncr from signalling again.
    m_bDoWaitMemoryChange = true;
    if (m_cRunningAutoStms > 0)
        m_eventAutoSem.ClearSignal();
}

void CSeIOThread::NotifyMemChange()
{
    if (!m_bDoWaitMemoryChange)
        return;
    m_bDoWaitMemoryChange = false;
    if (m_cRunningAutoStms > 0)
        m_eventAutoSem.Signal();
}

bool CSeIOThread::IsWaitingForMemory()
{
    BUScopedLock guard(m_lockSems);
    return m_bDoWaitMemoryChange;
}

void CSeIOThread::IncrementIOCount()
{
    BUScopedLock guard(m_lockSems);
    // With a maximum of 4, the fourth operation closes the gate.
    if (++m_uNumConcurrentIO >= m_uMaxConcurrentIO)
        m_eventMaxIOGate.ClearSignal();
}

void CSeIOThread::DecrementIOCount()
{
    BUScopedLock guard(m_lockSems);
    BU_ASSERT(m_uNumConcurrentIO > 0, "a transfer ends that was counted");
    // Only the drop from the maximum reopens the gate, from 4 to 3 for a maximum of 4; below that
    // it is open already.
    if (--m_uNumConcurrentIO == m_uMaxConcurrentIO - 1)
        m_eventMaxIOGate.Signal();
}

void CSeIOThread::WaitForIOCompletion(CSeClientThreadAware* client)
{
    client->m_eventBlock.Wait();
}

void CSeIOThread::SignalIOCompleted(CSeClientThreadAware* client)
{
    // The flag is cleared before the signal, so the woken client no longer finds itself marked as
    // blocked.
    client->m_bIsBlocked = false;
    client->m_eventBlock.Signal();
}
