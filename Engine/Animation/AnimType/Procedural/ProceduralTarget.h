// What a procedural aims at, inside the play records of several kinds: an
// object (or none), one of its bones (or the object itself), how the offset
// combines with them, and how fast the aim may turn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct ProceduralTarget {
    static constexpr uint32_t kNoBone = 255;
    // Modes.
    // The object's or bone's origin.
    static constexpr uint8_t kModeOrigin = 0;
    // The offset in the object's or bone's space (no object: the animated object's).
    static constexpr uint8_t kModeLocalOffset = 1;
    // The origin plus the offset as a world vector (no object: the offset is the position).
    static constexpr uint8_t kModeWorldOffset = 2;
    // The offset through a matrix the caller gives (with an object: as mode 1).
    static constexpr uint8_t kModeMatrix = 3;

    // Carried, never read.
    uint32_t muiUnused = 0;
    GameObjHandle muiObject = kNoGameObjHandle;
    uint32_t muiBone = kNoBone;
    uint8_t mucMode = kModeOrigin;
    uint8_t maucPad[3] = {};
    float mafOffset[3] = {};
    // Largest turn of the aim in radians a second (0 or less: no limit);
    // the bone-track kinds take it as a follow rate.
    float mfReactionSpeed = 0.0f;
};

static_assert(sizeof(ProceduralTarget) == 32);
static_assert(offsetof(ProceduralTarget, muiObject) == 4 && offsetof(ProceduralTarget, muiBone) == 8);
static_assert(offsetof(ProceduralTarget, mucMode) == 12 && offsetof(ProceduralTarget, mafOffset) == 16);
static_assert(offsetof(ProceduralTarget, mfReactionSpeed) == 28);
