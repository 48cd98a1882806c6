#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// The ground under the hero as the downward ray pair found it.
struct GroundDetectionResult {
    // From the hero's feet down to the ground; 10 when nothing was hit.
    float mfDistance = 0.0f;
    // The hit normal's y is above 0.6.
    uint8_t mbWalkable = 0;
    // (0, 1, 0) when not walkable or nothing was hit.
    BXVector3 mNormal{0.0f, 1.0f, 0.0f};
    BXVector3 mHitPos;
    GameObjHandle mhGroundObj = kNoGameObjHandle;
};
