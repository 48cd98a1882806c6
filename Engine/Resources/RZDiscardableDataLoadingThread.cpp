/*
 * Runs the loader thread and its request queues. AddResToProcess files entries under mQueueLock;
 * the thread, once woken, moves a whole level's queue into a local array and works through it
 * without that lock. Before each entry it drains the more urgent levels by recursion and offers
 * the loading managers a turn. Entries are dispatched by kind, reads going through a package that
 * AcquirePackage pins and locks, and an entry that cannot be done yet is queued again. A queued
 * entry owns one reference to its resource, which moves with it into the batch and is released
 * after processing.
 */
#include "Engine/Resources/RZDiscardableDataLoadingThread.h"

#include <nn/os.h>

#include <cstring>

#include "BaseUtils/3ds/BUTimer.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZLoadingManager.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgrBC.h"

namespace {

using Entry = RZResourceDiscardableWithOffset;

constexpr uint32_t kCachePriority = 100;

void SleepMs(int ms)
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(ms));
}

bool IsBank(unsigned int type)
{
    return type == CM_RESOURCE_AUDIO_BANK || type == CM_RESOURCE_AUDIO_BANK_CUTSCENE;
}

// The type test alone justifies the cast, so IsDiscardableType may accept only types whose class
// derives from RZResourceDiscardable.
RZResourceDiscardable* AsDiscardable(RZResource* resource)
{
    if (resource == nullptr || !RZResourceDiscardable::IsDiscardableType(resource->GetType()))
        return nullptr;
    return static_cast<RZResourceDiscardable*>(resource);
}

GEEngineMgrBC* Engine()
{
    return RZResourceMgrBC::smpEngine != nullptr ? RZResourceMgrBC::smpEngine : gpEngineMgrPtr;
}

uint32_t EngineFrame()
{
    const GEEngineMgrBC* engine = Engine();
    return engine != nullptr ? engine->GetFrameCounter() : 0;
}

// Closes the package's file, if open, under its stream lock.
void CloseOpenStream(PKPackage* package)
{
    BUScopedLock lock(package->GetStreamLock());
    if (STIOStream* stream = package->GetStream(); stream != nullptr && stream->GetFile() != nullptr)
        stream->Close();
}

} // namespace

STIOStream::Priorities_e ResDiscardablePriorityToStreamPriority(RZResDiscardablePriority_e priority)
{
    switch (priority) {
    case RZ_DISCARDABLE_PRIORITY_LOWEST:
        return STIOStream::PRIORITY_10;
    case RZ_DISCARDABLE_PRIORITY_HIGH:
        return STIOStream::PRIORITY_30;
    case RZ_DISCARDABLE_PRIORITY_HIGHEST:
        return STIOStream::PRIORITY_40;
    default:
        return STIOStream::PRIORITY_20;
    }
}

// The thread uses members that are destroyed before the base class, so it has to be joined here.
RZDiscardableDataLoadingThread::~RZDiscardableDataLoadingThread()
{
    if (mbStarted)
        Stop();
}

void RZDiscardableDataLoadingThread::Start()
{
    if (mbStarted)
        return;
    // Cleared before Create, or a thread started again after a Stop would leave at its first
    // check.
    mbStopRequested.store(false);
    mbStarted = true;
    Create(kPriority, kStackSize + BUThreadBC::GetExtraStackSize(), "Discardable Data Loader");
}

void RZDiscardableDataLoadingThread::Stop()
{
    GECallTrace::Record("RZDiscardableDataLoadingThread::Stop");
    if (!mbStarted)
        return;
    // The request goes before the signal, so the woken thread finds it. The join may take a while:
    // a batch already taken is worked to its end.
    RequestStop();
    mWakeEvent.Signal();
    JoinThread();
    mbStarted = false;
}

int RZDiscardableDataLoadingThread::MainThreadEntryFn()
{
    MTThreadData* data = MTThreadMgr::GetThreadData();
    data->mWorkBuffer.Init(kWorkBufferSize);
    miIdleCheckTick = nn::os::Tick::GetSystemCurrent().GetValue();
    // Stop and language change requests are made before the signal: one
    // whose signal the clear erased is seen by the checks that follow it,
    // before the thread waits.
    for (;;) {
        mWakeEvent.Clear();
        if (IsStopRequested())
            break;
        if ((muiState.load() & kStateLanguageChange) == 0)
            mWakeEvent.Wait();
        if (IsStopRequested())
            break;
        CloseIdleStreams();
        if ((muiState.load() & kStateLanguageChange) != 0) {
            ServeLanguageChange();
            continue;
        }
        // Level 0 runs the levels above it too, so this loop serves all four. Postponed entries do
        // not count as work, so they wait for the next wake instead of keeping the loop turning.
        while (ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST) != 0) {
        }
        if (muiLastPackage != 0)
            ClosePackageStream(muiLastPackage);
        muiLastPackage = 0;
    }
    data->mWorkBuffer.Release();
    return 0;
}

