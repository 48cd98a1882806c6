#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// A spawn request: the template to copy, where the copy goes and what it
// hangs from. Posted whole, so it holds no pointers.
struct SpawnObjectParams {
    static constexpr uint32_t kKeepPackage = 0;
    static constexpr uint32_t kNoBone = 255;

    // -1: the object that makes the request.
    GameObjHandle mhSpawner = kNoGameObjHandle;
    GameObjHandle mhTemplate = kNoGameObjHandle;
    // kKeepPackage: the copy stays in the package the copy gives it.
    uint32_t muiPackage = kKeepPackage;
    // Largest distance from the player's camera; 0 for no limit.
    float mfMaxDistance = 0.0f;
    BXVector3 mUp = BXVector3(0.0f, 1.0f, 0.0f);
    BXVector3 mAt = BXVector3(0.0f, 0.0f, 1.0f);
    // Also the point measured against the maximum distance.
    BXVector3 mPosition = BXVector3(0.0f, 0.0f, 0.0f);
    // Attach keeping the world position and orientation.
    uint8_t mbKeepPosOri = 0;
    GameObjHandle mhParent = kNoGameObjHandle;
    uint32_t muiBone = kNoBone;
};
