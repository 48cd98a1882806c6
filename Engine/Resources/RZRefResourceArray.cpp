/*
 * Reads a reference array, turns its CRCs into counted targets, and loads or unloads the graph
 * behind them. Load comes first, then ResolveCRC, since the walks follow only records that have a
 * target. A walk goes from array to array between StackPush and StackPop, on a stack and work
 * lists shared by the whole process. Loads that close a cycle are also counted in msCycleCount, so
 * an unload can tell outside holders from the cycle itself. Doubtful arrays are queued and tested
 * when the outermost pop empties the stack.
 */
#include "Engine/Resources/RZRefResourceArray.h"

#include <cstdio>
#include <new>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "Engine/Resources/RZRefResourceRequestEntry.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

constexpr GameObjHandle kHandleSelf = 0x80000001u;
constexpr GameObjHandle kHandleLastResult = 0x80000006u;
constexpr unsigned kListStep = 256;

// One step of a walk: the reference followed and the array it reached.
struct StackEntry {
    RZRefResource* ref;
    RZRefResourceArray* array;
};

// The walk state, shared by every thread and guarded by the stack lock.
// The lists grow on the heap in steps and shrink back when emptied.
struct WalkState {
    BUCriticalSection lock;
    StackEntry stack[RZRefResourceArray::kStackSize] = {};
    int depth = 0;
    // Arrays loaded for the first time in the current walk; the outermost pop marks them settled.
    BUArray<RZRefResourceArray*> firstLoad{0, kListStep, true};
    // Copies of references whose array was left with no more loads than cycle loads, waiting for
    // the outermost pop.
    BUArray<RZRefResource> circularCheck{0, kListStep, true};
    // Members of the cycle under test; it grows while CheckCircularRelease goes through it.
    BUArray<RZRefResource> circularSet{0, kListStep, true};
    // Arrays flagged kFlagVisited in the current search, kept so that the flags can be taken off
    // again.
    BUArray<RZRefResourceArray*> visited{0, kListStep, true};
};

WalkState& Walk()
{
    static WalkState sState;
    return sState;
}

struct QueryState {
    BUCriticalSection lock;
    bool active = false;
    uint32_t id = 0;
};

QueryState& Query()
{
    static QueryState sState;
    return sState;
}

// Appends item; false (reported) when the list cannot grow.
template <typename T>
bool Append(BUArray<T>& list, const T& item, const char* name)
{
    const unsigned count = list.GetCount();
    list.SetCount(count + 1);
    if (list.GetCount() != count + 1) {
        std::fprintf(stderr, "RZRefResourceArray: %s list full at %u entries\n", name, count);
        return false;
    }
    list[count] = item;
    return true;
}

GOGameObj* FindObject(uint32_t crc)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    const GameObjHandle handle = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, crc, false);
    if (handle == kHandleSelf) {
        const GLLogicInstance* instance = GLLogicMgrBC::GetCurrentLogicInstance();
        return instance != nullptr ? instance->GetOwner() : nullptr;
    }
    if (handle == kHandleLastResult)
        return nullptr;
    return gpGameObjMgrPtr->GetObjEx(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
}

// For a game object the target is its reference array, not the object, and the hold taken here is
// the one UnresolveCRC gives back.
void* ResolveTarget(const RZRefResource& ref)
{
    if (ref.muiCRC == RZRefResource::kNone)
        return nullptr;
    if (!ref.IsGameObj())
        return gpResourceMgrPtr != nullptr ? gpResourceMgrPtr->GetResourceByCRC(ref.muiType, ref.muiCRC, true)
                                           : nullptr;
    GOGameObj* object = FindObject(ref.muiCRC);
    RZRefResourceArrayRef* refs = object != nullptr ? object->usedResources : nullptr;
    if (refs != nullptr)
        refs->AddHold();
    return refs;
}

// A game object's reference has no resource and counts as recursive, so its records are followed
// on load and unload alike.
bool IsRecursive(const RZResource* resource)
{
    return resource == nullptr || (resource->GetFlags() & RZResource::kFlagRecursiveLoad) != 0;
}

} // namespace

RZRefResourceArray* RZRefResource::GetTargetArray() const
{
    if (mpTarget == nullptr)
        return nullptr;
    if (IsGameObj())
        return &GetArrayRef()->GetArray();
    return &GetResource()->GetRefArray();
}

