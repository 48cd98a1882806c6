// A helical string wound around a web: itself a web (half its web's width,
// its texture) whose anchors are laid along the web by density, radius
// keys and twist keys over the web's length.
#pragma once

#include "Engine/Graphics/FX/3ds/GRWebImp.h"
#include "Engine/Graphics/GRWebStringParams.h"

class GRWebStringData : public GRWebImp {
public:
    static constexpr unsigned kKeys = GRWebStringParams::kWaves;
    static constexpr float kDefaultRadius = GRWebStringParams::kDefaultAmplitude;
    static constexpr float kDefaultTwist = GRWebStringParams::kDefaultRate;
    static constexpr float kDefaultDensity = GRWebStringParams::kDefaultField;

    float mafRadius[kKeys] = {kDefaultRadius, kDefaultRadius, kDefaultRadius, kDefaultRadius, kDefaultRadius};
    float mafTwist[kKeys] = {kDefaultTwist, kDefaultTwist, kDefaultTwist, kDefaultTwist, kDefaultTwist};
    // Anchors per unit of the web's length, and the part of it the web's
    // level of detail allows.
    float mfDensity = kDefaultDensity;
    float mfCurrentDensity = kDefaultDensity;
    // Where the helix starts around the web (radians).
    float mfAngle = 0.0f;
};
