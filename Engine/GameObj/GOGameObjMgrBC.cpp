/*
 * Keeps game objects reachable by handle, by name CRC and through per-type linked lists, and
 * carries out their deferred deletion. Lookups enter at GetObj, which answers two special handles
 * itself and leaves the others to GetObjEx, where a handle becomes a query, a hierarchy walk or a
 * plain table lookup. Run-time objects go to the manager's lists or to their package, depending on
 * the package state. Kill requests only queue an object; ProcessKillRequests later deactivates,
 * unlinks and deletes it. The handle table, name changes and the kill queue each have their own
 * lock.
 */
#include "Engine/GameObj/GOGameObjMgrBC.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjLoader.h"
#include "Engine/GameObj/GOGameObjQuery.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

BUHandle<GOGameObj, GOGameObjMgrBC::kHandleCount> GOGameObjMgrBC::sHandles;

namespace {

// Handles are taken on package-loading threads while the main thread takes,
// releases and resolves them: one lock serialises the table.
BUCriticalSection& HandleLock()
{
    // A function-local static is built on first use, so the lock exists even for a handle taken
    // during static initialisation.
    static BUCriticalSection lock;
    return lock;
}

GOGameObj* CurrentLogicObject()
{
    const GLLogicInstance* instance = GLLogicMgrBC::GetCurrentLogicInstance();
    return instance ? instance->mpOwner : nullptr;
}

bool IsHierarchyWalk(const GetObjParams* params)
{
    return params && (params->muiFlags & GetObjParams::kFlagIterate);
}

} // namespace

GOGameObjMgrBC::GOGameObjMgrBC()
{
    LDLoader::Register(CM_CHUNK_GAMEOBJS);
    // Up to 1024 requests fit without reallocation; this is a starting size, not a limit.
    mKillQueue.reserve(kKillQueueCapacity);
    GOGameObj::StaticInit();
    GOTimer::StaticInit();
    mpAutoDeactivationMgr = new GOAutoDeactivationMgr(*this);
}

// The auto-deactivation manager goes first; the objects it held forget it.
GOGameObjMgrBC::~GOGameObjMgrBC()
{
    delete mpAutoDeactivationMgr;
    mpAutoDeactivationMgr = nullptr;
    // From here on GetAutoDeactivationMgr returns null, so code run by the dying objects has to
    // allow for that.
    DeleteAllObjects();
}

GameObjHandle GOGameObjMgrBC::GetGameObjectHandle(GOGameObj* object)
{
    BUScopedLock lock(HandleLock());
    return sHandles.Allocate(object);
}

void GOGameObjMgrBC::ReleaseGameObjectHandle(GameObjHandle handle)
{
    BUScopedLock lock(HandleLock());
    sHandles.Release(handle);
}

GOGameObj* GOGameObjMgrBC::ResolveHandle(GameObjHandle handle, bool includeKilled)
{
    // Filters out zero and values beyond the table range before the lock is taken. Special
    // handles, which start at 0x80000000, end here too.
    if (handle == 0 || handle >= 0x20000000u)
        return nullptr;
    GOGameObj* object = nullptr;
    {
        BUScopedLock lock(HandleLock());
        object = sHandles.Get(handle);
    }
    if (object && !includeKilled && (object->flags & GOGameObj::kFlagKilled))
        return nullptr;
    return object;
}

// Entry point of the lookups. Only the current-logic and last-result handles are settled here,
// since they need neither a table lookup nor a search.
GOGameObj* GOGameObjMgrBC::GetObj(GameObjHandle handle, GetObjParams* params, GOGameObj* current,
                                  GameObjectTypes_e type, bool unused, bool includeKilled)
{
    if (handle != kHandleCurrentLogic && handle != kHandleQueryLast)
        return GetObjEx(handle, params, current, type, unused, includeKilled);
    GOGameObj* object = ResolveSpecial(handle, params, current);
    if (object && type != GAMEOBJ_ALL && object->type != type)
        object = nullptr;
    // The cursor takes the filtered result, so a type mismatch stores null and a later last-result
    // lookup finds nothing.
    if (params) {
        GOGameObjQuery::SetCursor(*params, object);
        if (IsHierarchyWalk(params))
            params->mpCached = object;
    }
    return object;
}

