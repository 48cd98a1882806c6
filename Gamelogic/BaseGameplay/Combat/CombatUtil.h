// Static helpers of combat code: whether a sphere can travel from one
// object to another (the target's own parts do not block it), and snapping
// the running object onto one of its bones.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class BXVector3;

class CombatUtil {
public:
    static constexpr unsigned kNoBone = 255;
    // Points of objects that are neither bones nor 3D objects are raised by this.
    static constexpr float kfRaise = 1.0f;
    static constexpr float kfClearEpsilon = 1e-6f;
    // Added to the caller's collision flags for the cast.
    static constexpr uint32_t kCastObjectFlag = 0x1000000;
    static constexpr uint32_t kCastEnvironmentMask = 1;
    static constexpr uint32_t kCastExclusion = 128;

    static bool CheckClearanceToTarget(GameObjHandle from, GameObjHandle target, unsigned fromBone, unsigned targetBone,
                                       float radius, BXVector3* targetOffset, unsigned collisionFlags, unsigned filter,
                                       bool flagA, bool flagB);
    static void SetObjectToMasterBasePosition(unsigned bone);
};
