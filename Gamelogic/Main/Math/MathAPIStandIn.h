#pragma once

// Stand-in: the engine-API slots the game's math calls
// (GLAPICamera::GetFOVAngle and GetAspectRatio), until that family fills
// its table. Each does what its slot will do
// with what the engine holds today.

#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

class MathAPIStandIn {
public:
    // The camera's vertical field of view (radians) and its width over
    // height; -1 when the handle does not name a camera.
    static float CameraGetFOVAngle(GameObjHandle camera, GetObjParams* query);
    static float CameraGetAspectRatio(GameObjHandle camera, GetObjParams* query);
};
