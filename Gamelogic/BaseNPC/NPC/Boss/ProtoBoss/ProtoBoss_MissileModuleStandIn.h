// Stands in for the prototype boss's missile pods until the real weapon
// exists: it records its parameters, switching and pod-launch stops, and
// lets a test set its state.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"

struct BaseArgs;

class ProtoBoss_MissileModuleStandIn : public BossModule {
public:
    // State 0 of layer 0 is a salvo; no state, no salvo.
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateNone = BaseObject::kNoState;
    static constexpr uint32_t kStateCount = 8;

    ProtoBoss_MissileModuleStandIn();

    bool SetParams(const BaseArgs* settings);
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    void SetState(uint32_t state) { muiState = state; }
    uint32_t GetState() const { return muiState; }
    void StopPodLaunches() { ++muiPodStops; }

    bool mbParamsAnswer = true;
    const BaseArgs* mpSettings = nullptr;
    uint32_t muiActivations = 0;
    uint32_t muiDeactivations = 0;
    uint32_t muiState = kStateNone;
    uint32_t muiPodStops = 0;
};