// Every 5 s: the streams of packages not loading whose file has been open
// and unused for more than 5 s are closed. Each package is held by a stream
// user while it is looked at, so that it cannot be deleted meanwhile.
void RZDiscardableDataLoadingThread::CloseIdleStreams()
{
    const int64_t now = nn::os::Tick::GetSystemCurrent().GetValue();
    // Scans happen only on a wake, so 5 s is the least time between two: a wake 4.9 s after the
    // last scan returns here.
    if (BUTimer::TicksToSeconds(now - miIdleCheckTick) < kIdleStreamSeconds || gpPackageMgrPtr == nullptr)
        return;
    miIdleCheckTick = now;
    for (unsigned int index = 1; index < PKPackageMgrBC::kPackageCount; ++index) {
        PKPackage* package = gpPackageMgrPtr->AcquireStreamUser(index);
        if (package == nullptr)
            continue;
        if (!package->IsLoading() && package->mfStreamAge.load(std::memory_order_relaxed) > kIdleStreamSeconds)
            CloseOpenStream(package);
        package->miStreamUsers.fetch_sub(1);
    }
}

// The packages' string tables once every load under way has read its
// chunks, then the sound banks; the main loop announces the switch when it
// sees the engine's flag.
void RZDiscardableDataLoadingThread::ServeLanguageChange()
{
    if (gpPackageMgrPtr != nullptr)
        gpPackageMgrPtr->UpdateActiveLanguage(true);
    if (gpAudioBankMgrPtr != nullptr)
        gpAudioBankMgrPtr->UpdateActiveLanguage();
    GECallTrace::Record("RZDiscardableDataLoadingThread::LanguageChange");
    // Cleared before the done flag goes up: a new request made on seeing that flag would otherwise
    // be erased here.
    muiState.fetch_and(~kStateLanguageChange);
    if (GEEngineMgrBC* engine = Engine(); engine != nullptr)
        engine->SetLanguageSwitchDone();
}

uint32_t RZDiscardableDataLoadingThread::PendingBit(uint8_t kind)
{
    switch (kind) {
    case Entry::kKindLoad:
        return RZResource::kFlagLoadPending;
    case Entry::kKindUnload:
        return RZResource::kFlagUnloadPending;
    default:
        return RZResource::kFlagRefreshPending;
    }
}

// The first queued entry of the resource, searching the levels from 0,
// loses its resource and the reference it held.
void RZDiscardableDataLoadingThread::ClearQueuedEntry(const RZResource* resource)
{
    // The caller holds mQueueLock. The slot stays with a null resource, which ProcessPriority
    // skips, so no entry has to be shifted.
    for (Queue& queue : maQueues) {
        for (unsigned int i = 0; i < queue.GetCount(); ++i) {
            if (queue[i].mpResource != resource)
                continue;
            queue[i].mpResource->Release();
            queue[i].mpResource = nullptr;
            return;
        }
    }
}

// Unloads go to the end; loads and refreshes keep each package's entries
// together, in offset order.
void RZDiscardableDataLoadingThread::Insert(Queue& queue, const Entry& entry)
{
    const unsigned int count = queue.GetCount();
    unsigned int at = count;
    if (entry.mucKind != Entry::kKindUnload) {
        bool inRun = false;
        // With package A at 10, A at 30 and B at 5 queued, A at 20 stops at the first larger
        // offset and goes second; A at 40 passes its own run and goes before B; a package without
        // a run goes last. An unload met inside a run ends it.
        for (unsigned int i = 0; i < count; ++i) {
            const bool same = queue[i].muiPackage == entry.muiPackage && queue[i].mucKind != Entry::kKindUnload;
            if (same && queue[i].muiOffset > entry.muiOffset) {
                at = i;
                break;
            }
            if (same)
                inRun = true;
            else if (inRun) {
                at = i;
                break;
            }
        }
    }
    queue.SetCount(count + 1);
    if (queue.GetCount() != count + 1)
        return;
    Entry* items = queue.GetItems();
    std::memmove(items + at + 1, items + at, (count - at) * sizeof(Entry));
    items[at] = entry;
}

