/*
 * Updates contact manifolds in a fixed order: existing contacts are refreshed, the collision
 * models are tested to add new ones, and only then are depths derived from the result. Environment
 * tests read primitive caches that must have been filled beforehand, while object tests work on
 * the manifold held by the pair. Soft bodies run their own tests, and the code here only picks the
 * bodies and filters out held objects.
 */
#include "Engine/Physic/PSCollisionSolverBC.h"

#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSSoftBody.h"

namespace {

// An object paused, package-paused or frozen by physics gets no soft-body contacts.
constexpr uint32_t kObjectHeldFlags =
    GOGameObj::kFlagPaused | GOGameObj::kFlagPackagePaused | GOGameObj::kFlagPhysicsFrozen;

} // namespace

void PSCollisionSolverBC::ComputeEnvCollision(PSCollidable* const* collidables, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i) {
        // A group has no single body to test, so its members are handled one by one.
        if (collidables[i]->GetKind() == PSCollidable::kKindPrimGroup) {
            ComputeGroupEnvCollision(*static_cast<PSPrimGroup*>(collidables[i]));
            continue;
        }
        PSRigidBodyGO* body = collidables[i]->GetRigidBodyGO();
        if (body == nullptr)
            continue;
        // Runs even when the body has no environment flags or no model, so contacts from earlier
        // steps are still brought up to date.
        body->RefreshEnvManifolds();
        if (body->GetCollisionFlagsEnv() != 0 && body->mpColModel != nullptr)
            body->mpColModel->CheckRBEnvCol(body->GetColPrimCache(false), *body);
        // Manifold slots may be null. The depth is taken after the model test so that it covers
        // the new contacts too.
        for (PSManifold* manifold : body->mpEnvManifolds) {
            if (manifold != nullptr)
                manifold->RefreshEnvDepth();
        }
    }
}

// Members flagged blocked, or fixed, are not tested; each member uses its
// own sub-cache, which the group refreshes whenever its cache refills.
void PSCollisionSolverBC::ComputeGroupEnvCollision(PSPrimGroup& group)
{
    const PSColPrimCache& cache = group.GetColPrimCache(false);
    // With nothing cached around the group, no member is visited at all.
    if (!cache.IsValid() || (cache.triangleCount == 0 && cache.plainCount == 0 && cache.instanceCount == 0))
        return;
    for (unsigned i = 0; i < group.GetCount(); ++i) {
        PSRigidBodyPrim* prim = group.GetPrim(i);
        if (prim->muiMemberFlags & PSRigidBodyPrim::kMemberFlagBlocked)
            continue;
        prim->RefreshEnvManifolds();
        // A static member stops here, after its manifolds were refreshed; a blocked one was passed
        // over before that.
        if ((prim->muiPhysicFlags & PSRigidBody::kPhysicStatic) || prim->mpColModel == nullptr)
            continue;
        prim->mpColModel->CheckRBEnvCol(prim->mSubCache, *prim);
        for (PSManifold* manifold : prim->mpEnvManifolds) {
            if (manifold != nullptr)
                manifold->RefreshEnvDepth();
        }
    }
}

void PSCollisionSolverBC::ComputeRigidSoftCollision(PSPair* pair) const
{
    GECallTrace::Record("PSCollisionSolverBC::ComputeRigidSoftCollision");
    PSCollidable* a = pair->mpHandle0->client;
    PSCollidable* b = pair->mpHandle1->client;
    // The soft body may be on either side of the pair. If the first is not soft, the second is
    // cast without a check, so callers must pass only pairs that contain a soft body.
    const bool softFirst = a->GetKind() == PSCollidable::kKindSoftBody;
    auto* soft = static_cast<PSSoftBody*>(softFirst ? a : b);
    PSRigidBodyGO* rigid = (softFirst ? b : a)->GetRigidBodyGO();
    if (rigid == nullptr)
        return;
    // A rigid body without an owner cannot be held and is still tested.
    const GOGameObj* object = rigid->PSRigidBody::mpOwner;
    if (object != nullptr && (object->flags & kObjectHeldFlags))
        return;
    soft->CheckRigidCollision(rigid);
}

void PSCollisionSolverBC::ComputeSBEnvCollision(PSSoftBody* const* bodies, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        bodies[i]->CheckEnvCollision();
}

// The pair's manifold has a as body 0 and b as body 1.
void PSCollisionSolverBC::ComputeObjCollision(PSRigidBody*, PSRigidBody*, PSPair* pair) const
{
    // The two body arguments are unused: the bodies come from the pair's manifold 0, which must
    // exist by now.
    TestManifold(pair->GetManifold(0));
}

void PSCollisionSolverBC::TestManifold(PSManifold* manifold)
{
    PSRigidBody* body0 = manifold->GetBody0();
    PSRigidBody* body1 = manifold->GetBody1();
    manifold->RefreshContactPoints();
    // Without both models no new contacts are sought, but the refreshes before and after still
    // run.
    if (body0->mpColModel != nullptr && body1->mpColModel != nullptr)
        body0->mpColModel->CheckRBObjCol(*body1->mpColModel, manifold);
    manifold->RefreshEnvPriorityDepth();
}
