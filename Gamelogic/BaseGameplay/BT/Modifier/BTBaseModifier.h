// A decorator: a node with exactly one child, its first.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class BTBaseModifier : public BTBaseNode {
public:
    BTBaseModifier() = default;

    // A second child is ignored.
    void AddChild(BTBaseNode& node) override;
    // Resets the child; the modifier itself is not torn down.
    void Reset(BaseBehaviorNodeUpdateInfo* info) override;
    // Failure without a child; else the child's result (set up when idle,
    // not torn down here).
    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override;
};
