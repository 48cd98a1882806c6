// The yaw and pitch from an object's aim origin (its position plus an
// offset in world axes) to a point.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class AimHelper {
public:
    void Init(BXVector3& offset, GameObjHandle object);
    // Yaw against the object's forward axis; pitch above the horizontal.
    void ComputeAimPointAngles(const BXVector3& point, float& pitch, float& yaw) const;

private:
    BXVector3 mOffset;
    GameObjHandle mhObject = kNoGameObjHandle;
};