void RZDiscardableDataLoadingThread::AddResToProcess(Entry& entry, RZResDiscardablePriority_e priority,
                                                     unsigned int startFrame)
{
    RZResource* resource = entry.mpResource;
    if (resource == nullptr || priority >= RZ_DISCARDABLE_PRIORITY_COUNT)
        return;
    const uint32_t bit = PendingBit(entry.mucKind);
    constexpr uint32_t kAllPending =
        RZResource::kFlagLoadPending | RZResource::kFlagUnloadPending | RZResource::kFlagRefreshPending;
    BUScopedLock lock(mQueueLock);
    const uint32_t pending = resource->GetFlags() & kAllPending;
    // A second request of the same kind is dropped: the first keeps its level and start frame,
    // even if this one is more urgent.
    if ((pending & bit) != 0) {
        return;
    }
    resource->ClearFlags(pending);
    resource->SetFlags(bit);
    // Taken before ClearQueuedEntry releases the old entry's reference, so the count cannot reach
    // zero in between.
    resource->Get();
    if (pending != 0 && entry.mucKind != Entry::kKindRefresh)
        ClearQueuedEntry(resource);
    entry.mucPriority = static_cast<uint8_t>(priority);
    entry.muiStartFrame = startFrame;
    Insert(maQueues[priority], entry);
}

void RZDiscardableDataLoadingThread::PurgeResource(const RZResource* resource)
{
    BUScopedLock lock(mQueueLock);
    for (Queue& queue : maQueues) {
        for (unsigned int i = 0; i < queue.GetCount(); ++i) {
            if (queue[i].mpResource != resource)
                continue;
            queue[i].mpResource->Release();
            queue[i].mpResource = nullptr;
        }
    }
}

// ProcessPriority starts with this same call for its own level, so level 0 reaches level 3 through
// nested calls, and level 3 ends the recursion. Repeating until a pass reports no work also serves
// requests that arrive meanwhile.
void RZDiscardableDataLoadingThread::RunUrgentLevels(RZResDiscardablePriority_e priority)
{
    if (priority + 1 >= RZ_DISCARDABLE_PRIORITY_COUNT)
        return;
    const auto next = static_cast<RZResDiscardablePriority_e>(priority + 1);
    while (ProcessPriority(next) != 0) {
    }
}

// A package being loaded keeps the stream to itself unless it waits for its
// own discardable data or loads at a level below this one.
void RZDiscardableDataLoadingThread::WaitForPackageLoading(RZResDiscardablePriority_e priority)
{
    // Polls every 10 ms and still serves the more urgent levels in between. A package whose
    // loading priority maps to level 1 holds back levels 0 and 1, while level 2 passes because 1 <
    // 2.
    while (!IsStopRequested()) {
        RunUrgentLevels(priority);
        const PKPackage* loading = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetLoadingPackage() : nullptr;
        // A package waiting for discardable data must be let through, or it and this thread would
        // wait for each other.
        if (loading == nullptr || !loading->IsLoading() ||
            (loading->GetState() & PKPackageBC::kStateWaitingDiscardable) != 0 ||
            LoadingPriorityToResDiscardablePriority(loading->meLoadingPriority) < priority)
            return;
        SleepMs(10);
    }
}

// Stops at the first manager that reports work, so the caller can look at the urgent levels again
// before the next turn. busy is false ahead of a batch and true between its entries. The lock is
// held while the managers work.
unsigned int RZDiscardableDataLoadingThread::RunLoadingManagers(RZResDiscardablePriority_e priority, bool busy)
{
    unsigned int work = 0;
    BUScopedLock lock(GetLoadingManagerLock());
    for (RZLoadingManager* manager = mpLoadingManagers; manager != nullptr && work == 0;
         manager = manager->mpNextLoadingManager)
        work = manager->ProcessPriority(priority, busy);
    return work;
}

