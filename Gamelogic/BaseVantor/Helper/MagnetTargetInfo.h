// One place that air magnetism may pull the hero toward: a perch object or
// the nearest point of a ledge spline, with the acceleration last found to
// reach it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

enum MagnetTargetType_e : uint32_t {
    MAGNET_TARGET_PERCH = 0,
    MAGNET_TARGET_LEDGE = 1,
};

struct MagnetTargetInfo {
    // No target: an invalid position and no object.
    MagnetTargetInfo();
    MagnetTargetInfo(const PositionHelper& position, MagnetTargetType_e type, GameObjHandle object);

    bool HasPosition() const { return mPosition.GetPos().IsValid(); }

    GameObjHandle mhObject;
    PositionHelper mPosition;
    BXVector3 mAccel;
    MagnetTargetType_e meType;
};
