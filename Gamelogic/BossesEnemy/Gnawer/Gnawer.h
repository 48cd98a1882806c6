// The Gnawer: a creature mini boss under the creature bosses' fixed tree
// that dodges a second jump synchronisation in a row and turns
// invulnerable for the stretches its animations mark.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossTree.h"

struct AnimEvent_MsgData;

class Gnawer : public BaseMiniBoss {
public:
    static constexpr uint32_t kStateCount = 3;
    static constexpr uint32_t kSlotCount = 4;
    // The synchronisation type it never takes twice in a row.
    static constexpr uint32_t kSyncTypeEvaded = 13;
    static constexpr uint32_t kMsgPromptRefused = 0xF887BF9F;
    static constexpr uint32_t kAnimEventVulnerable = 0x9D3C8DBD;
    static constexpr uint32_t kAnimEventInvulnerable = 0xD0D4F772;

    explicit Gnawer(const BaseArgs* args);
    ~Gnawer() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    void InitBehavior() override;
    void PlayAdditiveHurt(const void* move) override;

    uint32_t GetLastSyncType() const { return muiLastSyncType; }

    EnemyHumanNavigationModule mGnawerNavigation;
    CreatureBossTree mTree;

private:
    uint32_t muiLastSyncType = 0;
};
