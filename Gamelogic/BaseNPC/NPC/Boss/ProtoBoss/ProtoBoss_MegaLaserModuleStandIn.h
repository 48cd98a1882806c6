// Stands in for the prototype boss's mega laser until the real weapon
// exists: it records its parameters and switching, keeps the ten eyes the
// boss asks about, and lets a test set its state, flags and aim.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class ProtoBoss_MegaLaserModuleStandIn : public BossModule {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_LOCK = 1,
        STATE_CHARGING = 2,
        STATE_FIRING = 3,
        STATE_COUNT = 10,
    };

    static constexpr uint32_t kEyeCount = 10;
    static constexpr uint8_t kEyeDestroyed = 0x01;
    static constexpr uint8_t kEyeOutOfPlay = 0x08;
    // Module flags the boss reads and clears.
    static constexpr uint32_t kFlagGhostSwitch = 0x04;
    static constexpr uint32_t kFlagLaunchDone = 0x20;

    struct Eye {
        GameObjHandle mhObject = kNoGameObjHandle;
        uint8_t muiFlags = 0;
    };

    ProtoBoss_MegaLaserModuleStandIn();

    bool SetParams(const BaseArgs* settings);
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    void SetState(uint32_t state) { muiState = state; }
    uint32_t GetState() const { return muiState; }
    void DestroyEyes();
    bool IsEyeIntact(uint32_t eye) const;
    // The eye whose object is the handle, kEyeCount when none.
    uint32_t FindEye(GameObjHandle object) const;

    bool mbParamsAnswer = true;
    const BaseArgs* mpSettings = nullptr;
    uint32_t muiActivations = 0;
    uint32_t muiDeactivations = 0;
    uint32_t muiState = STATE_IDLE;
    uint32_t muiFlags = 0;
    uint32_t muiDestroyEyesCalls = 0;
    Eye maEyes[kEyeCount];
    GameObjHandle mhLastWebRushTarget = kNoGameObjHandle;
    BXVector3 mAimPoint;
};
