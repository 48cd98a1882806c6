/*
 * Decides whether an enemy's melee attack may start and whether it can land. TryEnterAttackBuildUp
 * compares the hero's distance from the enemy's bank with the move's reach and sends him the
 * warning, while CanPerformAttackOnTarget tests combat state, facing and clearance, cheapest
 * first. The class keeps no state of its own.
 */
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyDodgeAttackMoveArgs.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace {

bool IsHero(GameObjHandle target)
{
    return target == PlayerData::smPlayerInfo.mhHero;
}

} // namespace

bool MeleeCombatHelper::IsTargetAttackable(GameObjHandle target)
{
    if (!IsHero(target))
        return true;
    // The mask 0x9 is bits 0 and 3: flags of 0xB pass, 0x8 alone does not.
    return (PlayerData::smHeroCombatStateFlags & kHeroAttackableFlags) == kHeroAttackableFlags;
}

bool MeleeCombatHelper::TryEnterAttackBuildUp(EnemyKnowledgeBank& bank, ParamDescBlocks::EnemyDodgeAttackMoveArgs& move,
                                              GameObjHandle target)
{
    if (!IsHero(target))
        return true;
    const float range = move.GetReachDistance();
    // Both sides are squared, so a reach of 3 admits a stored value up to 9. A reach of 0 admits
    // only a distance of 0.
    if (bank.mfDistanceToHeroSq > range * range)
        return false;
    const GLArgBlockArray<BaseArgs>* attacks = move.GetAttacks();
    // A move without attacks still enters its build-up; there is just nothing to warn of.
    if (attacks == nullptr || attacks->GetCount(move) == 0)
        return true;
    // The payload is a local, so its address is valid only until this function returns.
    AttackBuildUp_MsgData warning{GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr), attacks};
    gpAPILogic->SendMessage(target, nullptr, kMsgAttackBuildUp, &warning);
    return true;
}

bool MeleeCombatHelper::CanPerformAttackOnTarget(GameObjHandle attacker, GameObjHandle target,
                                                 unsigned int attackerBone, unsigned int targetBone, float radius)
{
    if (IsHero(target) && !IsTargetAttackable(target))
        return false;
    BUVector3 attackerAt(0.0f, 0.0f, 0.0f);
    BUVector3 attackerPos(0.0f, 0.0f, 0.0f);
    BUVector3 targetPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(attacker, nullptr, nullptr, nullptr, &attackerAt, &attackerPos);
    GLAPIGameObj::GetPos(target, nullptr, nullptr, nullptr, nullptr, &targetPos);
    // Only the sign matters, so neither vector needs unit length. A target exactly to the side
    // gives 0 and passes.
    if ((BXVector3(targetPos) - BXVector3(attackerPos)) * BXVector3(attackerAt) < 0.0f)
        return false;
    return CombatUtil::CheckClearanceToTarget(attacker, target, attackerBone, targetBone, radius, nullptr, 0, 0, false,
                                              false);
}
