#include "Engine/Physic/PSIslandMgr.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSCollisionWorldBC.h"
#include "Engine/Physic/PSConstraint.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"
#include "Engine/Physic/PSSoftBody.h"

namespace {

constexpr uint16_t kNoTag = PSCollidable::kNoIslandTag;
constexpr int kInfiniteMassSolverBody = -2;
// An owner that is paused, package-paused or frozen takes no part.
constexpr uint32_t kOwnerExcludedFlags =
    GOGameObj::kFlagPaused | GOGameObj::kFlagPackagePaused | GOGameObj::kFlagPhysicsFrozen;

bool OwnerExcluded(const GOGameObj* owner)
{
    return owner != nullptr && (owner->flags & kOwnerExcludedFlags) != 0;
}

// A joint links islands only between live, unexcluded owners.
bool OwnerLinks(const GOGameObj* owner)
{
    return owner != nullptr && owner->IsActive() && !OwnerExcluded(owner);
}

bool AsleepOrOutside(uint8_t state)
{
    return state == PSBody::kStateSleeping || state == PSBody::kStateOutside;
}

// The world's static body and a missing one pass for registered.
bool PassesRegistration(const PSRigidBody* body)
{
    return body == nullptr || body->mpOwner == nullptr || body->IsRigidBodyRegistered();
}

PSCollidable* OtherOf(const PSPair& pair)
{
    return pair.mpHandle1 != nullptr ? pair.mpHandle1->client : nullptr;
}

// The collidable's own handle stands for it, so that the walk over its pairs
// need not read the handles' clients.
bool OnHandle0(const PSPair& pair, const PSCollidable& collidable)
{
    const PSBroadPhaseHandle* own = collidable.GetBroadPhaseHandle();
    return own != nullptr ? pair.mpHandle0 == own : pair.mpHandle0 != nullptr && pair.mpHandle0->client == &collidable;
}

// Element e: a frame collidable, then the active soft bodies; null past both.
PSCollidable* ElementCollidable(const PSCollisionWorldBC& world, unsigned e)
{
    const unsigned frameCount = world.GetFrameCount();
    if (e < frameCount)
        return world.GetFrameCollidable(e);
    return e - frameCount < world.GetActiveSoftBodyCount() ? world.GetActiveSoftBody(e - frameCount) : nullptr;
}

// Orders the manifolds of one pair: by the primitives of the two bodies in
// their groups (0 for a body that is not a group primitive).
uint32_t CoupleKey(const PSManifold& manifold)
{
    const auto place = [](const PSRigidBody* body) -> uint32_t {
        return body != nullptr && body->mKind == PSRigidBody::kKindGroupPrim
                   ? static_cast<const PSRigidBodyPrim*>(body)->muiGroupIndex
                   : 0u;
    };
    return place(manifold.GetBody0()) << 16 | place(manifold.GetBody1());
}

} // namespace

void PSIslandMgr::ResetElements(unsigned n)
{
    BU_ASSERT(n <= kNoTag, "more island elements than 16-bit ids");
    mElements.SetCount(n);
    muiElementCount = static_cast<uint16_t>(mElements.GetCount());
    for (uint16_t i = 0; i < muiElementCount; ++i)
        mElements[i] = Element{1, i};
}

uint16_t PSIslandMgr::Find(uint16_t x)
{
    while (mElements[x].second != x) {
        const uint16_t grandparent = mElements[mElements[x].second].second;
        mElements[x].second = grandparent;
        x = grandparent;
    }
    return x;
}

void PSIslandMgr::Unite(uint16_t a, uint16_t b)
{
    const uint16_t rootA = Find(a);
    const uint16_t rootB = Find(b);
    if (rootA == rootB)
        return;
    if (mElements[rootA].first > mElements[rootB].first) {
        mElements[rootA].second = rootB;
        mElements[rootB].first = static_cast<uint16_t>(mElements[rootB].first + mElements[rootA].first);
    } else {
        mElements[rootB].second = rootA;
        mElements[rootA].first = static_cast<uint16_t>(mElements[rootA].first + mElements[rootB].first);
    }
}

