// Runs until a trigger reaches it, firing one list on entering and one on
// leaving. A trigger that comes before the node starts marks it finished,
// so it never starts.
#pragma once

#include "Gamelogic/Common/SequenceGraph/SequenceGraphBaseNode.h"

class SequenceGraphWaitingNode : public SequenceGraphBaseNode {
public:
    static constexpr uint32_t kTypeId = 0x4D099DCB;
    static constexpr size_t kArgEnterActions = 12;
    static constexpr size_t kArgExitActions = 16;

    explicit SequenceGraphWaitingNode(const ParamGraphNode* graphNode)
        : SequenceGraphBaseNode(graphNode, "SequenceGraphWaitingNode")
    {}

    uint8_t Execute(float) override
    {
        if (muiRunState != kFinished)
            muiRunState = kRunning;
        return muiRunState;
    }
    void TriggerReceived() override { muiRunState = kFinished; }
    void OnEnter() override { FireList(kArgEnterActions); }
    void OnExit() override { FireList(kArgExitActions); }
};
