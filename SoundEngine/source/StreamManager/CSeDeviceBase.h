// A streaming device: its I/O thread, the list of its stream tasks (newest
// first), its I/O memory and memory views, and the hook it reads through.
// The blocking and deferred lined-up devices differ in how a transfer is
// performed.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "StreamManager/CSeIOMemMgr.h"
#include "StreamManager/CSeIOThread.h"
#include "StreamManager/ISeStreamMgr.h"

class CSeLowLevelTransfer;
class CSeStmTask;
namespace SE {
class ISeAutoStream;
class ISeStdStream;
} // namespace SE

class CSeDeviceBase : public CSeIOThread {
public:
    // The largest number of transfers in flight a deferred device may allow.
    static constexpr uint32_t kMaxConcurrentIOLimit = 1024;

    CSeDeviceBase() = default;
    ~CSeDeviceBase() override = default;

    virtual SERESULT Init(const SeDeviceSettings& settings, uint32_t deviceID, ISeLowLevelIOHook* hook);
    // Stops the thread, gives everything back and frees the device.
    virtual void Destroy() = 0;
    // A new task holding the descriptor, or null (the descriptor stays the
    // caller's then).
    virtual CSeStmTask* CreateStd(SeFileDesc* fileDesc, SeOpenMode openMode, SE::ISeStdStream*& out) = 0;
    virtual CSeStmTask* CreateAuto(SeFileDesc* fileDesc, uint32_t cacheFileID, const SeAutoStmHeuristics& heuristics,
                                   SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out) = 0;

    void AddTask(CSeStmTask* task);
    // Frees the finished tasks; with kill, also kills the live stream ready
    // for I/O with the lowest priority below the given one.
    void ForceCleanup(bool kill, SePriority priority);

    // The scheduler, under the task-list lock: the most urgent stream that
    // requires scheduling, or null.
    CSeStmTask* SchedulerFindNextTask(float& outDeadline);
    CSeStmTask* ScheduleStdStmOnly(float& outDeadline);

    // With m_lockSems held.
    CSeStmMemView* PopView();
    void PushView(CSeStmMemView* view);
    // Releases the view's I/O block and returns the view to the pool.
    void ReleaseViewAndBlock(CSeStmMemView* view);

    CSeIOMemMgr& IOMem() { return m_mgrMemIO; }
    ISeLowLevelIOHook* GetHook() const { return m_pLowLevelHook; }
    uint32_t GetGranularity() const { return m_uGranularity; }
    float GetTargetAutoStmBufferLength() const { return m_fTargetAutoStmBufferLength; }
    uint32_t GetDeviceID() const { return m_deviceID; }
    // The tick of the last scheduling pass (I/O thread).
    int64_t GetTime() const { return m_time.load(std::memory_order_relaxed); }
    // Milliseconds between two ticks.
    static float TicksToMs(int64_t ticks);
    uint32_t TaskCount();

protected:
    bool ClearStreams() override;
    void OnThreadStart() override;
    // Allocates count views in one block and pools them.
    SERESULT AllocViews(uint32_t count);
    // What both devices give back on destruction.
    void TermBase();
    // Task memory from the stream manager pool, with one forced cleanup
    // and retry when the pool is exhausted.
    void* AllocTask(uint32_t size, SePriority priority);

    // Written by the I/O thread, read by clients starting streams.
    std::atomic<int64_t> m_time{0};
    // Guards m_listTasks (links, membership), m_pTaskInIO and the
    // scheduler's walk.
    BUCriticalSection m_lockTasksList;
    CSeStmTask* m_listTasks = nullptr;
    // The task a blocking device serves outside the list lock: no cleanup
    // frees it until its transfer is done.
    CSeStmTask* m_pTaskInIO = nullptr;
    CSeIOMemMgr m_mgrMemIO;
    ISeLowLevelIOHook* m_pLowLevelHook = nullptr;
    uint32_t m_uGranularity = 0;
    float m_fTargetAutoStmBufferLength = 0.0f;
    uint32_t m_deviceID = 0;
    CSeStmMemView* m_poolStmMemView = nullptr;
    CSeStmMemView* m_pStmMemViewMem = nullptr;

private:
    // Unlinks and frees the task when it is dead and can be destroyed: the
    // next task of the walk, and whether it was freed.
    bool FreeIfDead(CSeStmTask*& prev, CSeStmTask*& task);
    CSeStmTask* FindNext(bool stdOnly, float& outDeadline);
};
