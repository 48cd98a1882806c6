// Stands in for the prototype boss's laser until the real weapon exists: it
// records its parameters and switching, and lets a test set its state and
// its beam.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class ProtoBoss_LaserModuleStandIn : public BossModule {
public:
    enum State_e : uint32_t {
        STATE_ENABLED = 0,
        STATE_IDLE = 1,
        STATE_CHARGING = 2,
        STATE_FIRING = 4,
        STATE_COUNT = 5
    };

    ProtoBoss_LaserModuleStandIn();

    bool SetParams(const BaseArgs* settings);
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // The state the boss asked for; the test may move it on.
    void SetState(uint32_t state) { muiState = state; }
    uint32_t GetState() const { return muiState; }

    bool mbParamsAnswer = true;
    const BaseArgs* mpSettings = nullptr;
    uint32_t muiActivations = 0;
    uint32_t muiDeactivations = 0;
    uint32_t muiState = STATE_IDLE;
    BXVector3 mOrigin;
    BXVector3 mDirection{0.0f, 0.0f, 1.0f};
    float mfLength = 0.0f;
};