GOGameObj* GOGameObjMgrBC::ResolveSpecial(GameObjHandle handle, GetObjParams* params, GOGameObj* current)
{
    // These handles name a single object, so there is nothing after a given current one.
    if (current)
        return nullptr;
    if (handle == kHandleCurrentLogic)
        return CurrentLogicObject();
    return params ? GOGameObjQuery::GetCursor(*params) : nullptr;
}

GOGameObj* GOGameObjMgrBC::GetObjEx(GameObjHandle handle, GetObjParams* params, GOGameObj* current,
                                    GameObjectTypes_e type, bool, bool includeKilled)
{
    // Leaves through here without touching the cursor, unlike the unknown special handles below,
    // which clear it.
    if (handle == kNoHandle || handle == 0)
        return nullptr;
    if (handle >= kFirstSpecialHandle) {
        const bool query =
            handle == kHandleQueryFirst || handle == kHandleQueryNext || handle == kHandleQueryNextAfterCurrent;
        if (query && params)
            return RunQuery(handle, *params, current, type, includeKilled);
        // Reached by a special handle that is no query, or by a query without params. Clearing the
        // cursor keeps an older result from being taken for this one.
        if (params) {
            params->mpCursor = nullptr;
            if (IsHierarchyWalk(params))
                params->mpCached = nullptr;
        }
        return nullptr;
    }
    // A walk spans several calls. The cached object marks one in progress, which goes on as a next
    // query; without it the walk starts at the object of the handle.
    if (IsHierarchyWalk(params)) {
        if (params->mpCached)
            return RunQuery(kHandleQueryNext, *params, current, type, includeKilled);
        GOGameObjQuery walk(*this, *params, type, includeKilled);
        return walk.RunFromRoot(ResolveHandle(handle, includeKilled));
    }
    // A plain table handle designates one object, so asking for the one after current ends the
    // iteration.
    if (current)
        return nullptr;
    GOGameObj* object = ResolveHandle(handle, includeKilled);
    if (object && type != GAMEOBJ_ALL && object->type != type)
        object = nullptr;
    if (params)
        GOGameObjQuery::SetCursor(*params, object);
    return object;
}

GOGameObj* GOGameObjMgrBC::RunQuery(GameObjHandle handle, GetObjParams& params, GOGameObj* current,
                                    GameObjectTypes_e type, bool includeKilled)
{
    GOGameObjQuery query(*this, params, type, includeKilled);
    return query.Run(handle, current);
}

void GOGameObjMgrBC::SetObjectHandle(GameObjectTypes_e, unsigned int nameCrc, GameObjHandle handle)
{
    BUScopedLock lock(mNameLock);
    mNames.Set(nameCrc, handle);
}

GameObjHandle GOGameObjMgrBC::FindGameObjFromCRC(GameObjectTypes_e type, unsigned int nameCrc, bool)
{
    GameObjHandle handle = kNoHandle;
    if (!mNames.Find(nameCrc, handle))
        return kNoHandle;
    // A name whose object is killed or gone counts as not found, although its entry stays in the
    // table.
    const GOGameObj* object = GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    if (!object || (type != GAMEOBJ_ALL && object->type != type))
        return kNoHandle;
    return handle;
}

GameObjHandle GOGameObjMgrBC::RemoveGameObjCRCEntry(unsigned int, unsigned int nameCrc)
{
    BUScopedLock lock(mNameLock);
    return mNames.Remove(nameCrc);
}

