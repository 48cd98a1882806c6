/*
 * Keeps the packages of the game from request to deletion. LoadPackage creates a package behind
 * its dependencies in a queue, ProcessLoadQueue starts one load at a time, and ActivatePackage and
 * DeactivatePackage count users across dependencies. UnloadPackage merely drops references and
 * sets a mark; the sweep in Update deletes marked packages once nothing uses them. The dependency
 * records come from information chunks and must stay free of cycles, because loading, unloading
 * and activation recurse through them. mLock guards what loading threads share with the main
 * thread.
 */
#include "Engine/Package/PKPackageMgrBC.h"

#include <nn/os.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

// Smallest sub-chunk that LoadPackagesInfo will parse; a shorter one is skipped whole.
constexpr unsigned int kInfoRecordSize = 160;
constexpr char kMainPackageName[] = "L:/Main.pak";

void Sleep10ms()
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(10));
}

// Clamped so that loops over auiDependencies stay inside the array whatever count the record
// holds.
unsigned int DependencyCount(const PKPackageInfo* info)
{
    return info->uiDependencyCount < PKPackageInfo::kMaxDependencies ? info->uiDependencyCount
                                                                     : PKPackageInfo::kMaxDependencies;
}

// Characters cut from the end of the holding package's name to make the
// prefix of the names it describes: "Main.pak".
constexpr size_t kHolderSuffixLength = 8;

// The prefix of the names a package's information chunk describes: the
// holder's own name without its last 8 characters ("L:/Main.pak" gives
// "L:/"); none for a shorter name.
size_t PrefixLength(const char* name)
{
    // The lengths are compared before subtracting because size_t would wrap for a short name.
    // "L:/Main.pak" has 11 characters, so 3 remain.
    const size_t length = std::strlen(name);
    return length > kHolderSuffixLength ? length - kHolderSuffixLength : 0;
}

} // namespace

// The main package's record is made by hand: information chunks are read out of packages, and
// StoreInfo refuses this index. If the allocation fails the slot stays null and LoadPackage
// returns null for the main package.
PKPackageMgrBC::PKPackageMgrBC()
{
    PKPackageInfo* main = new (std::nothrow) PKPackageInfo{};
    if (main != nullptr) {
        // sizeof counts the terminating zero, so the copied name is complete.
        std::memcpy(main->szFileName, kMainPackageName, sizeof kMainPackageName);
        main->uiCachePriority = 100;
    }
    mapInfos[kMainPackage] = main;
    Register(CM_CHUNK_PACKAGES_INFO);
}

PKPackageMgrBC::~PKPackageMgrBC()
{
    // The head moves on before the delete, since the link to the next package lives inside the one
    // being deleted.
    while (mpPackageList != nullptr) {
        PKPackage* package = mpPackageList;
        mpPackageList = package->mpNext;
        delete package;
    }
    // The records outlive Free, so this is where the last of them are released.
    for (PKPackageInfo*& info : mapInfos) {
        delete info;
        info = nullptr;
    }
}

// Replaces whatever package held the index. The replaced one stays in the list, and SweepPass then
// picks it for deletion because the table no longer points at it.
void PKPackageMgrBC::EnterPackage(unsigned int index, PKPackage* package)
{
    if (index >= kPackageCount) {
        return;
    }
    BUScopedLock lock(mLock);
    mapPackages[index] = package;
}

// Also returns a package marked for unloading, unlike AcquireStreamUser; callers that care must
// look at the mark themselves.
PKPackage* PKPackageMgrBC::GetPackage(unsigned int index) const
{
    return index < kPackageCount ? mapPackages[index] : nullptr;
}

const PKPackageInfo* PKPackageMgrBC::GetPackageInfo(unsigned int index) const
{
    return index < kPackageCount ? mapInfos[index] : nullptr;
}

// Undoes MarkUnloaded, but leaves the reference count to the caller.
void PKPackageMgrBC::Revive(PKPackage* package)
{
    package->ClearState(kStateUnloadPending);
    // MarkUnloaded cleared the activation request while the activation count stayed, so a package
    // that still has activations asks again.
    if (package->miActivationCount > 0) {
        package->SetState(kStateActivationRequested);
    }
    SetUnloadMark(package->GetIndex(), 0);
}

