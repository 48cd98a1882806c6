/*
 * Checks a cubic Bezier curve and its derivative on one fixed set of control points. The curve is
 * compared with its ends and its midpoint, the derivative with the control polygon at the ends and
 * with a numeric slope in between.
 */
#include "BaseUtils/Math/BUBezierInterpolate.h"
#include "BaseUtils/Math/BUVector3.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

namespace BUBezierInterpolateTest_cpp {

namespace {

const BUVector3 kP0(0, 0, 0);
const BUVector3 kP1(1, 2, 0);
const BUVector3 kP2(3, 2, -1);
const BUVector3 kP3(4, 0, 2);

BUVector3 Point(float t)
{
    BUVector3 out;
    BUBezierInterpolate(out, kP0, kP1, kP2, kP3, t);
    return out;
}

BUVector3 Tangent(float t)
{
    BUVector3 out;
    BUBezierInterpolateDerivate(out, kP0, kP1, kP2, kP3, t);
    return out;
}

} // namespace

TEST(BUBezierInterpolateTest, PassesThroughTheEndsAndWeightsTheMiddle)
{
    EXPECT_TRUE(VecNear(Point(0), kP0));
    EXPECT_TRUE(VecNear(Point(1), kP3));
    // (p0 + 3 p1 + 3 p2 + p3) / 8
    EXPECT_TRUE(VecNear(Point(0.5f), BUVector3(16 / 8.f, 12 / 8.f, -1 / 8.f)));
}

TEST(BUBezierInterpolateTest, DerivativeFollowsTheControlPolygonAtTheEnds)
{
    EXPECT_TRUE(VecNear(Tangent(0), (kP1 - kP0) * 3));
    EXPECT_TRUE(VecNear(Tangent(1), (kP3 - kP2) * 3));
    for (float t : {0.1f, 0.4f, 0.77f}) {
        // The central difference divides by 2h = 0.002, which magnifies float rounding 500 times,
        // hence the looser tolerance of 1e-2.
        const float h = 1e-3f;
        const BUVector3 slope = (Point(t + h) - Point(t - h)) * (1 / (2 * h));
        EXPECT_TRUE(VecNear(Tangent(t), slope, 1e-2f)) << t;
    }
}

} // namespace BUBezierInterpolateTest_cpp
