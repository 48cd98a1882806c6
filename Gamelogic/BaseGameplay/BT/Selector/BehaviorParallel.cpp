/*
 * Evaluates all children side by side and combines their results according to meType. Run counts
 * the children that finished in this pass and tears each of them down at once, so the counts start
 * from zero at every evaluation. Teardown stops whichever children are still set up.
 */
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorParallel.h"

AIBehaviorStatus_e BehaviorParallel::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    uint32_t children = 0;
    uint32_t succeeded = 0;
    uint32_t failed = 0;
    for (BTBaseNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        ++children;
        const AIBehaviorStatus_e result = RunChild(*child, dt, info);
        if (!IsDone(result))
            continue;
        child->Teardown(info);
        if (result == AIBEHAVIORSTATUS_SUCCESS)
            ++succeeded;
        else
            ++failed;
        if (meType == TYPE_FIRST_DECIDES) {
            // Stops the siblings that are still running before the result is handed up.
            Teardown(info);
            return result;
        }
    }
    if (meType != TYPE_ALL_AGREE)
        return AIBEHAVIORSTATUS_RUNNING;
    // With no children both counts are 0, so the node succeeds.
    if (succeeded == children)
        return AIBEHAVIORSTATUS_SUCCESS;
    if (failed == children)
        return AIBEHAVIORSTATUS_FAILURE;
    return AIBEHAVIORSTATUS_RUNNING;
}

void BehaviorParallel::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    if (!IsSetup())
        return;
    for (BTBaseNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (child->IsSetup())
            child->Teardown(info);
    BTBaseNode::Teardown(info);
}
