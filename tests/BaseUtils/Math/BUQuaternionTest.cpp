/*
 * Checks quaternion products, rotation of vectors, interpolation and the shortest turn between two
 * directions. AxisAngle supplies reference rotations from the half-angle formula, and Rotated
 * applies a quaternion so that results can be judged by where vectors end up. Components are given
 * in the order x, y, z, w, with w as the real part.
 */
#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Math/BUVector3.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace BUQuaternionTest_cpp {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Takes the axis by value, as SetLength normalises the copy; the axis must not be zero.
BUQuaternion AxisAngle(BUVector3 axis, float angle)
{
    axis.SetLength(1.0f);
    const float s = std::sin(angle / 2);
    return BUQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

BUVector3 Rotated(const BUQuaternion& q, const BUVector3& v)
{
    BUVector3 out;
    q.Rotate(out, v);
    return out;
}

BUVector3 Unit(BUVector3 v)
{
    v.SetLength(1.0f);
    return v;
}

} // namespace

TEST(BUQuaternionTest, ProductIsHamiltonsAndComposesRightFirst)
{
    const BUQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * i, BUQuaternion(0, 0, -1, 0));
    EXPECT_EQ(k * k, BUQuaternion(0, 0, 0, -1));
    // The real part is 4 * 8 - (1 * 5 + 2 * 6 + 3 * 7) = -6, and x is 4 * 5 + 1 * 8 + 2 * 7 - 3 *
    // 6 = 24.
    EXPECT_EQ(BUQuaternion(1, 2, 3, 4) * BUQuaternion(5, 6, 7, 8), BUQuaternion(24, 48, 48, -6));

    // (a * b) rotates by b, then by a.
    const BUQuaternion a = AxisAngle(BUVector3(0, 0, 1), 0.7f);
    const BUQuaternion b = AxisAngle(BUVector3(1, 1, 0), -1.3f);
    const BUVector3 v(1, -2, 0.5f);
    EXPECT_TRUE(VecNear(Rotated(a * b, v), Rotated(a, Rotated(b, v))));
}

TEST(BUQuaternionTest, RotateTurnsCounterClockwiseAboutTheAxis)
{
    const BUQuaternion quarterZ = AxisAngle(BUVector3(0, 0, 1), kPi / 2);
    EXPECT_TRUE(VecNear(Rotated(quarterZ, BUVector3(1, 0, 0)), BUVector3(0, 1, 0)));
    EXPECT_TRUE(VecNear(Rotated(quarterZ, BUVector3(0, 0, 2)), BUVector3(0, 0, 2)));
    // A third of a turn about the diagonal cycles the axes: X goes to Y, Y to Z and Z to X.
    const BUQuaternion thirdDiagonal = AxisAngle(BUVector3(1, 1, 1), 2 * kPi / 3);
    EXPECT_TRUE(VecNear(Rotated(thirdDiagonal, BUVector3(1, 0, 0)), BUVector3(0, 1, 0)));
}

TEST(BUQuaternionTest, SlerpEndsAndMiddle)
{
    const BUQuaternion from = AxisAngle(BUVector3(0, 0, 1), 0.2f);
    const BUQuaternion to = AxisAngle(BUVector3(0, 0, 1), 1.4f);
    BUQuaternion out;
    from.Slerp(out, to, 0.0f);
    EXPECT_TRUE(QuatNear(out, from));
    from.Slerp(out, to, 1.0f);
    EXPECT_TRUE(QuatNear(out, to));
    from.Slerp(out, to, 0.5f);
    // The angle grows evenly with the fraction: halfway from 0.2 to 1.4 is 0.8, and a quarter of
    // the way is 0.5.
    EXPECT_TRUE(QuatNear(out, AxisAngle(BUVector3(0, 0, 1), 0.8f)));
    from.Slerp(out, to, 0.25f);
    EXPECT_TRUE(QuatNear(out, AxisAngle(BUVector3(0, 0, 1), 0.5f)));
}

