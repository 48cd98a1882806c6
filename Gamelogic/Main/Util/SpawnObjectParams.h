#pragma once

#include "Gamelogic/Main/Math/BXVector3.h"

// What the game's effect spawning needs to know of an object to spawn.
struct SpawnObjectParams {
    static constexpr unsigned int kuiRequestObject = 0xFFFFFFFF;

    // 0xFFFFFFFF: the object given with the request.
    unsigned int muiObject = kuiRequestObject;
    unsigned int muiFirstArg = 0xFFFFFFFF;
    unsigned int muiSecondArg = 0;
    // Largest distance from the player; 0 for no limit.
    float mfMaxDistance = 0.0f;
    BXVector3 mUp = BXVector3(0.0f, 1.0f, 0.0f);
    BXVector3 mForward = BXVector3(0.0f, 0.0f, 1.0f);
    // Also the point measured against the maximum distance.
    BXVector3 mOffset = BXVector3(0.0f, 0.0f, 0.0f);
    unsigned char mucFlag = 0;
    unsigned int muiValue = 0xFFFFFFFF;
    unsigned int muiSecondValue = 255;
};
