#pragma once

#include "BaseUtils/Math/BUVector3.h"

// A wind as game code describes it (36 bytes, passed by value). The strength
// wanders between the two bounds; the direction is the mean blowing
// direction, the variations how far heading and elevation wander from it.
struct PSWindParams {
    float mfMinStrength;
    // 0 is taken as 1.0.
    float mfMaxStrength;
    float mfStrengthFrequency;
    // All zero is taken as (1, 0, 0).
    BUVector3 mDirection;
    float mfHeadingVariation;
    float mfElevationVariation;
    float mfDirectionFrequency;
};

static_assert(sizeof(PSWindParams) == 36, "the wind parameter record is 36 bytes");
