/*
 * Turns a data node into a combat leaf by looking its type id up in a table, and leaves ids that
 * are not in the table to the gameplay factory. CreateNode can be called without memory to learn a
 * node's size, and with memory to build the node there. A built leaf keeps the pointer to its
 * parameters and reads it in InitNode, so the parameter block must live at least that long.
 */
#include "Gamelogic/BaseEnemies/AI/BTBaseEnemiesFactory.h"

#include <new>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/UnderAttackBehavior.h"

namespace {

// Pairs a type id with the attack kind its leaf asks for; mbUnderAttack picks the leaf class.
struct LeafType {
    uint32_t muiTypeId;
    Enums::EnemyCombatModule_e meKind;
    bool mbUnderAttack;
};

constexpr LeafType kLeafTypes[] = {
    {0x877D9733, Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK, true},
    {0x706B065E, Enums::ENEMYCOMBATMODULE_COUNTER_ATTACK, true},
    {0x345607DB, Enums::ENEMYCOMBATMODULE_MELEE_ATTACK, false},
    {0xA45340A3, Enums::ENEMYCOMBATMODULE_FORCE_NAVIGATION, false},
    {0x318FBEEE, Enums::ENEMYCOMBATMODULE_RANGE_ATTACK, false},
    {0xEFF31AD2, Enums::ENEMYCOMBATMODULE_AOE_ATTACK, false},
    {0xB2E8BB25, Enums::ENEMYCOMBATMODULE_SINGLE_PROJECTILE_ATTACK, false},
    {0x6B4F501D, Enums::ENEMYCOMBATMODULE_CHARGE_ATTACK, false},
    {0xB7D8909A, Enums::ENEMYCOMBATMODULE_TELEPORT, false},
    {0x3846B01D, Enums::ENEMYCOMBATMODULE_FRONTAL_CONE_ATTACK, false},
    {0x5D36D36C, Enums::ENEMYCOMBATMODULE_EVADE, false},
    {0xFE8D00E8, Enums::ENEMYCOMBATMODULE_HIDE, false},
    {0xA1309CF1, Enums::ENEMYCOMBATMODULE_LEAP_ATTACK, false},
    {0x03E10E74, Enums::ENEMYCOMBATMODULE_LEAP_NEAR, false},
    {0x6BF376DD, Enums::ENEMYCOMBATMODULE_STINGTAIL_LEAP_SEQUENCE, false},
    {0x9BC9B561, Enums::ENEMYCOMBATMODULE_GRAB_ATTACK, false},
};

// Both leaves have one size, reported for either.
static_assert(sizeof(UnderAttackBehavior) == sizeof(AttackBehavior));

} // namespace

// Returns the node's size in bytes, or 0 for a node without parameters; memory passed in must have
// room for that size.
uint32_t BTBaseEnemiesFactory::CreateNode(const ParamTreeNode* node, BTBaseNode* at)
{
    if (node == nullptr || node->mpParams == nullptr)
        return 0;
    const BaseArgs* args = node->mpParams;
    for (const LeafType& leaf : kLeafTypes) {
        if (leaf.muiTypeId != args->muiTypeId)
            continue;
        // For example, 0x877D9733 builds an UnderAttackBehavior of the block kind, and 0x345607DB
        // a plain AttackBehavior of the melee kind.
        if (at != nullptr && leaf.mbUnderAttack)
            new (at) UnderAttackBehavior(leaf.meKind, args);
        else if (at != nullptr)
            new (at) AttackBehavior(leaf.meKind, args);
        return static_cast<uint32_t>(sizeof(AttackBehavior));
    }
    return BTBaseGameplayFactory::CreateNode(node, at);
}
