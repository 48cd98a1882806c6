/*
 * Adds up the frame time until it passes the duration held in the arguments, and clears the sum on
 * Reset.
 */
#include "Gamelogic/Common/SequenceGraph/SequenceGraphTimerNode.h"

#include "Engine/GameLogic/BaseArgs.h"

SequenceGraphTimerNode::SequenceGraphTimerNode(const ParamGraphNode* graphNode)
    : SequenceGraphBaseNode(graphNode, "SequenceGraphTimerNode")
{}

uint8_t SequenceGraphTimerNode::Execute(float dt)
{
    mfElapsed += dt;
    const float duration = GetArgs()->ReadField<float>(kArgDuration, 0.0f);
    // The comparison is strict: an elapsed time equal to the duration still counts as running.
    muiRunState = duration < mfElapsed ? kFinished : kRunning;
    return muiRunState;
}

void SequenceGraphTimerNode::Reset()
{
    SequenceGraphBaseNode::Reset();
    mfElapsed = 0.0f;
}
