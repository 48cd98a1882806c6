// Move-by-animation module: turns the root motion the owner's animation
// took out of the frame's pose into the body's velocities before
// collision, so that the body follows the animation and still collides.
// Without new root motion it applies a one-shot direct velocity instead.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"

class ANAnimationHandler;
class BUMatrix;
class PSRigidBody;

class PSMoveByAnimation : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;
    // Mode-word bit of the module's own: the direct velocity has been applied.
    static constexpr uint32_t kModeDirectApplied = 0x80000000;
    // A motion component below this counts as none for the keep-when-still bits.
    static constexpr float kStillComponent = 1e-6f;

    PSMoveByAnimation();
    // The angular offset and scales only from a record of the full size
    // (else offset 0, scales 1); null sets the defaults. Clears the marker.
    void SetParams(const void* params) override;
    void GetParams(void* out) override;
    uint32_t GetActiveFlags() const override { return kActivePre; }
    void PreUpdate(float step) override;

    bool IsMoveByAnimEnabled() const { return (mParams.modeFlags & PSMoveByAnimationParams::kModeEnabled) != 0; }

private:
    // The size up to the angular fields.
    static constexpr uint32_t kLinearPartSize = 60;

    void ApplyDirectVelocity(PSRigidBody& body);
    void ApplyRootMotion(PSRigidBody& body, ANAnimationHandler& handler, const BUMatrix& world, float step);
    // Per axis, the body's current component where the mode keeps it:
    // always, or when motion's component is nearly zero.
    BUVector3 KeepAxes(const BUVector3& velocity, const BUVector3& motion, const BUVector3& current) const;

    PSMoveByAnimationParams mParams;
};
