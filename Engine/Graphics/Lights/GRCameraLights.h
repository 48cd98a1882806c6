// A render camera's lights for one draw: the global lights it may see and
// the point, spot and box lights found visible for it, each array with its
// limit. Refilled by the lights manager before the camera draws; the
// storage only grows, so a frame like the last allocates nothing.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "Engine/Graphics/Lights/GRLight.h"

class GRCameraLights {
public:
    enum Array : unsigned { kAmbient, kGlobalB, kDirectional, kPoint, kSpot, kBox, kArrayCount };
    static constexpr uint32_t kLimits[kArrayCount] = {16, 1, 16, 1024, 256, 64};

    GRCameraLights();

    // Another camera's limits (the HUD camera's differ).
    void SetLimits(const uint32_t (&limits)[kArrayCount]);
    uint32_t GetLimit(Array array) const { return mauiLimits[array]; }

    void Clear();
    // False (and nothing is added) when the array is at its limit.
    bool Append(Array array, const GRLight& light);
    uint32_t GetCount(Array array) const { return maArrays[array].GetCount(); }
    const GRLight* GetLights(Array array) const { return maArrays[array].GetItems(); }

private:
    BUArray<GRLight> maArrays[kArrayCount];
    uint32_t mauiLimits[kArrayCount] = {kLimits[0], kLimits[1], kLimits[2], kLimits[3], kLimits[4], kLimits[5]};
};
