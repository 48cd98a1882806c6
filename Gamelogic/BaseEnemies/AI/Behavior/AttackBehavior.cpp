/*
 * Binds a combat leaf to an attack module and reports the progress of the attack to the tree.
 * InitNode asks the owning enemy for a module by message, Setup clears the completed mark, and Run
 * then returns running until the mark is set again. The mark is kept by the tree module and not by
 * the leaf, so leaves that run under one tree module share it.
 */
#include "Gamelogic/BaseEnemies/AI/Behavior/AttackBehavior.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/AttackingHeroToggle.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

AttackBehavior::AttackBehavior(Enums::EnemyCombatModule_e kind, const BaseArgs* args) : meKind(kind), mpArgs(args) {}

AttackBehavior::AttackBehavior(BaseModule* module)
    : BTBaseNode(module, kNoStateId), meKind(Enums::ENEMYCOMBATMODULE_NONE), mpArgs(nullptr)
{}

// Binds once: success sets meKind to NONE, and later calls then stop at the first test, as they do
// for a hand-built leaf.
void AttackBehavior::InitNode(BaseBehaviorNodeUpdateInfo& info)
{
    BTBaseNode::InitNode(info);
    const AIBaseKnowledgeBank* bank = info.GetAIBank();
    if (meKind == Enums::ENEMYCOMBATMODULE_NONE || bank == nullptr || gpAPILogic == nullptr)
        return;
    BaseEnemy::AttackBehaviorSetupInfo setup{nullptr, meKind};
    gpAPILogic->SendMessage(bank->mhOwner, nullptr, BaseEnemy::kMsgAddAttackModule, &setup);
    // The receiver hands the module back through setup during the send. If none came, meKind is
    // kept and the next InitNode asks again.
    if (setup.mpModule == nullptr)
        return;
    setup.mpModule->InitData(mpArgs);
    SetModule(setup.mpModule);
    meKind = Enums::ENEMYCOMBATMODULE_NONE;
}

void AttackBehavior::Setup(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseNode::Setup(info);
    // A mark left over from an earlier attack would make the first Run succeed at once.
    if (info != nullptr && info->GetAIBank() != nullptr && info->mpTreeModule != nullptr)
        info->mpTreeModule->SetBehaviorCompleted(false);
}

// info must not be null, which both Run methods check first. Without a tree module the answer is
// no.
bool AttackBehavior::IsCompleted(const BaseBehaviorNodeUpdateInfo* info)
{
    return info->mpTreeModule != nullptr && info->mpTreeModule->IsBehaviorCompleted();
}

AIBehaviorStatus_e AttackBehavior::Run(float, BaseBehaviorNodeUpdateInfo* info)
{
    const AIBaseKnowledgeBank* bank = info != nullptr ? info->GetAIBank() : nullptr;
    if (bank == nullptr)
        return AIBEHAVIORSTATUS_FAILURE;
    if (IsCompleted(info))
        return AIBEHAVIORSTATUS_SUCCESS;
    auto* enemyBank = static_cast<EnemyKnowledgeBank*>(info->GetBank(Enums::KNOWLEDGEBANKTYPE_ENEMY));
    if (enemyBank != nullptr)
        AttackingHeroToggle::Update(*bank, *enemyBank);
    return AIBEHAVIORSTATUS_RUNNING;
}

void AttackBehavior::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseNode::Teardown(info);
}
