// Runs for a duration, firing one list on entering and one on leaving.
#pragma once

#include "Gamelogic/Common/SequenceGraph/SequenceGraphBaseNode.h"

class SequenceGraphTimerNode : public SequenceGraphBaseNode {
public:
    static constexpr uint32_t kTypeId = 0x4783607C;
    static constexpr size_t kArgDuration = 12;
    static constexpr size_t kArgEnterActions = 16;
    static constexpr size_t kArgExitActions = 20;

    explicit SequenceGraphTimerNode(const ParamGraphNode* graphNode);

    uint8_t Execute(float dt) override;
    void Reset() override;
    void OnEnter() override { FireList(kArgEnterActions); }
    void OnExit() override { FireList(kArgExitActions); }

private:
    float mfElapsed = 0.0f;
};
