#pragma once

// Stand-in: the engine-API slots the game's math calls
// (GLAPICamera::GetFOVAngle and GetAspectRatio, GLAPICurve::GetYFromXAbs),
// until those families fill their tables. Each does what its slot will do
// with what the engine holds today.

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct GetObjParams;

class MathAPIStandIn {
public:
    // The camera's vertical field of view (radians) and its width over
    // height; -1 when the handle does not name a camera.
    static float CameraGetFOVAngle(GameObjHandle camera, GetObjParams* query);
    static float CameraGetAspectRatio(GameObjHandle camera, GetObjParams* query);
    // The curve resource's value at x; 0 when the handle does not resolve
    // (no curve resource loads yet, so none does).
    static float CurveGetYFromXAbs(ResourceHandle curve, float x);
};
