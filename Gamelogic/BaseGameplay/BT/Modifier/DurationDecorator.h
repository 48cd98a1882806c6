// Bounds its child (or, without one, waits) by a duration drawn once
// between a minimum and a maximum, measured on the AI clock from set-up.
#pragma once

#include "Gamelogic/BaseGameplay/BT/Modifier/BTBaseModifier.h"

class DurationDecorator : public BTBaseModifier {
public:
    DurationDecorator(float min, float max);

    void Reset(BaseBehaviorNodeUpdateInfo* info) override;
    void Setup(BaseBehaviorNodeUpdateInfo* info) override;
    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override;

    float GetDuration() const { return mfDuration; }

private:
    float mfStartTime = 0.0f;
    float mfDuration;
};
