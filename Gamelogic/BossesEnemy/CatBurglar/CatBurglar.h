// The CatBurglar: a creature mini boss under the creature bosses' fixed
// tree that fights in three phases. It throws a stun projectile, loses the
// weapons it holds when they are destroyed, teleports to a hidden place,
// dodges web shots and, in its last phase, counter-dodges the hero while
// any of its sight rays is pending.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossTree.h"

struct AnimEvent_MsgData;

class CatBurglar : public BaseMiniBoss {
public:
    enum States_e : uint32_t {
        STATE_KNOWLEDGE = 3,
        STATE_COUNT = 4,
    };
    static constexpr uint32_t kSlotCount = 5;
    static constexpr uint32_t kSlotKnowledge = 4;

    static constexpr uint8_t kPhaseFirst = 1;
    static constexpr uint8_t kPhaseSecond = 2;
    static constexpr uint8_t kPhaseLast = 3;

    static constexpr uint32_t kActionPhaseSecond = 0x1E84525E;
    static constexpr uint32_t kActionPhaseLast = 0x2C37C840;
    static constexpr uint32_t kActionClearStunGrenade = 0x9A284571;
    static constexpr uint32_t kActionDestroyWeapon = 0x778D36A8;
    static constexpr uint32_t kActionDataName = 12;
    // Answers of the stun projectile.
    static constexpr uint32_t kMsgProjectileFailed = 0x48547393;
    static constexpr uint32_t kMsgProjectileStunned = 0xEE3C9D5B;
    static constexpr uint32_t kMsgProjectileReset = 0x58F1DACF;
    static constexpr uint32_t kAnimEventSignatureStart = 0xD7554248;
    static constexpr uint32_t kAnimEventThrow = 0x26375CC9;
    static constexpr uint32_t kAnimEventTeleport = 0x2E99D469;
    // Bone-table entries: the throwing hand and the other hand.
    static constexpr uint32_t kBoneThrowingHand = 7;
    static constexpr uint32_t kBoneOtherHand = 6;
    static constexpr uint32_t kNoWebStunState = 0xFFFF;
    static constexpr int kHitsDodgedOnHit = 999;
    // The action list of the boss-event block fired when a last-phase
    // dodge is refused.
    static constexpr uint32_t kBossEventRefusedDodgeActions = 92;
    static constexpr uint32_t kEventParamName = 12;

    explicit CatBurglar(const BaseArgs* args);
    ~CatBurglar() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    bool CheckWallProximityEnabled() override { return false; }
    bool HandleHit(HitData* hit) override;
    void InitBehavior() override;
    bool HandleHitViaDamping(const BXVector3& velocity) override;

    void UpdateKnowledge(float dt);
    uint8_t GetPhase() const { return mucPhase; }

    EnemyHumanNavigationModule mCatNavigation;
    CreatureBossTree mTree;

private:
    void SetPhase(uint8_t phase);
    uint8_t CanEvadeEngagement();
    void LaunchStunProjectile(uint32_t name);
    void OnProjectileFailed();
    void DestroyHeldWeapon(uint32_t name);
    void TeleportToHiding();

    uint8_t mucPhase = kPhaseFirst;
};
