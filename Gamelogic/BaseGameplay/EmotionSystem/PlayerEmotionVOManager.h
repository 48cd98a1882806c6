// The voice channel: whether a passer-by may react to the hero now (the hero
// is not too busy and the last reaction is old enough) and how (0 calm,
// 1 neutral, 2 stressed hero).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionBaseManager.h"

class PlayerEmotionVOManager : public PlayerEmotionBaseManager {
public:
    static constexpr uint32_t kTuningBlock = 0xD0DFF2C1;
    static constexpr size_t kMinTimeOffset = 12;

    // Activity classes above this one allow no reaction.
    static constexpr uint8_t kMaxReactiveAction = 2;
    static constexpr uint32_t kReactionCalm = 0;
    static constexpr uint32_t kReactionNeutral = 1;
    static constexpr uint32_t kReactionStressed = 2;
    static constexpr float kStressedScore = 0.33f;
    static constexpr float kNeutralScore = 0.66f;

    PlayerEmotionVOManager() : PlayerEmotionBaseManager(kTuningBlock) {}

    void Update(float dt);
};