void PKPackageMgrBC::MarkUnloaded(PKPackage* package)
{
    package->SetState(kStateUnloadPending);
    package->ClearState(kStateActivationRequested);
    SetUnloadMark(package->GetIndex(), 1);
}

// The table and the marks are read by other threads under the lock
// (AcquireStreamUser), so they change under it too.
void PKPackageMgrBC::SetUnloadMark(unsigned int index, uint8_t mark)
{
    BUScopedLock lock(mLock);
    maUnloadMarks[index] = mark;
}

PKPackage* PKPackageMgrBC::AcquireStreamUser(unsigned int index)
{
    if (index >= kPackageCount) {
        return nullptr;
    }
    BUScopedLock lock(mLock);
    // The mark is tested and the user counted under one hold of the lock, so a package cannot be
    // marked for unloading between the two.
    PKPackage* package = maUnloadMarks[index] == 0 ? mapPackages[index] : nullptr;
    if (package != nullptr) {
        package->miStreamUsers.fetch_add(1);
    }
    return package;
}

// Returns the existing package with one more reference, or creates and queues a new one. Flags,
// priority and requester have no effect on a package that already exists. The result is null when
// the index has no record, the queue is full or memory runs out.
PKPackage* PKPackageMgrBC::LoadPackage(unsigned int index, unsigned int requester, unsigned int loadFlags,
                                       LoadingPriorities_e priority)
{
    const PKPackageInfo* info = GetPackageInfo(index);
    if (info == nullptr) {
        return nullptr;
    }
    if (PKPackage* package = mapPackages[index]; package != nullptr) {
        // The package is waiting for deletion but still in memory, so it is taken back instead of
        // being read again. Its last unload released one reference on each dependency, and these
        // are taken again here. With A depending on B and both at 0 and marked, loading A brings
        // both back to 1.
        if (maUnloadMarks[index] != 0) {
            Revive(package);
            for (unsigned int i = 0; i < DependencyCount(info); ++i) {
                PKPackage* dependency = GetPackage(info->auiDependencies[i]);
                if (dependency == nullptr) {
                    continue;
                }
                ++dependency->miRefCount;
                if (maUnloadMarks[dependency->GetIndex()] != 0) {
                    Revive(dependency);
                    const PKPackageInfo* depInfo = mapInfos[dependency->GetIndex()];
                    // A marked dependency had released its own dependencies too, so the revival
                    // goes on down the chain.
                    for (unsigned int j = 0; depInfo != nullptr && j < DependencyCount(depInfo); ++j) {
                        UnkillPackage(depInfo->auiDependencies[j]);
                    }
                }
            }
        }
        ++package->miRefCount;
        return package;
    }
    // The queue has room for a fixed number of waiting loads.
    if (muiQueueCount >= kMaxQueued) {
        return nullptr;
    }
    // Dependencies go first, so they stand ahead in the queue and start loading earlier: if 5
    // depends on 7, the queue receives 7 and then 5. They get no extra flags from this call; their
    // own records supply them.
    for (unsigned int i = 0; i < DependencyCount(info); ++i) {
        LoadPackage(info->auiDependencies[i], kNoHandle, 0, priority);
    }
    PKPackage* package = new (std::nothrow) PKPackage(*this);
    // The queue is tested again because the dependencies may have filled it. With 254 waiting, one
    // new dependency takes the last of the 255 places and this package is refused. The references
    // just taken on the dependencies are then given back.
    if (package == nullptr || muiQueueCount >= kMaxQueued) {
        delete package;
        for (unsigned int i = 0; i < DependencyCount(info); ++i) {
            UnloadPackage(info->auiDependencies[i]);
        }
        return nullptr;
    }
    AppendToList(package);
    EnterPackage(index, package);
    package->Preload(index, requester, loadFlags | info->uiLoadFlags, priority, info->uiCachePriority);
    mapQueue[muiQueueCount++] = package;
    return package;
}

