// An object's record in the auto-deactivation manager: the object, its
// state bits, its bounding sphere and its two distances. The manager owns
// the records in one dense array and moves them; the object keeps a pointer
// to its record, which the manager fixes whenever it moves it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"

class GOGameObj;

class GODeactivableItem {
public:
    // State word. For a free record it holds the index of the next free one.
    static constexpr uint32_t kStateListed = 0x1;
    static constexpr uint32_t kStateActive = 0x2;
    static constexpr uint32_t kStateHasPhysic = 0x4;
    static constexpr uint32_t kStateLogicInRange = 0x10;
    static constexpr uint32_t kStatePhysicInRange = 0x20;

    // Left uninitialised: the manager fills a record when it hands it out.
    GODeactivableItem() {}

    void SetState(uint32_t bits, bool on) { muiState = on ? (muiState | bits) : (muiState & ~bits); }

    GOGameObj* mpObject;
    uint32_t muiState;
    BUSphere mSphere;
    float mfLogicDistance;
    float mfPhysicDistance;
};
