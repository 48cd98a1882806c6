#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Copies the world frame of a reference bone onto a target bone, optionally
// turned so that one of its local axes aims at a third bone.
class SnapBoneHelper {
public:
    SnapBoneHelper();

    // Nothing unless the target and the reference are both set.
    void SnapBone();

    GameObjHandle mhTarget;
    uint32_t muiTargetBone;
    GameObjHandle mhReference;
    uint32_t muiReferenceBone;
    GameObjHandle mhAim;
    uint32_t muiAimBone;
    // In the reference bone's local axes.
    BXVector3 mAimAxis;
};