// The counterpart of UnloadPackage: takes one reference back and goes on to the dependencies only
// if the package was marked, since an unmarked one still holds its references on them.
void PKPackageMgrBC::UnkillPackage(unsigned int index)
{
    PKPackage* package = GetPackage(index);
    const PKPackageInfo* info = GetPackageInfo(index);
    if (package == nullptr || info == nullptr) {
        return;
    }
    ++package->miRefCount;
    if (maUnloadMarks[index] == 0) {
        return;
    }
    Revive(package);
    for (unsigned int i = 0; i < DependencyCount(info); ++i) {
        UnkillPackage(info->auiDependencies[i]);
    }
}

// Deletes nothing itself; at the last reference it marks the package for SweepPass and releases
// one reference on each dependency. A package already marked is left alone, so its dependencies
// are not released twice.
void PKPackageMgrBC::UnloadPackage(unsigned int index)
{
    PKPackage* package = GetPackage(index);
    const PKPackageInfo* info = GetPackageInfo(index);
    if (package == nullptr || info == nullptr || maUnloadMarks[index] != 0) {
        return;
    }
    if (--package->miRefCount > 0) {
        return;
    }
    MarkUnloaded(package);
    for (unsigned int i = 0; i < DependencyCount(info); ++i) {
        UnloadPackage(info->auiDependencies[i]);
    }
}

// A reload is an unload with a flag: DeletePackage sees kStateReload and requests the package
// again with the flags and priority stored here. While other references remain, the unload just
// lowers the count and the reload waits for the last of them.
void PKPackageMgrBC::ReloadPackage(unsigned int index, unsigned int, unsigned int loadFlags,
                                   LoadingPriorities_e priority)
{
    PKPackage* package = GetPackage(index);
    if (package == nullptr || GetPackageInfo(index) == nullptr) {
        return;
    }
    package->muiLoadFlags = loadFlags;
    package->meLoadingPriority = priority;
    package->SetState(kStateReload);
    UnloadPackage(index);
}

// Returns false for an unknown or failed package. One that is still loading is accepted.
bool PKPackageMgrBC::ActivatePackage(unsigned int index)
{
    PKPackage* package = GetPackage(index);
    const PKPackageInfo* info = GetPackageInfo(index);
    if (package == nullptr || info == nullptr || (package->GetState() & kStateFailed) != 0) {
        return false;
    }
    // Only the step from 0 to 1 activates the dependencies and then the package; from 1 to 2 just
    // the count changes. DeactivatePackage mirrors this on the way down.
    if (package->miActivationCount++ > 0) {
        return true;
    }
    for (unsigned int i = 0; i < DependencyCount(info); ++i) {
        ActivatePackage(info->auiDependencies[i]);
    }
    package->Activate(true);
    return true;
}

bool PKPackageMgrBC::DeactivatePackage(unsigned int index, bool keepState)
{
    PKPackage* package = GetPackage(index);
    const PKPackageInfo* info = GetPackageInfo(index);
    if (package == nullptr || info == nullptr) {
        return false;
    }
    const uint32_t state = package->GetState();
    // A failed package, or one whose load has not ended, is refused before the count is touched,
    // so a false result leaves the activation count as it was.
    if ((state & (kStateFailed | kStateQueued)) != 0 || (state & (kStateLoaded | kStatePostInitialised)) == 0) {
        return false;
    }
    // While other activations remain, keepState is ignored; the call that takes the count to zero
    // decides it.
    if (--package->miActivationCount > 0) {
        return true;
    }
    if (keepState) {
        package->SetState(kStateKeepState);
    } else {
        package->ClearState(kStateKeepState);
    }
    package->ClearState(kStateActivationRequested);
    // Dependencies lose the one activation that this package's first activation gave them, and do
    // not inherit keepState.
    for (unsigned int i = 0; i < DependencyCount(info); ++i) {
        DeactivatePackage(info->auiDependencies[i], false);
    }
    return true;
}

