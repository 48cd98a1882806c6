// The animation channel: which additive run animation the hero should use
// (0 calm, 1 neutral, 2 stressed) and its delay, by the emotion score.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionBaseManager.h"

class PlayerEmotionAnimManager : public PlayerEmotionBaseManager {
public:
    static constexpr uint32_t kTuningBlock = 0xE614D49B;
    // Delays of types 2, 1 and 0.
    static constexpr size_t kStressedDelayOffset = 12;
    static constexpr size_t kNeutralDelayOffset = 16;
    static constexpr size_t kCalmDelayOffset = 20;

    static constexpr uint8_t kTypeCalm = 0;
    static constexpr uint8_t kTypeNeutral = 1;
    static constexpr uint8_t kTypeStressed = 2;
    // Scores from this one up are calm; below the other, stressed.
    static constexpr float kCalmScore = 0.66f;
    static constexpr float kStressedScore = 0.33f;

    PlayerEmotionAnimManager() : PlayerEmotionBaseManager(kTuningBlock) {}

    void Update(float dt);
};
