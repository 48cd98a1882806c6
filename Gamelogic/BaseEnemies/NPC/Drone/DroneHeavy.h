// The heavy drone: a melee drone whose flinch depends on whether it holds
// an attack token, and which does not flinch during a frontal-cone attack.
#pragma once

#include "Gamelogic/BaseEnemies/NPC/Drone/BaseDrone.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanTree.h"

class DroneHeavy : public BaseDrone {
public:
    static constexpr unsigned int kStateCount = 2;
    static constexpr unsigned int kLayerCount = 3;
    // Answered with a zero byte.
    static constexpr uint32_t kMsgZeroAnswer = 0x199AA158;

    explicit DroneHeavy(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void InitBehavior() override;
    void PlayAdditiveHurt(const void* move) override;

    EnemyHumanTree mTree;
};

BaseObject* GLInstanciateDroneHeavy(const BaseArgs* args, uint32_t* first, uint32_t* second);