// Starts at most one load per call, taken from the front of the queue.
void PKPackageMgrBC::ProcessLoadQueue(bool force)
{
    if (PKPackage* current = mpCurrentLoad.load(); current != nullptr) {
        // kStateQueued stays set while a load is running, not just while the package waits in
        // mapQueue, so the current load blocks the next until it is read and post-loaded. force
        // does not override this.
        if ((current->GetState() & (kStateQueued | kStatePostLoading)) != 0) {
            return;
        }
        mpCurrentLoad = nullptr;
    }
    // Without force, a new load also waits until the resource manager has finished its pending
    // deletions.
    if (!force && gpResourceMgrPtr != nullptr &&
        (gpResourceMgrPtr->AreResourcesWaitingForDeletion() || gpResourceMgrPtr->IsPackageDeletion())) {
        return;
    }
    if (muiQueueCount == 0) {
        return;
    }
    PKPackage* next = mapQueue[0];
    RemoveFromQueue(next);
    // Set before the load starts, so another thread asking for the loading package finds it from
    // the beginning.
    mpCurrentLoad = next;
    next->StartLoad();
}

// The list is walked by the discardable-data loader on a language change:
// its links change under the lock.
void PKPackageMgrBC::AppendToList(PKPackage* package)
{
    BUScopedLock lock(mLock);
    // Added at the tail: LoadPackage appends dependencies first, so they come before the package
    // that needs them. Walking the address of each link makes an empty list no special case.
    PKPackage** link = &mpPackageList;
    while (*link != nullptr) {
        link = &(*link)->mpNext;
    }
    *link = package;
}

void PKPackageMgrBC::Unlink(PKPackage* package)
{
    BUScopedLock lock(mLock);
    for (PKPackage** link = &mpPackageList; *link != nullptr; link = &(*link)->mpNext) {
        if (*link == package) {
            *link = package->mpNext;
            package->mpNext = nullptr;
            break;
        }
    }
}

// Closes the gap so the waiting order is kept. A package that is not in the queue, such as the
// current load, changes nothing.
void PKPackageMgrBC::RemoveFromQueue(PKPackage* package)
{
    for (unsigned int i = 0; i < muiQueueCount; ++i) {
        if (mapQueue[i] != package) {
            continue;
        }
        for (unsigned int j = i + 1; j < muiQueueCount; ++j) {
            mapQueue[j - 1] = mapQueue[j];
        }
        // The count drops first, so the index names the old last slot. Removing A from A, B, C
        // leaves B, C, C, and the third slot is then cleared.
        mapQueue[--muiQueueCount] = nullptr;
        return;
    }
}

// Under the lock, between 10 ms waits: the loading thread has stopped and no
// thread uses the stream, or the load has failed (the thread marks the
// package failed when its stream fails).
void PKPackageMgrBC::WaitForLoadEnd(PKPackage* package)
{
    mLock.Enter();
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->SetPackageDeletion(true);
    // Both conditions are read with the lock held, so a stream user cannot be added by
    // AcquireStreamUser between the test and the return to waiting.
    while ((package->GetState() & kStateFailed) == 0 &&
           ((package->GetState() & kStateThreadRunning) != 0 || package->miStreamUsers.load() > 0)) {
        // Left for each wait, so the loading thread can finish.
        mLock.Leave();
        Sleep10ms();
        mLock.Enter();
    }
    mLock.Leave();
}

void PKPackageMgrBC::DeletePackage(PKPackage* package)
{
    // Everything the reload needs is copied now, because the package is gone by the time it is
    // requested again.
    const unsigned int index = package->GetIndex();
    const bool reload = (package->GetState() & kStateReload) != 0;
    const unsigned int loadFlags = package->muiLoadFlags;
    const LoadingPriorities_e priority = package->meLoadingPriority;
    Unlink(package);
    if (index < kPackageCount) {
        BUScopedLock lock(mLock);
        // EnterPackage may have given the index to another package, whose entry must stay.
        if (mapPackages[index] == package) {
            mapPackages[index] = nullptr;
        }
        maUnloadMarks[index] = 0;
    }
    delete package;
    // Comes last, when the slot and the mark are clear; otherwise a load would find the old
    // package and revive it.
    if (reload) {
        GLAPIPackage::Load(index, loadFlags, priority);
    }
}

