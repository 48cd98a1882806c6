// Stand-in: an object's record in the auto-deactivation manager, until
// auto-deactivation lands: only the bits the game object keeps in step.
#pragma once

#include <cstdint>

class GODeactivableItem {
public:
    static constexpr uint32_t kFlagActive = 0x1;
    static constexpr uint32_t kFlagInRange = 0x2;
    static constexpr uint32_t kFlagListed = 0x4;

    void SetFlag(uint32_t bit, bool on) { muiFlags = on ? (muiFlags | bit) : (muiFlags & ~bit); }

    uint32_t muiFlags = 0;
};
