/*
 * Checks a cubic Bezier curve's position, tangent and nearest-point search on one shared constant
 * curve. The direct formulas are tested first, against worked values and a numeric derivative, and
 * then serve as the reference for the subdivision and search tests. The search is approximate, so
 * its bounds are looser.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/CubicBezierHelper.h"
#include "MathTestUtil.h"

namespace CubicBezierHelperTest_cpp {

namespace {

constexpr float kTol = 1e-5f;

const CubicBezierHelper kCurve(BXVector3(0, 0, 0), BXVector3(1, 2, 0), BXVector3(3, 2, 1), BXVector3(4, 0, 2));

TEST(CubicBezierHelperTest, PositionAndTangent)
{
    EXPECT_TRUE(Near(kCurve.GetPos(0.0f), kCurve.mP0, kTol));
    EXPECT_TRUE(Near(kCurve.GetPos(1.0f), kCurve.mP3, kTol));
    // At the middle the weights are 1/8, 3/8, 3/8 and 1/8, so x is (0 + 3 + 9 + 4) / 8 = 2.
    EXPECT_TRUE(Near(kCurve.GetPos(0.5f), BXVector3(2.0f, 1.5f, 0.625f), kTol));
    EXPECT_TRUE(Near(kCurve.GetTangent(0.0f), (kCurve.mP1 - kCurve.mP0) * 3.0f, kTol));
    // The tangent is the derivative of the position.
    for (float t : {0.1f, 0.37f, 0.8f}) {
        // A central difference over 2e-3. Rounding in the positions is magnified by that division,
        // hence the wider tolerance.
        const BXVector3 numeric = (kCurve.GetPos(t + 1e-3f) - kCurve.GetPos(t - 1e-3f)) * (1.0f / 2e-3f);
        EXPECT_TRUE(Near(kCurve.GetTangent(t), numeric, 2e-3f));
    }
}

TEST(CubicBezierHelperTest, PosAndTangentBySubdivision)
{
    struct Case {
        float t;
        BXVector3 pos;
        BXVector3 tangent;
    };
    // This tangent is a third of GetTangent's, so the two are not interchangeable where the length
    // matters. A t outside 0 to 1 is clamped to the nearer end.
    const std::vector<Case> cases = {
        {1.5f, kCurve.mP3, kCurve.mP3 - kCurve.mP2},
        {1.0f, kCurve.mP3, kCurve.mP3 - kCurve.mP2},
        {-1.0f, kCurve.mP0, kCurve.mP1 - kCurve.mP0},
        {0.25f, kCurve.GetPos(0.25f), kCurve.GetTangent(0.25f) * (1.0f / 3.0f)},
        {0.6f, kCurve.GetPos(0.6f), kCurve.GetTangent(0.6f) * (1.0f / 3.0f)},
    };
    for (const Case& c : cases) {
        BXVector3 pos;
        BXVector3 tangent;
        kCurve.GetPosAndTangent(c.t, pos, tangent);
        EXPECT_TRUE(Near(pos, c.pos, kTol)) << c.t;
        EXPECT_TRUE(Near(tangent, c.tangent, kTol)) << c.t;
    }
}

TEST(CubicBezierHelperTest, NearestPos)
{
    BXVector3 pos;
    float t = -1.0f;
    EXPECT_NEAR(kCurve.GetNearestPos(kCurve.mP0, 20, pos, t, 0.0f, 1.0f), 0.0f, kTol);
    EXPECT_EQ(t, 0.0f);
    EXPECT_NEAR(kCurve.GetNearestPos(kCurve.GetPos(0.63f), 20, pos, t, 0.0f, 1.0f), 0.0f, 2e-2f);
    // Twenty even steps would fall at 0.60 and 0.65, both further off than this bound, so the
    // search has to refine between steps.
    EXPECT_NEAR(t, 0.63f, 1e-2f);
    // A point off the curve: no sampled curve point is nearer.
    const BXVector3 off(2.0f, 3.0f, 0.0f);
    const float distance = kCurve.GetNearestPos(off, 20, pos, t, 0.0f, 1.0f);
    EXPECT_NEAR(distance, (pos - off).Length(), kTol);
    // A brute-force pass over 201 points, with slack because the search is not exact.
    for (int i = 0; i <= 200; ++i)
        EXPECT_LE(distance, (kCurve.GetPos(i / 200.0f) - off).Length() + 1e-2f);
    // No steps: t 0.
    EXPECT_NEAR(kCurve.GetNearestPos(off, 0, pos, t, 0.0f, 1.0f), (kCurve.mP0 - off).Length(), kTol);
    EXPECT_EQ(t, 0.0f);
}

TEST(CubicBezierHelperTest, NearestPosOnAPointCurveStaysFinite)
{
    // All control points coincide, so every stretch of the curve has zero length and dividing by
    // such a length would give NaN.
    const CubicBezierHelper point(BXVector3::sOne, BXVector3::sOne, BXVector3::sOne, BXVector3::sOne);
    BXVector3 pos;
    float t = -1.0f;
    EXPECT_NEAR(point.GetNearestPos(BXVector3::sZero, 10, pos, t, 0.0f, 1.0f), BXVector3::sOne.Length(), kTol);
    EXPECT_TRUE(Near(pos, BXVector3::sOne, kTol));
    EXPECT_FALSE(std::isnan(t));
    // Steps beyond t = 1 repeat the end point: the search still ends finite.
    EXPECT_NEAR(kCurve.GetNearestPos(kCurve.mP3, 10, pos, t, 0.5f, 2.0f), 0.0f, kTol);
    EXPECT_FALSE(std::isnan(t));
}

} // namespace

} // namespace CubicBezierHelperTest_cpp