// Moves the priority's queue into taken, its resources marked as being
// processed; false, with the queue left as it is, when taken cannot grow.
bool RZDiscardableDataLoadingThread::TakeQueue(RZResDiscardablePriority_e priority, Queue& taken)
{
    BUScopedLock lock(mQueueLock);
    Queue& queue = maQueues[priority];
    const unsigned int queued = queue.GetCount();
    taken.SetCount(queued);
    if (taken.GetCount() != queued)
        return false;
    for (unsigned int i = 0; i < queued; ++i) {
        taken[i] = queue[i];
        if (RZResource* resource = taken[i].mpResource; resource != nullptr) {
            // The processing bit goes up before the pending bits go down, so the flags do not look
            // idle in between. With the pending bits gone, a new request for this resource can be
            // queued during the work.
            resource->SetFlags(RZResource::kFlagProcessing);
            resource->ClearFlags(RZResource::kFlagLoadPending | RZResource::kFlagUnloadPending |
                                 RZResource::kFlagRefreshPending);
        }
    }
    queue.SetCount(0);
    return true;
}

// Runs the managers until they have nothing to do, then takes the queue once; requests queued at
// this level meanwhile wait for the next call. The result leaves out postponed entries and the
// work of nested urgent levels, so a caller looping until 0 does not spin on a request that is not
// ready.
unsigned int RZDiscardableDataLoadingThread::ProcessPriority(RZResDiscardablePriority_e priority)
{
    WaitForPackageLoading(priority);
    if (IsStopRequested())
        return 0;
    unsigned int count = 0;
    for (;;) {
        RunUrgentLevels(priority);
        const unsigned int work = RunLoadingManagers(priority, false);
        if (work == 0)
            break;
        count += work;
    }
    Queue taken(kQueueCapacity, kQueueGrowth, false);
    if (!TakeQueue(priority, taken))
        return count;
    const unsigned int queued = taken.GetCount();
    for (unsigned int i = 0; i < queued; ++i) {
        RunUrgentLevels(priority);
        // The managers go first and the same entry is tried again: at i = 0 the decrement wraps to
        // the largest unsigned value and the loop's increment brings it back to 0.
        if (const unsigned int work = RunLoadingManagers(priority, true); work != 0) {
            count += work;
            --i;
            continue;
        }
        Entry& entry = taken[i];
        if (entry.mpResource == nullptr)
            continue;
        // Requeue comes before the batch's reference is given up, as it still uses the resource.
        // The Release is last because it may drop the final reference.
        if (ProcessEntry(entry))
            ++count;
        else
            Requeue(entry);
        entry.mpResource->ClearFlags(RZResource::kFlagProcessing);
        entry.mpResource->Release();
    }
    return count;
}

// True means the entry is finished with, even if nothing was read; false sends it back to its
// queue. An unknown kind is dropped.
bool RZDiscardableDataLoadingThread::ProcessEntry(Entry& entry)
{
    switch (entry.mucKind) {
    case Entry::kKindLoad:
        return ProcessLoad(entry);
    case Entry::kKindRefresh:
        return ProcessRefresh(entry);
    case Entry::kKindUnload:
        return ProcessUnload(entry);
    default:
        return true;
    }
}

// Data is dropped once the resource's release frame is older than its
// deletion delay.
bool RZDiscardableDataLoadingThread::ProcessUnload(Entry& entry)
{
    RZResourceDiscardable* resource = AsDiscardable(entry.mpResource);
    if (resource == nullptr || !resource->MustUnload())
        return true;
    const int64_t frame = GRFrameCounterStandIn::Get();
    // With a delay of 3 and a release at frame 100, frame 103 still waits (100 >= 100) and frame
    // 104 drops the data, as 100 >= 101 fails.
    if (static_cast<int64_t>(resource->GetReleaseFrame()) >= frame - resource->GetDeleteDelay())
        return false;
    resource->UnloadDiscardableData();
    resource->ClearFlags(RZResource::kFlagsDataDropped);
    return true;
}

// A request not done goes back to its level; a load waiting on the package
// being loaded raises that package's loading priority to its own.
void RZDiscardableDataLoadingThread::Requeue(const Entry& entry)
{
    Entry again = entry;
    // An unload reads no file and so carries no address; other kinds take theirs afresh from the
    // resource's first reference record.
    if (entry.mucKind == Entry::kKindUnload) {
        again.muiOffset = kNoOffset;
        again.muiPackage = kNoPackage;
    } else if (const RZRef* ref = entry.mpResource->GetFirstRef(); ref != nullptr) {
        again.muiOffset = ref->muiOffset;
        again.muiPackage = ref->muiPackage;
    }
    const auto priority = static_cast<RZResDiscardablePriority_e>(entry.mucPriority);
    AddResToProcess(again, priority, entry.muiStartFrame);
    PKPackage* loading = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetLoadingPackage() : nullptr;
    if (loading == nullptr || loading->GetIndex() != entry.muiPackage)
        return;
    // A lower loading priority value is more urgent: level 3 asks for 0, level 1 for 2. The loop
    // below only lowers the value, so a wish for 2 replaces 3 but leaves 1 alone. If another
    // thread changes it first, the failed exchange reloads current and the test is repeated.
    const auto wanted = static_cast<LoadingPriorities_e>(RZ_DISCARDABLE_PRIORITY_HIGHEST - priority);
    LoadingPriorities_e current = loading->meLoadingPriority.load();
    while (wanted < current && !loading->meLoadingPriority.compare_exchange_weak(current, wanted)) {
    }
}