void PSIslandMgr::BuildIslandsStart(PSCollisionWorldBC* world, PSRigidBody*)
{
    FindUnionInPairs(world);
    FindUnionInContraints(world);
    FindUnionInSoftBodiesConstraints(world);
    UpdatePhysicsObjects(world);
    for (uint16_t i = 0; i < muiElementCount; ++i)
        mElements[i] = Element{i, Find(i)};
    SortElementsByIsland();
}

// Stable counting sort: the members of an island stay in index order.
void PSIslandMgr::SortElementsByIsland()
{
    const unsigned count = muiElementCount;
    if (count < 2)
        return;
    mIslandStarts.SetCount(count + 1);
    mElementScratch.SetCount(count);
    if (mIslandStarts.GetCount() != count + 1 || mElementScratch.GetCount() != count) {
        // Without room for the counts: grouped all the same, in no set order.
        mElements.QuickSort([](const Element& a, const Element& b) { return a.second < b.second; }, 0,
                            static_cast<int>(count) - 1);
        return;
    }
    uint32_t* starts = mIslandStarts.GetItems();
    std::fill(starts, starts + count + 1, 0u);
    for (unsigned i = 0; i < count; ++i) {
        BU_ASSERT(mElements[i].second < count, "an island id is the index of one of the elements");
        ++starts[mElements[i].second + 1];
    }
    for (unsigned b = 0; b < count; ++b)
        starts[b + 1] += starts[b];
    BU_ASSERT(starts[count] == count, "every element counted in one island");
    Element* sorted = mElementScratch.GetItems();
    for (unsigned i = 0; i < count; ++i)
        sorted[starts[mElements[i].second]++] = mElements[i];
    std::copy(sorted, sorted + count, mElements.GetItems());
}

void PSIslandMgr::BuildIslandsEnd(PSCollisionWorldBC* world, PSRigidBody*)
{
    UpdatePhysicsObjectActivationState(world);
    SortJointsByIsland(world->GetConstraints());
}

// By island, and within an island in the order the joints joined the world,
// whatever order earlier steps left them in. The list comes mostly sorted
// from the step before, so an insertion sort.
void PSIslandMgr::SortJointsByIsland(BUArray<PSConstraint*>& joints)
{
    const auto before = [](const PSConstraint* a, const PSConstraint* b) {
        const uint16_t islandA = a->GetIslandTag();
        const uint16_t islandB = b->GetIslandTag();
        return islandA != islandB ? islandA < islandB : a->muiWorldOrder < b->muiWorldOrder;
    };
    PSConstraint** items = joints.GetItems();
    for (unsigned i = 1; i < joints.GetCount(); ++i) {
        PSConstraint* joint = items[i];
        unsigned at = i;
        for (; at > 0 && before(joint, items[at - 1]); --at)
            items[at] = items[at - 1];
        items[at] = joint;
    }
}

void PSIslandMgr::FindUnionInPairs(PSCollisionWorldBC* world)
{
    const unsigned count = world->GetFrameCount() < muiElementCount ? world->GetFrameCount() : muiElementCount;
    for (unsigned i = 0; i < count; ++i) {
        PSCollidable& c = *world->GetFrameCollidable(i);
        if (c.GetIslandTag() == kNoTag || c.IsStatic())
            continue;
        BUArray<PSPair*>& pairs = c.GetPairs();
        for (unsigned p = 0; p < pairs.GetCount(); ++p) {
            if (!OnHandle0(*pairs[p], c))
                continue;
            const PSCollidable* other = OtherOf(*pairs[p]);
            if (other == nullptr || other->GetIslandTag() >= muiElementCount || other->IsStatic())
                continue;
            if (c.GetIslandTag() < muiElementCount)
                Unite(c.GetIslandTag(), other->GetIslandTag());
        }
    }
}

