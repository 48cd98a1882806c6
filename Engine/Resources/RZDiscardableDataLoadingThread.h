// The discardable-data loader ("Discardable Data Loader"): serves load,
// unload and refresh requests of discardable resources from four queues,
// the most urgent first, reading from the packages' own file streams; gives
// the registered loading managers their turn at each level; closes package
// streams left idle. A language change is served on this thread too: the
// requester sets kStateLanguageChange and wakes it; the thread reloads the
// packages' and sound banks' language data and raises the engine's
// language-switch-done flag.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUWaitableEvent.h"
#include "Engine/Resources/RZResDiscardablePriority.h"
#include "Engine/Resources/RZResourceDiscardableWithOffset.h"
#include "Engine/Streaming/STIOStream.h"

class BUStream;
class PKPackage;
class RZLoadingManager;
class RZResource;
class RZResourceMgrBC;

// Level 0 (least urgent) to 3 gives stream priority 10 to 40; any other
// value gives 20.
STIOStream::Priorities_e ResDiscardablePriorityToStreamPriority(RZResDiscardablePriority_e priority);

class RZDiscardableDataLoadingThread : public BUThreadImp {
public:
    static constexpr uint32_t kStateLanguageChange = 0x4;
    static constexpr int kPriority = 16;
    static constexpr unsigned kStackSize = 0x18000;
    static constexpr unsigned kWorkBufferSize = 0x8000;
    static constexpr unsigned kQueueCapacity = 256;
    static constexpr unsigned kQueueGrowth = 64;
    static constexpr float kIdleStreamSeconds = 5.0f;
    static constexpr unsigned int kNoPackage = 0xFFFF;
    static constexpr uint32_t kNoOffset = 0xFFFFFFFFu;
    // Message sent when discardable data cannot be read.
    static constexpr unsigned int kMsgDataMissing = 126;

    explicit RZDiscardableDataLoadingThread(RZResourceMgrBC& manager) : mManager(manager) {}
    ~RZDiscardableDataLoadingThread() override;

    void Start();
    // Wakes the thread: every frame, and after a language change request.
    void Wake() { mWakeEvent.Signal(); }
    void Signal() { mWakeEvent.Signal(); }
    void Stop();
    int MainThreadEntryFn() override;

    // Queues a request; a pending request of another kind is replaced.
    void AddResToProcess(RZResourceDiscardableWithOffset& entry, RZResDiscardablePriority_e priority,
                         unsigned int startFrame);
    // Entries of the level done, plus the loading managers' work.
    unsigned int ProcessPriority(RZResDiscardablePriority_e priority);
    bool ProcessLoad(RZResourceDiscardableWithOffset& entry);
    bool ProcessRefresh(RZResourceDiscardableWithOffset& entry);
    // The package with one more stream user and its stream locked, or null;
    // retry tells a package that exists but cannot be used yet.
    PKPackage* AcquirePackage(unsigned int index, bool& retry);
    void ReleasePackage(PKPackage* package);
    void ClosePackageStream(unsigned int index);
    // Reads one resource's data at the entry's offset. False when it is
    // missing or could not be read whole (flag 0x4 then set, nothing kept).
    bool LoadDiscardableData(BUStream& stream, RZResourceDiscardableWithOffset* entry, PKPackage* package,
                             bool loading);
    // Drops every queued request of a resource about to be deleted.
    void PurgeResource(const RZResource* resource);

    void AddLoadingManager(RZLoadingManager* manager);
    void RemoveLoadingManager(RZLoadingManager* manager);
    BUCriticalSection& GetLoadingManagerLock();

    unsigned int GetQueueCount(RZResDiscardablePriority_e priority) const;
    RZResourceDiscardableWithOffset GetQueued(RZResDiscardablePriority_e priority, unsigned int index) const;
    unsigned int GetLastPackage() const { return muiLastPackage; }

    std::atomic<uint32_t> muiState{0};

private:
    using Queue = BUArray<RZResourceDiscardableWithOffset>;

    static uint32_t PendingBit(uint8_t kind);
    void ClearQueuedEntry(const RZResource* resource);
    void Insert(Queue& queue, const RZResourceDiscardableWithOffset& entry);
    void RunUrgentLevels(RZResDiscardablePriority_e priority);
    void WaitForPackageLoading(RZResDiscardablePriority_e priority);
    unsigned int RunLoadingManagers(RZResDiscardablePriority_e priority, bool busy);
    bool TakeQueue(RZResDiscardablePriority_e priority, Queue& taken);
    bool ProcessEntry(RZResourceDiscardableWithOffset& entry);
    bool ProcessUnload(RZResourceDiscardableWithOffset& entry);
    void Requeue(const RZResourceDiscardableWithOffset& entry);
    void SwitchLastPackage(unsigned int index);
    bool OpenPackageFile(PKPackage* package, const RZResourceDiscardableWithOffset& entry);
    void CloseIdleStreams();
    void ServeLanguageChange();

    RZResourceMgrBC& mManager;
    Queue maQueues[RZ_DISCARDABLE_PRIORITY_COUNT] = {
        {kQueueCapacity, kQueueGrowth, false},
        {kQueueCapacity, kQueueGrowth, false},
        {kQueueCapacity, kQueueGrowth, false},
        {kQueueCapacity, kQueueGrowth, false},
    };
    // Guards the four request queues and the resources' pending bits.
    mutable BUCriticalSection mQueueLock;
    unsigned int muiLastPackage = 0;
    BUWaitableEvent mWakeEvent;
    // Guards the loading-manager list; the package manager holds it, before
    // the reference-request thread's lock, while it deletes packages.
    BUCriticalSection mLoadingManagerLock;
    RZLoadingManager* mpLoadingManagers = nullptr;
    int64_t miIdleCheckTick = 0;
    bool mbStarted = false;
};
