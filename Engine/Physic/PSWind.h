// A gusting wind: every update advances its clock and makes the strength,
// the elevation and the heading wander around their base values by sums of
// three sines.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSWindParams.h"

class PSWind {
public:
    static constexpr uint32_t kNoIdentifier = 0xFFFFFFFFu;

    // Takes the parameters with their substitutions and derives the base
    // values; the vector is cleared, the clock, the frozen byte and the
    // identifier are kept.
    void SetWindParams(const PSWindParams& params);
    void Update(float dt);

    const BUVector3& GetWindVector() const { return mWindVector; }
    float GetStrength() const { return mfStrength; }
    float GetHeading() const { return mfHeading; }

    PSWindParams mParams{};
    BUVector3 mWindVector{0.0f, 0.0f, 0.0f};
    float mfStrength = 0.0f;
    // Radians in [0, 2 pi].
    float mfHeading = 0.0f;
    float mfClock = 0.0f;
    float mfStrengthAmplitude = 0.0f;
    float mfBaseStrength = 0.0f;
    // Radians from +y.
    float mfBaseElevation = 0.0f;
    // Radians around +y, from +x toward +z.
    float mfBaseHeading = 0.0f;
    uint8_t mbFrozen = 0;
    uint32_t muiIdentifier = kNoIdentifier;
};
