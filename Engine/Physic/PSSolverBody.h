// A rigid body as one solve sees it: the velocity changes the rows add up,
// the split-impulse push and turn velocities, and what the rows need of
// the body. Entry 0 of a solve is the shared fixed body.
#pragma once

#include <type_traits>

#include "BaseUtils/Math/BUVector3.h"

class PSRigidBody;

struct PSSolverBody {
    // A ragdoll primitive leaves a solve no faster than this.
    static constexpr float kMaxRagdollSpeed = 100.0f;
    // A quarter turn per 1/60 s.
    static constexpr float kMaxRagdollTurnSpeed = 94.24778f;
    // Below this time factor a body keeps its velocity.
    static constexpr float kMinWriteBackTimeFactor = 0.05f;
    // The most a contact may push, per unit of the body's mass.
    static constexpr float kMaxImpulsePerMass = 50.0f;

    void ApplyImpulse(const BUVector3& linear, const BUVector3& angular, float impulse)
    {
        // Written out: the compound operators are not inline.
        deltaLinearVelocity = deltaLinearVelocity + linear * impulse;
        deltaAngularVelocity = deltaAngularVelocity + angular * impulse;
    }
    // The body's velocities plus what the solve added.
    void WriteBackVelocity();
    // The same, then the push and turn velocities move the body over step.
    void WriteBackVelocity(float step);

    BUVector3 deltaLinearVelocity;
    BUVector3 deltaAngularVelocity;
    float angularFactor;
    float inverseMass;
    PSRigidBody* body;
    BUVector3 pushVelocity;
    BUVector3 turnVelocity;
    float maxImpulse;
};

static_assert(std::is_trivially_copyable_v<PSSolverBody>, "solver bodies live in growable arrays");
