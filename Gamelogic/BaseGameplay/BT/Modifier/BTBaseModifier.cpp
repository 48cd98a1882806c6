/*
 * Wraps a single child, passing runs on to it and returning its result unchanged.
 */
#include "Gamelogic/BaseGameplay/BT/Modifier/BTBaseModifier.h"

void BTBaseModifier::AddChild(BTBaseNode& node)
{
    // A second child is dropped without notice, and the first one stays.
    if (GetFirstChild() == nullptr)
        BTBaseNode::AddChild(node);
}

void BTBaseModifier::Reset(BaseBehaviorNodeUpdateInfo* info)
{
    if (GetFirstChild() != nullptr)
        GetFirstChild()->Reset(info);
}

AIBehaviorStatus_e BTBaseModifier::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    // A modifier without a child fails, whereas RunGuarded succeeds in that case.
    if (GetFirstChild() == nullptr)
        return AIBEHAVIORSTATUS_FAILURE;
    return RunChild(*GetFirstChild(), dt, info);
}

void BTBaseModifier::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseNode* child = GetFirstChild();
    if (child == nullptr)
        return;
    if (child->IsSetup())
        child->Teardown(info);
    BTBaseNode::Teardown(info);
}