RZRefResourceArray::~RZRefResourceArray()
{
    FreeRecords();
}

// Frees storage only and gives back no holds, so resolved records need UnresolveCRC first. For
// inline records mpHeap is null and the delete does nothing.
void RZRefResourceArray::FreeRecords()
{
    delete[] mpHeap;
    mpHeap = nullptr;
    mpRecords = nullptr;
    muiCount = 0;
}

int RZRefResourceArray::GetStackDepth()
{
    WalkState& walk = Walk();
    BUScopedLock lock(walk.lock);
    const int depth = walk.depth;
    return depth;
}

bool RZRefResourceArray::Load(LDChunk& chunk, BUStream& stream, unsigned int ownerType, unsigned int ownerCRC)
{
    if (chunk.GetType() != kChunkType)
        return false;
    FreeRecords();
    // A record is two 32-bit values, type and CRC: a 24-byte chunk gives 3 records, which is over
    // kInlineCount and goes to the heap, while 16 bytes fit inline.
    unsigned int count = chunk.GetSize() / 8;
    if (count > kMaxCount) {
        std::fprintf(stderr, "RZRefResourceArray: %u references, only %u kept\n", count, kMaxCount);
        count = kMaxCount;
    }
    RZRefResource* records = maInline;
    if (count > kInlineCount) {
        mpHeap = new (std::nothrow) RZRefResource[count];
        records = mpHeap;
    }
    // Without memory the array ends up empty, yet the chunk is still closed and Load returns true.
    if (records == nullptr)
        count = 0;
    for (unsigned int i = 0; i < count; ++i) {
        RZRefResource& ref = records[i];
        ref.muiType = static_cast<uint16_t>(stream.ReadInt32() & 0xFFFF);
        ref.muiCRC = stream.ReadInt32();
        ref.muiFlags = 0;
        ref.mpTarget = nullptr;
        // Left in, such a record would make the owner a cycle of its own; without a CRC it gets no
        // target.
        if (ref.muiType == ownerType && ref.muiCRC == ownerCRC)
            ref.muiCRC = RZRefResource::kNone;
    }
    mpRecords = count != 0 ? records : nullptr;
    muiCount = static_cast<uint16_t>(count);
    chunk.Close(stream);
    return true;
}

// Targets gained here are owed a release by UnresolveCRC, so the two calls must alternate: a
// second resolve would overwrite pointers whose holds are still open.
void RZRefResourceArray::ResolveCRC()
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        RZRefResource& ref = mpRecords[i];
        ref.muiFlags |= RZRefResource::kFlagResolved;
        ref.mpTarget = ResolveTarget(ref);
    }
}

void RZRefResourceArray::UnresolveCRC(bool resetLoadCount)
{
    if (resetLoadCount)
        msLoadCount.store(0);
    for (unsigned int i = 0; i < muiCount; ++i) {
        RZRefResource& ref = mpRecords[i];
        if (ref.mpTarget != nullptr && (ref.muiFlags & RZRefResource::kFlagResolved) != 0) {
            if (ref.IsGameObj())
                ref.GetArrayRef()->ReleaseHold();
            else
                ref.GetResource()->Release();
            ref.mpTarget = nullptr;
        }
        ref.muiFlags &= ~RZRefResource::kFlagResolved;
    }
}

// Holds the stack lock on success, until the matching pop. Fails for an
// array already on the stack (a cycle) and for a full stack (reported).
bool RZRefResourceArray::StackPush(RZRefResource& ref)
{
    WalkState& walk = Walk();
    // Held from the push to its pop, across the walk between them.
    walk.lock.Enter();
    // An index other than -1 is this array's place on the stack. This same thread put it there, as
    // another one could not have entered the lock.
    if (mcStackIndex != -1) {
        walk.lock.Leave();
        return false;
    }
    if (walk.depth >= kStackSize) {
        std::fprintf(stderr, "RZRefResourceArray: reference chain deeper than %d, not followed\n", kStackSize);
        walk.lock.Leave();
        return false;
    }
    walk.stack[walk.depth] = {&ref, this};
    mcStackIndex = static_cast<int8_t>(walk.depth);
    ++walk.depth;
    return true;
}

