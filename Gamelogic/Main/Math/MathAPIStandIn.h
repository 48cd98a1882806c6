#pragma once

// Stand-in: the engine-API slots the game's math calls
// (GLAPIGameObj::GetPos, GLAPI3dObj::BoneGetWorldPos,
// GLAPICamera::GetFOVAngle and GetAspectRatio, GLAPICurve::GetYFromXAbs),
// until those families fill their tables. Each does what its slot will do
// with what the engine holds today.

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class BUVector3;
struct GetObjParams;

class MathAPIStandIn {
public:
    // The object's world axes and position into the outputs given; right
    // (1, 0, 0), up (0, 1, 0), at (0, 0, 1) at the origin when the handle
    // does not resolve.
    static void GameObjGetPos(GameObjHandle object, GetObjParams* query, BUVector3* right, BUVector3* up, BUVector3* at,
                              BUVector3* position);
    // The bone's world frame; the same default frame when the object does
    // not resolve or has no such bone.
    static void BoneGetWorldPos(GameObjHandle object, GetObjParams* query, unsigned int bone, BUVector3* right,
                                BUVector3* up, BUVector3* at, BUVector3* position);
    // The camera's vertical field of view (radians) and its width over
    // height; -1 when the handle does not name a camera.
    static float CameraGetFOVAngle(GameObjHandle camera, GetObjParams* query);
    static float CameraGetAspectRatio(GameObjHandle camera, GetObjParams* query);
    // The curve resource's value at x; 0 when the handle does not resolve
    // (no curve resource loads yet, so none does).
    static float CurveGetYFromXAbs(ResourceHandle curve, float x);
};
