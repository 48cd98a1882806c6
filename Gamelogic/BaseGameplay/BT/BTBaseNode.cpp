/*
 * Gives tree nodes their common cycle of set-up, run and teardown. RunChild sets an idle child up
 * before running it, so a parent's behaviour is queued ahead of its child's, and Teardown takes
 * the entries out again from the child upwards. The set-up mark links these steps: Setup raises
 * it, Teardown clears it, and a child is set up or torn down according to it.
 */
#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"
#include "Gamelogic/BaseGameplay/BT/UpdateBehaviorMsgData.h"

BTBaseNode::BTBaseNode(BaseModule* module, unsigned int value)
    : mpModule(module), muiValue(static_cast<uint16_t>(value))
{}

void BTBaseNode::InitNode(BaseBehaviorNodeUpdateInfo& info)
{
    for (BTBaseNode* child = mpFirstChild; child != nullptr; child = child->mpNextSibling)
        child->InitNode(info);
    mpTreeModule = info.mpTreeModule;
}

void BTBaseNode::AddChild(BTBaseNode& node)
{
    if (mpFirstChild == nullptr) {
        mpFirstChild = &node;
        return;
    }
    BTBaseNode* last = mpFirstChild;
    while (last->mpNextSibling != nullptr)
        last = last->mpNextSibling;
    last->mpNextSibling = &node;
}

void BTBaseNode::Reset(BaseBehaviorNodeUpdateInfo* info)
{
    // Teardown here goes down through first children only, so the loop below still has to visit
    // every child.
    if (mbSetup)
        Teardown(info);
    for (BTBaseNode* child = mpFirstChild; child != nullptr; child = child->mpNextSibling)
        child->Reset(info);
}

void BTBaseNode::Setup(BaseBehaviorNodeUpdateInfo* info)
{
    // A node with neither module nor state queues nothing, yet it is still marked set up and goes
    // through the same cycle.
    if (CarriesBehavior() && info != nullptr && info->mpTreeModule != nullptr)
        info->mpTreeModule->SetStateUpdateData({info->mpTreeModule, muiStateId, muiValue, mpModule, this});
    mbSetup = true;
}

AIBehaviorStatus_e BTBaseNode::Run(float, BaseBehaviorNodeUpdateInfo*)
{
    // A class that does not override Run therefore fails at each evaluation.
    return AIBEHAVIORSTATUS_FAILURE;
}

void BTBaseNode::Teardown(BaseBehaviorNodeUpdateInfo* info)
{
    if (mpFirstChild != nullptr && mpFirstChild->mbSetup)
        mpFirstChild->Teardown(info);
    // The tree module finds the entry by the node pointer alone; the other fields of the record
    // are not compared.
    if (CarriesBehavior() && info != nullptr && info->mpTreeModule != nullptr)
        info->mpTreeModule->ResetStateUpdateData({info->mpTreeModule, muiStateId, muiValue, mpModule, this});
    mbSetup = false;
}

AIBehaviorStatus_e BTBaseNode::RunChild(BTBaseNode& child, float dt, BaseBehaviorNodeUpdateInfo* info)
{
    if (!child.mbSetup)
        child.Setup(info);
    return child.Run(dt, info);
}

AIBehaviorStatus_e BTBaseNode::RunGuarded(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    return mpFirstChild != nullptr ? RunChild(*mpFirstChild, dt, info) : AIBEHAVIORSTATUS_SUCCESS;
}
