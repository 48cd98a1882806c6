// Stands for an owner's module: set up, it queues the module and clears the
// tree's completed flag; it runs until the owner or the module reports the
// behaviour completed.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class ExecuteAndWaitForCompletedBehavior : public BTBaseNode {
public:
    ExecuteAndWaitForCompletedBehavior(BaseModule* module, unsigned int value) : BTBaseNode(module, value) {}

    void Setup(BaseBehaviorNodeUpdateInfo* info) override;
    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
};
