// The rigid body of one ragdoll primitive of a primitive group, from its
// own pool. It knows its place in the group and its member flags, and counts
// the transform refreshes asked of it.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSRigidBody.h"

class PSRigidBodyPrim : public PSRigidBody {
    BU_DECLARE_POOL(PSRigidBodyPrim, 16)

public:
    // Member flag: no contacts with bodies that impose their depth.
    static constexpr uint16_t kMemberFlagNoImposedContacts = 0x1;

    PSRigidBodyPrim() : PSRigidBody(kKindGroupPrim) {}

    void UpdateTransform() { ++muiTransformUpdateCount; }

    uint16_t muiGroupIndex = 0;
    uint16_t muiMemberFlags = 0;
    unsigned muiTransformUpdateCount = 0;
};
