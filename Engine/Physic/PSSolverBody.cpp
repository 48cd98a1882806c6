/*
 * Folds the velocity changes of a solve back into its rigid body, capping speed and turn rate for
 * ragdoll primitives, and on request moves the transform by the push and turn velocities, which
 * never enter the body's own velocity.
 */
#include "Engine/Physic/PSSolverBody.h"

#include "Engine/Physic/PSRigidBody.h"

namespace {

// A quarter turn (pi / 2) in one step of 1/60 s.
constexpr float kQuarterTurnPerStep = 1.5707964f;
constexpr float kStepsPerSecond = 60.0f;

} // namespace

void PSSolverBody::WriteBackVelocity()
{
    if (body->mfTimeFactor < kMinWriteBackTimeFactor)
        return;
    BUVector3 v = body->mLinearVelocity + deltaLinearVelocity;
    BUVector3 w = body->mAngularVelocity + deltaAngularVelocity * angularFactor;
    if (body->mKind == PSRigidBody::kKindGroupPrim) {
        if (v.LengthSq() > kMaxRagdollSpeed * kMaxRagdollSpeed)
            v.SetLength(kMaxRagdollSpeed);
        if (w.Length() / kStepsPerSecond >= kQuarterTurnPerStep)
            w.SetLength(kMaxRagdollTurnSpeed);
    }
    body->mLinearVelocity = v;
    body->mAngularVelocity = w;
}

void PSSolverBody::WriteBackVelocity(float step)
{
    WriteBackVelocity();
    // Tested again because the call above returns nothing to say it skipped the body.
    if (body->mfTimeFactor < kMinWriteBackTimeFactor)
        return;
    BUMatrix moved;
    if (body->IntegrateTransform(body->mWorld, pushVelocity, turnVelocity, step, moved)) {
        body->mWorld = moved;
        body->muiBodyFlags |= PSBody::kBodyFlagMoved;
    }
}
