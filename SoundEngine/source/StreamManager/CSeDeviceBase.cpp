/*
 * Holds what streaming devices share: the task list, the pool of memory views and the choice of
 * the next task to serve. Tasks enter through AddTask and are freed by the walks over the list, in
 * ForceCleanup, ClearStreams and the scheduler, once they are dead, not in I/O and ready to be
 * destroyed. Those walks hold m_lockTasksList and take each task's status lock inside it, so code
 * that holds a status lock must not then ask for the list lock.
 */
#include "StreamManager/CSeDeviceBase.h"

#include <atomic>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "StreamManager/CSeStmTask.h"
#include "StreamManager/CSeStreamMgr.h"

namespace {

// Stream ids of every device of the process.
std::atomic<uint32_t> suiNextStreamID{0};
// Ticks per millisecond before the sound engine sets its own ratio.
constexpr float kDefaultFreqRatio = 268111.0f;

} // namespace

float CSeDeviceBase::TicksToMs(int64_t ticks)
{
    // Before the engine sets its ratio, 536222 ticks give 536222 / 268111 = 2 ms.
    const float ratio = SE::g_fFreqRatio > 0.0f ? SE::g_fFreqRatio : kDefaultFreqRatio;
    return float(ticks) / ratio;
}

SERESULT CSeDeviceBase::Init(const SeDeviceSettings& settings, uint32_t deviceID, ISeLowLevelIOHook* hook)
{
    // Only a deferred device has its number of concurrent transfers checked, and a negative target
    // length passes when there is no I/O memory to buffer in.
    const bool deferred = (settings.uSchedulerTypeFlags & SE_SCHEDULER_BLOCKING) == 0;
    if (settings.uGranularity == 0 || (settings.uIOMemorySize != 0 && settings.fTargetAutoStmBufferLength < 0.0f) ||
        (deferred && (settings.uMaxConcurrentIO < 1 || settings.uMaxConcurrentIO > kMaxConcurrentIOLimit)))
        return SE_InvalidParameter;
    m_pLowLevelHook = hook;
    m_uGranularity = settings.uGranularity;
    m_fTargetAutoStmBufferLength = settings.fTargetAutoStmBufferLength;
    m_uMaxConcurrentIO = settings.uMaxConcurrentIO;
    m_deviceID = deviceID;
    if (m_mgrMemIO.Init(settings) != SE_Success)
        return SE_Fail;
    return CSeIOThread::Init(settings.threadProperties);
}

void CSeDeviceBase::OnThreadStart()
{
    // Without this GetTime would return 0 until the first scheduling pass, and waits measured from
    // that would come out far too long.
    m_time.store(nn::os::Tick::GetSystemCurrent().GetValue(), std::memory_order_relaxed);
}

SERESULT CSeDeviceBase::AllocViews(uint32_t count)
{
    m_pStmMemViewMem = static_cast<CSeStmMemView*>(
        SE::MemoryMgr::Malloc(CSeStreamMgr::m_streamMgrPoolId, count * sizeof(CSeStmMemView)));
    if (m_pStmMemViewMem == nullptr)
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        CSeStmMemView* view = new (&m_pStmMemViewMem[i]) CSeStmMemView;
        view->m_bCachedAlloc = true;
        view->pNextView = m_poolStmMemView;
        m_poolStmMemView = view;
    }
    return SE_Success;
}

void CSeDeviceBase::TermBase()
{
    // The thread goes first because it uses the views and the I/O memory freed below.
    CSeIOThread::Term();
    SE::MemoryMgr::Free(CSeStreamMgr::m_streamMgrPoolId, m_pStmMemViewMem);
    m_pStmMemViewMem = nullptr;
    m_poolStmMemView = nullptr;
    m_mgrMemIO.Term();
}

CSeStmMemView* CSeDeviceBase::PopView()
{
    CSeStmMemView* view = m_poolStmMemView;
    if (view != nullptr) {
        m_poolStmMemView = view->pNextView;
        view->pNextView = nullptr;
    }
    return view;
}

void CSeDeviceBase::PushView(CSeStmMemView* view)
{
    // The block pointer is cleared, not released, so a view that holds an I/O block must go
    // through ReleaseViewAndBlock.
    view->pNextView = m_poolStmMemView;
    view->pNextObserver = nullptr;
    view->m_pOwner = nullptr;
    view->m_pBlock = nullptr;
    view->m_uOffsetInBlock = 0;
    view->m_eStatus = TransferStatus_Ready;
    m_poolStmMemView = view;
}

void CSeDeviceBase::ReleaseViewAndBlock(CSeStmMemView* view)
{
    m_mgrMemIO.ReleaseBlock(view->m_pBlock);
    PushView(view);
}

void* CSeDeviceBase::AllocTask(uint32_t size, SePriority priority)
{
    const SeMemPoolId pool = CSeStreamMgr::m_streamMgrPoolId;
    void* memory = SE::MemoryMgr::Malloc(pool, size);
    if (memory != nullptr)
        return memory;
    CSeStreamMgr::ForceCleanup(this, priority);
    return SE::MemoryMgr::Malloc(pool, size);
}

void CSeDeviceBase::AddTask(CSeStmTask* task)
{
    BUScopedLock guard(m_lockTasksList);
    // fetch_add returns the old value, so the first stream of the process gets id 1.
    task->SetStreamID(suiNextStreamID.fetch_add(1) + 1);
    task->pNextLightItem = m_listTasks;
    m_listTasks = task;
}

