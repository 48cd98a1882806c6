// The base of every attack kind an enemy's combat tree binds to its attack
// leaves. A module runs on the attack layer of the enemy's combat module:
// it stops the tree while it commits to an attack, restarts it and reports
// its behaviour complete when done. Animation ends and events reach the
// kind's handlers while the module runs.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

struct BaseArgs;
class BaseEnemy;
class BehaviorTreeModule;

namespace Enums {
enum EnemyCombatModule_e : uint32_t {
    ENEMYCOMBATMODULE_BLOCK_ATTACK = 0,
    ENEMYCOMBATMODULE_COUNTER_ATTACK = 1,
    ENEMYCOMBATMODULE_MELEE_ATTACK = 2,
    ENEMYCOMBATMODULE_FORCE_NAVIGATION = 3,
    ENEMYCOMBATMODULE_RANGE_ATTACK = 4,
    ENEMYCOMBATMODULE_AOE_ATTACK = 5,
    ENEMYCOMBATMODULE_SINGLE_PROJECTILE_ATTACK = 6,
    ENEMYCOMBATMODULE_CHARGE_ATTACK = 7,
    ENEMYCOMBATMODULE_TELEPORT = 8,
    ENEMYCOMBATMODULE_FRONTAL_CONE_ATTACK = 9,
    ENEMYCOMBATMODULE_EVADE = 10,
    ENEMYCOMBATMODULE_HIDE = 11,
    ENEMYCOMBATMODULE_LEAP_ATTACK = 12,
    ENEMYCOMBATMODULE_LEAP_NEAR = 13,
    ENEMYCOMBATMODULE_STINGTAIL_LEAP_SEQUENCE = 14,
    ENEMYCOMBATMODULE_GRAB_ATTACK = 15,
    ENEMYCOMBATMODULE_NONE = 16,
};
} // namespace Enums

class AttackModule : public BaseEnemyModule {
public:
    AttackModule(uint32_t stateCount, Enums::EnemyCombatModule_e kind, uint32_t layerCount);

    // Reads the leaf's parameter block when the tree is built.
    virtual void InitData(const BaseArgs* args) = 0;
    // While the module requested for the attack layer answers false, the
    // enemy's navigation stops.
    virtual bool CanNavigate() { return true; }
    // Whether the hero can reach the enemy while the module runs.
    virtual bool IsReachable() { return true; }

    // The combat tree evaluates again, at its next update.
    void StartThinking();
    // The combat tree stops evaluating: nothing replaces the module.
    void StopThinking();
    // The leaf owning the module succeeds at the tree's next run.
    void CompleteBehavior();

    Enums::EnemyCombatModule_e GetKind() const { return meKind; }
    bool MustRestart() const { return mbRestart; }

    // Play-rate factor of the attack animations; the enemy sets it back to
    // 1 before it resets the combat tree.
    float mfAnimSpeedScale = 1.0f;

protected:
    // The enemy the module runs under.
    BaseEnemy& Enemy() const;
    // Token offers: the enemy is free for a token when nothing but this
    // attack is about to run under its combat module and nothing but combat
    // on its behaviour layer.
    bool IsFreeForToken() const;
    // This attack runs (or is about to) under the enemy's combat module.
    bool RunsUnderCombat() const;

    // Selected again while already requested: the combat module switches
    // the attack layer at once.
    bool mbRestart = false;

private:
    // The combat tree runner of the combat module the module runs under;
    // null before it is registered.
    BehaviorTreeModule* Runner() const;

    Enums::EnemyCombatModule_e meKind;
};
