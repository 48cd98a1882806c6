// A walking human enemy: the enemy base with the human navigation module.
// It answers the hero's questions about where to spawn hit effects and how
// high to aim web shots, reacts to being bumped, and turns a hit into a
// hurt, a block, a knock-back or death. The concrete classes build their
// main trees.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Where the hero's hit effect appears on an enemy: a kind choosing the
// bone, offsets along the enemy's forward, up and side axes, and the
// position the enemy fills in.
struct CombatFXPosition {
    uint32_t muiKind;
    float mfForward;
    float mfUp;
    float mfSide;
    BXVector3 mvPosition;
};

class EnemyHuman : public BaseEnemy {
public:
    static constexpr uint32_t kMsgBumped = 0x0C6ADE5B;
    static constexpr uint32_t kMsgFXSpawnPosition = 0x74E77CBD;
    static constexpr uint32_t kMsgNothing = 0x35E86DA6;
    static constexpr uint32_t kMsgWebShotAimHeight = 0x7903849D;
    static constexpr float kfWebShotAimHeight = 1.5f;
    static constexpr uint32_t kMsgAskHealth = BaseEnemy::kMsgAskHealth;
    static constexpr uint32_t kMsgMeleeTokenBack = 0x08D23D6A;
    static constexpr uint32_t kMsgRangeTokenBack = 0x4C1AF838;
    static constexpr uint32_t kGroupMaskFirst = 0x1;
    static constexpr uint32_t kGroupMaskSecond = 0x2000;

    EnemyHuman(const BaseArgs* args, unsigned int layers);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Reset() override;
    bool HandleHit(HitData* hit) override;
    bool InitParams() override;
    void PostThinkUpdate(float dt) override;
    void UnregisterFromAll() override;

    void GetFXSpawnPosition(CombatFXPosition* position) { FillFXSpawnPosition(*this, position); }
    // Where the hero's hit effect appears on an enemy, from the kind's bone.
    static void FillFXSpawnPosition(BaseEnemy& enemy, CombatFXPosition* position);
    // Gives a held attack token back (a range token for a ranged attacker)
    // and drops the enemy's path request.
    static void ReleaseTokenAndPath(BaseEnemy& enemy);
    bool HandleHitViaDamping(const BXVector3& source);

    EnemyHumanNavigationModule mHumanNavigation;

private:
    void Block();
    void Die();
};
