// Places the web an enemy is stuck with: against a wall when one was hit,
// else on the floor or the ceiling below or above the given bone.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Where a web-on-wall effect goes: position, orientation (rows right,
// second axis, forward) and whether it faces the wall.
struct WebbedWallObjectData {
    BXVector3 mPosition;
    BXMatrix3 mOrientation;
    uint8_t muiFlag = 0;
};

class WebEnemyHelper {
public:
    // How far the effect sits back from the surface along its second axis.
    static constexpr float kfBackOff = 1.13f;
    // A bone whose forward axis rises this much faces the ceiling.
    static constexpr float kfCeilingSlope = 0.05f;
    // Above this the forward axis is too close to the bone's up axis to
    // straighten against it.
    static constexpr float kfParallelLimit = 0.95f;

    // For the running enemy's bone; a null wall point: floor or ceiling; a
    // null wall normal: the bone's forward axis.
    static void FillWebbedEffectData(WebbedWallObjectData& data, unsigned int bone, const BXVector3* wallPoint,
                                     const BXVector3* wallNormal);
};
