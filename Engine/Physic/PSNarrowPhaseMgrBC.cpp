/*
 * Turns broad-phase pairs into tested contact manifolds. DoObjCollisionDetection walks the frame's
 * collidables and their pairs, MayCollide filters them, and CollidePair chooses a routine by the
 * kinds of the two sides. Two rigid bodies share a single manifold, while pairs with a primitive
 * group first release the manifolds whose boxes have parted, then add those for new overlaps, and
 * test the whole list last. A pair keeps its manifolds from one step to the next; they are taken
 * from the manifold manager and handed back to it.
 */
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSCollisionWorldBC.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSMarkerBytes.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"

void PSNarrowPhaseMgrBC::DoObjCollisionDetection(PSCollisionWorldBC* world)
{
    PSManifoldMgr* manifolds = world->GetManifoldMgr();
    if (manifolds == nullptr)
        return;
    for (unsigned i = 0; i < world->GetFrameCount(); ++i) {
        PSCollidable* current = world->GetFrameCollidable(i);
        BUArray<PSPair*>& pairs = current->GetPairs();
        for (unsigned p = 0; p < pairs.GetCount(); ++p) {
            PSPair* pair = pairs[p];
            PSCollidable* a = pair->mpHandle0->client;
            PSCollidable* b = pair->mpHandle1->client;
            // Soft bodies are not frame collidables: their pairs are taken
            // from the other side.
            const bool ours = a == current || (b == current && a->GetKind() == PSCollidable::kKindSoftBody);
            // A pair (A, B) of frame collidables is handled on A's turn and passed over on B's,
            // even if both list it. With a soft A, B's turn takes it instead.
            if (ours && MayCollide(*a, *b))
                CollidePair(pair, a, b, manifolds);
        }
    }
}

bool PSNarrowPhaseMgrBC::MayCollide(const PSCollidable& a, const PSCollidable& b)
{
    if (!a.IsActive() && !b.IsActive())
        return false;
    if (b.GetActivationState() == PSBody::kStateOutside)
        return false;
    if (a.IsStatic() && b.IsStatic())
        return false;
    if (!(a.GetCollisionFlagsObj() & b.GetCollisionFlagsObj()))
        return false;
    // These flags block a pair only when equal as a whole: 0x2 against 0x2 is rejected, while 0x3
    // against 0x2 goes on although they share a bit.
    const uint32_t disable = a.GetDisableCollisionFlags();
    if (disable != 0 && disable == b.GetDisableCollisionFlags())
        return false;
    return !(b.GetEntityFlags() & PSCollidable::kEntityExcluded);
}

void PSNarrowPhaseMgrBC::CollidePair(PSPair* pair, PSCollidable* a, PSCollidable* b, PSManifoldMgr* manifolds)
{
    const PSCollidable::Kind kindA = a->GetKind();
    const PSCollidable::Kind kindB = b->GetKind();
    // Soft bodies end here whatever they meet: only a PSRigidBodyGO on the other side is tested,
    // and soft against soft or against a group does nothing.
    if (kindA == PSCollidable::kKindSoftBody || kindB == PSCollidable::kKindSoftBody) {
        const PSCollidable::Kind other = kindA == PSCollidable::kKindSoftBody ? kindB : kindA;
        if (other == PSCollidable::kKindRigidBodyGO)
            ComputeRigidSoftCollision(pair);
        return;
    }
    // In a mixed pair the body is passed first and the group second, whichever side each came
    // from, because the group routine expects the primitive as the manifold's second body. The
    // last branch casts both sides to PSRigidBodyGO, so a new kind of collidable needs its own
    // branch before it.
    const bool groupA = kindA == PSCollidable::kKindPrimGroup;
    const bool groupB = kindB == PSCollidable::kKindPrimGroup;
    if (groupA && groupB)
        CreateAndUpdateGroupGroupManifold(pair, static_cast<PSPrimGroup*>(a), static_cast<PSPrimGroup*>(b), manifolds);
    else if (groupA)
        CreateAndUpdateGOGroupManifold(pair, static_cast<PSRigidBodyGO*>(b), static_cast<PSPrimGroup*>(a), manifolds);
    else if (groupB)
        CreateAndUpdateGOGroupManifold(pair, static_cast<PSRigidBodyGO*>(a), static_cast<PSPrimGroup*>(b), manifolds);
    else
        CollideRigidBodies(pair, static_cast<PSRigidBodyGO*>(a), static_cast<PSRigidBodyGO*>(b), manifolds);
}

bool PSNarrowPhaseMgrBC::sbReachTest = true;

