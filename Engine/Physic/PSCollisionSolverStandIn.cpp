/*
 * Runs the contact test of two rigid bodies on manifold 0 of their pair: old contacts are
 * refreshed first, the models then add new ones, and the priority depths are updated last. The
 * rigid-soft call only leaves a trace record.
 */
#include "Engine/Physic/PSCollisionSolverStandIn.h"

#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSColModelStandIn.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSRigidBody.h"

void PSCollisionSolverBC::ComputeRigidSoftCollision(PSPair*) const
{
    GECallTrace::Record("PSCollisionSolverBC::ComputeRigidSoftCollision");
}

// The pair's manifold has a as body 0 and b as body 1.
void PSCollisionSolverBC::ComputeObjCollision(PSRigidBody*, PSRigidBody*, PSPair* pair) const
{
    TestManifold(pair->GetManifold(0));
}

void PSCollisionSolverBC::TestManifold(PSManifold* manifold)
{
    PSRigidBody* body0 = manifold->GetBody0();
    PSRigidBody* body1 = manifold->GetBody1();
    manifold->RefreshContactPoints();
    // A missing model skips only the search for new contacts.
    if (body0->mpColModel != nullptr && body1->mpColModel != nullptr)
        body0->mpColModel->CheckRBObjCol(*body1->mpColModel, manifold);
    manifold->RefreshEnvPriorityDepth();
}
