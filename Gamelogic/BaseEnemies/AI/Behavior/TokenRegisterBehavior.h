// Holds the place of a token request in a main tree; it always succeeds.
#pragma once

#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"

class TokenRegisterBehavior : public BTBaseNode {
public:
    TokenRegisterBehavior() = default;

    AIBehaviorStatus_e Run(float, BaseBehaviorNodeUpdateInfo*) override { return AIBEHAVIORSTATUS_SUCCESS; }
};
