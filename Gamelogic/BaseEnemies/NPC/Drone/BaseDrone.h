// A drone: fights like a human enemy but never blocks, can be stunned again
// after every stun (each stun's end heals it fully), and absorbs the hits
// that find it at its stun level while the hero is too weak to stun it.
// The concrete drones build the brawler's main tree.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct CombatFXPosition;

class BaseDrone : public BaseEnemy {
public:
    // Seconds until an absorbed hit's prompt is taken away.
    static constexpr float kfAbsorbedPromptCountdown = 4.0f;
    // Stun-absorbed byte after a stun: neither absorbed nor fresh.
    static constexpr uint8_t kStunAbsorbedReset = 2;
    static constexpr uint8_t kStunAbsorbed = 1;
    static constexpr uint32_t kHitNoKnockback = 0x8000000;
    static constexpr uint32_t kHitReachesStunned = 0x10000000;

    BaseDrone(const BaseArgs* args, unsigned int states, unsigned int layers);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void ResetHealthToFull() override;
    bool CheckStunAbsorption() override;
    void Reset() override;
    bool HandleHit(HitData* hit) override;
    bool InitParams() override;
    void PostThinkUpdate(float dt) override;
    void UnregisterFromAll() override;

    void GetFXSpawnPosition(CombatFXPosition* position);
    bool HandleHitViaDamping(const BXVector3& source);

    EnemyHumanNavigationModule mDroneNavigation;

private:
    void PostEvent(uint32_t event);
};
