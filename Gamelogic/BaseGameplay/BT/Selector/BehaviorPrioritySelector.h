// Children in list order are priorities. Every evaluation runs the children
// from the first until one succeeds or runs: that one becomes current (a
// higher child that starts interrupts a running lower one). A current child
// that finishes ends the selector's evaluation with its result.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class BehaviorPrioritySelector : public BTBaseNode {
public:
    BehaviorPrioritySelector() = default;

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
    // Tears the current child down and forgets it.
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override;

    BTBaseNode* GetCurrentChild() const { return mpCurrentChild; }

protected:
    BTBaseNode* mpCurrentChild = nullptr;
};