// Static because it pops whatever is on top. inner is true for the pops of the cycle tests, which
// begin on an empty stack: without it their last pop would start the tests again.
void RZRefResourceArray::StackPop(bool inner)
{
    WalkState& walk = Walk();
    --walk.depth;
    walk.stack[walk.depth].array->mcStackIndex = -1;
    if (!inner && walk.depth == 0) {
        if (walk.circularCheck.GetCount() != 0)
            CheckForCircularRefs();
        // Until it is unloaded, a repeated load of a settled array just adds to its count and no
        // longer searches it for cycles.
        for (unsigned int i = 0; i < walk.firstLoad.GetCount(); ++i)
            walk.firstLoad[i]->mucFlags |= kFlagLoadSettled;
        walk.firstLoad.SetCount(0);
    }
    // Entered by the matching push.
    walk.lock.Leave();
}

// Counts a cycle once on each step of the stack from first to last.
void RZRefResourceArray::MarkCycleFrom(int first, int last)
{
    WalkState& walk = Walk();
    for (int i = first; i <= last; ++i) {
        StackEntry& entry = walk.stack[i];
        if ((entry.ref->muiFlags & RZRefResource::kFlagInCycle) != 0)
            continue;
        ++entry.array->msCycleCount;
        entry.ref->muiFlags |= RZRefResource::kFlagsCycle;
    }
}

// With A to B to C and back to A, the first load of A pushes A, B and C, then finds A on the
// stack. A ends with 2 loads and 1 cycle load, B and C with 1 of each, so the one extra load on A
// is the outside holder.
int RZRefResourceArray::RequestLoadImmediate(RZRefResource& ref, RZResDiscardablePriority_e priority)
{
    const bool pushed = StackPush(ref);
    // A full stack: the chain is cut here and nothing is counted, so that the
    // matching unload, cut at the same place, stays balanced.
    if (!pushed && mcStackIndex == -1)
        return 0;
    const int16_t loads = static_cast<int16_t>(msLoadCount.fetch_add(1) + 1);
    // Tells UnloadRecords that this reference added a load and owes one unload; a chain cut by a
    // full stack leaves it clear.
    ref.muiFlags |= RZRefResource::kFlagLoadCounted;
    if (!pushed) {
        ++msCycleCount;
        ref.muiFlags |= RZRefResource::kFlagsCycle;
        // The arrays above this one on the stack lie on the cycle too. The outer push of this
        // array still holds the lock.
        MarkCycleFrom(mcStackIndex + 1, Walk().depth - 1);
        return 0;
    }
    if (loads > 1) {
        // Loaded earlier in this same walk: its cycles were counted for the first path and have to
        // be counted for the new one too. Take A to B and C, both to D, and D back to A. The path
        // through B gives D 1 load and 1 cycle load; coming through C, D has 2 loads, and the
        // search from D back to A adds C's cycle load and D's second.
        if ((mucFlags & kFlagLoadSettled) == 0) {
            for (unsigned int i = 0; i < muiCount; ++i) {
                RZRefResource& record = mpRecords[i];
                RZRefResourceArray* target = record.GetTargetArray();
                if ((record.muiFlags & RZRefResource::kFlagLoadCounted) != 0 && target != nullptr &&
                    (target->mucFlags & kFlagLoadSettled) == 0)
                    target->IncrementMultipleCycles(record, Walk().depth - 1);
            }
        }
        StackPop(false);
        return 0;
    }
    if ((mucFlags & kFlagLoadSettled) == 0)
        Append(Walk().firstLoad, this, "first-load");
    if (ref.IsGameObj()) {
        // A loaded array keeps its owner as a user, so its references stay resolved; the matching
        // ReleaseRef comes with the unload or the release of the cycle.
        ref.GetArrayRef()->AddRef();
    } else if (RZResource* resource = ref.GetResource(); resource != nullptr) {
        const bool recursive = IsRecursive(resource);
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->LoadDiscardableData(resource, priority);
        // The records of such a resource are not followed, and UnloadData makes the same test, so
        // both sides skip the same counts.
        if (!recursive) {
            ref.muiFlags |= RZRefResource::kFlagLoadDone;
            StackPop(false);
            return 1;
        }
        resource->RequestSpecificSubResourcesLoad(priority);
    }
    for (unsigned int i = 0; i < muiCount; ++i) {
        RZRefResource& record = mpRecords[i];
        if (RZRefResourceArray* target = record.GetTargetArray(); target != nullptr)
            target->RequestLoadImmediate(record, priority);
    }
    // Set after the records are done: while it is clear, IncrementMultipleCycles takes the load
    // through this reference as still under way.
    ref.muiFlags |= RZRefResource::kFlagLoadDone;
    StackPop(false);
    return 1;
}

