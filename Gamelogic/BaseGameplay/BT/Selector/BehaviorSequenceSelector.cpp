/*
 * Steps through the children from mpCurrentChild, which marks where the next evaluation resumes
 * and which Teardown clears. With A, B and C, if B is running the next evaluation starts at B and
 * A is not run again.
 */
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"

AIBehaviorStatus_e BehaviorSequenceSelector::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    if (mpCurrentChild == nullptr)
        mpCurrentChild = GetFirstChild();
    // A sequence without children succeeds.
    AIBehaviorStatus_e last = AIBEHAVIORSTATUS_SUCCESS;
    for (BTBaseNode* child = mpCurrentChild; child != nullptr; child = child->GetNextSibling()) {
        last = RunChild(*child, dt, info);
        if (last == AIBEHAVIORSTATUS_RUNNING) {
            mpCurrentChild = child;
            return last;
        }
        if (IsDone(last))
            child->Teardown(info);
        // mpCurrentChild is not moved here, so Teardown is what sends the sequence back to its
        // first child.
        if (last == AIBEHAVIORSTATUS_FAILURE)
            return last;
    }
    return last;
}

void BehaviorSequenceSelector::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    if (mpCurrentChild != nullptr && mpCurrentChild->IsSetup())
        mpCurrentChild->Teardown(info);
    mpCurrentChild = nullptr;
    BTBaseNode::Teardown(info);
}
