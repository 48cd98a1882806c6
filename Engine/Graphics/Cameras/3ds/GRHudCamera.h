// The camera the HUD layer draws its 3D windows with: a main camera of its
// own type with a short near and a long far distance, and light arrays
// sized for the HUD's lights.
#pragma once

#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"

class GRHudCamera : public GRMainCamera {
public:
    static constexpr float kNear = 0.05f;
    static constexpr float kFar = 1000.0f;
    // Ambient, second global kind, directional, point, spot, box.
    static constexpr uint32_t kLightLimits[GRCameraLights::kArrayCount] = {20, 4, 20, 1024, 256, 64};

    GRHudCamera()
    {
        muiTypeMask = CAMERA_HUD;
        mfNear = kNear;
        mfFar = kFar;
        mLights.SetLimits(kLightLimits);
    }

    // The HUD draws one image per eye itself: both eyes see through view.
    void SetEyeViews(const nn::math::MTX44& view)
    {
        maEyeViews[0] = view;
        maEyeViews[1] = view;
    }
};
