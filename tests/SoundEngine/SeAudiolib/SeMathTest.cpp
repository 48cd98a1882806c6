/*
 * Checks the sound engine's math helpers against hand-worked or standard library values.
 * Approximations get a tolerance, while limits such as full gain, silence and held end points must
 * match exactly.
 */
#include "SoundEngine/SeAudiolib/SeMath.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace SeMathTest_cpp {

namespace {

TEST(SeMathTest, dBToLinThroughTheOneDecibelTable)
{
    // A tolerance of 0 marks the limits: 0 dB and above give exactly 1, while -96.3 dB and below
    // give exactly 0. NaN also gives silence.
    const struct {
        float dB;
        float gain;
        float tolerance;
    } cases[] = {
        {-6.0f, 0.501187f, 1e-6f},
        {-96.3f, 0.0f, 0.0f},
        {-200.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f},
        {3.0f, 1.0f, 0.0f},
        {-20.0f, 0.1f, 1e-7f},
        {-96.0f, 1.58489e-5f, 1e-9f},
        // Between two entries the gain is interpolated linearly.
        {-6.5f, (0.501187205f + 0.446683586f) / 2.0f, 1e-7f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dB);
        EXPECT_NEAR(SeMath::dBToLin(c.dB), c.gain, c.tolerance);
    }
    // Steps of 0.37 fall mostly between the table's entries. A straight line across 1 dB strays
    // from the true curve by about 0.17% at most, within the 0.4% allowed.
    for (float dB = -96.0f; dB < 0.0f; dB += 0.37f)
        EXPECT_NEAR(SeMath::dBToLin(dB), std::pow(10.0, dB / 20.0), std::pow(10.0, dB / 20.0) * 4e-3) << dB;
}

TEST(SeMathTest, FastLog10FromMantissaAndExponent)
{
    EXPECT_EQ(SeMath::FastLog10(1.0f), 0.0f);
    EXPECT_NEAR(SeMath::FastLog10(0.5f), -0.30103f, 1e-4);
    // Covers small and large exponents, and 1.99 lies near the top of the mantissa's range.
    for (float x : {1e-4f, 0.03f, 1.5f, 1.99f, 7.0f, 1000.0f, 123456.0f})
        EXPECT_NEAR(SeMath::FastLog10(x), std::log10(x), 1e-3) << x;
}

TEST(SeMathTest, InterpolateHoldsTheEnds)
{
    // The points are (1, 10) and (3, 20). An x of 0 or 5 is outside and takes the nearer end; 2 is
    // halfway and gives 15.
    EXPECT_EQ(SeMath::Interpolate(1.0f, 10.0f, 3.0f, 20.0f, 0.0f), 10.0f);
    EXPECT_EQ(SeMath::Interpolate(1.0f, 10.0f, 3.0f, 20.0f, 5.0f), 20.0f);
    EXPECT_EQ(SeMath::Interpolate(1.0f, 10.0f, 3.0f, 20.0f, 2.0f), 15.0f);
}

TEST(SeMathTest, ToRadiansRemovesWholeTurns)
{
    // 450 loses one turn and becomes 90, and -720 becomes 0. -180 keeps its sign and is not turned
    // into 180.
    EXPECT_NEAR(SeMath::ToRadians(90.0f), 1.5708f, 1e-4);
    EXPECT_NEAR(SeMath::ToRadians(-180.0f), -3.14159f, 1e-4);
    EXPECT_NEAR(SeMath::ToRadians(450.0f), 1.5708f, 1e-4);
    EXPECT_NEAR(SeMath::ToRadians(-720.0f), 0.0f, 1e-4);
}

TEST(SeMathTest, VectorOperations)
{
    const SeVector x{1.0f, 0.0f, 0.0f};
    const SeVector y{0.0f, 1.0f, 0.0f};
    const SeVector z = SeMath::CrossProduct(x, y);
    EXPECT_EQ(z.X, 0.0f);
    EXPECT_EQ(z.Y, 0.0f);
    EXPECT_EQ(z.Z, 1.0f);
    // Worked out: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    const SeVector c = SeMath::CrossProduct(SeVector{1, 2, 3}, SeVector{4, 5, 6});
    EXPECT_EQ(c.X, -3.0f);
    EXPECT_EQ(c.Y, 6.0f);
    EXPECT_EQ(c.Z, -3.0f);
    EXPECT_EQ(SeMath::DotProduct(SeVector{1, 2, 3}, SeVector{4, 5, 6}), 32.0f);
    EXPECT_EQ(SeMath::Magnitude(SeVector{3, 4, 0}), 5.0f);
    EXPECT_EQ(SeMath::Distance(SeVector{1, 1, 1}, SeVector{4, 5, 1}), 5.0f);

    SeVector v{0.0f, 3.0f, 4.0f};
    SeMath::Normalise(v);
    EXPECT_FLOAT_EQ(v.Y, 0.6f);
    EXPECT_FLOAT_EQ(v.Z, 0.8f);
    // A length of 0 can't be divided by, so the zero vector has to come back unchanged and not as
    // NaN.
    SeVector zero{};
    SeMath::Normalise(zero);
    EXPECT_EQ(zero.X, 0.0f);
    EXPECT_EQ(zero.Y, 0.0f);
    EXPECT_EQ(zero.Z, 0.0f);
}

TEST(SeMathTest, MatrixProductIsRowMajor)
{
    // b only reorders columns, so the first row (1, 2, 3) becomes (3, 1, 2). With the operands
    // swapped the result would start with 4, 5, 6.
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float b[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    float out[9];
    SeMath::MatrixMul3by3(a, b, out);
    const float expected[9] = {3, 1, 2, 6, 4, 5, 9, 7, 8};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

} // namespace

} // namespace SeMathTest_cpp
