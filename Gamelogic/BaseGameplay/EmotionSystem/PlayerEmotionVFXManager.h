// The effects channel of the emotion system: it finds its tuning block and
// has nothing to update.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionBaseManager.h"

class PlayerEmotionVFXManager : public PlayerEmotionBaseManager {
public:
    static constexpr uint32_t kTuningBlock = 0x91EBD990;

    PlayerEmotionVFXManager() : PlayerEmotionBaseManager(kTuningBlock) {}
};
