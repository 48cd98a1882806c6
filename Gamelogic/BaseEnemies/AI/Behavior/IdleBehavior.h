// A main-tree leaf that runs a module for as long as the tree stays on it.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class IdleBehavior : public BTBaseNode {
public:
    explicit IdleBehavior(BaseModule* module) : BTBaseNode(module, kNoStateId) {}

    AIBehaviorStatus_e Run(float, BaseBehaviorNodeUpdateInfo*) override { return AIBEHAVIORSTATUS_RUNNING; }
};
