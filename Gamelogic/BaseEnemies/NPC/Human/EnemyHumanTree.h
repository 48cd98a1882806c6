// The nodes of a human enemy's main tree and the two ways they are linked:
// the standard tree of the brawler and the hybrid, and the ranged tree
// that keeps a ranged enemy out of its patrol and alert while flag 0x2000
// is set and idles when nothing else runs.
#pragma once

#include "Gamelogic/BaseEnemies/AI/Behavior/AttackBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/CheckFlagBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/IdleBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/InCombatBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/OutCombatBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/UntilFailDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorParallel.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"

class BaseEnemy;

class EnemyHumanTree {
public:
    using CheckFlag = CheckFlagBehavior<Enums::KNOWLEDGEBANKTYPE_ENEMY>;

    explicit EnemyHumanTree(BaseEnemy& enemy);

    // Links the nodes and hands the root to the enemy's main tree.
    void BuildStandard(BaseEnemy& enemy);
    // idle: the node that runs the ranged enemy's idle module.
    void BuildRanged(BaseEnemy& enemy, IdleBehavior& idle);

    BehaviorPrioritySelector mRoot;
    BehaviorSequenceSelector mFight;
    BehaviorPrioritySelector mAware;
    CheckFlag mCheckAware{EnemyKnowledgeBank::kFlagAwareOfHero, true};
    CheckFlag mCheckTarget{EnemyKnowledgeBank::kFlagNonHeroTarget, true};
    InCombatBehavior mInCombat;
    UntilFailDecorator mAttackLoop;
    BehaviorPrioritySelector mAttackChoice;
    BehaviorSequenceSelector mAttackSequence;
    BehaviorParallel mAttackParallel{BehaviorParallel::TYPE_FIRST_DECIDES};
    UntilFailDecorator mAwareLoop;
    BehaviorPrioritySelector mAwareLoopChoice;
    CheckFlag mCheckStillAware{EnemyKnowledgeBank::kFlagAwareOfHero, true};
    // Shared by the aware loop's choice and the attack choice.
    CheckFlag mCheckStillTarget{EnemyKnowledgeBank::kFlagNonHeroTarget, true};
    AttackBehavior mAttack;
    BehaviorSequenceSelector mLeaveCombat;
    CheckFlag mCheckAttacking{EnemyKnowledgeBank::kFlagAttackingHero, true};
    OutCombatBehavior mOutCombat;
    BehaviorSequenceSelector mAlerted;
    CheckFlag mCheckAlert{EnemyKnowledgeBank::kFlagAwareAlert, true};
    // The ranged tree's checks that flag 0x2000 is clear, and its patrol sequence.
    CheckFlag mCheckAlertAllowed{EnemyKnowledgeBank::kFlagParamBlockB, false};
    CheckFlag mCheckPatrolAllowed{EnemyKnowledgeBank::kFlagParamBlockB, false};
    BehaviorSequenceSelector mPatrol;

private:
    void LinkFight(BaseEnemy& enemy);
};