// Looks for ways back to the load path from an array met twice in one walk. limit is the stack
// index of the path's last array; entries above it were pushed by the search itself and get no
// count.
void RZRefResourceArray::IncrementMultipleCycles(RZRefResource& ref, int limit)
{
    if (!StackPush(ref)) {
        const int index = mcStackIndex;
        if (index < 0 || index > limit)
            return;
        if ((ref.muiFlags & RZRefResource::kFlagInCycle) == 0) {
            ++msCycleCount;
            ref.muiFlags |= RZRefResource::kFlagsCycle;
        }
        MarkCycleFrom(index + 1, limit);
        return;
    }
    for (unsigned int i = 0; i < muiCount; ++i) {
        RZRefResource& record = mpRecords[i];
        RZRefResourceArray* target = record.GetTargetArray();
        if ((record.muiFlags & RZRefResource::kFlagLoadCounted) == 0 || target == nullptr ||
            (target->mucFlags & kFlagLoadSettled) != 0)
            continue;
        const bool done = (record.muiFlags & RZRefResource::kFlagLoadDone) != 0;
        if (!done || (record.muiFlags & RZRefResource::kFlagThroughCycle) != 0)
            target->IncrementMultipleCycles(record, limit);
    }
    StackPop(false);
}

// Unloads the records (when the resource recurses) and the resource's own
// data; false when the reference is not to a resource.
bool RZRefResourceArray::UnloadData(RZRefResource& ref)
{
    mucFlags &= ~kFlagLoadSettled;
    RZResource* resource = ref.GetResource();
    const bool recursive = IsRecursive(resource);
    // Records go first and the resource's own data last, the reverse of the load.
    if (recursive)
        UnloadRecords();
    if (resource == nullptr)
        return false;
    if (recursive)
        resource->RequestSpecificSubResourcesUnload();
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->UnloadDiscardableData(resource);
    return true;
}

void RZRefResourceArray::UnloadRecords()
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        RZRefResource& record = mpRecords[i];
        // A record that added no load must not take one away.
        const bool counted = (record.muiFlags & RZRefResource::kFlagLoadCounted) != 0;
        record.muiFlags &= ~(RZRefResource::kFlagLoadCounted | RZRefResource::kFlagInCycle);
        RZRefResourceArray* target = record.GetTargetArray();
        if (counted && target != nullptr && (record.muiFlags & RZRefResource::kFlagResolved) != 0)
            target->RequestUnloadImmediate(record);
    }
}

void RZRefResourceArray::RequestUnloadImmediate(RZRefResource& ref)
{
    // Members of a cycle being released are handled by ReleaseMember; their references to one
    // another must not unload them again.
    if ((mucFlags & kFlagCircularRelease) != 0)
        return;
    if (!StackPush(ref))
        return;
    // Nothing to undo: an unmatched unload must not drop data others load.
    if (msLoadCount.load() <= 0) {
        StackPop(false);
        return;
    }
    const int16_t loads = static_cast<int16_t>(msLoadCount.fetch_sub(1) - 1);
    // More loads than cycle loads means an outside holder. In the cycle of A, B and C, unloading A
    // takes it from 2 loads to 1 against 1 cycle load, so it goes on to the next case.
    if (loads > msCycleCount) {
        StackPop(false);
        return;
    }
    if (loads > 0) {
        // What is left may be the cycle alone, which the counts of one array cannot prove, so the
        // test waits for the outermost pop.
        AddRefToCheckForCircular(ref);
        StackPop(false);
        return;
    }
    if (UnloadData(ref)) {
        StackPop(false);
        return;
    }
    // Popped first: ReleaseRef may free the record that contains this array, and nothing here may
    // touch the array after it.
    StackPop(false);
    if (ref.IsGameObj() && ref.mpTarget != nullptr)
        ref.GetArrayRef()->ReleaseRef();
}

void RZRefResourceArray::AddRefToCheckForCircular(RZRefResource& ref)
{
    if ((mucFlags & kFlagCircularQueued) != 0)
        return;
    if (Append(Walk().circularCheck, ref, "circular-check"))
        mucFlags |= kFlagCircularQueued;
}

