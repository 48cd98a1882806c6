// What the second destroyer knows about its fight: the laser hits scored and
// allowed, how far the fight has come, the cores still in the boss, and a
// word of flags its states set and its camera module reads. It publishes no
// property by name.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

class Destroyer02MidKnowledgeBank : public BaseKnowledgeBank {
public:
    // Flags (muiFlags).
    static constexpr uint16_t kFlag1 = 0x1;
    static constexpr uint16_t kFlagMarked = 0x8;
    static constexpr uint16_t kFlag10 = 0x10;
    static constexpr uint16_t kFlagActive = 0x40;
    static constexpr uint16_t kFlag80 = 0x80;
    static constexpr uint16_t kFlagCoreHit = 0x100;
    static constexpr uint16_t kFlagCameraHold = 0x200;
    static constexpr uint16_t kFlagPhaseStarted = 0x400;

    Destroyer02MidKnowledgeBank();

    bool HasFlags(uint16_t flags) const { return (muiFlags & flags) != 0; }
    void SetFlags(uint16_t flags) { muiFlags = static_cast<uint16_t>(muiFlags | flags); }
    void ClearFlags(uint16_t flags) { muiFlags = static_cast<uint16_t>(muiFlags & ~flags); }

    uint32_t muiLaserHits = 0;
    uint32_t muiLaserHitLimit = 0;
    // 2 phase 2 reached, 3 phase 3 reached, 4 every core taken.
    uint32_t muiProgressStage = 0;
    uint32_t muiCoresRemaining = 0;
    uint16_t muiFlags = 0;
};