GameObjHandle GOGameObjMgrBC::RemoveGameObjCRCEntryFor(unsigned int nameCrc, GameObjHandle handle)
{
    BUScopedLock lock(mNameLock);
    GameObjHandle entry = kNoHandle;
    // The name may have been given to a newer object meanwhile. If it now maps to handle B,
    // removing it for handle A leaves B's entry alone. Test and removal share one lock so that no
    // change slips in between.
    const bool ours = mNames.Find(nameCrc, entry) && entry == handle;
    return ours ? mNames.Remove(nameCrc) : kNoHandle;
}

void GOGameObjMgrBC::AppendToList(GOGameObj* object)
{
    // Lists are indexed by the distance from GAMEOBJ_BASE, so an object's type must stay the same
    // while it is linked.
    TypeList& list = maLists[object->type - GAMEOBJ_BASE];
    object->listNext = nullptr;
    object->listPrev = list.tail;
    if (list.tail)
        list.tail->listNext = object;
    else
        list.head = object;
    list.tail = object;
    ++list.count;
}

void GOGameObjMgrBC::UnlinkFromList(GOGameObj* object)
{
    TypeList& list = maLists[object->type - GAMEOBJ_BASE];
    if (object->listPrev)
        object->listPrev->listNext = object->listNext;
    else
        list.head = object->listNext;
    if (object->listNext)
        object->listNext->listPrev = object->listPrev;
    else
        list.tail = object->listPrev;
    // Cleared links mean that a loop over the list must fetch the next object before unlinking
    // this one.
    object->listNext = nullptr;
    object->listPrev = nullptr;
    --list.count;
}

// Puts an object in its type list, and lets an already active one register itself before the list
// flag is set.
void GOGameObjMgrBC::Register(GOGameObj* object)
{
    AppendToList(object);
    if (object->IsActive())
        object->Register();
    object->SetInGOMgrList(true);
}

// Inserts at the head, so the newest registered object comes first, while AppendToList keeps the
// order of arrival.
void GOGameObjMgrBC::RegisterActive(GOGameObj* object)
{
    GOGameObj*& head = mapRegistered[object->type - GAMEOBJ_BASE];
    object->activePrev = nullptr;
    object->activeNext = head;
    if (head)
        head->activePrev = object;
    head = object;
}

void GOGameObjMgrBC::UnregisterActive(GOGameObj* object)
{
    GOGameObj*& head = mapRegistered[object->type - GAMEOBJ_BASE];
    // An object that is not linked and has null neighbours passes through all three tests without
    // changing the list.
    if (head == object)
        head = object->activeNext;
    if (object->activePrev)
        object->activePrev->activeNext = object->activeNext;
    if (object->activeNext)
        object->activeNext->activePrev = object->activePrev;
    object->activeNext = nullptr;
    object->activePrev = nullptr;
}

// Hands the package's objects back to it: each leaves the manager's list, is unregistered if
// active, has its sounds stopped and joins the package's own list.
void GOGameObjMgrBC::UnregisterAllPackageObjs(PKPackage* package)
{
    const unsigned index = package->GetIndex();
    const bool keepState = (package->GetState() & PKPackage::kStateKeepState) != 0;
    for (TypeList& list : maLists) {
        GOGameObj* object = list.head;
        while (object) {
            // Fetched first, because UnlinkFromList nulls the link and adding to the package may
            // reuse it.
            GOGameObj* next = object->listNext;
            if (object->packageIndex == index) {
                UnlinkFromList(object);
                object->SetInGOMgrList(false);
                if (object->IsActive())
                    object->Unregister(keepState);
                object->StopAllSounds();
                package->AddGameObj(object);
            }
            object = next;
        }
    }
    // The objects now belong to the package. A kill request left in the queue would make
    // ProcessKillRequests unlink them from a list they are no longer in.
    RemoveAllPackageObjsFromKillRequest(index);
}

