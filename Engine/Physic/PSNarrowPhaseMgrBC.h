// The object-pairs stage of a physics step: for every broad-phase pair that
// may collide, the manifolds it keeps (one for two rigid bodies, one per
// overlapping primitive couple where ragdoll groups take part), refreshed
// and filled by the pair tests.
#pragma once

#include "Engine/Physic/PSCollisionSolverBC.h"

class PSCollidable;
class PSCollisionWorldBC;
class PSManifoldMgr;
class PSPrimGroup;
class PSRigidBody;
class PSRigidBodyGO;

class PSNarrowPhaseMgrBC : public PSCollisionSolverBC {
public:
    // Whether two rigid bodies out of each other's reach (PSRigidBody::
    // WithinReach) skip the pair tests (on by default): the tests could
    // find no contact, so the contacts, messages and solver stay the same.
    static void SetReachTest(bool on) { sbReachTest = on; }
    static bool HasReachTest() { return sbReachTest; }

    // Each pair once, from its first collidable's side.
    void DoObjCollisionDetection(PSCollisionWorldBC* world);
    // One manifold per overlapping (body, group primitive) couple of the pair.
    void CreateAndUpdateGOGroupManifold(PSPair* pair, PSRigidBodyGO* body, PSPrimGroup* group,
                                        PSManifoldMgr* manifolds);
    // One manifold per overlapping couple of primitives of the two groups.
    void CreateAndUpdateGroupGroupManifold(PSPair* pair, PSPrimGroup* group0, PSPrimGroup* group1,
                                           PSManifoldMgr* manifolds);

private:
    static bool sbReachTest;

    static bool MayCollide(const PSCollidable& a, const PSCollidable& b);
    void CollidePair(PSPair* pair, PSCollidable* a, PSCollidable* b, PSManifoldMgr* manifolds);
    void CollideRigidBodies(PSPair* pair, PSRigidBodyGO* a, PSRigidBodyGO* b, PSManifoldMgr* manifolds);
    // A new manifold appended to the pair; false when none can be had.
    static bool AddNewManifold(PSPair* pair, PSRigidBody* body0, PSRigidBody* body1, PSManifoldMgr* manifolds);
    // Every manifold of the pair refreshed, tested and its imposed depths passed on.
    static void TestManifolds(PSPair* pair);
};
