// A mini boss's taunt (event 2): the fight offers opportunities, and the
// boss takes one by its chance once the first delay has passed, never with
// the hero close by. It may stay invulnerable while it taunts.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class BaseEnemy;
struct BaseArgs;

class MinibossTaunt : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateTaunting = 0;
    static constexpr uint32_t kAnimKind = 87;
    static constexpr uint32_t kOpportunityKinds = 4;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kTimerId = 0x7A;
    static constexpr float kfNoChance = 1e-6f;
    // Taunt parameter fields.
    static constexpr uint32_t kFirstTauntDelay = 12;
    static constexpr uint32_t kTauntCooldown = 16;
    static constexpr uint32_t kChances = 20;
    static constexpr uint32_t kMinTauntDistance = 36;
    static constexpr uint32_t kInvulnerableWhileTaunting = 40;

    MinibossTaunt();
    ~MinibossTaunt() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void EnterTaunting(uint32_t previous);
    void UpdateTaunting(float dt);

    void NotifyCombatStarted();
    void NotifyTauntOpportunity(uint32_t kind);
    bool IsTauntAllowed() const { return mbTauntAllowed; }
    uint32_t GetCooldownTimer() const { return muiCooldownTimer; }

    ResourceHandle mhTauntAnim = kNoResourceHandle;
    const BaseArgs* mpTauntParams = nullptr;

private:
    BaseEnemy& Enemy() const;
    float Param(uint32_t field) const;
    bool Invulnerable() const;
    // The cooldown timer over the given time, started now.
    void StartCooldown(float seconds);

    MoveHelper mLook;
    bool mbTauntAllowed = false;
    uint32_t muiCooldownTimer = kNoTimer;
};
