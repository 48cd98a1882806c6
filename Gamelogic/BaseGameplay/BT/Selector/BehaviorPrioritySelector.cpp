/*
 * Picks the first child that will start and remembers it in mpCurrentChild, which Run compares
 * against on each pass and Teardown clears. Children after the one that answers are not run in
 * that evaluation.
 */
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"

AIBehaviorStatus_e BehaviorPrioritySelector::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    for (BTBaseNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const AIBehaviorStatus_e result = RunChild(*child, dt, info);
        const bool current = child == mpCurrentChild;
        if (IsDone(result)) {
            child->Teardown(info);
            // A current child that fails ends the evaluation too; lower children are not tried in
            // this pass.
            if (current)
                return result;
        }
        if (current && result == AIBEHAVIORSTATUS_RUNNING)
            return result;
        if (result != AIBEHAVIORSTATUS_SUCCESS && result != AIBEHAVIORSTATUS_RUNNING)
            continue;
        // The new child has already run once by the time the interrupted one is torn down.
        if (mpCurrentChild != nullptr && mpCurrentChild->IsSetup())
            mpCurrentChild->Teardown(info);
        mpCurrentChild = child;
        return result;
    }
    return AIBEHAVIORSTATUS_FAILURE;
}

void BehaviorPrioritySelector::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    if (mpCurrentChild != nullptr && mpCurrentChild->IsSetup())
        mpCurrentChild->Teardown(info);
    mpCurrentChild = nullptr;
    BTBaseNode::Teardown(info);
}