// Returns true when the package must wait for a later pass. It also acts: an active package that
// nothing uses or depends on is cleaned up here, before the remaining reasons to wait are checked.
bool PKPackageMgrBC::KeptBySweep(PKPackage* package)
{
    bool inUse;
    {
        BUScopedLock lock(mLock);
        inUse = package->miStreamUsers.load() > 0;
    }
    if (inUse || package->HasDependentPackage()) {
        return true;
    }
    if ((package->GetState() & kStateActive) != 0) {
        package->ClearState(kStateKeepState);
        package->CleanUp();
    }
    return package->AnyPostMessagePending() || package->HasLoadingThread() ||
           (package->GetState() & kStatePostLoading) != 0;
}

void PKPackageMgrBC::SweepLocks::Take()
{
    // Later deletions of the same update find mLoader filled and return, so the locks are entered
    // once. A sweep that deletes nothing does not take them.
    if (mLoader || gpResourceMgrPtr == nullptr)
        return;
    mLoader.emplace(gpResourceMgrPtr->GetDiscardableLoader().GetLoadingManagerLock());
    mRefRequests.emplace(gpResourceMgrPtr->GetRefResRequestThread().GetLock());
}

// Goes once through the list and returns how many packages were due for deletion, including those
// kept for now. Update compares these counts to decide on another pass.
unsigned int PKPackageMgrBC::SweepPass(SweepLocks& locks)
{
    unsigned int candidates = 0;
    PKPackage* package = mpPackageList;
    while (package != nullptr) {
        // Read now, since the package may be deleted before the loop moves on.
        PKPackage* next = package->mpNext;
        const unsigned int index = package->GetIndex();
        // Besides marked packages, this takes those without a valid index and those whose place in
        // the table belongs to another package. The range test stands before the last comparison,
        // which would otherwise index past the table.
        const bool candidate = (index < kPackageCount && maUnloadMarks[index] != 0) || index >= kPackageCount ||
                               mapPackages[index] != package;
        if (!candidate) {
            package = next;
            continue;
        }
        ++candidates;
        if (KeptBySweep(package)) {
            package = next;
            continue;
        }
        // Queued covers both waiting and current, so both references are dropped; ProcessLoadQueue
        // would otherwise use a deleted package.
        if ((package->GetState() & kStateQueued) != 0) {
            if (mpCurrentLoad == package) {
                mpCurrentLoad = nullptr;
            }
            RemoveFromQueue(package);
        }
        WaitForLoadEnd(package);
        locks.Take();
        DeletePackage(package);
        package = next;
    }
    return candidates;
}

// Objects that cannot be deleted yet are carried over, in order, to the next call; whatever skips
// that question.
void PKPackageMgrBC::DeleteObjects(bool whatever)
{
    std::vector<GOGameObj*> kept;
    for (GOGameObj* object : mObjectsToDelete) {
        if (whatever || object->CanBeDeleted()) {
            delete object;
        } else {
            kept.push_back(object);
        }
    }
    mObjectsToDelete.swap(kept);
}

// The next load is started last, after the sweep has made room and its locks have been left at the
// end of the inner block.
void PKPackageMgrBC::Update(float, bool force)
{
    for (PKPackage* package = mpPackageList; package != nullptr; package = package->mpNext) {
        package->Update();
    }
    DeleteObjects(false);
    {
        SweepLocks locks;
        // No pass can return this value, so the first comparison fails and a second pass follows
        // whenever there were candidates.
        unsigned int previous = ~0u;
        for (;;) {
            const unsigned int candidates = SweepPass(locks);
            // Passes repeat because deleting a package can free its dependencies. With B listed
            // before A, A depending on B and both marked, the first pass counts 2 and deletes A,
            // the second counts 1 and deletes B, the third counts 0. An unchanged count means the
            // rest must wait for a later update.
            if (candidates == 0 || candidates == previous) {
                break;
            }
            previous = candidates;
        }
    }
    ProcessLoadQueue(force);
}

