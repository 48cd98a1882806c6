// A placed copy of a foliage object: only a sphere in the clip tree.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class GRFoliageInstance {
public:
    static constexpr float kDefaultDistance = 1000.0f;

    GRClippableSphere mClip;
    BUSphere mSphere{BUVector3(0.0f, 0.0f, 0.0f), 0.0f};
    // The distance the renderer reads.
    float mfDistance = kDefaultDistance;
    // Renderer settings: kept as built.
    uint8_t maucRenderBytes[2] = {255, 255};
    uint16_t mauiRenderWords[2] = {0, 0};
};
