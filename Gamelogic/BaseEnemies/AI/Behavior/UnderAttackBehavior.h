// A block or counter leaf: an attack leaf that runs only while the hero
// attacks this very enemy.
#pragma once

#include "Gamelogic/BaseEnemies/AI/Behavior/AttackBehavior.h"

class UnderAttackBehavior : public AttackBehavior {
public:
    using AttackBehavior::AttackBehavior;

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
};
