// The striker drone: a ranged drone with a spare analysis state on layer 3.
#pragma once

#include "Gamelogic/BaseEnemies/NPC/Drone/BaseDrone.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanTree.h"

class DroneStriker : public BaseDrone {
public:
    // The constructor passes both counts to the base, so they must stay above the highest index
    // used: state 2 needs three states and layer 3 needs four layers.
    static constexpr unsigned int kStateCount = 3;
    static constexpr unsigned int kLayerCount = 4;
    static constexpr uint32_t kStateAnalyse = 2;
    static constexpr uint32_t kLayerAnalyse = 3;

    explicit DroneStriker(const BaseArgs* args);

    void Reset() override;
    void PostReset() override;
    void InitBehavior() override;

    // Empty on purpose: the constructor registers it as the analysis state's step.
    void AnalyseUpdate(float) {}

    EnemyHumanTree mTree;
};

BaseObject* GLInstanciateDroneStriker(const BaseArgs* args, uint32_t* first, uint32_t* second);
