/*
 * Keeps overlapping pairs packed in one array and finds them by hashing the two handle ids into
 * chained index tables. Adding filters the pair, orders its handles by id, looks for an existing
 * entry, grows the storage if full, then lists the pair with both clients before linking it into
 * its bucket. Removing undoes this and fills the hole with the last pair. Pairs therefore change
 * address on growth and on removal, and the clients' lists and the tables must be rewritten in
 * step with the array.
 */
#include "Engine/Physic/PSOverlappingPairCache.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSPhysicMgr.h"

namespace {

// Right shift that copies the sign bit in, as on a signed value.
uint32_t ShiftRightSigned(uint32_t value, unsigned bits)
{
    // ORs copies of the top bit into the vacated places: 0x80000000 by 10 gives 0x00200000 |
    // 0xFFC00000 = 0xFFE00000. bits must lie in 1 to 31, since 0 would shift a 32-bit value by 32,
    // which is undefined.
    return (value >> bits) | ((0u - (value >> 31)) << (32 - bits));
}

void OrderHandles(PSBroadPhaseHandle*& a, PSBroadPhaseHandle*& b)
{
    // The lower id goes first, so (7, 3) and (3, 7) give the same key and match the same stored
    // pair. Only the caller's local pointers are swapped.
    if (b->uniqueId < a->uniqueId)
        std::swap(a, b);
}

// Replaces the first entry equal to from with to.
void RepointPair(PSCollidable* client, PSPair* from, PSPair* to)
{
    BUArray<PSPair*>& pairs = client->GetPairs();
    for (uint32_t i = 0; i < pairs.GetCount(); ++i) {
        if (pairs[i] == from) {
            pairs[i] = to;
            return;
        }
    }
    BU_ASSERT(false, "a pair missing from its collidable's list");
}

void RepointPairInBoth(PSPair& pair, PSPair* from, PSPair* to)
{
    RepointPair(pair.mpHandle0->client, from, to);
    RepointPair(pair.mpHandle1->client, from, to);
}

// After the pairs moved from one array to another at the same indices:
// every entry of the client's list that still names the old array names
// the same pair in the new one. A list already rewritten names the new array
// only, so a client met again through another pair costs one test.
void RepointList(PSCollidable* client, const PSPair* from, uint32_t count, PSPair* to)
{
    // Relies on a list being wholly old or wholly new: the first entry outside the old range ends
    // the walk.
    BUArray<PSPair*>& pairs = client->GetPairs();
    const uintptr_t first = reinterpret_cast<uintptr_t>(from);
    const uintptr_t end = reinterpret_cast<uintptr_t>(from + count);
    for (uint32_t i = 0; i < pairs.GetCount(); ++i) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(pairs[i]);
        if (at < first || at >= end)
            return;
        // The index within the old array carries over: an entry at from + 5 becomes to + 5. The
        // old array must still be allocated here.
        pairs[i] = to + (pairs[i] - from);
    }
}

bool AppendPair(PSCollidable* client, PSPair* pair)
{
    return PSArrayAppend(client->GetPairs(), pair);
}

void DropPair(PSCollidable* client, PSPair* pair)
{
    const bool found = PSArraySwapRemove(client->GetPairs(), pair);
    BU_ASSERT(found, "a pair missing from its collidable's list");
    (void)found;
}

} // namespace

uint32_t PSOverlappingPairCache::Hash(uint32_t key)
{
    key += ~(key << 15);
    key ^= ShiftRightSigned(key, 10);
    key += key << 3;
    key ^= ShiftRightSigned(key, 6);
    key += ~(key << 11);
    key ^= ShiftRightSigned(key, 16);
    return key;
}

PSOverlappingPairCache::PSOverlappingPairCache()
{
    mpPairs = new (std::nothrow) PSPair[muiCapacity];
    // With capacity 0 the call below returns at once and leaves both tables null; the first
    // AddPair then finds count equal to capacity and tries Grow.
    if (mpPairs == nullptr)
        muiCapacity = 0;
    ExpandHashAndNextPair(0, muiCapacity);
}

PSOverlappingPairCache::~PSOverlappingPairCache()
{
    // PSPair's destructor frees a heap manifold list, but neither hands manifolds to the manager
    // nor edits the clients' pair lists.
    delete[] mpNextTable;
    delete[] mpHashTable;
    delete[] mpPairs;
}