void PSIslandMgr::FindUnionInContraints(PSCollisionWorldBC* world)
{
    for (unsigned j = 0; j < world->GetConstraintCount(); ++j) {
        PSConstraint& joint = *world->GetConstraint(j);
        PSRigidBody* a = joint.GetBodyA();
        PSRigidBody* b = joint.GetBodyB();
        joint.muiActive = (a != nullptr && !a->IsRigidBodyRegistered()) || !PassesRegistration(b) ? 0 : 1;
        if (a == nullptr || b == nullptr || a->IsStatic() || b->IsStatic() || joint.muiActive == 0 ||
            joint.muiEnabled == 0)
            continue;
        if (!a->HasActivePrimitive() && !b->HasActivePrimitive()) {
            joint.muiActive = 0;
            continue;
        }
        if (!OwnerLinks(a->mpOwner) || !OwnerLinks(b->mpOwner))
            continue;
        if (AsleepOrOutside(a->mActivationState) && AsleepOrOutside(b->mActivationState))
            continue;
        // A body that is not in this step's elements has no island to join.
        if (a->muiIslandTag >= muiElementCount || b->muiIslandTag >= muiElementCount)
            continue;
        if (a->muiIslandTag != b->muiIslandTag)
            Unite(a->muiIslandTag, b->muiIslandTag);
    }
}

// A soft body shares the island of every live rigid body it is anchored to.
void PSIslandMgr::FindUnionInSoftBodiesConstraints(PSCollisionWorldBC* world)
{
    for (unsigned j = 0; j < world->GetActiveSoftBodyCount(); ++j) {
        const PSSoftBody& body = *world->GetActiveSoftBody(j);
        const uint16_t tag = body.GetIslandTag();
        for (unsigned a = 0; a < body.GetAnchorCount(); ++a) {
            const GOGameObj* object = body.Anchor(a).object;
            if (object == nullptr || object->physicBody == nullptr || (object->flags & kOwnerExcludedFlags))
                continue;
            const uint16_t other = object->physicBody->GetIslandTag();
            if (tag < muiElementCount && other < muiElementCount)
                Unite(tag, other);
        }
    }
}

void PSIslandMgr::UpdatePhysicsObjects(PSCollisionWorldBC* world)
{
    const unsigned count = world->GetFrameCount() < muiElementCount ? world->GetFrameCount() : muiElementCount;
    for (unsigned i = 0; i < count; ++i) {
        PSCollidable& c = *world->GetFrameCollidable(i);
        if (c.HasInfiniteMass()) {
            c.SetIslandTag(kNoTag);
            c.SetSolverBodyId(kInfiniteMassSolverBody);
        } else {
            c.SetIslandTag(Find(static_cast<uint16_t>(i)));
            c.SetSolverBodyId(PSBody::kNoSolverBody);
        }
    }
    for (unsigned j = 0; j < world->GetActiveSoftBodyCount(); ++j) {
        PSSoftBody& body = *world->GetActiveSoftBody(j);
        const unsigned e = world->GetFrameCount() + j;
        if (body.IsStatic() || e >= muiElementCount) {
            body.SetIslandTag(kNoTag);
            body.SetSolverBodyId(kInfiniteMassSolverBody);
            continue;
        }
        body.SetIslandTag(Find(static_cast<uint16_t>(e)));
        body.SetSolverBodyId(PSBody::kNoSolverBody);
    }
}

void PSIslandMgr::UpdatePhysicsObjectActivationState(PSCollisionWorldBC* world)
{
    BUArray<uint8_t>& awake = world->GetIslandAwake();
    awake.SetCount(muiElementCount);
    if (awake.GetCount() == muiElementCount) {
        unsigned first = 0;
        while (first < muiElementCount) {
            unsigned last = first;
            while (last + 1 < muiElementCount && mElements[last + 1].second == mElements[first].second)
                ++last;
            UpdateIsland(*world, first, last);
            first = last + 1;
        }
    }
    FetchSortedManifold(world);
}

