/*
 * Links this object's nodes and some of the enemy's own, such as its search reset and patrol
 * nodes, into one tree.
 */
#include "Gamelogic/BossesEnemy/Skink/CreatureBossTree.h"

#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

CreatureBossTree::CreatureBossTree(BaseEnemy& enemy) : mAttack(&enemy.mCombat) {}

void CreatureBossTree::Build(BaseEnemy& enemy)
{
    mRoot.AddChild(mFight);
    mFight.AddChild(mCheckAware);
    mFight.AddChild(mInCombat);
    mFight.AddChild(enemy.mSearchResetNode);
    mFight.AddChild(mAttackLoop);
    mAttackLoop.AddChild(mAttackChoice);
    mAttackChoice.AddChild(mAttackSequence);
    mAttackSequence.AddChild(mAttackParallel);
    mAttackParallel.AddChild(mAwareLoop);
    mAwareLoop.AddChild(mCheckStillAware);
    // The awareness loop goes in ahead of the attack because the parallel is of the first-decides
    // type: losing awareness ends the attack.
    mAttackParallel.AddChild(mAttack);

    mRoot.AddChild(mLeaveCombat);
    mLeaveCombat.AddChild(mCheckAttacking);
    mLeaveCombat.AddChild(mOutCombat);

    mRoot.AddChild(mAlerted);
    mAlerted.AddChild(mCheckAlert);
    mAlerted.AddChild(enemy.mPatrolRestartNode);
    mAlerted.AddChild(enemy.mPatrolGraphNode);
    mAlerted.AddChild(enemy.mAlertNode);

    mRoot.AddChild(enemy.mPatrolNode);
    // The root is handed over last, when the links below it are in place.
    enemy.mMainTree.SetBehaviorTree(mRoot);
}
