// One row of the constraint solver: a contact, a friction direction or one
// degree of freedom of a joint, with the impulses accumulated on it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "BaseUtils/Math/BUVector3.h"

class PSManifoldPoint;

struct PSSolverConstraint {
    BUVector3 angularPartA;
    BUVector3 angularPartB;
    // The linear direction: contact normal, friction direction or joint axis.
    BUVector3 axis;
    // Inverse world inertia times the angular part, times the angular factor.
    BUVector3 angularComponentA;
    BUVector3 angularComponentB;
    // The axis times each side's inverse mass (negated for B): the velocity
    // change an impulse of 1 gives each body, kept so that a pass does not
    // work it out again for every row.
    BUVector3 linearComponentA;
    BUVector3 linearComponentB;
    float appliedImpulse;
    float appliedPushImpulse;
    // 0 for a body the row treats as fixed.
    float inverseMassA;
    float inverseMassB;
    int16_t solverBodyA;
    int16_t solverBodyB;
    float friction;
    float inverseEffectiveMass;
    // A contact row's friction row, or a friction row's contact row.
    int32_t linkedRow;
    // Contact rows only.
    PSManifoldPoint* point;
    float rhs;
    // The split-impulse target; 0 when penetration is in rhs.
    float penetrationRhs;
    float cfm;
    float lowerLimit;
    float upperLimit;
};

static_assert(std::is_trivially_copyable_v<PSSolverConstraint>, "rows live in growable arrays");