void PSIslandMgr::UpdateIsland(PSCollisionWorldBC& world, unsigned first, unsigned last)
{
    bool sleeps = true;
    for (unsigned e = first; e <= last && sleeps; ++e) {
        const PSCollidable* member = ElementCollidable(world, mElements[e].first);
        if (member == nullptr)
            continue;
        const uint8_t state = member->GetActivationState();
        sleeps = state != PSBody::kStateActive && state != PSBody::kStateNeverSleeps;
    }
    world.GetIslandAwake()[mElements[first].second] = sleeps ? PSCollisionWorldBC::kIslandAsleep
                                                             : PSCollisionWorldBC::kIslandAwake;
    for (unsigned e = first; e <= last; ++e) {
        PSCollidable* found = ElementCollidable(world, mElements[e].first);
        if (found == nullptr)
            continue;
        PSCollidable& member = *found;
        const bool asleep = member.GetActivationState() == PSBody::kStateSleeping;
        if (sleeps && !asleep)
            member.SetActivationState(PSBody::kStateSleeping, false);
        else if (!sleeps && asleep)
            member.SetActivationState(PSBody::kStateReadyToSleep, true);
    }
}

// The array is filled within its room and given its count at the end, so
// that an append does not work out the array's room each time.
bool PSIslandMgr::AppendManifold(PSManifold* manifold, uint32_t islandId)
{
    if (muiManifoldFill == mSortedManifolds.GetCount()) {
        mSortedManifolds.SetCount(muiManifoldFill + 1);
        if (mSortedManifolds.GetCount() != muiManifoldFill + 1)
            return false;
        mSortedManifolds.SetCount(mSortedManifolds.GetCapacity());
    }
    mSortedManifolds[muiManifoldFill++] = PSSortedManifold{manifold, islandId};
    return true;
}

// The manifolds of each island reach the solver in an order that depends
// only on which manifolds there are, not on when their pairs were made: the
// frame collidables in order, each one's pairs by the other side's handle,
// a pair's manifolds by their primitives, then its own manifolds by body and
// direction; a stable counting sort then groups them by island.
void PSIslandMgr::FetchSortedManifold(PSCollisionWorldBC* world)
{
    mSortedManifolds.SetCount(mSortedManifolds.GetCapacity());
    muiManifoldFill = 0;
    for (unsigned i = 0; i < world->GetFrameCount(); ++i) {
        PSCollidable& c = *world->GetFrameCollidable(i);
        const uint16_t tag = c.GetIslandTag();
        const uint8_t state = c.GetActivationState();
        const bool isStatic = c.IsStatic();
        const unsigned ownPairs = GatherOwnPairs(c);
        for (unsigned p = 0; p < ownPairs; ++p) {
            PSPair& pair = *mPairScratch[p];
            PSCollidable* other = OtherOf(pair);
            const uint8_t otherState = other->GetActivationState();
            if (otherState == PSBody::kStateOutside || OwnerExcluded(other->GetOwner()) ||
                (state == PSBody::kStateSleeping && otherState == PSBody::kStateSleeping))
                continue;
            if (isStatic && state != PSBody::kStateSleeping)
                other->SetActivationState(PSBody::kStateActive, true);
            if (other->IsStatic() && otherState != PSBody::kStateSleeping)
                c.SetActivationState(PSBody::kStateActive, true);
            if (isStatic && other->IsStatic())
                continue;
            AppendPairManifolds(pair, tag != kNoTag ? tag : other->GetIslandTag());
        }
        if (!isStatic)
            AppendOwnManifolds(c, tag);
    }
    mSortedManifolds.SetCount(muiManifoldFill);
    SortManifoldsByIsland();
}

// The pairs of c seen from its side (c on handle 0) into the pair scratch,
// ordered by the other side's handle id; returns how many.
unsigned PSIslandMgr::GatherOwnPairs(PSCollidable& c)
{
    BUArray<PSPair*>& pairs = c.GetPairs();
    mPairScratch.SetCount(pairs.GetCount());
    if (mPairScratch.GetCount() < pairs.GetCount())
        return 0;
    unsigned n = 0;
    for (unsigned p = 0; p < pairs.GetCount(); ++p) {
        PSPair* pair = pairs[p];
        if (!OnHandle0(*pair, c) || OtherOf(*pair) == nullptr)
            continue;
        const uint32_t id = pair->mpHandle1->uniqueId;
        unsigned at = n++;
        for (; at > 0 && mPairScratch[at - 1]->mpHandle1->uniqueId > id; --at)
            mPairScratch[at] = mPairScratch[at - 1];
        mPairScratch[at] = pair;
    }
    return n;
}

