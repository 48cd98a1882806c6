// Stand-in: the vertical field of view of a camera object, until cameras
// land: every camera has the default one, a quarter turn.
#pragma once

#include <numbers>

class GOGameObj;

class GOCameraFovStandIn {
public:
    static float GetFovAngle(const GOGameObj&) { return std::numbers::pi_v<float> * 0.5f; }
};
