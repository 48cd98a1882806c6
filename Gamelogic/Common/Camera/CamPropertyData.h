// One priority entry of a lens property: how fast a request comes in and
// goes out, the value asked for (unset: -FLT_MAX), the rate the property
// moves at (worked out when the request arrives) and how long the request
// lasts (FLT_MAX: no limit). Also the properties themselves.
#pragma once

#include <cstdint>

enum CamProperties_e : uint8_t {
    CAMPROPERTY_FOV = 0,  // radians
    CAMPROPERTY_NEAR = 1, // world units
    CAMPROPERTY_FAR = 2,  // world units
    CAMPROPERTY_COUNT = 3,
};

struct CamPropertyData {
    static constexpr float kUnset = -3.4028235e38f;
    static constexpr float kNoDuration = 3.4028235e38f;

    bool IsSet() const { return mfValue != kUnset; }
    bool IsTimed() const { return mfDuration != kNoDuration; }

    float mfBlendIn = 0.0f;
    float mfBlendOut = 0.0f;
    float mfValue = kUnset;
    float mfRate = 0.0f;
    float mfDuration = kNoDuration;
};
static_assert(sizeof(CamPropertyData) == 20);
