/*
 * Builds the default record: module enabled, no axis kept, offsets and direct velocities zero and
 * scales 1, so root motion passes through unaltered.
 */
#include "Engine/Physic/PSMoveByAnimationParams.h"

#include "Engine/Physic/PSPhysicRecord.h"

PSMoveByAnimationParams::PSMoveByAnimationParams()
    : tag(PSPhysicRecord::kMoveByAnimationParams), size(sizeof(PSMoveByAnimationParams)), modeFlags(kModeEnabled),
      linearOffset(0.0f, 0.0f, 0.0f), linearScales(1.0f, 1.0f, 1.0f), directLinearVelocity(0.0f, 0.0f, 0.0f),
      directAngularVelocity(0.0f, 0.0f, 0.0f), angularOffset(0.0f, 0.0f, 0.0f), angularScales(1.0f, 1.0f, 1.0f)
{}
