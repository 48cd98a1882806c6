// Repeats its child until it fails: a success restarts it at the next
// evaluation.
#pragma once

#include "Gamelogic/BaseGameplay/BT/Modifier/BTBaseModifier.h"

class UntilFailDecorator : public BTBaseModifier {
public:
    UntilFailDecorator() = default;

    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
};
