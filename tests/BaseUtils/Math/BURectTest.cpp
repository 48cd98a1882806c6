/*
 * Checks that a union, stored as position and size, covers both rectangles.
 */
#include "BaseUtils/Math/BURect.h"

#include <gtest/gtest.h>

namespace BURectTest_cpp {

TEST(BURectTest, UnionRectIsTheSmallestCoveringRectangle)
{
    struct Case {
        BURect a, b, expected;
    };
    // In the first case the right edges are 2 and 1 + 3 = 4, so the width is 4; y runs from -1 to
    // 2.
    const Case cases[] = {
        {{0, 0, 2, 2}, {1, -1, 3, 1}, {0, -1, 4, 3}},
        {{0, 0, 10, 10}, {2, 2, 1, 1}, {0, 0, 10, 10}}, // inside
        {{5, 5, 1, 1}, {-5, -5, 1, 1}, {-5, -5, 11, 11}},
    };
    for (const Case& c : cases) {
        BURect r = c.a;
        r.UnionRect(c.b);
        EXPECT_FLOAT_EQ(r.mX, c.expected.mX);
        EXPECT_FLOAT_EQ(r.mY, c.expected.mY);
        EXPECT_FLOAT_EQ(r.mWidth, c.expected.mWidth);
        EXPECT_FLOAT_EQ(r.mHeight, c.expected.mHeight);
    }
}

} // namespace BURectTest_cpp
