// A main-tree leaf that takes an enemy out of combat: it stops attacking
// the hero and gives its combat slot back. It always succeeds.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class OutCombatBehavior : public BTBaseNode {
public:
    OutCombatBehavior() = default;

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
};
