/*
 * Checks planes stored as a unit normal and an offset, where a point p lies on the plane when
 * normal . p + mD is zero.
 */
#include "BaseUtils/Math/BUPlane.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

namespace BUPlaneTest_cpp {

TEST(BUPlaneTest, FromPointNormalPutsThePointOnThePlane)
{
    struct Case {
        BUVector3 point, normal, unitNormal;
        float d;
    };
    // The offset is minus the point's distance along the unit normal: (0, 0, 5) against (0, 0, 1)
    // gives -5.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 2}, {0, 0, 1}, -5},
        {{1, 1, 1}, {0, -3, 0}, {0, -1, 0}, 1},
        {{2, 0, 0}, {1, 1, 0}, {0.70710678f, 0.70710678f, 0}, -1.41421356f},
    };
    for (const Case& c : cases) {
        BUPlane plane;
        plane.FromPointNormal(c.point, c.normal);
        EXPECT_TRUE(VecNear(plane.mNormal, c.unitNormal));
        EXPECT_NEAR(plane.mD, c.d, 1e-5f);
        EXPECT_NEAR(plane.mNormal.Dot(c.point) + plane.mD, 0.0f, 1e-5f);
    }
}

TEST(BUPlaneTest, NormalizeScalesNormalAndDistance)
{
    BUPlane plane(BUVector3(0, 3, 4), 10);
    plane.Normalize();
    EXPECT_TRUE(VecNear(plane.mNormal, BUVector3(0, 0.6f, 0.8f)));
    // The normal has length 5, and the offset shrinks with it: 10 / 5 = 2.
    EXPECT_FLOAT_EQ(plane.mD, 2.0f);
}

} // namespace BUPlaneTest_cpp
