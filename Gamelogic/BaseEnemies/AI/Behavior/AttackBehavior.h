// A combat-tree leaf that runs one of the enemy's attack modules. A leaf
// built from data names the attack kind and binds, at its first InitNode,
// to a module its enemy creates for it; a hand-built leaf is bound at once.
// While it runs, the enemy starts or stops attacking the hero as its
// target is or is not the hero.
#pragma once

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class AttackBehavior : public BTBaseNode {
public:
    AttackBehavior(Enums::EnemyCombatModule_e kind, const BaseArgs* args);
    explicit AttackBehavior(BaseModule* module);

    void InitNode(BaseBehaviorNodeUpdateInfo& info) override;
    void Setup(BaseBehaviorNodeUpdateInfo* info) override;
    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override;

    // ENEMYCOMBATMODULE_NONE once bound.
    Enums::EnemyCombatModule_e GetKind() const { return meKind; }

protected:
    // Whether the tree's behaviour is completed (the attack module finished).
    static bool IsCompleted(const BaseBehaviorNodeUpdateInfo* info);

private:
    Enums::EnemyCombatModule_e meKind;
    const BaseArgs* mpArgs;
};