void GOGameObjMgrBC::PauseAllPackageObjs(unsigned int packageIndex, unsigned int pauseMask)
{
    for (TypeList& list : maLists) {
        for (GOGameObj* object = list.head; object; object = object->listNext) {
            // An object pauses when it shares a bit with the mask: 0x6 against a pausable mask of
            // 0x4 pauses it, against 0x1 it does not. A mask of 0 unpauses all of the package's
            // objects.
            if (object->packageIndex == packageIndex)
                object->SetPackagePaused((pauseMask & object->pausableMask) != 0);
        }
    }
}

void GOGameObjMgrBC::PushObjActivateRequest(GOGameObj* object, unsigned int kind)
{
    mActivationRequests.Push(object, kind);
}

void GOGameObjMgrBC::ProcessActivationRequests()
{
    GECallTrace::Record("GOGameObjMgr::ProcessActivationRequests");
    mActivationRequests.Process();
}

void GOGameObjMgrBC::PushObjKillRequest(GOGameObj* object)
{
    // An object outside the manager's lists is only marked, because the queue's processing unlinks
    // from those lists.
    if (!(object->flags & GOGameObj::kFlagInGOMgrList)) {
        object->flags |= GOGameObj::kFlagKilled;
        return;
    }
    BUScopedLock lock(mKillLock);
    // Tested under the lock so that an object is queued once; a second entry would be deleted
    // twice.
    if (!(object->flags & GOGameObj::kFlagKilled)) {
        muiKillPending.fetch_add(1);
        mKillQueue.push_back(object);
        object->flags |= GOGameObj::kFlagKilled;
    }
}

void GOGameObjMgrBC::ProcessKillRequests(bool)
{
    GECallTrace::Record("GOGameObjMgr::ProcessKillRequests");
    // The counter lets a frame without requests skip the lock.
    if (muiKillPending.load() == 0)
        return;
    std::vector<GOGameObj*> killed;
    {
        BUScopedLock lock(mKillLock);
        // Taking the queue over in one swap frees the lock before any object code runs. Requests
        // pushed during processing land in the fresh queue and wait for the next call.
        killed.swap(mKillQueue);
        mKillQueue.reserve(kKillQueueCapacity);
        muiKillPending.store(0);
    }
    // All killed objects are deactivated before the first is deleted, so deactivation never meets
    // a half-deleted batch.
    for (GOGameObj* object : killed) {
        const bool keep = (object->flags & GOGameObj::kFlagFollowParent) && (object->flags & GOGameObj::kFlagInRange);
        object->SetActiveFlags(false, keep, false);
    }
    for (GOGameObj* object : killed) {
        if (!object->CanBeDeleted()) {
            // The flag has to be cleared first, since PushObjKillRequest ignores objects that
            // already carry it. The object is tried again on the next call.
            object->flags &= ~GOGameObj::kFlagKilled;
            PushObjKillRequest(object);
            continue;
        }
        // Logic ends while the object is still listed; unlinking needs its type and links, so it
        // has to precede the delete.
        object->TerminateLogic();
        UnlinkFromList(object);
        object->SetInGOMgrList(false);
        object->UnloadUsedResourcesDiscardableData(true);
        delete object;
    }
}

void GOGameObjMgrBC::RemoveAllPackageObjsFromKillRequest(unsigned int packageIndex)
{
    BUScopedLock lock(mKillLock);
    std::erase_if(mKillQueue, [packageIndex](const GOGameObj* object) { return object->packageIndex == packageIndex; });
    // Set from the real length, because the number of erased entries is not known beforehand.
    muiKillPending.store(static_cast<uint32_t>(mKillQueue.size()));
}

