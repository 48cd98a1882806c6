// Checks the enemies' melee attacks share: whether a target may be
// attacked now, the build-up warning to the hero, and whether an attack
// can reach its target.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"

class EnemyKnowledgeBank;
struct BaseArgs;

namespace ParamDescBlocks {
struct EnemyDodgeAttackMoveArgs;
}

// Payload of MeleeCombatHelper::kMsgAttackBuildUp, sent to the hero.
struct AttackBuildUp_MsgData {
    GameObjHandle mhAttacker;
    const GLArgBlockArray<BaseArgs>* mpAttacks;
};

class MeleeCombatHelper {
public:
    static constexpr uint32_t kMsgAttackBuildUp = 0xDEB93495;
    // The hero's combat-state bits that must both be set to attack him.
    static constexpr uint8_t kHeroAttackableFlags = 0x9;

    // Anything but the hero always; the hero while his combat state allows.
    static bool IsTargetAttackable(GameObjHandle target);
    // Warns the hero of the move's attacks when he is in its range; false
    // when he is too far. The running object is the attacker.
    static bool TryEnterAttackBuildUp(EnemyKnowledgeBank& bank, ParamDescBlocks::EnemyDodgeAttackMoveArgs& move,
                                      GameObjHandle target);
    // Attackable, in front of the attacker and clear of obstacles.
    static bool CanPerformAttackOnTarget(GameObjHandle attacker, GameObjHandle target, unsigned int attackerBone,
                                         unsigned int targetBone, float radius);
};
