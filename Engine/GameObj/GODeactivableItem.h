// Stand-in: an object's record in the auto-deactivation manager, until
// auto-deactivation lands: the bits the game object keeps in step and the
// two distances it was registered with, and the object's bounding sphere,
// recomputed whenever its world matrix changes. The object owns its record.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"

class GODeactivableItem {
public:
    static constexpr uint32_t kFlagActive = 0x1;
    static constexpr uint32_t kFlagInRange = 0x2;
    static constexpr uint32_t kFlagListed = 0x4;

    void SetFlag(uint32_t bit, bool on) { muiFlags = on ? (muiFlags | bit) : (muiFlags & ~bit); }

    uint32_t muiFlags = 0;
    float mfLogicDistance = 0.0f;
    float mfPhysicDistance = 0.0f;
    BUSphere mSphere{BUVector3(0.0f, 0.0f, 0.0f), 0.0f};
};
