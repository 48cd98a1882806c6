// A cooldown: while armed, keeps its child from running until the wanted
// time has passed on the AI clock since the timer was armed. It re-arms
// when its child is torn down after the result its reset type names (or
// after being interrupted, when asked to), and a tree reset restores the
// armed state given at construction.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/Modifier/BTBaseModifier.h"

class BaseTimerDecorator : public BTBaseModifier {
public:
    static constexpr float kNotStarted = -1.0f;
    static constexpr uint8_t kNoResult = 255;
    static constexpr uint8_t kFlagArmedAfterReset = 0x1;
    static constexpr uint8_t kFlagArmed = 0x2;

    BaseTimerDecorator(bool armedAfterReset, Enums::BTTimerResetType_e resetType, bool restartWhenInterrupted);

    void Reset(BaseBehaviorNodeUpdateInfo* info) override;
    AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo* info) override;
    void Teardown(BaseBehaviorNodeUpdateInfo* info) override;
    virtual float GetWantedTime(BaseBehaviorNodeUpdateInfo* info);

    bool IsArmed() const { return (muiFlags & kFlagArmed) != 0; }

private:
    bool ShouldRearm() const;

    float mfStartTime = kNotStarted;
    uint8_t muiFlags;
    uint8_t muiResetType;
    uint8_t muiLastResult = kNoResult;
    uint8_t muiResultSinceReset = kNoResult;
    bool mbRestartWhenInterrupted;
};
