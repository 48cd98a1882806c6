// The collision solver of the narrow phase: it turns the cached environment
// around each body, and each overlapping pair of bodies, into contact points
// in the bodies' manifolds. It keeps no state.
#pragma once

class PSCollidable;
class PSManifold;
class PSPair;
class PSRigidBody;

class PSCollisionSolverBC {
public:
    PSCollisionSolverBC() = default;
    virtual ~PSCollisionSolverBC() = default;
    PSCollisionSolverBC(const PSCollisionSolverBC&) = delete;
    PSCollisionSolverBC& operator=(const PSCollisionSolverBC&) = delete;

    // Each body's environment manifolds refreshed, its model tested against
    // its primitive cache, and the environment depth taken from them.
    // Primitive groups have no member sub-caches yet and are passed over.
    void ComputeEnvCollision(PSCollidable* const* collidables, unsigned count) const;
    // Soft bodies do not exist yet: the call is only recorded.
    void ComputeRigidSoftCollision(PSPair* pair) const;
    // The pair's manifold refreshed, a's model tested against b's into it,
    // then the imposed depths passed on.
    void ComputeObjCollision(PSRigidBody* a, PSRigidBody* b, PSPair* pair) const;

protected:
    // Refreshes the manifold, tests body 0's model against body 1's into it
    // and passes the imposed depths on.
    static void TestManifold(PSManifold* manifold);
};
