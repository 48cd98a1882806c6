// The Tusker: a heavy creature mini boss under the creature bosses' fixed
// tree. It charges (its charge attack keeps two counters here), springs up
// to eight traps named by its trap list, shows a web on its body as it is
// webbed, and falls under stronger gravity.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/WebbedEffectBoss.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossTree.h"

struct AnimEvent_MsgData;

class Tusker : public BaseMiniBoss {
public:
    static constexpr uint32_t kStateCount = 3;
    static constexpr uint32_t kSlotCount = 5;
    static constexpr uint32_t kSlotWebbedEffect = 4;
    static constexpr uint32_t kMaxTraps = 8;
    // The trap list: block 0 of the trap resource, its array at 12, each
    // element naming its trap at 28.
    static constexpr uint32_t kTrapListArray = 12;
    static constexpr uint32_t kTrapName = 28;

    static constexpr uint32_t kMsgAnimationEnd = 0;
    static constexpr uint32_t kActionSpringTrap = 0x50B8A06D;
    static constexpr uint32_t kActionDataName = 12;
    static constexpr uint32_t kAnimEventCharging = 0xB1C6264B;
    static constexpr uint32_t kAnimEventIgnored = 0x7FFA05DC;
    static constexpr uint32_t kGroupMask = 0x20000000;
    static constexpr float kfGravity = 30.0f;
    static constexpr float kfPathRadius = 0.5f;

    explicit Tusker(const BaseArgs* args);
    ~Tusker() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void DisableTrap(unsigned int name) override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    void ResetPhysic() override;
    void Reset() override;
    bool HandleHit(HitData* hit) override;
    void InitBehavior() override;
    void PlayAdditiveHurt(const void*) override { FlagAwareOfHero(); }

    // The traps the list names, at most eight.
    uint32_t GetTrapCount() const;
    uint32_t GetTrapName(uint32_t index) const;
    bool IsTrapDisabled(uint32_t index) const
    {
        BU_ASSERT(index < kMaxTraps, "trap index out of range");
        return mabTrapDisabled[index] != 0;
    }
    bool IsCharging() const { return mbCharging != 0; }
    uint32_t GetChargeCount() const { return muiChargeCount; }
    uint32_t GetWebRushHitCount() const { return muiWebRushHitCount; }

    EnemyHumanNavigationModule mTuskerNavigation;
    CreatureBossTree mTree;
    WebbedEffectBoss mWebbedEffect;

private:
    void LoadTrapList();

    uint32_t muiChargeCount = 0;
    uint32_t muiWebRushHitCount = 0;
    uint8_t mbCharging = 0;
    uint8_t mabTrapDisabled[kMaxTraps] = {};
    const BaseArgs* mpTrapList = nullptr;
};
