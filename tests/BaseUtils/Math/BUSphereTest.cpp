/*
 * Checks a bounding sphere built in two stages. SphereFromDistantPoints makes a first guess from
 * the widest pair of extreme points, and AddEveryPoints then enlarges it for points still outside.
 * FromPoints must end with a sphere that holds the whole set, though not necessarily the smallest
 * one.
 */
#include "BaseUtils/Math/BUSphere.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace BUSphereTest_cpp {

namespace {

bool ContainsAll(const BUSphere& s, const std::vector<BUVector3>& points)
{
    for (const BUVector3& p : points) {
        // The slack grows with the radius, since rounding can leave a boundary point slightly
        // outside.
        if ((p - s.mCenter).Length() > s.mRadius * (1 + 1e-5f))
            return false;
    }
    return true;
}

} // namespace

TEST(BUSphereTest, StartsFromTheFarthestPairOfExtremes)
{
    struct Case {
        std::vector<BUVector3> points;
        BUVector3 center;
        float radius;
    };
    // The extra points lie within the sphere and must not affect it; the widest pair gives the
    // diameter, so y from -2 to 2 means radius 2.
    const Case cases[] = {
        {{{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}}, {0, 0, 0}, 1},          // x pair
        {{{0, -2, 0}, {0.5f, 0, 0}, {0, 2, 0}}, {0, 0, 0}, 2},          // y pair
        {{{0, 0, 3}, {1, 0, 0}, {0, 0, -3}, {0, 1, 1}}, {0, 0, 0}, 3},  // z pair
        {{{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}, 1}, // x and y equal: x
    };
    for (const Case& c : cases) {
        BUSphere s;
        s.SphereFromDistantPoints(c.points.data(), static_cast<unsigned>(c.points.size()));
        EXPECT_TRUE(VecNear(s.mCenter, c.center));
        EXPECT_FLOAT_EQ(s.mRadius, c.radius);
    }
}

TEST(BUSphereTest, AddEveryPointsGrowsTowardOutsidePoints)
{
    BUSphere s(BUVector3(0, 0, 0), 1);
    const BUVector3 outside(3, 0, 0);
    s.AddEveryPoints(&outside, 1);
    // New radius (1 + 3) / 2, the far side of the old sphere stays.
    EXPECT_FLOAT_EQ(s.mRadius, 2.0f);
    EXPECT_TRUE(VecNear(s.mCenter, BUVector3(1, 0, 0)));
    // Its distance from the new centre is sqrt(2), below 2, so nothing grows.
    const BUVector3 inside(2, 1, 0);
    s.AddEveryPoints(&inside, 1);
    EXPECT_FLOAT_EQ(s.mRadius, 2.0f);
}

TEST(BUSphereTest, FromPointsContainsEveryPoint)
{
    // In the first set the widest pair includes (0, 3, 0) and leaves one point outside, so the
    // growing stage is needed. The single point gives a sphere of radius zero.
    const std::vector<BUVector3> sets[] = {
        {{-1, 0, 0}, {1, 0, 0}, {0, 3, 0}},
        {{5, 5, 5}},
        {{0, 0, 0}, {1, 1, 1}, {-2, 3, 0.5f}, {4, -1, 2}, {0.1f, 0.2f, -6}, {3, 3, -3}},
    };
    for (const std::vector<BUVector3>& points : sets) {
        BUSphere s;
        s.FromPoints(points.data(), static_cast<unsigned>(points.size()));
        EXPECT_TRUE(ContainsAll(s, points));
    }
}

TEST(BUSphereTest, FromNoPointsIsEmpty)
{
    // Old values are set so that the reset is visible; with a count of 0 the null pointer is
    // allowed.
    BUSphere s(BUVector3(1, 2, 3), 4);
    s.FromPoints(nullptr, 0);
    EXPECT_EQ(s.mCenter, BUVector3(0, 0, 0));
    EXPECT_EQ(s.mRadius, 0.0f);
}

} // namespace BUSphereTest_cpp
