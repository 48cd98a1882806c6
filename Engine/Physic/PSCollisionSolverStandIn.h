// Stand-in: the collision solver base of the narrow phase, until the
// collision solver lands. The object test of two rigid bodies is complete;
// soft bodies do not exist yet, so a rigid-soft pair only reports its call
// to GECallTrace.
#pragma once

class PSManifold;
class PSPair;
class PSRigidBody;

class PSCollisionSolverBC {
public:
    PSCollisionSolverBC() = default;
    virtual ~PSCollisionSolverBC() = default;
    PSCollisionSolverBC(const PSCollisionSolverBC&) = delete;
    PSCollisionSolverBC& operator=(const PSCollisionSolverBC&) = delete;

    void ComputeRigidSoftCollision(PSPair* pair) const;
    // The pair's manifold refreshed, a's model tested against b's into it,
    // then the imposed depths passed on.
    void ComputeObjCollision(PSRigidBody* a, PSRigidBody* b, PSPair* pair) const;

protected:
    // Refreshes the manifold, tests body 0's model against body 1's into it
    // and passes the imposed depths on.
    static void TestManifold(PSManifold* manifold);
};