// The stream user is taken first, so the package cannot be deleted while its state is read or its
// lock awaited. The package being loaded is usable only while it waits for discardable data,
// another only when it is not queued. Null without retry makes the callers drop the request.
PKPackage* RZDiscardableDataLoadingThread::AcquirePackage(unsigned int index, bool& retry)
{
    retry = false;
    if (gpPackageMgrPtr == nullptr)
        return nullptr;
    PKPackage* package = gpPackageMgrPtr->AcquireStreamUser(index);
    if (package == nullptr)
        return nullptr;
    const bool current = gpPackageMgrPtr->GetLoadingPackage() == package;
    const uint32_t state = package->GetState();
    const bool usable =
        current ? (state & PKPackageBC::kStateWaitingDiscardable) != 0 : (state & PKPackageBC::kStateQueued) == 0;
    if (!usable) {
        retry = true;
        package->miStreamUsers.fetch_sub(1);
        return nullptr;
    }
    // Held until ReleasePackage, after the caller has read the package.
    package->LockStream();
    return package;
}

// Undoes AcquirePackage in reverse, so the user count keeps the package alive until its lock is
// free. The caller must not touch the package afterwards.
void RZDiscardableDataLoadingThread::ReleasePackage(PKPackage* package)
{
    package->UnlockStream();
    package->miStreamUsers.fetch_sub(1);
}

void RZDiscardableDataLoadingThread::ClosePackageStream(unsigned int index)
{
    PKPackage* package = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->AcquireStreamUser(index) : nullptr;
    if (package == nullptr)
        return;
    CloseOpenStream(package);
    package->miStreamUsers.fetch_sub(1);
}

// Moving to another package closes the former one's file, while reads that stay in one package
// keep it open; the grouping in Insert keeps such moves few. Index 0 stands for none.
void RZDiscardableDataLoadingThread::SwitchLastPackage(unsigned int index)
{
    if (muiLastPackage != 0 && muiLastPackage != index)
        ClosePackageStream(muiLastPackage);
    muiLastPackage = index;
}

// The package's stream takes the request's priority for its reads.
bool RZDiscardableDataLoadingThread::OpenPackageFile(PKPackage* package, const Entry& entry)
{
    STIOStream* stream = package->GetStream();
    if (stream == nullptr)
        return false;
    stream->SetPriority(
        ResDiscardablePriorityToStreamPriority(static_cast<RZResDiscardablePriority_e>(entry.mucPriority)));
    package->mfStreamAge.store(0.0f, std::memory_order_relaxed);
    if (stream->GetFile() != nullptr)
        return true;
    const PKPackageInfo* info = gpPackageMgrPtr->GetPackageInfo(package->GetIndex());
    if (info == nullptr)
        return false;
    return stream->OpenStream(info->szFileName, STStreamMgrBC::kOpenRead, true, STIOStream::kAnyWorker, kCachePriority,
                              nullptr, 0, STIOStream::kUnknownSize);
}

bool RZDiscardableDataLoadingThread::ProcessLoad(Entry& entry)
{
    bool retry = false;
    PKPackage* package = AcquirePackage(entry.muiPackage, retry);
    if (package == nullptr)
        return !retry;
    RZResourceDiscardable* resource = AsDiscardable(entry.mpResource);
    if (resource != nullptr && resource->MustLoad()) {
        SwitchLastPackage(entry.muiPackage);
        const bool read =
            OpenPackageFile(package, entry) && LoadDiscardableData(*package->GetStream(), &entry, package, false);
        if (!read)
            mManager.ReportMissingData(resource);
        resource->SetFlags(RZResource::kFlagDataInMemory);
    }
    ReleasePackage(package);
    return true;
}

