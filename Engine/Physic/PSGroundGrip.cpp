/*
 * Brakes a body that stands on ground and remembers that ground. Update picks the contact that
 * best matches the owner's up axis, stores its normal and takes away part of the velocity.
 * DoAction hands the stored normal out until ForgetGround clears it.
 */
#include "Engine/Physic/PSGroundGrip.h"

#include <cstring>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"

void PSGroundGrip::SetParams(const void* params)
{
    mParams = PSGroundGripParams();
    if (params != nullptr)
        ReadRecord(params, mParams);
    if (mParams.flags & PSGroundGripParams::kFlagForgetGround)
        ForgetGround();
}

void PSGroundGrip::ForgetGround()
{
    miRememberedContact = kNoContact;
    mGroundVector = BUVector3(0.0f, 0.0f, 0.0f);
}

// The yaw correction the grip asks for is zero, so the owner is never
// turned: the turn rate only bounds a correction that does not arise.
int PSGroundGrip::Update(PSManifold* manifold, float step, unsigned&)
{
    if (manifold->GetNumContacts() == 0)
        return 0;
    PSRigidBody* body = GetOwner();
    const BUMatrix& world = body->mpOwner != nullptr ? body->mpOwner->worldMatrix : body->mWorld;
    // Normals point from body 1 to body 0: turned toward the owner when it is body 1.
    const float side = manifold->GetBody0() == body ? 1.0f : -1.0f;
    const uint32_t best = manifold->GetBestContactPoint(world.GetRow(1) * side);
    const PSManifoldPoint& point = manifold->GetContactPoint(best);
    const BUVector3 normal = point.normal * side;
    // Too steep to count as ground. Returning before the stores below keeps the ground remembered
    // from an earlier contact.
    if (normal.y < kMinGroundNormalY)
        return 0;
    muiLastGroundFrame = gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetPhysicFrameCount() : 0;
    miRememberedContact = static_cast<int>(best);
    mGroundVector = normal;
    if (mParams.flags & PSGroundGripParams::kFlagNoBraking)
        return 0;
    // The most speed that may be lost in this step: a limit of 10 with step 0.02 allows 0.2, and
    // friction 0.5 halves it to 0.1. A body at speed 3 then drops to 2.9, and one slower than the
    // budget stops dead instead of reversing.
    float budget = mParams.maxVelocityChange * step;
    if (point.material != nullptr && point.material->friction < kFullFriction)
        budget *= point.material->friction;
    if (!(budget > 0.0f))
        return 0;
    BUVector3 change = -body->mLinearVelocity;
    if (change.LengthSq() > budget * budget)
        change.SetLength(budget);
    body->mLinearVelocity += change;
    return 0;
}

int PSGroundGrip::DoAction(unsigned action, void* data)
{
    if (action != kActionGetGround || data == nullptr)
        return 0;
    // A zero vector tells the caller that no ground is remembered. The caller's buffer needs room
    // for a whole BUVector3.
    const BUVector3 ground = miRememberedContact != kNoContact ? mGroundVector : BUVector3(0.0f, 0.0f, 0.0f);
    std::memcpy(data, &ground, sizeof(ground));
    return 0;
}
