// Stand-in: the handle of the camera manager object, which takes the hero's
// camera registrations, releases and active-camera queries, until the game
// cameras land.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class CameraManagerStandIn {
public:
    static inline GameObjHandle smhCameraManager = kNoGameObjHandle;
};