void RZRefResourceArray::CheckForCircularRefs()
{
    WalkState& walk = Walk();
    // The count is read again at each turn because a release can queue further arrays, which are
    // then handled in this same pass. The entry is copied out because such an append may move the
    // list.
    for (unsigned int i = 0; i < walk.circularCheck.GetCount(); ++i) {
        RZRefResource ref = walk.circularCheck[i];
        RZRefResourceArray* target = ref.GetTargetArray();
        if (target == nullptr)
            continue;
        target->mucFlags &= ~kFlagCircularQueued;
        target->CheckCircularRelease(ref);
    }
    walk.visited.SetCount(0);
    walk.circularSet.SetCount(0);
    walk.circularCheck.SetCount(0);
}

void RZRefResourceArray::CheckCircularRelease(RZRefResource& ref)
{
    // An earlier entry of the queue may have released this array along with its cycle.
    if (msLoadCount.load() == 0)
        return;
    WalkState& walk = Walk();
    BUArray<RZRefResource>& set = walk.circularSet;
    set.SetCount(0);
    bool release = Append(set, ref, "circular-set");
    if (!release)
        return;
    mucFlags |= kFlagInCircularSet;
    // CanReleaseCircular adds the members it finds to the set, so the loop runs until no new ones
    // turn up. Each member is tried as a root of its own, and a single failure keeps the whole set
    // loaded.
    for (unsigned int i = 0; i < set.GetCount(); ++i) {
        walk.visited.SetCount(0);
        RZRefResource member = set[i];
        RZRefResourceArray* array = member.GetTargetArray();
        const bool ok = array->CanReleaseCircular(member, array);
        // Done on failure too, or the next search would take these arrays as already looked at.
        for (unsigned int k = 0; k < walk.visited.GetCount(); ++k)
            walk.visited[k]->mucFlags &= ~kFlagVisited;
        if (!ok) {
            release = false;
            break;
        }
    }
    if (release) {
        // All members are flagged before the first is released, so that unload requests between
        // them turn back at once.
        for (unsigned int i = 0; i < set.GetCount(); ++i)
            set[i].GetTargetArray()->mucFlags |= kFlagCircularRelease;
        for (unsigned int i = 0; i < set.GetCount(); ++i) {
            RZRefResource member = set[i];
            member.GetTargetArray()->ReleaseMember(member);
        }
        for (unsigned int i = 0; i < set.GetCount(); ++i)
            set[i].GetTargetArray()->mucFlags &= ~kFlagCircularRelease;
    }
    for (unsigned int i = 0; i < set.GetCount(); ++i)
        set[i].GetTargetArray()->mucFlags &= ~kFlagInCircularSet;
    // Last of all, because giving up the user taken at load can free the array, and the loops
    // above still change flags in it.
    if (release) {
        for (unsigned int i = 0; i < set.GetCount(); ++i) {
            if (set[i].IsGameObj())
                set[i].GetArrayRef()->ReleaseRef();
        }
    }
    set.SetCount(0);
}

// Unloads one member of a cycle proved free: its counts drop to 0 and what it
// references is unloaded (members of the cycle are passed over).
void RZRefResourceArray::ReleaseMember(RZRefResource& ref)
{
    if (!StackPush(ref))
        return;
    // Set directly: unloads from the other members are turned away by kFlagCircularRelease and
    // would not bring the count down.
    msLoadCount.store(0);
    msCycleCount = 0;
    UnloadData(ref);
    StackPop(true);
}

// Follows the records depth first and fails when a path that comes back to root holds an array
// with an outside load. True means that no such path was found, not that a cycle exists.
bool RZRefResourceArray::CanReleaseCircular(RZRefResource& ref, RZRefResourceArray* root)
{
    if ((mucFlags & kFlagVisited) != 0)
        return true;
    WalkState& walk = Walk();
    if (!Append(walk.visited, this, "visited"))
        return false;
    mucFlags |= kFlagVisited;
    // On the stack already: that path is being looked at. A full stack
    // proves nothing, so the cycle is kept.
    if (!StackPush(ref))
        return mcStackIndex != -1;
    for (unsigned int i = 0; i < muiCount; ++i) {
        RZRefResource& record = mpRecords[i];
        RZRefResourceArray* target = record.GetTargetArray();
        if (target == nullptr)
            continue;
        // An array without cycle loads is on no counted cycle, so it is passed without a search.
        const bool ok =
            target == root ? CollectCycle() : target->msCycleCount == 0 || target->CanReleaseCircular(record, root);
        if (!ok) {
            StackPop(true);
            return false;
        }
    }
    StackPop(true);
    return true;
}

