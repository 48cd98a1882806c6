// Ground-grip module: on the contacts of its body, before the solver sees
// them, brakes a body that stands on ground (a contact normal at most
// about 53 degrees from vertical) by a bounded change of velocity per step.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSModule.h"

struct PSGroundGripParams {
    // flags
    static constexpr uint32_t kFlagForgetGround = 0x1;
    static constexpr uint32_t kFlagNoBraking = 0x2;

    uint32_t tag = 0;
    uint32_t size = sizeof(PSGroundGripParams);
    uint32_t flags = 0;
    // Largest change of velocity per second.
    float maxVelocityChange = 50.0f;
    // Largest turn per unit of velocity budget, radians.
    float turnRate = 6.2831855f;
};

class PSGroundGrip : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x70000000;
    // A contact normal with a smaller y is not ground.
    static constexpr float kMinGroundNormalY = 0.6f;
    // A material friction below this scales the braking budget.
    static constexpr float kFullFriction = 1.0f;
    static constexpr unsigned kActionGetGround = 1;
    static constexpr int kNoContact = -1;

    PSGroundGrip() : PSModule(PSMODULE_GROUND_GRIP, kCreationMask) {}
    // The three parameter words; null resets them. kFlagForgetGround
    // clears the remembered ground.
    void SetParams(const void* params) override;
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return kActiveUpdate; }
    // Brakes toward rest on ground; always 0.
    int Update(PSManifold* manifold, float step, unsigned& flags) override;
    // kActionGetGround writes the remembered ground normal (zeros when none).
    int DoAction(unsigned action, void* data) override;

    uint32_t GetLastGroundFrame() const { return muiLastGroundFrame; }

private:
    void ForgetGround();

    PSGroundGripParams mParams;
    uint32_t muiLastGroundFrame = 0;
    int miRememberedContact = kNoContact;
    BUVector3 mGroundVector{0.0f, 0.0f, 0.0f};
};
