// A cooldown timer with a fixed wanted time in seconds.
#pragma once

#include "Gamelogic/BaseGameplay/BT/Modifier/BaseTimerDecorator.h"

// Supplies the timer base with a wanted time fixed at construction, which the base's Run asks for
// at each armed evaluation and compares with the time elapsed since its start.
class TimerDecorator : public BaseTimerDecorator {
public:
    TimerDecorator(float wantedTime, bool armedAfterReset, Enums::BTTimerResetType_e resetType,
                   bool restartWhenInterrupted)
        : BaseTimerDecorator(armedAfterReset, resetType, restartWhenInterrupted), mfWantedTime(wantedTime)
    {}

    float GetWantedTime(BaseBehaviorNodeUpdateInfo*) override { return mfWantedTime; }

private:
    float mfWantedTime;
};
