#include "Engine/Physic/PSCollisionSolverBC.h"

#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSRigidBodyGO.h"

void PSCollisionSolverBC::ComputeEnvCollision(PSCollidable* const* collidables, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i) {
        PSRigidBodyGO* body = collidables[i]->GetRigidBodyGO();
        if (body == nullptr)
            continue;
        body->RefreshEnvManifolds();
        if (body->GetCollisionFlagsEnv() != 0 && body->mpColModel != nullptr)
            body->mpColModel->CheckRBEnvCol(body->GetColPrimCache(false), body->mpEnvManifolds);
        for (PSManifold* manifold : body->mpEnvManifolds) {
            if (manifold != nullptr)
                manifold->RefreshEnvDepth();
        }
    }
}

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
    if (body0->mpColModel != nullptr && body1->mpColModel != nullptr)
        body0->mpColModel->CheckRBObjCol(*body1->mpColModel, manifold);
    manifold->RefreshEnvPriorityDepth();
}