TEST(BUQuaternionTest, SlerpTakesTheShorterArc)
{
    const BUQuaternion from = AxisAngle(BUVector3(0, 1, 0), 0.3f);
    const BUQuaternion to = AxisAngle(BUVector3(0, 1, 0), 0.9f);
    // The same rotation as to, but its dot product with from is negative, so interpolating
    // straight towards it would go the long way round. Slerp has to flip it first.
    const BUQuaternion negated(-to.x, -to.y, -to.z, -to.w);
    BUQuaternion out;
    from.Slerp(out, negated, 1.0f);
    EXPECT_TRUE(QuatNear(out, to)); // -(-to)
    from.Slerp(out, negated, 0.5f);
    EXPECT_TRUE(QuatNear(out, AxisAngle(BUVector3(0, 1, 0), 0.6f)));
}

TEST(BUQuaternionTest, SlerpOfNearlyEqualQuaternionsIsLinear)
{
    const BUQuaternion from(0, 0, 0, 1);
    const BUQuaternion to(0.01f, 0, 0, 0.99995f); // dot 0.99995: within 0.0001
    BUQuaternion out;
    from.Slerp(out, to, 0.3f);
    // So close to a dot of 1, the sine that Slerp divides by nearly vanishes, so the components
    // are blended directly and not renormalised.
    EXPECT_FLOAT_EQ(out.x, 0.3f * 0.01f);
    EXPECT_FLOAT_EQ(out.w, 0.7f + 0.3f * 0.99995f);
}

TEST(BUQuaternionTest, SlerpClampsW)
{
    const BUQuaternion from(0, 0, 0, 1);
    // Deliberately not a unit quaternion: at fraction 1 the plain result would have w = 1.5,
    // outside the range of a cosine.
    const BUQuaternion to(0, 0, 0, 1.5f);
    BUQuaternion out;
    from.Slerp(out, to, 1.0f);
    EXPECT_EQ(out.w, 1.0f);
}

TEST(BUQuaternionTest, ShortestArcTurnsFromOntoTo)
{
    struct Case {
        BUVector3 from, to;
    };
    // For opposite directions the cross product is zero and names no axis, so these cases need a
    // perpendicular axis chosen another way. Y serves for vectors in the XZ plane but not for
    // those along Y.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},          {{0, 0, 1}, {0, 0, 1}},
        {{1, 2, 3}, {-3, 0.5f, 1}},      {{1, 0, 0}, {-1, 0, 0}}, // opposite, in the XZ plane
        {{0, 0, -1}, {0, 0, 1}},                                  // opposite, in the XZ plane
        {{0, 1, 0}, {0, -1, 0}},                                  // opposite along Y
        {{0, -1, 0}, {0, 1, 0}},                                  // opposite along Y
        {{1, 1, 0}, {-1, -1, 0}},                                 // opposite, neither
        {{0.2f, -3, 1}, {-0.2f, 3, -1}},
    };
    for (const Case& c : cases) {
        const BUVector3 from = Unit(c.from);
        const BUVector3 to = Unit(c.to);
        const BUQuaternion q = BUQuaternion::ShortestArcQuat(from, to);
        // Checked apart from the rotation, as the opposite cases could otherwise return a
        // quaternion of the wrong length.
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
        EXPECT_TRUE(VecNear(Rotated(q, from), to)) << c.from.x << " " << c.from.y << " " << c.from.z;
    }
}

TEST(BUQuaternionTest, ShortestArcOfOppositeHorizontalVectorsIsHalfTurnAboutY)
{
    // Compared exactly, since the half turn about Y is a fixed answer that does not depend on the
    // input.
    EXPECT_EQ(BUQuaternion::ShortestArcQuat(BUVector3(1, 0, 0), BUVector3(-1, 0, 0)), BUQuaternion(0, 1, 0, 0));
    const BUVector3 diagonal = Unit(BUVector3(1, 0, -1));
    EXPECT_EQ(BUQuaternion::ShortestArcQuat(diagonal, -diagonal), BUQuaternion(0, 1, 0, 0));
}

TEST(BUQuaternionTest, ShortestArcFormula)
{
    // ((from x to) / s, s / 2) with s = sqrt(2 (1 + d)): a quarter turn about Z.
    const BUQuaternion q = BUQuaternion::ShortestArcQuat(BUVector3(1, 0, 0), BUVector3(0, 1, 0));
    const float h = std::sqrt(0.5f);
    // Here d = 0 and s = sqrt(2), so z = 1 / sqrt(2) and w = sqrt(2) / 2, both equal to h.
    EXPECT_TRUE(QuatNear(q, BUQuaternion(0, 0, h, h)));
}

} // namespace BUQuaternionTest_cpp
