/*
 * Carries what the sequence nodes share: the run state and wait count, and the sending of an
 * action list found by its byte offset in the argument record.
 */
#include "Gamelogic/Common/SequenceGraph/SequenceGraphBaseNode.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/Resources/ParamGraphNode.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

SequenceGraphBaseNode::SequenceGraphBaseNode(const ParamGraphNode* graphNode, const char* name)
    : mpGraphNode(graphNode), mpcName(name)
{}

void SequenceGraphBaseNode::Reset()
{
    // The count goes back to 0 with the state, so links must be counted again with AddWait before
    // CompleteWait can reach 0.
    muiRunState = kNotRun;
    miWaitCount = 0;
}

const BaseArgs* SequenceGraphBaseNode::GetArgs() const
{
    return mpGraphNode->mpParams;
}

void SequenceGraphBaseNode::FireList(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    using ActionList = GLArgBlockArray<GLActionArgs>;
    // The list header must lie wholly inside the record.
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}