// The stack is a path back to the root: false when an array on it is held
// from outside the cycle, else its arrays join the circular set.
bool RZRefResourceArray::CollectCycle()
{
    WalkState& walk = Walk();
    // The whole path is checked before anything is added. 2 loads against 1 cycle load mean an
    // outside holder; 1 against 1 does not.
    for (int i = 0; i < walk.depth; ++i) {
        const RZRefResourceArray* array = walk.stack[i].array;
        if (array->msLoadCount.load() > array->msCycleCount)
            return false;
    }
    for (int i = 0; i < walk.depth; ++i) {
        StackEntry& entry = walk.stack[i];
        if ((entry.array->mucFlags & kFlagInCircularSet) != 0)
            continue;
        if (!Append(walk.circularSet, *entry.ref, "circular-set"))
            return false;
        entry.array->mucFlags |= kFlagInCircularSet;
    }
    return true;
}

bool RZRefResourceArray::IsSubResourcesLoaded(RZRefResource& ref)
{
    if (msLoadCount.load() == 0)
        return false;
    QueryState& query = Query();
    BUScopedLock lock(query.lock);
    // A query made from within a running one on the same thread shares its id and its marks, and
    // the outermost one ends it.
    const bool owner = !query.active;
    if (owner) {
        query.active = true;
        ++query.id;
    }
    const bool loaded = IsLoadedWalk(ref);
    if (owner)
        query.active = false;
    return loaded;
}

bool RZRefResourceArray::IsLoadedWalk(RZRefResource& ref)
{
    const uint32_t id = Query().id;
    // Seen in this query already, which also ends the walk on a cycle. The visit that set the id
    // gives the answer for this array.
    if (muiQueryId == id)
        return true;
    muiQueryId = id;
    if (msLoadCount.load() == 0)
        return false;
    if (RZResource* resource = ref.GetResource(); resource != nullptr && !resource->IsSpecificSubResourcesLoaded(true))
        return false;
    for (unsigned int i = 0; i < muiCount; ++i) {
        RZRefResource& record = mpRecords[i];
        RZRefResourceArray* target = record.GetTargetArray();
        if (target == nullptr)
            continue;
        if (!record.IsGameObj() && (record.GetResource()->GetFlags() & RZResource::kFlagLoaded) == 0)
            return false;
        if (!target->IsLoadedWalk(record))
            return false;
    }
    return true;
}

bool RZRefResourceArray::RequestLoad(RZRefResource& ref, RZResDiscardablePriority_e priority)
{
    RZRefResourceArray* target = ref.GetTargetArray();
    if (target == nullptr)
        return false;
    // Read before the request, which changes it. A queued load is not counted until the thread
    // runs it, so two calls in a row may both return true.
    const bool unloaded = target->GetLoadCount() == 0;
    if (!Defer(ref, RZRefResourceRequestEntry::kKindLoad, priority))
        target->RequestLoadImmediate(ref, priority);
    return unloaded;
}

void RZRefResourceArray::RequestUnload(RZRefResource& ref)
{
    RZRefResourceArray* target = ref.GetTargetArray();
    if (target == nullptr)
        return;
    if (!Defer(ref, RZRefResourceRequestEntry::kKindUnload, RZ_DISCARDABLE_PRIORITY_LOW))
        target->RequestUnloadImmediate(ref);
}

// Queues the request with a hold on its target; false (nothing held) when
// it cannot be queued.
bool RZRefResourceArray::Defer(RZRefResource& ref, uint8_t kind, RZResDiscardablePriority_e priority)
{
    if (gpResourceMgrPtr == nullptr)
        return false;
    // Taken before Push, since the request thread may run the request and drop its hold before
    // Push returns. A game object gets a user, not just a hold, so its records stay resolved
    // meanwhile.
    if (ref.IsGameObj())
        ref.GetArrayRef()->AddRef();
    else
        ref.GetResource()->Get();
    if (gpResourceMgrPtr->GetRefResRequestThread().Push(ref, kind, priority))
        return true;
    if (ref.IsGameObj())
        ref.GetArrayRef()->ReleaseRef();
    else
        ref.GetResource()->Release();
    return false;
}
