// A sentinel's shield: raised after a delay, worn down by the hero's web
// shots, collapsed for a while when its strength is spent and raised again
// afterwards. The hero's combat asks whether it is up.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;
struct BaseArgs;

class EnemyForcefield : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_INACTIVE = 0,
        STATE_WAITING_TO_ACTIVATE = 1,
        STATE_ACTIVATING = 2,
        STATE_ACTIVE = 3,
        STATE_DISABLED = 4,
        STATE_DESTROYED = 5,
        STATE_ENEMY_DIED = 6,
        STATE_COUNT = 7,
    };
    // Parameter fields.
    static constexpr uint32_t kActivationTime = 20;
    static constexpr uint32_t kActivationDelay = 24;
    static constexpr uint32_t kWebShotDamage = 32;
    static constexpr uint32_t kMaxStrength = 36;
    static constexpr uint32_t kDisabledTime = 40;

    static constexpr uint32_t kMsgIsForceFieldActive = 0xBD63B0E7; // u8 answer
    static constexpr uint32_t kMsgRestart = 0xB017CD02;
    static constexpr uint32_t kMsgDisable = 0xF148A7E9;
    static constexpr uint32_t kMsgIgnored = 0x80DE560A;
    // To the owner: it takes its combat slot again.
    static constexpr uint32_t kMsgReRegister = 0x50EA1382;

    EnemyForcefield();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData&) override {}

    void TurnForcefieldOn();
    void TurnForcefieldOff();
    void HandleWebShotHit();
    void NotifyForcefieldDestroy();
    void NotifyEnemyDied();
    bool IsForceFieldActive() const;

    uint32_t GetStrength() const { return muiStrength; }
    bool IsOn() const { return mbIsOn; }

    void EnterWaitingToActivate(uint32_t previous);
    void UpdateWaitingToActivate(float dt);
    void EnterActivating(uint32_t previous);
    void UpdateActivating(float dt);
    void ExitActivating(uint32_t next);
    void EnterDisabled(uint32_t previous);
    void UpdateDisabled(float dt);
    void EnterDestroyed(uint32_t previous);
    void EnterEnemyDied(uint32_t previous);

    const BaseArgs* mpForcefieldParams = nullptr;

private:
    BaseEnemy& Enemy() const;
    float Param(uint32_t field) const;
    uint32_t Count(uint32_t field) const;
    // The state about to run: the next one when one is pending.
    uint32_t ComingState() const;
    // Waiting and activating move on only while no higher event runs.
    bool MayProgress() const;
    void OnOrOff();

    uint32_t muiStrength = 0;
    float mfDisabledTimer = 0.0f;
    float mfWaitTimer = 0.0f;
    float mfActivatingTimer = 0.0f;
    bool mbIsOn = false;
};
