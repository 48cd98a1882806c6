#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// A kind of ground a foot may stand on: its slope angle, cosine and tangent.
struct Surface {
    float mfAngle;
    float mfCos;
    float mfTan;
};

// Where a robot's foot or a terrain sample touches the ground. Without a
// surface there is no ground under it.
struct Contact {
    // Seconds since the foot landed.
    float mfTime = 0.0f;
    const Surface* mpSurface = nullptr;
    BXVector3 mPosition;
    BXVector3 mNormal = BXVector3::sUnitY;
    // A sample's offset in its grid, or a foot's position in its ground
    // object's space.
    BXVector3 mOffset;
    BXVector3 mLocalNormal = BXVector3::sUnitY;
    // The ground object; none for the world.
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiUnused = 0;

    bool HasGround() const { return mpSurface != nullptr; }
};
