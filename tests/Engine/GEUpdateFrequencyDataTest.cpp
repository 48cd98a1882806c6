/*
 * Checks that one ComputeDelays call turns a distance into two delays, one from curve A and one
 * from curve B, both scaled by the same random factor. That factor comes from the C random
 * generator. An exact expectation therefore needs the generator seeded, the draw predicted, and
 * the same seed set again before the call.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "Engine/GEUpdateFrequencyData.h"

namespace GEUpdateFrequencyDataTest_cpp {

namespace {

GEUpdateFrequencyData MakeData()
{
    GEUpdateFrequencyData data;
    data.mCurveA = {{10.0f, 20.0f, 40.0f}, {0.1f, 0.5f, 1.0f}};
    data.mCurveB = {{5.0f, 15.0f, 25.0f}, {1.0f, 2.0f, 3.0f}};
    return data;
}

// The jitter factor the next ComputeDelays will draw.
float NextFactor(unsigned seed)
{
    // rand() % 200 - 100 runs from -100 to 99, so the factor lies between 0.9 and 1.099.
    std::srand(seed);
    return 1.0f + static_cast<float>((std::rand() % 200) - 100) * 0.001f;
}

TEST(GEUpdateFrequencyDataTest, DelaysFollowTheCurvesTimesOneJitter)
{
    struct Case {
        float distance;
        float delayA;
        float delayB;
    };
    const Case cases[] = {
        {0.0f, 0.1f, 1.0f},   // below both first points
        {15.0f, 0.3f, 2.0f},  // first segment of A, exactly D1 of B
        {20.0f, 0.5f, 2.5f},  // exactly D1 of A: second segment
        {30.0f, 0.75f, 3.0f}, // second segment of A, beyond B
        {100.0f, 1.0f, 3.0f}, // beyond both
    };
    for (const Case& c : cases) {
        const float factor = NextFactor(7);
        // NextFactor has used up the first draw, so the seed is set again.
        std::srand(7);
        GEUpdateFrequencyData data = MakeData();
        data.ComputeDelays(c.distance);
        EXPECT_FLOAT_EQ(data.mfDelayA, c.delayA * factor) << c.distance;
        EXPECT_FLOAT_EQ(data.mfDelayB, c.delayB * factor) << c.distance;
        EXPECT_EQ(data.mfLastDistance, c.distance);
    }
}

TEST(GEUpdateFrequencyDataTest, JitterStaysWithinTenPercent)
{
    std::srand(1);
    GEUpdateFrequencyData data = MakeData();
    for (int i = 0; i < 1000; ++i) {
        data.ComputeDelays(20.0f);
        EXPECT_GE(data.mfDelayA, 0.5f * 0.9f - 1e-6f);
        EXPECT_LE(data.mfDelayA, 0.5f * 1.099f + 1e-6f);
    }
}

TEST(GEUpdateFrequencyDataTest, ZeroEndPointGivesZeroDelay)
{
    // On both curves -2 lies in a segment that ends at 0. Interpolation would give 1.8 and 2.6
    // there, yet the delay must be exactly 0.
    GEUpdateFrequencyData data;
    data.mCurveA = {{-10.0f, 0.0f, 10.0f}, {1.0f, 2.0f, 3.0f}};
    data.mCurveB = {{-10.0f, -5.0f, 0.0f}, {1.0f, 2.0f, 3.0f}};
    data.ComputeDelays(-2.0f);
    EXPECT_EQ(data.mfDelayA, 0.0f);
    EXPECT_EQ(data.mfDelayB, 0.0f);
}

} // namespace

} // namespace GEUpdateFrequencyDataTest_cpp
