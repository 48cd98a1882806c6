// The sound channel: how far the hero is from the active camera (scaled for
// the breathing sound's volume) and which breathing the hero should use,
// from the emotion score against two thresholds and the hero's activity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionBaseManager.h"

class PlayerEmotionSFXManager : public PlayerEmotionBaseManager {
public:
    static constexpr uint32_t kTuningBlock = 0xDA622E50;
    // Score thresholds A and B (A the lower).
    static constexpr size_t kThresholdAOffset = 12;
    static constexpr size_t kThresholdBOffset = 16;

    static constexpr float kDistanceRatioScale = 5.0f;
    // The breathing kinds the sound designers set up.
    static constexpr uint8_t kBreathType0 = 0;
    static constexpr uint8_t kBreathType1 = 1;
    static constexpr uint8_t kBreathType2 = 2;
    static constexpr uint8_t kBreathType3 = 3;
    // The activity classes are told apart as 0, 1 to 2, and 3 and above.
    static constexpr uint8_t kActionStill = 0;
    static constexpr uint8_t kLastMovingAction = 2;

    PlayerEmotionSFXManager() : PlayerEmotionBaseManager(kTuningBlock) {}

    void Update(float dt);
};
