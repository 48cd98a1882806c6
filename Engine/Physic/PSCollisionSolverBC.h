// The collision solver of the narrow phase: it turns the cached environment
// around each body, and each overlapping pair of bodies, into contact points
// in the bodies' manifolds. It keeps no state.
#pragma once

class PSCollidable;
class PSManifold;
class PSPair;
class PSPrimGroup;
class PSRigidBody;
class PSSoftBody;

class PSCollisionSolverBC {
public:
    PSCollisionSolverBC() = default;
    virtual ~PSCollisionSolverBC() = default;
    PSCollisionSolverBC(const PSCollisionSolverBC&) = delete;
    PSCollisionSolverBC& operator=(const PSCollisionSolverBC&) = delete;

    // Each body's environment manifolds refreshed, its model tested against
    // its primitive cache, and the environment depth taken from them; a
    // group's members each against their own sub-cache.
    void ComputeEnvCollision(PSCollidable* const* collidables, unsigned count) const;
    // The soft body of the pair against the rigid body's primitives, unless
    // the rigid body's object is paused or frozen.
    void ComputeRigidSoftCollision(PSPair* pair) const;
    // Each soft body against the environment.
    void ComputeSBEnvCollision(PSSoftBody* const* bodies, unsigned count) const;
    // The pair's manifold refreshed, a's model tested against b's into it,
    // then the imposed depths passed on.
    void ComputeObjCollision(PSRigidBody* a, PSRigidBody* b, PSPair* pair) const;

    // Refreshes the manifold, tests body 0's model against body 1's into it
    // and passes the imposed depths on.
    static void TestManifold(PSManifold* manifold);

private:
    static void ComputeGroupEnvCollision(PSPrimGroup& group);
};
