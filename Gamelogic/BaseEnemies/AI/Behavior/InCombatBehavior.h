// A main-tree leaf that keeps an enemy in combat: on set-up it asks for a
// combat slot unless it holds one; while it runs, the enemy starts or stops
// attacking the hero with its target. It always succeeds.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class InCombatBehavior : public BTBaseNode {
public:
    InCombatBehavior() = default;

    void Setup(BaseBehaviorNodeUpdateInfo* info) override;
    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
};