// Ends or drops the loads, then deletes the packages and the objects waiting for deletion. The
// package records stay, so packages can be loaded again afterwards.
void PKPackageMgrBC::Free()
{
    // Only the current load has a thread to wait for; packages that are only
    // queued never start one.
    for (PKPackage* package : mapPackages) {
        if (package == nullptr || (package->GetState() & kStateQueued) == 0) {
            continue;
        }
        if (package == mpCurrentLoad) {
            MarkUnloaded(package);
            // Waits while the queued bit is set and the failed bit is not; a failed load may leave
            // the queued bit set and would otherwise be waited for without end.
            while ((package->GetState() & (kStateQueued | kStateFailed)) == kStateQueued) {
                Sleep10ms();
            }
        }
        package->ClearState(kStateQueued | kStateThreadRunning);
    }
    muiQueueCount = 0;
    mpCurrentLoad = nullptr;
    while (mpPackageList != nullptr) {
        PKPackage* package = mpPackageList;
        // Looks for a package that no other depends on, so dependents go before their
        // dependencies. If there is none, the last in the list is taken, so the loop still
        // advances.
        while (package->HasDependentPackage() && package->mpNext != nullptr) {
            package = package->mpNext;
        }
        package->Activate(false);
        package->Update();
        // MarkUnloaded writes to the mark table without a range test of its own.
        if (package->GetIndex() < kPackageCount) {
            MarkUnloaded(package);
        }
        WaitForLoadEnd(package);
        package->ClearState(kStateReload);
        // The reload flag has just been cleared; with it set, the deletion would request the
        // package again and the list might not empty.
        DeletePackage(package);
        DeleteObjects(true);
    }
    // The discardable-data loader reads the table under the lock.
    BUScopedLock lock(mLock);
    for (PKPackage*& slot : mapPackages) {
        slot = nullptr;
    }
}

// A chunk that comes without a package is read as if the main package held it. Other chunk types
// are ignored.
int PKPackageMgrBC::LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage* package)
{
    if (chunk.GetType() == CM_CHUNK_PACKAGES_INFO) {
        LoadPackagesInfo(chunk, stream, package != nullptr ? package->GetIndex() : kMainPackage);
    }
    return 0;
}

// Package information is outside input: a record is taken only when its
// index, name and dependencies fit the tables.
void PKPackageMgrBC::LoadPackagesInfo(LDChunk& chunk, BUStream& stream, unsigned int holderIndex)
{
    // Zeroed because the copy below brings no terminator; the prefix is at least 8 characters
    // shorter than the holder's name. Without a holder record it stays empty.
    char prefix[PKPackageInfo::kNameSize] = {};
    if (const PKPackageInfo* holder = GetPackageInfo(holderIndex); holder != nullptr) {
        const size_t length = PrefixLength(holder->szFileName);
        std::memcpy(prefix, holder->szFileName, length);
    }
    std::vector<unsigned int> written;
    LDChunk sub;
    while (chunk.ReadSub(sub, stream)) {
        if (sub.GetSize() < kInfoRecordSize) {
            continue;
        }
        const unsigned int index = stream.ReadInt32();
        char baseName[PKPackageInfo::kNameSize];
        stream.Read(baseName, sizeof baseName);
        // The name comes from the stream and may fill the array without a terminator.
        baseName[sizeof baseName - 1] = '\0';
        PKPackageInfo info{};
        info.uiDependencyCount = stream.ReadInt32();
        // All the entries are read whatever the count says, so the fields behind them are found at
        // their place; StoreInfo checks the count.
        for (uint16_t& dependency : info.auiDependencies) {
            dependency = static_cast<uint16_t>(stream.ReadInt16());
        }
        info.uiLoadFlags = stream.ReadInt32();
        info.uiCachePriority = stream.ReadInt32();
        if (stream.Fail()) {
            // Records already taken from this chunk still get their cycle check.
            break;
        }
        const int length = std::snprintf(info.szFileName, sizeof info.szFileName, "%s%s.pak", prefix, baseName);
        // snprintf returns the length it needed, so a name that would be cut short is skipped.
        // "Town" held by "L:/Main.pak" becomes "L:/Town.pak".
        if (length < 0 || static_cast<size_t>(length) >= sizeof info.szFileName) {
            continue;
        }
        if (StoreInfo(index, info)) {
            written.push_back(index);
        }
    }
    DropCyclicInfos(written);
}