void PSOverlappingPairCache::ExpandHashAndNextPair(uint32_t count, uint32_t capacity)
{
    if (count >= capacity)
        return;
    delete[] mpNextTable;
    delete[] mpHashTable;
    mpHashTable = new (std::nothrow) uint32_t[capacity];
    mpNextTable = new (std::nothrow) uint32_t[capacity];
    // Either both tables exist or neither does, so a test of mpHashTable alone covers both.
    if (mpHashTable == nullptr || mpNextTable == nullptr) {
        delete[] mpNextTable;
        delete[] mpHashTable;
        mpHashTable = mpNextTable = nullptr;
        muiCapacity = 0;
        return;
    }
    // Filling with 0xFF bytes sets every entry to kEndOfChain, which marks empty buckets and chain
    // ends.
    std::memset(mpHashTable, 0xFF, sizeof(uint32_t) * capacity);
    std::memset(mpNextTable, 0xFF, sizeof(uint32_t) * capacity);
    // Buckets depend on the capacity mask, so the stored pairs are hashed again instead of copying
    // the old chains. Pushing at the head makes the later of two pairs in a bucket the first one
    // found.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bucket =
            Hash(PairKey(mpPairs[i].mpHandle0->uniqueId, mpPairs[i].mpHandle1->uniqueId)) & (capacity - 1);
        mpNextTable[i] = mpHashTable[bucket];
        mpHashTable[bucket] = i;
    }
}

bool PSOverlappingPairCache::PassesFilter(const PSBroadPhaseHandle* a, const PSBroadPhaseHandle* b)
{
    const PSCollidable* ca = a->client;
    const PSCollidable* cb = b->client;
    const uint32_t fa = ca->GetEntityFlags();
    const uint32_t fb = cb->GetEntityFlags();
    // One collidable with this flag is enough to refuse the pair.
    if ((fa | fb) & PSCollidable::kEntityNoPairs)
        return false;
    // Refuses when exactly one of the two has the group flag; both or neither pass.
    if ((fa ^ fb) & PSCollidable::kEntityPairGroup)
        return false;
    if (ca->GetOwner() != cb->GetOwner())
        return true;
    // Under one owner, a rigid body does not pair with a primitive group. The bit mask makes the
    // test independent of argument order, and two of the same kind set a single bit, so they pass.
    const int kinds = (1 << ca->GetKind()) | (1 << cb->GetKind());
    return kinds != ((1 << PSCollidable::kKindRigidBodyGO) | (1 << PSCollidable::kKindPrimGroup));
}

uint32_t PSOverlappingPairCache::FindIndex(uint32_t lowId, uint32_t highId, uint32_t bucket) const
{
    // Must come before the bucket is used: with capacity 0 the mask is 0xFFFFFFFF and the bucket
    // can be any number.
    if (mpHashTable == nullptr)
        return kEndOfChain;
    for (uint32_t i = mpHashTable[bucket]; i != kEndOfChain; i = mpNextTable[i]) {
        // Compares the full ids, because different pairs can share a bucket or even a key. The ids
        // must come in stored order, lower first.
        if (mpPairs[i].mpHandle0->uniqueId == lowId && mpPairs[i].mpHandle1->uniqueId == highId)
            return i;
    }
    return kEndOfChain;
}

PSPair* PSOverlappingPairCache::FindPair(PSBroadPhaseHandle* a, PSBroadPhaseHandle* b) const
{
    OrderHandles(a, b);
    const uint32_t index = FindIndex(a->uniqueId, b->uniqueId, Bucket(a->uniqueId, b->uniqueId));
    return index == kEndOfChain ? nullptr : &mpPairs[index];
}

bool PSOverlappingPairCache::Grow()
{
    const uint32_t capacity = muiCapacity + kGrowthStep;
    PSPair* pairs = new (std::nothrow) PSPair[capacity];
    if (pairs == nullptr)
        return false;
    // Moving hands over the manifold lists. The handles stay readable in the old slots, and the
    // old array is deleted only after the clients' lists have been repointed.
    for (uint32_t i = 0; i < muiCount; ++i)
        pairs[i].MoveFrom(mpPairs[i]);
    for (uint32_t i = 0; i < muiCount; ++i) {
        RepointList(pairs[i].mpHandle0->client, mpPairs, muiCount, pairs);
        RepointList(pairs[i].mpHandle1->client, mpPairs, muiCount, pairs);
    }
    delete[] mpPairs;
    mpPairs = pairs;
    muiCapacity = capacity;
    ExpandHashAndNextPair(muiCount, capacity);
    return mpHashTable != nullptr;
}