uint32_t CSeDeviceBase::TaskCount()
{
    BUScopedLock guard(m_lockTasksList);
    uint32_t count = 0;
    for (CSeStmTask* task = m_listTasks; task != nullptr; task = task->pNextLightItem)
        ++count;
    return count;
}

bool CSeDeviceBase::FreeIfDead(CSeStmTask*& prev, CSeStmTask*& task)
{
    bool dead = false;
    {
        // The status lock is dropped before CanBeDestroyed, which may take it itself, and before
        // the delete, which destroys it.
        BUScopedLock status(task->m_lockStatus);
        dead = !task->IsAlive();
    }
    if (!dead || task == m_pTaskInIO || !task->CanBeDestroyed()) {
        // A kept task becomes prev; after a free prev stays, since it now links to the next task.
        // The walk has moved on in both cases, so callers must not advance again.
        prev = task;
        task = task->pNextLightItem;
        return false;
    }
    CSeStmTask* next = task->pNextLightItem;
    (prev != nullptr ? prev->pNextLightItem : m_listTasks) = next;
    SeDelete(CSeStreamMgr::m_streamMgrPoolId, task);
    task = next;
    return true;
}

void CSeDeviceBase::ForceCleanup(bool kill, SePriority priority)
{
    BUScopedLock guard(m_lockTasksList);
    CSeStmTask* lowest = nullptr;
    CSeStmTask* prev = nullptr;
    CSeStmTask* task = m_listTasks;
    while (task != nullptr) {
        CSeStmTask* current = task;
        if (FreeIfDead(prev, task))
            continue;
        if (!kill)
            continue;
        BUScopedLock status(current->m_lockStatus);
        // Equal priority is spared: for a given 40, of streams at 50, 40, 30 and 20 the one at 20
        // is chosen.
        if (current->IsReadyForIO() && current->GetPriority() < priority &&
            (lowest == nullptr || current->GetPriority() < lowest->GetPriority()))
            lowest = current;
    }
    if (lowest != nullptr)
        lowest->Kill();
}

bool CSeDeviceBase::ClearStreams()
{
    BUScopedLock guard(m_lockTasksList);
    CSeStmTask* prev = nullptr;
    CSeStmTask* task = m_listTasks;
    while (task != nullptr) {
        CSeStmTask* current = task;
        if (FreeIfDead(prev, task))
            continue;
        bool alive = false;
        {
            BUScopedLock status(current->m_lockStatus);
            alive = current->IsAlive();
        }
        if (alive)
            current->Kill();
    }
    // A task killed in this pass can still be linked, so the caller has to call again until the
    // list is empty.
    return m_listTasks == nullptr;
}

CSeStmTask* CSeDeviceBase::SchedulerFindNextTask(float& outDeadline)
{
    BUScopedLock guard(m_lockTasksList);
    m_time.store(nn::os::Tick::GetSystemCurrent().GetValue(), std::memory_order_relaxed);
    // Automatic streams need I/O memory for their buffers, so while the device waits for memory
    // only standard streams compete.
    return FindNext(IsWaitingForMemory(), outDeadline);
}

CSeStmTask* CSeDeviceBase::ScheduleStdStmOnly(float& outDeadline)
{
    BUScopedLock guard(m_lockTasksList);
    return FindNext(true, outDeadline);
}

// One walk, newest first. Streams that require scheduling come before ready
// streams that do not; among equals a deadline of 0 means "as soon as
// possible": a higher priority wins, then any stream with a deadline loses
// to it, then the one that waited longer; otherwise the smaller deadline.
CSeStmTask* CSeDeviceBase::FindNext(bool stdOnly, float& outDeadline)
{
    CSeStmTask* candidate = nullptr;
    float deadline = 0.0f;
    bool needed = false;
    SePriority priority = 0;
    float waited = 0.0f;
    CSeStmTask* prev = nullptr;
    CSeStmTask* task = m_listTasks;
    while (task != nullptr) {
        CSeStmTask* t = task;
        if (FreeIfDead(prev, task))
            continue;
        if (stdOnly && t->IsAutoStream())
            continue;
        BUScopedLock status(t->m_lockStatus);
        if (!t->IsReadyForIO())
            continue;
        // Under stdOnly a ready standard stream counts as needed, otherwise the final return could
        // turn it into null.
        const bool tNeeded = t->RequiresScheduling() || stdOnly;
        const float f = t->EffectiveDeadline();
        const SePriority tPriority = t->GetPriority();
        const float tWaited = TicksToMs(GetTime() - t->GetIOStartTime());
        bool wins = candidate == nullptr || (!needed && tNeeded);
        if (!wins && (!needed || tNeeded)) {
            if (f == 0.0f) {
                // Against a candidate at 0 with priority 50 that waited 10 ms, another at 0 and
                // priority 50 wins after 12 ms, while one at priority 40 loses however long it
                // waited.
                wins = tPriority > priority || deadline > 0.0f || (tPriority == priority && tWaited > waited);
            } else {
                wins = f < deadline;
            }
        }
        if (!wins)
            continue;
        candidate = t;
        deadline = f;
        needed = tNeeded;
        priority = tPriority;
        waited = tWaited;
    }
    outDeadline = deadline;
    // A stream that is ready but does not require scheduling gives null, though outDeadline still
    // holds its deadline.
    return needed ? candidate : nullptr;
}