// Takes a copy of the record, or returns false and leaves the table as it was. The main package's
// record cannot be replaced.
bool PKPackageMgrBC::StoreInfo(unsigned int index, const PKPackageInfo& info)
{
    if (index >= kPackageCount || index == kMainPackage || info.uiDependencyCount > PKPackageInfo::kMaxDependencies) {
        return false;
    }
    for (unsigned int i = 0; i < info.uiDependencyCount; ++i) {
        // Refuses a package that depends directly on itself; longer cycles are found by
        // DropCyclicInfos once the chunk is read.
        if (info.auiDependencies[i] >= kPackageCount || info.auiDependencies[i] == index) {
            return false;
        }
    }
    // The record of a package that exists stays: its loading thread reads it,
    // and unloading walks the dependencies it was loaded with.
    if (mapPackages[index] != nullptr) {
        return false;
    }
    // Allocated before the old record is deleted, so a failure keeps the old one.
    PKPackageInfo* record = new (std::nothrow) PKPackageInfo(info);
    if (record == nullptr) {
        return false;
    }
    BUScopedLock lock(mLock);
    delete mapInfos[index];
    mapInfos[index] = record;
    return true;
}

// Depth-first walk over the dependencies from start; true when a cycle is
// reached from it. The path is kept on an explicit stack: the walk runs on a
// loading thread's small stack, and a chain of records may be thousands
// deep. Marks persist between walks, so each record is walked once.
bool PKPackageMgrBC::LeadsToCycle(unsigned int start, std::vector<uint8_t>& marks, std::vector<WalkStep>& path) const
{
    if (marks[start] != kWalkUnseen) {
        return marks[start] == kWalkLeadsToCycle;
    }
    bool cycle = false;
    path.clear();
    path.push_back({start, 0});
    marks[start] = kWalkOnPath;
    while (!path.empty()) {
        // Refers into path, so it must not be used after the push_back below, which may move the
        // elements.
        WalkStep& step = path.back();
        const PKPackageInfo* info = mapInfos[step.uiIndex];
        // Once a cycle is found, no more dependencies are looked at and the path just unwinds.
        if (!cycle && info != nullptr && step.uiNext < DependencyCount(info)) {
            const unsigned int dependency = info->auiDependencies[step.uiNext++];
            if (dependency >= kPackageCount) {
                continue;
            }
            // With 5 depending on 7, 7 on 9 and 9 on 7, the walk from 5 meets 7 while it is on the
            // path. All three are marked, 5 included, since recursion from it would not end
            // either.
            if (marks[dependency] == kWalkOnPath || marks[dependency] == kWalkLeadsToCycle) {
                cycle = true;
            } else if (marks[dependency] == kWalkUnseen) {
                BU_ASSERT(path.size() < kPackageCount, "dependency walk deeper than the table");
                marks[dependency] = kWalkOnPath;
                path.push_back({dependency, 0});
            }
            continue;
        }
        // Every record on the path reaches what its last step reached.
        marks[step.uiIndex] = cycle ? kWalkLeadsToCycle : kWalkClear;
        path.pop_back();
    }
    return cycle;
}

// Checking the newly written records is enough: a new cycle must pass through one of them, and
// dropping that record breaks it.
void PKPackageMgrBC::DropCyclicInfos(const std::vector<unsigned int>& written)
{
    std::vector<uint8_t> marks(kPackageCount, kWalkUnseen);
    std::vector<WalkStep> path;
    path.reserve(kPackageCount);
    std::vector<unsigned int> dropped;
    for (const unsigned int index : written) {
        if (LeadsToCycle(index, marks, path)) {
            dropped.push_back(index);
        }
    }
    BUScopedLock lock(mLock);
    for (const unsigned int index : dropped) {
        // An index written twice in the chunk is listed twice; the second delete meets a null
        // pointer and does nothing.
        delete mapInfos[index];
        mapInfos[index] = nullptr;
    }
}

// Counts from the next time the package is created; LoadPackage combines these flags with those of
// the call.
void PKPackageMgrBC::SetPackageLoadFlags(unsigned int index, unsigned int flags)
{
    if (index < kPackageCount && mapInfos[index] != nullptr) {
        mapInfos[index]->uiLoadFlags = flags;
    }
}

