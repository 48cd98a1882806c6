// The part of the camera manager that the active camera keeps a pointer to:
// the manager, the engine camera object under the holder, that lens's last
// measured values, the near-plane radius cameras collide with, the active
// camera's slot and the running transition.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Camera/CamTransition.h"

struct CameraManagerRecord {
    GameObjHandle mhManager;
    GameObjHandle mhCameraObject;
    float mfHalfFOV;
    float mfNear;
    float mfAspectRatio;
    float mfNearPlaneRadius;
    uint32_t muiPriority;
    uint32_t muiLayer;
    CamTransition mTransition;
};
