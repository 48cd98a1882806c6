// Holds the place of a token release in a main tree; it always succeeds.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class TokenUnregisterBehavior : public BTBaseNode {
public:
    TokenUnregisterBehavior() = default;

    AIBehaviorStatus_e Run(float, BaseBehaviorNodeUpdateInfo*) override { return AIBEHAVIORSTATUS_SUCCESS; }
};