// A pair's manifolds with points, ordered by their primitives in their
// groups (a pair with a primitive group holds one per couple).
void PSIslandMgr::AppendPairManifolds(const PSPair& pair, uint32_t islandId)
{
    const uint32_t count = pair.GetManifoldCount();
    if (count == 1) {
        PSManifold* manifold = pair.GetManifold(0);
        if (manifold->GetNumContacts() != 0)
            AppendManifold(manifold, islandId);
        return;
    }
    const unsigned first = muiManifoldFill;
    for (uint32_t m = 0; m < count; ++m) {
        PSManifold* manifold = pair.GetManifold(m);
        if (manifold->GetNumContacts() == 0 || !AppendManifold(manifold, islandId))
            continue;
        const uint32_t key = CoupleKey(*manifold);
        unsigned at = muiManifoldFill - 1;
        for (; at > first && CoupleKey(*mSortedManifolds[at - 1].manifold) > key; --at)
            mSortedManifolds[at] = mSortedManifolds[at - 1];
        mSortedManifolds[at] = PSSortedManifold{manifold, islandId};
    }
}

// Stable: the manifolds of an island keep the order they were fetched in.
// Ids past the elements (no island) go last.
void PSIslandMgr::SortManifoldsByIsland()
{
    const unsigned count = mSortedManifolds.GetCount();
    if (count < 2)
        return;
    const unsigned buckets = muiElementCount + 1u;
    mIslandStarts.SetCount(buckets + 1);
    mManifoldScratch.SetCount(count);
    if (mIslandStarts.GetCount() != buckets + 1 || mManifoldScratch.GetCount() != count) {
        mSortedManifolds.QuickSort(
            [this](const PSSortedManifold& a, const PSSortedManifold& b) {
                return Bucket(a.islandId) < Bucket(b.islandId);
            },
            0, static_cast<int>(count) - 1);
        return;
    }
    uint32_t* starts = mIslandStarts.GetItems();
    std::fill(starts, starts + buckets + 1, 0u);
    const PSSortedManifold* items = mSortedManifolds.GetItems();
    for (unsigned i = 0; i < count; ++i)
        ++starts[Bucket(items[i].islandId) + 1];
    for (unsigned b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    BU_ASSERT(starts[buckets] == count, "every manifold counted in one bucket");
    PSSortedManifold* sorted = mManifoldScratch.GetItems();
    for (unsigned i = 0; i < count; ++i)
        sorted[starts[Bucket(items[i].islandId)]++] = items[i];
    std::copy(sorted, sorted + count, mSortedManifolds.GetItems());
}

// Environment manifolds of every body by direction, then a group's
// manifolds between its own primitives; those without points give the
// solver nothing and are left out.
void PSIslandMgr::AppendOwnManifolds(PSCollidable& collidable, uint16_t tag)
{
    for (unsigned b = 0;; ++b) {
        PSRigidBody* body = collidable.GetRigidBody(b);
        if (body == nullptr)
            break;
        if (!body->HasEnvManifolds())
            continue;
        for (PSManifold* manifold : body->mpEnvManifolds) {
            if (manifold != nullptr && manifold->GetNumContacts() != 0)
                AppendManifold(manifold, tag);
        }
    }
    if (collidable.GetKind() != PSCollidable::kKindPrimGroup)
        return;
    const auto& group = static_cast<const PSPrimGroup&>(collidable);
    for (unsigned m = 0; m < group.GetSelfManifoldCount(); ++m) {
        PSManifold* manifold = group.GetSelfManifold(m);
        if (manifold->GetNumContacts() != 0)
            AppendManifold(manifold, tag);
    }
}
