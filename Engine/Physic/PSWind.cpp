/*
 * Produces a wind vector that drifts smoothly and repeatably around a mean, with no random
 * numbers. SetWindParams turns the record into a base strength, elevation and heading; Update
 * advances the clock and adds a weighted sum of sines to each, then converts the angles to a
 * vector. It has to run before the first Update, and it leaves the vector zero until then.
 */
#include "Engine/Physic/PSWind.h"

#include "BaseUtils/Math/BUMathConstants.h"
#include <cmath>
#include <numbers>

namespace {

// Beyond this the heading is first reduced with fmodf: subtracting 2 pi from
// a huge float no longer changes it.
constexpr float kHeadingReduceLimit = 64.0f * std::numbers::pi_v<float>;

// Weights and rates of the three sines of each wandering value.
constexpr float kWeights[3] = {0.5f, 0.3f, 0.2f};
constexpr float kStrengthRates[3] = {0.133f, 0.3145f, 0.6798f};
constexpr float kElevationRates[3] = {0.264f, 0.851f, 0.125f};
constexpr float kHeadingRates[3] = {0.876f, 0.132f, 0.465f};

// The weights add up to 1, so the result stays within -1 and 1 and the caller's amplitude is the
// largest deviation. Phase 0 gives 0, the base value.
float Wander(float phase, const float (&rates)[3])
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
        sum += kWeights[i] * std::sin(phase * rates[i]);
    return sum;
}

// Brings an angle into 0 to 2 pi, both ends included: -1 becomes about 5.283.
float WrapHeading(float heading)
{
    if (std::fabs(heading) > kHeadingReduceLimit)
        heading = std::fmod(heading, BUMath::kTwoPi);
    while (heading > BUMath::kTwoPi)
        heading -= BUMath::kTwoPi;
    while (heading < 0.0f)
        heading += BUMath::kTwoPi;
    return heading;
}

} // namespace

void PSWind::SetWindParams(const PSWindParams& params)
{
    mParams = params;
    if (mParams.mfMaxStrength == 0.0f)
        mParams.mfMaxStrength = 1.0f;
    BUVector3& direction = mParams.mDirection;
    // A zero vector has no direction to normalise, so the substitution must come before SetLength.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
        direction = BUVector3(1.0f, 0.0f, 0.0f);
    direction.SetLength(1.0f);
    mWindVector = BUVector3(0.0f, 0.0f, 0.0f);
    // Midpoint and half range: bounds 2 and 6 give base 4 and amplitude 2, so the strength stays
    // between 2 and 6.
    mfBaseStrength = (mParams.mfMinStrength + mParams.mfMaxStrength) * 0.5f;
    mfStrengthAmplitude = mfBaseStrength - mParams.mfMinStrength;
    // For a vertical direction this divides 0 by 0, and the finite test below catches the NaN.
    float yaw = std::acos(direction.x / std::sqrt(direction.x * direction.x + direction.z * direction.z));
    if (!std::isfinite(yaw)) {
        // Straight up or down: no heading to take.
        direction = BUVector3(1.0f, 0.0f, 0.0f);
        mfBaseElevation = 0.0f;
        mfBaseHeading = 0.0f;
        return;
    }
    // acos covers only 0 to pi, so the sign of z picks the other half: (0, 0, -1) gives pi / 2,
    // which becomes 3 pi / 2.
    if (direction.z < 0.0f)
        yaw = BUMath::kTwoPi - yaw;
    mfBaseElevation = std::acos(direction.y);
    mfBaseHeading = yaw;
}

void PSWind::Update(float dt)
{
    // A frozen wind keeps its last vector and its clock, so it resumes at the same phase.
    if (mbFrozen == 1)
        return;
    mfClock += dt;
    const float strengthPhase = mParams.mfStrengthFrequency * mfClock;
    const float directionPhase = mParams.mfDirectionFrequency * mfClock;
    const float strength = mfBaseStrength + mfStrengthAmplitude * Wander(strengthPhase, kStrengthRates);
    const float elevation = mfBaseElevation + mParams.mfElevationVariation * Wander(directionPhase, kElevationRates);
    const float heading = mfBaseHeading + mParams.mfHeadingVariation * Wander(directionPhase, kHeadingRates);
    const float sinElevation = std::sin(elevation);
    // Spherical to Cartesian with +y as the pole: elevation 0 points along +y, pi / 2 lies in the
    // horizontal plane.
    mWindVector = BUVector3(sinElevation * std::cos(heading) * strength, std::cos(elevation) * strength,
                            sinElevation * std::sin(heading) * strength);
    mfStrength = strength;
    mfHeading = WrapHeading(heading);
}
