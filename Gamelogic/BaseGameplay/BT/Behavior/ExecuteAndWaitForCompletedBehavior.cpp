/*
 * Reports running until the tree module's completed flag is raised, then succeeds.
 */
#include "Gamelogic/BaseGameplay/BT/Behavior/ExecuteAndWaitForCompletedBehavior.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"

void ExecuteAndWaitForCompletedBehavior::Setup(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseNode::Setup(info);
    // Clearing the flag at set-up keeps the completion of an earlier behaviour from ending this
    // one at once.
    if (info != nullptr && info->mpTreeModule != nullptr)
        info->mpTreeModule->SetBehaviorCompleted(false);
}

AIBehaviorStatus_e ExecuteAndWaitForCompletedBehavior::Run(float, BaseBehaviorNodeUpdateInfo* info)
{
    // Without a tree module there is no flag to read, so the node keeps running rather than
    // failing.
    if (info == nullptr || info->mpTreeModule == nullptr || !info->mpTreeModule->IsBehaviorCompleted())
        return AIBEHAVIORSTATUS_RUNNING;
    return AIBEHAVIORSTATUS_SUCCESS;
}