PSPair* PSOverlappingPairCache::AddPair(PSBroadPhaseHandle* a, PSBroadPhaseHandle* b)
{
    if (!PassesFilter(a, b))
        return nullptr;
    OrderHandles(a, b);
    const uint32_t found = FindIndex(a->uniqueId, b->uniqueId, Bucket(a->uniqueId, b->uniqueId));
    if (found != kEndOfChain)
        return &mpPairs[found];
    if (muiCount == muiCapacity && !Grow())
        return nullptr;
    PSPair* pair = &mpPairs[muiCount];
    // The slot may have held a pair before, so its manifold list is reset. It lies past the count,
    // so a failure below leaves no visible pair.
    pair->Clean();
    pair->mpHandle0 = a;
    pair->mpHandle1 = b;
    if (!AppendPair(a->client, pair))
        return nullptr;
    if (!AppendPair(b->client, pair)) {
        // Takes back the first listing, so a refused pair is in neither client's list.
        DropPair(a->client, pair);
        return nullptr;
    }
    // Computed again because Grow may have changed the capacity, and with it the mask.
    const uint32_t bucket = Bucket(a->uniqueId, b->uniqueId);
    mpNextTable[muiCount] = mpHashTable[bucket];
    mpHashTable[bucket] = muiCount;
    ++muiCount;
    return pair;
}

void PSOverlappingPairCache::Unlink(uint32_t index, uint32_t bucket)
{
    // Walks the address of the link, not the entry, so a bucket's head and an entry deeper in the
    // chain are cut out by the same assignment.
    uint32_t* link = &mpHashTable[bucket];
    while (*link != index) {
        BU_ASSERT(*link != kEndOfChain, "a pair missing from its bucket");
        link = &mpNextTable[*link];
    }
    *link = mpNextTable[index];
}

uint32_t PSOverlappingPairCache::RemovePair(PSPair* pair)
{
    const uint32_t index = static_cast<uint32_t>(pair - mpPairs);
    BU_ASSERT(index < muiCount, "a pair outside the cache");
    // Clean empties the manifold list but keeps the handles, which the steps below need to find
    // the clients and the bucket.
    pair->Clean(gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetManifoldMgr() : nullptr);
    DropPair(pair->mpHandle0->client, pair);
    DropPair(pair->mpHandle1->client, pair);
    Unlink(index, Bucket(pair->mpHandle0->uniqueId, pair->mpHandle1->uniqueId));
    const uint32_t last = muiCount - 1;
    // Keeps the array dense: with 5 pairs, removing index 1 moves pair 4 into slot 1 and leaves a
    // count of 4. The moved pair leaves its chain under its old index and enters the same bucket
    // under the new one. Afterwards the argument pointer names the moved pair.
    if (index != last) {
        PSPair& moved = mpPairs[last];
        const uint32_t movedBucket = Bucket(moved.mpHandle0->uniqueId, moved.mpHandle1->uniqueId);
        Unlink(last, movedBucket);
        RepointPairInBoth(moved, &moved, pair);
        pair->MoveFrom(moved);
        mpNextTable[index] = mpHashTable[movedBucket];
        mpHashTable[movedBucket] = index;
    }
    muiCount = last;
    return 1;
}

uint32_t PSOverlappingPairCache::RemovePair(PSBroadPhaseHandle* a, PSBroadPhaseHandle* b)
{
    PSPair* pair = FindPair(a, b);
    return pair == nullptr ? 0 : RemovePair(pair);
}

// The client's own list names every pair of the handle, so the walk does not
// pass over the whole cache.
void PSOverlappingPairCache::RemovePairsContainingHandle(PSBroadPhaseHandle* handle)
{
    BUArray<PSPair*>& pairs = handle->client->GetPairs();
    // Takes the front entry afresh each time, since RemovePair drops it from this list and may
    // repoint other entries; a running index could skip some.
    while (pairs.GetCount() != 0)
        RemovePair(pairs[0]);
}

PSPair* PSOverlappingPairCache::GetPair(uint32_t index) const
{
    BU_ASSERT(index < muiCount, "a pair index past the count");
    return &mpPairs[index];
}
