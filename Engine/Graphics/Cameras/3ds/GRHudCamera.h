// The camera the HUD layer draws its 3D windows with: a main camera of its
// own type with a short near and a long far distance.
#pragma once

#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"

class GRHudCamera : public GRMainCamera {
public:
    static constexpr float kNear = 0.05f;
    static constexpr float kFar = 1000.0f;

    GRHudCamera()
    {
        muiTypeMask = CAMERA_HUD;
        mfNear = kNear;
        mfFar = kFar;
    }
};