bool RZDiscardableDataLoadingThread::ProcessRefresh(Entry& entry)
{
    // False puts the refresh back in its queue: with a start frame of 120 it waits at 119 and runs
    // at 120. Loads ignore the start frame.
    if (EngineFrame() < entry.muiStartFrame)
        return false;
    bool retry = false;
    PKPackage* package = AcquirePackage(entry.muiPackage, retry);
    if (package == nullptr)
        return !retry;
    SwitchLastPackage(entry.muiPackage);
    bool done = false;
    if (OpenPackageFile(package, entry)) {
        if (RZResourceDiscardable* resource = AsDiscardable(entry.mpResource); resource != nullptr)
            resource->RefreshData(*package->GetStream(), entry.muiOffset);
        done = true;
    }
    ReleasePackage(package);
    return done;
}

// The record is checked against the file before anything is read: a
// record that does not fit leaves the resource without data.
bool RZDiscardableDataLoadingThread::LoadDiscardableData(BUStream& stream, Entry* entry, PKPackage*, bool)
{
    RZResource* resource = entry->mpResource;
    // A bank with offset 0 has nothing to read here and counts as loaded; for other types offset 0
    // means missing data.
    if (entry->muiOffset == 0 && IsBank(resource->GetType())) {
        resource->SetFlags(RZResource::kFlagLoaded);
        return true;
    }
    RZResourceDiscardable* discardable = AsDiscardable(resource);
    const unsigned long long size = stream.GetSize();
    // The size is tested against the header size first, so the subtraction cannot wrap. In a
    // 1000-byte file the last offset accepted is 1000 - kHeaderSize.
    if (discardable == nullptr || entry->muiOffset == 0 || size < LDChunk::kHeaderSize ||
        entry->muiOffset > size - LDChunk::kHeaderSize) {
        resource->SetFlags(RZResource::kFlagDataMissing);
        return false;
    }
    stream.SetPos(entry->muiOffset);
    LDChunk record;
    LDChunk first;
    if (stream.Fail() || !record.Read(stream) || stream.Fail() || !record.ReadSub(first, stream) || stream.Fail()) {
        resource->SetFlags(RZResource::kFlagDataMissing);
        return false;
    }
    if (!discardable->LoadDiscardableData(record, stream, entry->muiOffset) || stream.Fail()) {
        // Part of the data may already be in place when the load fails, so it is dropped before
        // the resource is marked.
        discardable->UnloadDiscardableData();
        resource->SetFlags(RZResource::kFlagDataMissing);
        return false;
    }
    resource->SetFlags(RZResource::kFlagLoaded);
    return true;
}

// Shared with the package manager, which holds it while it deletes packages.
BUCriticalSection& RZDiscardableDataLoadingThread::GetLoadingManagerLock()
{
    return mLoadingManagerLock;
}

// The newest manager gets the first turn. It must not be in the list already: adding the head
// again would link it to itself and the walk would not end.
void RZDiscardableDataLoadingThread::AddLoadingManager(RZLoadingManager* manager)
{
    BUScopedLock lock(GetLoadingManagerLock());
    manager->mpNextLoadingManager = mpLoadingManagers;
    mpLoadingManagers = manager;
}

// link addresses the pointer that leads to the current node, so the head and inner nodes are
// unlinked alike. A removal from another thread waits for a running turn to end, as
// RunLoadingManagers holds the same lock.
void RZDiscardableDataLoadingThread::RemoveLoadingManager(RZLoadingManager* manager)
{
    BUScopedLock lock(GetLoadingManagerLock());
    RZLoadingManager** link = &mpLoadingManagers;
    while (*link != nullptr && *link != manager)
        link = &(*link)->mpNextLoadingManager;
    if (*link != nullptr)
        *link = manager->mpNextLoadingManager;
    manager->mpNextLoadingManager = nullptr;
}

unsigned int RZDiscardableDataLoadingThread::GetQueueCount(RZResDiscardablePriority_e priority) const
{
    BUScopedLock lock(mQueueLock);
    const unsigned int count = priority < RZ_DISCARDABLE_PRIORITY_COUNT ? maQueues[priority].GetCount() : 0;
    return count;
}

// The queue may have changed since the caller asked for its count, so the index is checked under
// the lock; out of range gives a default entry.
Entry RZDiscardableDataLoadingThread::GetQueued(RZResDiscardablePriority_e priority, unsigned int index) const
{
    Entry entry;
    BUScopedLock lock(mQueueLock);
    if (priority < RZ_DISCARDABLE_PRIORITY_COUNT && index < maQueues[priority].GetCount())
        entry = maQueues[priority][index];
    return entry;
}