void PKPackageMgrBC::SetPackageCachePriority(unsigned int index, unsigned int priority)
{
    if (index < kPackageCount && mapInfos[index] != nullptr) {
        mapInfos[index]->uiCachePriority = priority;
    }
}

// Follows indirect dependencies too: if A needs B and B needs C, A is a child of C. The recursion
// ends because cyclic records are dropped.
bool PKPackageMgrBC::IsChildOf(unsigned int index, unsigned int other) const
{
    const PKPackageInfo* info = GetPackageInfo(index);
    for (unsigned int i = 0; info != nullptr && i < DependencyCount(info); ++i) {
        const unsigned int dependency = info->auiDependencies[i];
        if (dependency == other || IsChildOf(dependency, other)) {
            return true;
        }
    }
    return false;
}

// Under the lock, so that the loader's thread may walk the list while the
// main thread adds and deletes packages. A package whose load is under way
// is waited for with the lock left and one stream user held, which keeps it
// from being deleted meanwhile; only packages that AcquireStreamUser would
// give out are held that way (the others are on their way out and are not
// waited for).
void PKPackageMgrBC::UpdateActiveLanguage(bool waitForLoads)
{
    mLock.Enter();
    for (PKPackage* package = mpPackageList; package != nullptr; package = package->mpNext) {
        if (waitForLoads && IsHoldable(package) && IsReadingChunks(package)) {
            package->miStreamUsers.fetch_add(1);
            // Left while the load goes on, the package held by its user.
            mLock.Leave();
            while (IsReadingChunks(package)) {
                Sleep10ms();
            }
            // Entered before the user count is given back, so the package cannot be unlinked and
            // deleted until this step of the walk is done with it.
            mLock.Enter();
            package->miStreamUsers.fetch_sub(1);
        }
        package->UpdateActiveLanguage();
    }
    mLock.Leave();
}

// The exact opposite of SweepPass's candidate test: a package is holdable when the sweep would
// pass it by.
bool PKPackageMgrBC::IsHoldable(const PKPackage* package) const
{
    const unsigned int index = package->GetIndex();
    return index < kPackageCount && maUnloadMarks[index] == 0 && mapPackages[index] == package;
}

// The current load until its chunks are all read. A load that waits for
// its discardable data waits for the loader itself, so it is not waited
// for; a package only queued reads its language map when it starts, with
// the language already switched.
bool PKPackageMgrBC::IsReadingChunks(const PKPackage* package) const
{
    const uint32_t state = package->GetState();
    return mpCurrentLoad.load() == package && (state & kStateQueued) != 0 &&
           (state & PKPackageBC::kStateWaitingDiscardable) == 0;
}

// The list takes over the object: Update deletes it once it can be deleted, Free deletes it
// regardless.
void PKPackageMgrBC::AddGOToDelete(GOGameObj* object)
{
    mObjectsToDelete.push_back(object);
}

void PKPackageMgrBC::AddEnvironmentName(unsigned int nameCRC, unsigned int handle)
{
    BUScopedLock lock(mLock);
    for (auto& [crc, value] : mEnvironmentNames) {
        if (crc == nameCRC) {
            value = handle;
            return;
        }
    }
    mEnvironmentNames.emplace_back(nameCRC, handle);
}

// Returns kNoHandle when the name is not known.
unsigned int PKPackageMgrBC::FindEnvironment(unsigned int nameCRC) const
{
    unsigned int handle = kNoHandle;
    BUScopedLock lock(mLock);
    for (const auto& [crc, value] : mEnvironmentNames) {
        if (crc == nameCRC) {
            handle = value;
            break;
        }
    }
    return handle;
}

void PKPackageMgrBC::RemoveCRCFromPak(unsigned int index)
{
    BUScopedLock lock(mLock);
    // The upper 16 bits of a handle are compared with the package index, so index 5 removes a
    // handle such as 0x00050003.
    std::erase_if(mEnvironmentNames, [index](const auto& entry) { return (entry.second >> 16) == index; });
}
