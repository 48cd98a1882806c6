// Collision-damper module: asks its owner's logic, manifold by manifold,
// whether to absorb the approach between its body and another object's
// body, and then removes the approaching velocities itself and pushes the
// other body out of the overlap instead of letting the solver bounce them.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSModule.h"

class PSRigidBody;

class PSCollisionDamper : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;
    // Flag bits of the update: the side that counts as infinitely heavy.
    static constexpr unsigned kFixedA = 0x1;
    static constexpr unsigned kFixedB = 0x2;
    // A factor of exactly this only marks a side fixed.
    static constexpr float kMarkOnlyFactor = 1.0f;
    // Approach speeds and squared pushes below this are left alone or
    // applied without a test.
    static constexpr float kEpsilon = 0.0001f;

    PSCollisionDamper() : PSModule(PSMODULE_COLLISION_DAMPER, kCreationMask) {}
    void SetParams(const void*) override {}
    void GetParams(void*) override {}
    uint32_t GetActiveFlags() const override { return kActiveUpdate; }
    // 1 when it damped, else 0.
    int Update(PSManifold* manifold, float step, unsigned& flags) override;

private:
    // Moves other by push unless a ray along it meets something first.
    static void PushOut(PSRigidBody& other, const BUVector3& push);
};
