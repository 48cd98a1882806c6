// Platform part of the lights manager: per camera it also empties the
// renderer's cache of uploaded lights, and it picks the lights of one draw.
#pragma once

#include "Engine/Graphics/Lights/GRLightsMgrBC.h"

class BUBox;
class BUSphere;

class GRLightsMgrImp : public GRLightsMgrBC {
public:
    // The strongest lights are worth uploading twice as bright or more.
    static constexpr float kRangeLevel1Intensity = 1.0f;
    static constexpr float kRangeLevel2Intensity = 2.0f;
    // Below this distance a light sits on the volume and has no direction to it.
    static constexpr float kMinDirectionDistance = 0.001f;

    void UpdateCameraAfterClipping(GRCameraBC* camera);

    // The (up to) eight lights of the camera whose light mask meets mask
    // that light the volume most, scored by point and spot (directional
    // lights by their intensity), and the ambient colour. Lights that give
    // the volume nothing are not chosen.
    static void SelectLights(const GRCameraBC* camera, unsigned int mask, GRLightIntensityFn point,
                             GRLightIntensityFn spot, const void* volume, GRLightSelection* selection);

    // The separation between the box and the light (0 on an axis the box
    // spans at the light), its length, and its cosine with the light's
    // direction; true when the light reaches the box.
    static bool IsBoxInRange(const BUBox* box, const GRLight& light, float* distance, float* cosine);
    static float PointLightIntensityBox(const void* box, const GRLight& light);
    static float SpotLightIntensityBox(const void* box, const GRLight& light);
    static float PointLightIntensitySphere(const void* sphere, const GRLight& light);
    static float SpotLightIntensitySphere(const void* sphere, const GRLight& light);
};

// The manager of the running engine; null while there is none.
extern GRLightsMgrImp* gpLightsMgr;
