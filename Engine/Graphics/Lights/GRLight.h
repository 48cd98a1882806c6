// What the lights manager hands the renderer: a light as a camera sees it,
// and the (up to) eight lights chosen for one primitive, instance or object.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class GOLight;

// One light in a camera's light arrays. Entries of the global lists fill
// only the light and its mask.
struct GRLight {
    GOLight* mpLight = nullptr;
    // Receivers whose light mask shares no bit with it are not lit.
    uint32_t muiLightMask = 0;
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    float mfRangeEnd = 0.0f;
    // 1 near the camera, falling to 0 at the light's camera fade end.
    float mfCameraFade = 1.0f;
};

struct GRLightSelection {
    static constexpr uint32_t kMaxLights = 8;
    // The score of an empty slot: every real score beats it.
    static constexpr float kEmptyScore = -3.4028235e38f;

    uint32_t muiLightCount = 0;
    const GRLight* mapLights[kMaxLights] = {};
    float mafScores[kMaxLights] = {kEmptyScore, kEmptyScore, kEmptyScore, kEmptyScore,
                                   kEmptyScore, kEmptyScore, kEmptyScore, kEmptyScore};
    // 1.0, 0.5 or 0.25: brings lights brighter than 1 or 2 into the GPU's range.
    float mfIntensityScale = 1.0f;
    // 0, 1 or 2: what the renderer scales back up by.
    uint8_t mucRangeLevel = 0;
    // 0x00RRGGBB.
    uint32_t muiAmbient = 0;
};

// The intensity of one light at a volume (a box or a sphere, as the
// function expects); the selection keeps the highest.
using GRLightIntensityFn = float (*)(const void* volume, const GRLight& light);