// Two rigid bodies keep one manifold while their pair exists. Bodies out of
// each other's reach are not tested while their manifold is empty (testing
// could add nothing and refreshing has nothing to drop); a pair that never
// came within reach gets its manifold only when it does.
void PSNarrowPhaseMgrBC::CollideRigidBodies(PSPair* pair, PSRigidBodyGO* a, PSRigidBodyGO* b, PSManifoldMgr* manifolds)
{
    if (!a->ShouldCollideWithOverride(b))
        return;
    if (pair->GetManifoldCount() == 0) {
        if (sbReachTest && !a->WithinReach(*b))
            return;
        if (!AddNewManifold(pair, a, b, manifolds))
            return;
    } else if (sbReachTest && pair->GetManifold(0)->GetNumContacts() == 0 && !a->WithinReach(*b)) {
        return;
    } else if (a->muiPhysicFlags & PSRigidBody::kPhysicPrimsMoved) {
        pair->GetManifold(0)->RefreshCacheFromMovedPrimitives();
    }
    ComputeObjCollision(a, b, pair);
}

bool PSNarrowPhaseMgrBC::AddNewManifold(PSPair* pair, PSRigidBody* body0, PSRigidBody* body1, PSManifoldMgr* manifolds)
{
    PSManifold* manifold;
    {
        // The lock covers only the taking of the manifold; adding it to the pair happens outside.
        BUScopedLock lock(manifolds->GetLock());
        manifold = manifolds->GetNewManifold(body0, body1);
    }
    if (manifold == nullptr)
        return false;
    if (pair->AddManifold(manifold))
        return true;
    // The pair did not take the manifold, so it goes back to the manager here; otherwise nobody
    // would hold it.
    manifolds->ReleaseManifold(manifold);
    return false;
}

void PSNarrowPhaseMgrBC::TestManifolds(PSPair* pair)
{
    for (uint32_t m = 0; m < pair->GetManifoldCount(); ++m)
        TestManifold(pair->GetManifold(m));
}

void PSNarrowPhaseMgrBC::CreateAndUpdateGOGroupManifold(PSPair* pair, PSRigidBodyGO* body, PSPrimGroup* group,
                                                        PSManifoldMgr* manifolds)
{
    const unsigned count = group->GetCount();
    {
        PSMarkerBytes tested(count);
        // Without markers the call ends early, and the pair keeps its manifolds as they were,
        // untested in this call.
        if (!tested.Valid())
            return;
        for (uint32_t m = 0; m < pair->GetManifoldCount();) {
            PSManifold* manifold = pair->GetManifold(m);
            const auto* prim = static_cast<const PSRigidBodyPrim*>(manifold->GetBody1());
            if (body->WorldBoxOverlaps(*prim)) {
                // The second loop reads the markers by position in the group, so muiGroupIndex has
                // to match the index that GetPrim takes.
                tested[prim->muiGroupIndex] = 1;
                ++m;
                continue;
            }
            // m stays put after a removal, since the list is now shorter and another manifold may
            // sit at that index. Stepping on would skip it.
            pair->RemoveManifold(m);
            manifolds->ReleaseManifold(manifold);
        }
        // A body that imposes depth gets no new manifold with a blocked primitive, but one that
        // already exists stays as long as the boxes overlap.
        const bool imposes = body->muiPhysicFlags & PSRigidBody::kPhysicImposesDepth;
        for (unsigned i = 0; i < count; ++i) {
            PSRigidBodyPrim* prim = group->GetPrim(i);
            if (tested[i] || (imposes && (prim->muiMemberFlags & PSRigidBodyPrim::kMemberFlagBlocked)))
                continue;
            if (body->WorldBoxOverlaps(*prim))
                AddNewManifold(pair, body, prim, manifolds);
        }
    }
    TestManifolds(pair);
}

void PSNarrowPhaseMgrBC::CreateAndUpdateGroupGroupManifold(PSPair* pair, PSPrimGroup* group0, PSPrimGroup* group1,
                                                           PSManifoldMgr* manifolds)
{
    const unsigned count0 = group0->GetCount();
    const unsigned count1 = group1->GetCount();
    {
        // One marker for each couple, in rows of count1: with groups of 3 and 4 primitives, couple
        // (2, 1) is marker 2 * 4 + 1 = 9 of 12.
        PSMarkerBytes tested(count0 * count1);
        if (!tested.Valid())
            return;
        for (uint32_t m = 0; m < pair->GetManifoldCount();) {
            PSManifold* manifold = pair->GetManifold(m);
            const auto* prim0 = static_cast<const PSRigidBodyPrim*>(manifold->GetBody0());
            const auto* prim1 = static_cast<const PSRigidBodyPrim*>(manifold->GetBody1());
            if (prim0->WorldBoxOverlaps(*prim1)) {
                tested[prim0->muiGroupIndex * count1 + prim1->muiGroupIndex] = 1;
                ++m;
                continue;
            }
            pair->RemoveManifold(m);
            manifolds->ReleaseManifold(manifold);
        }
        for (unsigned i = 0; i < count0; ++i) {
            PSRigidBodyPrim* prim0 = group0->GetPrim(i);
            for (unsigned j = 0; j < count1; ++j) {
                PSRigidBodyPrim* prim1 = group1->GetPrim(j);
                if (!tested[i * count1 + j] && prim0->WorldBoxOverlaps(*prim1))
                    AddNewManifold(pair, prim0, prim1, manifolds);
            }
        }
    }
    // Tested only after the list is final, so new manifolds get their contacts in the same step as
    // the kept ones.
    TestManifolds(pair);
}
