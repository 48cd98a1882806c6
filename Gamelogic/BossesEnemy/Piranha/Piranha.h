// The Piranha: a small creature mini boss that fights in a group under the
// creature bosses' fixed tree. It counts the living members of its group,
// switches teleporting on and off for the whole group, and takes hits only
// from the hero.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GetObjParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossTree.h"

struct AnimEvent_MsgData;

class Piranha : public BaseMiniBoss {
public:
    enum States_e : uint32_t {
        STATE_CHECK_FRIEND = 3,
        STATE_COUNT = 4,
    };
    static constexpr uint32_t kSlotCount = 5;
    static constexpr uint32_t kSlotCheckFriend = 4;

    // Every Piranha of a level carries this group bit.
    static constexpr uint32_t kGroupMask = 0x10000000;
    static constexpr uint32_t kPrimitiveFlagsAdded = 1;
    static constexpr uint32_t kDisabledCollisionAdded = 64;

    static constexpr uint32_t kActionStartCheckFriend = 0x35433BB5;
    static constexpr uint32_t kActionTeleportOn = 0x92E1D9F0;
    static constexpr uint32_t kActionTeleportOff = 0xF20873E9;
    static constexpr uint32_t kMsgTeleportOn = 0x8440DACF;
    static constexpr uint32_t kMsgTeleportOff = 0x7A23EF31;
    // Asked of each group member: its dead flag, one byte.
    static constexpr uint32_t kMsgIsDead = 0x56B1A800;
    static constexpr uint32_t kAnimEventSwallowed = 0x30898D45;

    explicit Piranha(const BaseArgs* args);
    ~Piranha() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    bool HandleHit(HitData* hit) override;
    void InitBehavior() override;
    bool CheckIsLastEnemyInCombat() override { return true; }

    void UpdateCheckFriend(float dt);

    // The active 3D objects of the Piranhas' group.
    static GetObjParams GroupQuery();

    EnemyHumanNavigationModule mPiranhaNavigation;
    CreatureBossTree mTree;

private:
    static void PostToGroup(uint32_t id);
};
