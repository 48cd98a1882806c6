// The hero's head-tracking module (concurrent, slot 3): holds a look-at
// target that modules set and clear. It drives nothing on this platform.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

class VantorHeadTracking : public VantorBaseModule {
public:
    static constexpr uint32_t kModuleType = 29;
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_FADEOUT = 1,
        STATE_COUNT = 2,
    };

    VantorHeadTracking();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleAction(const ActionContext* context) override;

    void SetTarget(const PositionHelper& target, float value1, float value2);
    void ClearTarget();

    const PositionHelper& GetTarget() const { return mTarget; }
    float GetValue1() const { return mfValue1; }
    float GetValue2() const { return mfValue2; }

private:
    void UpdateNothing(float dt);
    void EnterNothing(uint32_t previous);

    PositionHelper mTarget;
    float mfValue1 = 0.0f;
    float mfValue2 = 0.0f;
};
