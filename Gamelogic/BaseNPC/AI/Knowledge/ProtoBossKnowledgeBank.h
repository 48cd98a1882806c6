// What the prototype boss knows about its fight: how many of its destructible
// parts are left, and a word of flags its states, animation handling, actions
// and weapon modules set and test. It publishes no property by name.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

class ProtoBossKnowledgeBank : public BaseKnowledgeBank {
public:
    // Knowledge flags (muiFlags).
    static constexpr uint16_t kFlagRepulseAllowed = 0x0004;
    static constexpr uint16_t kFlagHeadTrackingAllowed = 0x0008;
    static constexpr uint16_t kFlagBodyAnimEnded = 0x0010;
    static constexpr uint16_t kFlagTauntRequested = 0x0020;
    static constexpr uint16_t kFlagHurtCryRequested = 0x0040;
    static constexpr uint16_t kFlagStruggleStopped = 0x0100;
    static constexpr uint16_t kFlagHeroOnBack = 0x0200;

    ProtoBossKnowledgeBank();

    // Clears the flags only: the part counters outlive the boss's destruction.
    void Reset() override;

    bool HasFlags(uint16_t flags) const { return (muiFlags & flags) != 0; }
    void SetFlags(uint16_t flags) { muiFlags = static_cast<uint16_t>(muiFlags | flags); }
    void ClearFlags(uint16_t flags) { muiFlags = static_cast<uint16_t>(muiFlags & ~flags); }

    uint32_t muiEyesLeft = 0;
    uint32_t muiWeakspotsLeft = 0;
    uint32_t muiTurbinesLeft = 0;
    uint16_t muiFlags = 0;
};
