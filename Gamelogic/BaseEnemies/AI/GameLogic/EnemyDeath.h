// The death of an enemy (event 24): it leaves every combat registry, its
// cocoon, when it has one, gets physics of its own, and the body is removed
// once it is out of sight with its weapons gone.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;

class EnemyDeath : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateDead = 0;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr float kfDefaultCocoonTimerDelay = 3.5f;
    // The body stays at least this long.
    static constexpr float kfDeadTime = 10.0f;
    // The cocoon's own body.
    static constexpr float sfMass = 50.0f;
    static constexpr float sfGravity = 30.0f;
    static constexpr float sfOffset = 1.0f;
    static constexpr float sfVel = -5.0f;

    // Flags of the owner's state word.
    static constexpr uint32_t kFlagInCombat = 0x80;
    static constexpr uint32_t kFlagRangedToken = 0x800;
    static constexpr uint32_t kFlagDead = 0x80000;
    // The group-mask bit that makes an object count as an enemy.
    static constexpr unsigned int kEnemyGroupBit = 0x20;
    // The bone slot the cocoon hangs from.
    static constexpr uint32_t kCocoonBoneSlot = 10;
    // The death action lists: one in the enemy's argument record, two in
    // its action-list block (parameter slot 3), of which one fires.
    static constexpr uint32_t kArgDeathActions = 0x0C;
    static constexpr uint32_t kListDeathActions = 0x90;
    static constexpr uint32_t kListAltDeathActions = 0x94;

    static constexpr uint32_t kMsgLeaveRegistries = 0xB540B5AC;
    static constexpr uint32_t kMsgEnemyCountDecreasing = 0x0FFF8A57;
    static constexpr uint32_t kMsgDeadTimer = 0xC90146C6;
    static constexpr uint32_t kMsgCocoonTimer = 0xC04D5B9D;

    EnemyDeath();
    ~EnemyDeath() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    void EnterDead(uint32_t previous);
    void UpdateDead(float dt);
    void SetPhysicOnCocoon(GameObjHandle cocoon);

    float mfCocoonTimerDelay = kfDefaultCocoonTimerDelay;
    uint8_t mbCocoonPhysics = 0;
    uint32_t muiCocoonColMode = 0;
    bool mbUseAltDeathActions = false;
    bool mbKeepReactionAnim = false;
    uint32_t muiDeadTimer = kNoTimer;

private:
    BaseEnemy& Enemy() const;
    void GiveTokenBack();
    void FireDeathActions();
    // The object the enemy was made by (its spawner) hears of the death.
    void TellLinkedObject();
};
