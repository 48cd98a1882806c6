// Fires its action list and finishes in the same update.
#pragma once

#include "Gamelogic/Common/SequenceGraph/SequenceGraphBaseNode.h"

// Execute sends the action list found at byte 12 of the node's arguments, takes no account of the
// frame time and reports finished at once.
class SequenceGraphActionNode : public SequenceGraphBaseNode {
public:
    static constexpr uint32_t kTypeId = 0x6F07CC23;
    static constexpr size_t kArgActions = 12;

    explicit SequenceGraphActionNode(const ParamGraphNode* graphNode)
        : SequenceGraphBaseNode(graphNode, "SequenceGraphActionNode")
    {}

    uint8_t Execute(float) override
    {
        FireList(kArgActions);
        muiRunState = kFinished;
        return kFinished;
    }
};
