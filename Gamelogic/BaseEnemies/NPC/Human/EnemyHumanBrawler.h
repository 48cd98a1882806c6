// The melee human enemy.
#pragma once

#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanTree.h"

class EnemyHumanBrawler : public EnemyHuman {
public:
    // Has to cover each layer index in use; EnemyHumanHybrid takes four because it adds a weapon
    // layer at index 3.
    static constexpr unsigned int kLayerCount = 3;

    explicit EnemyHumanBrawler(const BaseArgs* args);

    void InitBehavior() override;

    EnemyHumanTree mTree;
};

BaseObject* GLInstanciateEnemyHumanBrawler(const BaseArgs* args, uint32_t* first, uint32_t* second);
