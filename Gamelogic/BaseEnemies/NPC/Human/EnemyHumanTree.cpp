/*
 * Links a human enemy's behaviour nodes into its main tree, in a standard and a ranged layout.
 * Both start with LinkFight, which hangs the fight and leave-combat branches on the root, then add
 * the alert and patrol branches and hand the root to the enemy. Children added earlier come first,
 * so fighting outranks alert and patrol. Some nodes belong to the enemy or the caller and must
 * live as long as the tree.
 */
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanTree.h"

#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

EnemyHumanTree::EnemyHumanTree(BaseEnemy& enemy) : mAttack(&enemy.mCombat) {}

void EnemyHumanTree::LinkFight(BaseEnemy& enemy)
{
    mRoot.AddChild(mFight);
    mFight.AddChild(mAware);
    mAware.AddChild(mCheckAware);
    mAware.AddChild(mCheckTarget);
    mFight.AddChild(mInCombat);
    mFight.AddChild(enemy.mSearchResetNode);
    mFight.AddChild(mAttackLoop);
    mAttackLoop.AddChild(mAttackChoice);
    mAttackChoice.AddChild(mAttackSequence);
    mAttackSequence.AddChild(mAttackParallel);
    mAttackParallel.AddChild(mAwareLoop);
    mAwareLoop.AddChild(mAwareLoopChoice);
    mAwareLoopChoice.AddChild(mCheckStillAware);
    mAwareLoopChoice.AddChild(mCheckStillTarget);
    mAttackParallel.AddChild(mAttack);
    // Last child of both choices, so its single sibling link stays empty.
    mAttackChoice.AddChild(mCheckStillTarget);

    mRoot.AddChild(mLeaveCombat);
    mLeaveCombat.AddChild(mCheckAttacking);
    mLeaveCombat.AddChild(mOutCombat);
}

void EnemyHumanTree::BuildStandard(BaseEnemy& enemy)
{
    LinkFight(enemy);
    mRoot.AddChild(mAlerted);
    mAlerted.AddChild(mCheckAlert);
    mAlerted.AddChild(enemy.mPatrolRestartNode);
    mAlerted.AddChild(enemy.mPatrolGraphNode);
    mAlerted.AddChild(enemy.mAlertNode);
    mRoot.AddChild(enemy.mPatrolNode);
    enemy.mMainTree.SetBehaviorTree(mRoot);
}

void EnemyHumanTree::BuildRanged(BaseEnemy& enemy, IdleBehavior& idle)
{
    LinkFight(enemy);
    mRoot.AddChild(mAlerted);
    // The flag check comes first in its sequence, so while the flag is set the alert nodes after
    // it are not reached.
    mAlerted.AddChild(mCheckAlertAllowed);
    mAlerted.AddChild(mCheckAlert);
    mAlerted.AddChild(enemy.mPatrolRestartNode);
    mAlerted.AddChild(enemy.mPatrolGraphNode);
    mAlerted.AddChild(enemy.mAlertNode);
    mRoot.AddChild(mPatrol);
    mPatrol.AddChild(mCheckPatrolAllowed);
    mPatrol.AddChild(enemy.mPatrolNode);
    mRoot.AddChild(idle);
    enemy.mMainTree.SetBehaviorTree(mRoot);
}
