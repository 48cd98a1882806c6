// Winds: the gusting update, the heading range, the frozen byte, lookup by
// identifier, and the base values derived from game code's parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Engine/Physic/PSWindMgr.h"

namespace PSWindTest_cpp {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// A wind whose base values are set directly, without going through SetWindParams. The amplitudes
// keep PSWind's defaults, and the steady results below rely on those adding no gusts.
PSWind SteadyWind(float strength, float elevation, float heading)
{
    PSWind wind;
    wind.mfBaseStrength = strength;
    wind.mfBaseElevation = elevation;
    wind.mfBaseHeading = heading;
    wind.mParams.mfStrengthFrequency = 1.0f;
    wind.mParams.mfDirectionFrequency = 1.0f;
    return wind;
}

// Members not set here, the frequencies among them, are zero through the empty braces. The
// direction is passed on at whatever length the caller gives, zero included.
PSWindParams Params(float min, float max, const BUVector3& direction)
{
    PSWindParams params{};
    params.mfMinStrength = min;
    params.mfMaxStrength = max;
    params.mDirection = direction;
    return params;
}

} // namespace

// Elevation is measured from straight up, so a quarter turn is horizontal, and heading 0 then
// points along +x. The whole strength of 5 therefore lands in x. The clock still runs in a steady
// wind: three frames of 1/60 s add up to 0.05.
TEST(PSWind, SteadyWindBlowsAlongItsBaseDirectionEveryFrame)
{
    PSWind wind = SteadyWind(5.0f, kHalfPi, 0.0f);
    for (int frame = 0; frame < 3; ++frame) {
        wind.Update(1.0f / 60.0f);
        EXPECT_NEAR(wind.GetWindVector().x, 5.0f, 1e-6f);
        EXPECT_NEAR(wind.GetWindVector().y, 0.0f, 1e-6f);
        EXPECT_NEAR(wind.GetWindVector().z, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(wind.GetStrength(), 5.0f);
    }
    EXPECT_NEAR(wind.mfClock, 3.0f / 60.0f, 1e-6f);
}

TEST(PSWind, StrengthWandersBySumOfThreeSines)
{
    PSWind wind = SteadyWind(2.0f, 0.0f, 0.0f);
    wind.mfStrengthAmplitude = 1.0f;
    wind.mParams.mfStrengthFrequency = 3.0f;
    wind.Update(0.5f);
    // The sines take the clock times the strength frequency: 0.5 * 3 = 1.5. Their weights 0.5, 0.3
    // and 0.2 sum to 1, so the strength stays within one amplitude of the base, here between 1 and
    // 3.
    const float t = 1.5f;
    const float expected =
        2.0f + 0.5f * std::sin(t * 0.133f) + 0.3f * std::sin(t * 0.3145f) + 0.2f * std::sin(t * 0.6798f);
    EXPECT_NEAR(wind.GetStrength(), expected, 1e-6f);
    // Elevation 0 blows straight up.
    EXPECT_NEAR(wind.GetWindVector().y, expected, 1e-6f);
}

TEST(PSWind, FrozenWindKeepsVectorAndClock)
{
    PSWind wind = SteadyWind(5.0f, kHalfPi, 0.0f);
    wind.Update(0.25f);
    const BUVector3 vector = wind.GetWindVector();
    wind.mbFrozen = 1;
    // The new base would show up in the vector if the second Update did any work, and the clock
    // would read 0.5 instead of 0.25.
    wind.mfBaseStrength = 9.0f;
    wind.Update(0.25f);
    EXPECT_EQ(wind.GetWindVector(), vector);
    EXPECT_FLOAT_EQ(wind.mfClock, 0.25f);
}

TEST(PSWind, HeadingIsBroughtIntoRange)
{
    struct Case {
        float base;
        float expected;
    };
    // A full turn stays as it is instead of becoming 0, so both ends belong to the range. The
    // others shift by one turn: -0.1 becomes about 6.183 and 7 becomes about 0.717.
    const Case cases[] = {
        {kTwoPi, kTwoPi},
        {-0.1f, kTwoPi - 0.1f},
        {7.0f, 7.0f - kTwoPi},
        {1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        PSWind wind = SteadyWind(1.0f, kHalfPi, c.base);
        wind.Update(0.1f);
        EXPECT_NEAR(wind.GetHeading(), c.expected, 1e-5f) << c.base;
    }
}

TEST(PSWind, HugeHeadingEndsInRange)
{
    // Neighbouring floats near 1e10 are 1024 apart, so subtracting one turn leaves the value
    // unchanged and a loop doing so would never end. Only the range is checked, since such a value
    // holds no meaningful angle.
    for (float base : {1e10f, -1e10f, 3.0e38f}) {
        PSWind wind = SteadyWind(1.0f, kHalfPi, base);
        wind.Update(0.1f);
        EXPECT_GE(wind.GetHeading(), 0.0f) << base;
        EXPECT_LE(wind.GetHeading(), kTwoPi) << base;
    }
}

TEST(PSWindMgr, GetWindFindsListedWindsOnly)
{
    PSWindMgr manager;
    // The global wind is not in the list, so GetWind must not return it even when its identifier
    // matches.
    manager.GetGlobalWind().muiIdentifier = 7;
    const uint32_t first = manager.CreateWind(Params(1.0f, 2.0f, BUVector3(1, 0, 0)));
    const uint32_t second = manager.CreateWind(Params(1.0f, 2.0f, BUVector3(0, 0, 1)));
    const uint32_t third = manager.CreateWind(Params(1.0f, 2.0f, BUVector3(0, 0, -1)));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(third, 2u);
    EXPECT_EQ(manager.GetWind(7), nullptr);
    ASSERT_NE(manager.GetWind(second), nullptr);
    EXPECT_EQ(manager.GetWind(second)->muiIdentifier, second);

    // Removing the first wind must leave the third reachable by its identifier, whatever its place
    // in the list. Removing the unlisted 42 changes nothing.
    manager.RemoveWind(first);
    EXPECT_EQ(manager.GetWind(first), nullptr);
    ASSERT_NE(manager.GetWind(third), nullptr);
    EXPECT_EQ(manager.GetWindCount(), 2u);
    manager.RemoveWind(42);
    EXPECT_EQ(manager.GetWindCount(), 2u);
    // Identifiers are never reused.
    EXPECT_EQ(manager.CreateWind(Params(1.0f, 2.0f, BUVector3(1, 0, 0))), 3u);
}

TEST(PSWindMgr, UpdateWindsAdvancesGlobalAndListedWinds)
{
    PSWindMgr manager;
    // Equal minimum and maximum give amplitude 0, so the strength is exactly 4 at any clock value
    // and the z component can be checked without the sines.
    const uint32_t id = manager.CreateWind(Params(4.0f, 4.0f, BUVector3(0, 0, 1)));
    manager.UpdateWinds(0.5f);
    EXPECT_FLOAT_EQ(manager.GetGlobalWind().mfClock, 0.5f);
    const PSWind* wind = manager.GetWind(id);
    EXPECT_FLOAT_EQ(wind->mfClock, 0.5f);
    EXPECT_NEAR(wind->GetWindVector().z, 4.0f, 1e-5f);
    EXPECT_NEAR(wind->GetWindVector().x, 0.0f, 1e-5f);
}

TEST(PSWindParams, BaseValuesFromParameters)
{
    // The mean is (min + max) / 2 and the amplitude (max - min) / 2, so 1 and 3 give 2 and 1. With
    // the maximum of 0 read as 1, a minimum of 2 gives 1.5 and a negative amplitude of -0.5.
    struct Case {
        PSWindParams params;
        float mean;
        float amplitude;
        float elevation;
        float heading;
    };
    const Case cases[] = {
        // Maximum 0 is taken as 1.
        {Params(2.0f, 0.0f, BUVector3(1, 0, 0)), 1.5f, -0.5f, kHalfPi, 0.0f},
        {Params(1.0f, 3.0f, BUVector3(0, 0, 2)), 2.0f, 1.0f, kHalfPi, kHalfPi},
        // z below 0 turns the other way round.
        {Params(1.0f, 3.0f, BUVector3(0, 0, -1)), 2.0f, 1.0f, kHalfPi, kTwoPi - kHalfPi},
        // No direction is +x.
        {Params(1.0f, 1.0f, BUVector3(0, 0, 0)), 1.0f, 0.0f, kHalfPi, 0.0f},
        // Straight up or down has no heading: +x and both angles 0.
        {Params(1.0f, 1.0f, BUVector3(0, 1, 0)), 1.0f, 0.0f, 0.0f, 0.0f},
        {Params(1.0f, 1.0f, BUVector3(0, -3, 0)), 1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        PSWindMgr manager;
        const PSWind* created = manager.GetWind(manager.CreateWind(c.params));
        PSWind set;
        // Set beforehand to show that SetWindParams replaces the parameters but keeps the
        // identifier and the frozen byte.
        set.muiIdentifier = 9;
        set.mbFrozen = 1;
        set.SetWindParams(c.params);
        // Both routes, CreateWind and SetWindParams, must derive the same values. The cast gives
        // the two list entries one pointer type, which the braced list needs.
        for (const PSWind* wind : {created, static_cast<const PSWind*>(&set)}) {
            EXPECT_FLOAT_EQ(wind->mfBaseStrength, c.mean);
            EXPECT_FLOAT_EQ(wind->mfStrengthAmplitude, c.amplitude);
            EXPECT_NEAR(wind->mfBaseElevation, c.elevation, 1e-6f);
            EXPECT_NEAR(wind->mfBaseHeading, c.heading, 1e-6f);
            EXPECT_NEAR(wind->mParams.mDirection.Length(), 1.0f, 1e-6f);
        }
        EXPECT_EQ(set.muiIdentifier, 9u);
        EXPECT_EQ(set.mbFrozen, 1);
        EXPECT_EQ(created->mbFrozen, 0);
    }
    // The vertical case stores exactly +x as its direction, and an update from it must not produce
    // a NaN or an infinity.
    PSWind vertical;
    vertical.SetWindParams(Params(1.0f, 1.0f, BUVector3(0, 1, 0)));
    EXPECT_EQ(vertical.mParams.mDirection, BUVector3(1, 0, 0));
    vertical.Update(0.1f);
    EXPECT_TRUE(std::isfinite(vertical.GetWindVector().x));
}

} // namespace PSWindTest_cpp
