// The fixed main tree of the creature mini bosses: fight while aware of the
// hero (in combat, search reset, then attack for as long as the awareness
// lasts), leave combat while attacking without awareness, restart the
// patrol on alert, and patrol otherwise.
#pragma once

#include "Gamelogic/BaseEnemies/AI/Behavior/AttackBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/CheckFlagBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/InCombatBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/OutCombatBehavior.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/UntilFailDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorParallel.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"

class BaseEnemy;

class CreatureBossTree {
public:
    using CheckFlag = CheckFlagBehavior<Enums::KNOWLEDGEBANKTYPE_ENEMY>;

    explicit CreatureBossTree(BaseEnemy& enemy);

    // Links the nodes and hands the root to the enemy's main tree.
    void Build(BaseEnemy& enemy);

    BehaviorPrioritySelector mRoot;
    BehaviorSequenceSelector mFight;
    CheckFlag mCheckAware{EnemyKnowledgeBank::kFlagAwareOfHero, true};
    InCombatBehavior mInCombat;
    UntilFailDecorator mAttackLoop;
    BehaviorPrioritySelector mAttackChoice;
    BehaviorSequenceSelector mAttackSequence;
    BehaviorParallel mAttackParallel{BehaviorParallel::TYPE_FIRST_DECIDES};
    UntilFailDecorator mAwareLoop;
    CheckFlag mCheckStillAware{EnemyKnowledgeBank::kFlagAwareOfHero, true};
    AttackBehavior mAttack;
    BehaviorSequenceSelector mLeaveCombat;
    CheckFlag mCheckAttacking{EnemyKnowledgeBank::kFlagAttackingHero, true};
    OutCombatBehavior mOutCombat;
    BehaviorSequenceSelector mAlerted;
    CheckFlag mCheckAlert{EnemyKnowledgeBank::kFlagAwareAlert, true};
};
