/*
 * Changes a rigid body directly through its pointer: mass, forces, velocities, centre of mass and
 * impulses. The body must not be null, as none of these calls tests it. Forces and impulses wake
 * the body whatever their size, while a new velocity wakes it only above a squared speed limit.
 */
#include <cfloat>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSBodyActivation.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

void Wake(PSRigidBody& body)
{
    PSChangeActivationState(body, PSBody::kStateActive, true);
}

void WakeIfMoving(PSRigidBody& body, const BUVector3& velocity)
{
    if (velocity.LengthSq() > PSRequestUtils::kWakeSpeedSq)
        Wake(body);
}

} // namespace

float PSRequestUtils::QuickGetMass(const PSRigidBody* body)
{
    // An immovable body stores FLT_MAX as its mass; callers get 0 for it.
    return body->mfMass > 0.0f && body->mfMass < FLT_MAX ? body->mfMass : 0.0f;
}

void PSRequestUtils::QuickSetMass(PSRigidBody* body, float mass)
{
    body->DistributeMassOverPrimitives(mass);
}

void PSRequestUtils::QuickApplyForce(PSRigidBody* body, const BUVector3& force)
{
    body->mForce += force;
    Wake(*body);
}

void PSRequestUtils::QuickApplyTorque(PSRigidBody* body, const BUVector3& torque)
{
    body->mTorque += torque;
    Wake(*body);
}

void PSRequestUtils::QuickSetLinearVelocity(PSRigidBody* body, const BUVector3& velocity)
{
    body->mLinearVelocity = velocity;
    WakeIfMoving(*body, velocity);
}

void PSRequestUtils::QuickSetAngularVelocity(PSRigidBody* body, const BUVector3& velocity)
{
    body->mAngularVelocity = velocity;
    WakeIfMoving(*body, velocity);
}

void PSRequestUtils::QuickSetCenterOfMass(PSRigidBody* body, const BUVector3* point)
{
    if (point == nullptr) {
        // Null only drops the flag; the stored point keeps its last value.
        body->muiPhysicFlags &= ~PSRequestUtils::kPhysicUserCenterOfMass;
        return;
    }
    body->mLocalCenterOfMass = *point;
    body->muiPhysicFlags |= PSRequestUtils::kPhysicUserCenterOfMass;
}

void PSRequestUtils::QuickApplyImpulse(const GOGameObj* object, PSRigidBody* body, const BUVector3& impulse,
                                       bool impulseLocal, const BUVector3* point, bool pointLocal)
{
    const BUVector3 worldImpulse = impulseLocal ? body->mWorld.RotateVector(impulse) : impulse;
    if (point == nullptr) {
        body->ApplyWorldImpulse(worldImpulse);
    } else {
        BUVector3 offset = *point;
        // A point given in world axes is first turned into the object's axes, so that both kinds
        // go through the body's rotation below. Only rotations are applied, so point is an offset
        // and not a world position.
        if (!pointLocal && object != nullptr) {
            BUMatrix_3ds inverse;
            object->worldMatrix.Invert(inverse);
            offset = inverse.RotateVector(offset);
        }
        body->ApplyBodyWorldImpulse(worldImpulse, body->mWorld.RotateVector(offset));
    }
    Wake(*body);
}
