// A priority selector that, once a child is chosen, runs only that child
// until the selector is torn down.
#pragma once

#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"

class BehaviorPrioritySelectorWithMemory : public BehaviorPrioritySelector {
public:
    BehaviorPrioritySelectorWithMemory() = default;

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
};
