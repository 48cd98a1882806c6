// Physics settings of a rigid body, as game code hands them over; every
// body keeps one with the same defaults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct PSPhysicParams {
    PSPhysicParams();

    uint32_t tag;
    uint32_t size;
    // Force = gravity x mass.
    BUVector3 gravity;
    float timeToSleep;
    float linearSleepSpeed;
    float angularSleepSpeed;
    float restitution;
    float friction;
    // Fractions of velocity lost per second.
    float linearDamping;
    float angularDamping;
    // Contact points farther apart than this are not solved; read only from a record that covers it.
    float contactLimit;
    // Read only from a record that covers it.
    float restitutionYield;
};

static_assert(sizeof(PSPhysicParams) == 56);
static_assert(offsetof(PSPhysicParams, gravity) == 0x08);
static_assert(offsetof(PSPhysicParams, timeToSleep) == 0x14);
static_assert(offsetof(PSPhysicParams, linearSleepSpeed) == 0x18);
static_assert(offsetof(PSPhysicParams, angularSleepSpeed) == 0x1C);
static_assert(offsetof(PSPhysicParams, restitution) == 0x20);
static_assert(offsetof(PSPhysicParams, friction) == 0x24);
static_assert(offsetof(PSPhysicParams, linearDamping) == 0x28);
static_assert(offsetof(PSPhysicParams, angularDamping) == 0x2C);
static_assert(offsetof(PSPhysicParams, contactLimit) == 0x30);
static_assert(offsetof(PSPhysicParams, restitutionYield) == 0x34);
