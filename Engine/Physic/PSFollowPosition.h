// Follow-position module: gives a game-object body the velocity that takes
// it to a target within the step and, with a direction, the turn that
// points its forward axis along it within the frame.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSModule.h"

struct PSFollowPositionParams {
    static constexpr uint32_t kTag = 0x4E3F000E;
    // The older form, target only: orientation following off.
    static constexpr uint32_t kTargetOnlySize = 20;

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSFollowPositionParams);
    BUVector3 target{0.0f, 0.0f, 0.0f};
    BUVector3 direction{0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(PSFollowPositionParams) == 32);

class PSFollowPosition : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;
    // The body wakes when the new velocity's squared length exceeds this.
    static constexpr float kWakeSpeedSq = 0.0001f;

    PSFollowPosition() : PSModule(PSMODULE_FOLLOW_POSITION, kCreationMask) {}
    // A non-zero direction is normalised and turns orientation following on.
    void SetParams(const void* params) override;
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return kActivePre; }
    void PreUpdate(float step) override;

    bool FollowsOrientation() const { return mbOrientation; }

private:
    PSFollowPositionParams mParams;
    bool mbOrientation = false;
};