GOGameObj* GOGameObjMgrBC::GetNextObj(GameObjHandle handle, GetObjParams* params, GOGameObj* previous,
                                      GameObjectTypes_e type, bool includeKilled)
{
    if (!previous)
        return GetObj(handle, params, nullptr, type, false, includeKilled);
    // Without params there is no place to remember a position, so the first object is also the
    // last.
    if (!params)
        return nullptr;
    // Asking for the first match again would restart the search and never end the iteration.
    if (handle == kHandleQueryFirst)
        handle = kHandleQueryNext;
    const bool query = handle == kHandleQueryNext || handle == kHandleQueryNextAfterCurrent;
    const bool walk = handle != 0 && handle < kFirstSpecialHandle && IsHierarchyWalk(params);
    if (!query && !walk)
        return nullptr;
    GOGameObj* next = GetObj(handle, params, previous, type, false, includeKilled);
    // Getting the same object back counts as the end, which keeps ForEachObj from looping on it
    // forever.
    return next != previous ? next : nullptr;
}

// Objects of a chunk without a package would belong to nobody: none is built.
int GOGameObjMgrBC::LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage* package)
{
    if (!package)
        return chunk.Close(stream);
    GOGameObjLoader loader(*this, stream, *package);
    loader.LoadChunk(chunk);
    package->PostGameObjLoadChunk();
    return chunk.Close(stream);
}

GOGameObj* GOGameObjMgrBC::Copy(GOGameObj* source, const BaseArgs* args, unsigned int packageIndex, bool init,
                                bool flag)
{
    PKPackage* package = source && gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(packageIndex) : nullptr;
    if (!package)
        return nullptr;
    GOGameObj* copy = source->Copy(args, flag, packageIndex, nullptr);
    if (!copy)
        return nullptr;
    // Read once, so the choice of list and the PostInit decision below rest on the same state.
    const uint32_t state = package->GetState();
    if (state & PKPackageBC::kStateActive) {
        AppendToList(copy);
        copy->SetInGOMgrList(true);
    } else {
        package->AddGameObj(copy);
    }
    // The copy takes over the source's active and in-range flags, and only after it has been put
    // in a list.
    copy->SetActiveFlags((source->flags & GOGameObj::kFlagActive) != 0, (source->flags & GOGameObj::kFlagInRange) != 0,
                         true);
    copy->ResetDeactivableState();
    if (!init)
        return copy;
    copy->Init();
    // In a queued package the copy gets Init but not PostInit here.
    if (!(state & PKPackageBC::kStateQueued))
        copy->PostInit();
    return copy;
}

GOSpline* GOGameObjMgrBC::CreateDynamicGOSpline(const BSplineDefinition& definition, unsigned int packageIndex)
{
    PKPackage* package = gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(packageIndex) : nullptr;
    if (!package)
        return nullptr;
    GOSpline* spline = new GOSpline(GOGameObj::kNoName);
    if (!spline)
        return nullptr;
    spline->LoadDynamic(definition, packageIndex);
    // While the package is queued the spline stays in its list and gets Init alone; otherwise it
    // is listed in the manager and gets PostInit as well.
    if (package->GetState() & PKPackageBC::kStateQueued) {
        package->AddGameObj(spline);
        spline->Init();
        return spline;
    }
    AppendToList(spline);
    spline->SetInGOMgrList(true);
    spline->Init();
    spline->PostInit();
    return spline;
}

uint32_t GOGameObjMgrBC::MemoryAlloc(unsigned int size, MemoryHeaps_e heap)
{
    // The owner is whatever object's logic is running at the moment of the call, or null outside
    // of logic.
    return mMemoryBlocks.Alloc(size, heap, CurrentLogicObject());
}

void GOGameObjMgrBC::DeleteAllObjects()
{
    for (TypeList& list : maLists) {
        // The head is read anew each round, since unlinking moves it on; the loop ends when the
        // list is empty.
        while (GOGameObj* object = list.head) {
            const bool keep =
                (object->flags & GOGameObj::kFlagFollowParent) && (object->flags & GOGameObj::kFlagInRange);
            object->SetActiveFlags(false, keep, false);
            object->Free();
            UnlinkFromList(object);
            delete object;
        }
    }
    for (GOGameObj*& head : mapRegistered)
        head = nullptr;
}
