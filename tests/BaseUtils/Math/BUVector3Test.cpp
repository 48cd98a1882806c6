/*
 * Checks vector arithmetic against results worked out by hand. Small whole numbers are compared
 * exactly, while results that may be rounded go through VecNear. Min, Max, SetLength and
 * ProjectClamped change the vector they are called on, so those tests work on a named variable and
 * compare it afterwards.
 */
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Math/BUVector2.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

namespace BUVector3Test_cpp {

TEST(BUVector3Test, CrossProductIsRightHanded)
{
    struct Case {
        BUVector3 a, b, expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}, {{2, 0, 0}, {4, 0, 0}, {0, 0, 0}},
    };
    // The operator is not commutative: x ^ y gives z, but y ^ x gives -z. Parallel operands give
    // the zero vector.
    for (const Case& c : cases)
        EXPECT_EQ(c.a ^ c.b, c.expected);
}

TEST(BUVector3Test, ScaleMinMaxAndLength)
{
    EXPECT_EQ(BUVector3(1, -2, 3) * 2.0f, BUVector3(2, -4, 6));
    BUVector3 v(1, 5, -3);
    v.Min(BUVector3(2, 4, -4));
    EXPECT_EQ(v, BUVector3(1, 4, -4));
    v.Max(BUVector3(0, 6, 0));
    EXPECT_EQ(v, BUVector3(1, 6, 0));
    EXPECT_FLOAT_EQ(BUVector3(3, 4, 12).Length(), 13.0f);
    EXPECT_FLOAT_EQ(BUVector3(1, 2, 3).Dot(BUVector3(4, -5, 6)), 12.0f);
}

TEST(BUVector3Test, SetLengthKeepsDirection)
{
    BUVector3 v(3, 4, 0);
    v.SetLength(10.0f);
    EXPECT_TRUE(VecNear(v, BUVector3(6, 8, 0)));
    BUVector3 w(0, 0, -0.5f);
    w.SetLength(2.0f);
    EXPECT_TRUE(VecNear(w, BUVector3(0, 0, -2)));
}

TEST(BUVector3Test, ProjectClampedGivesNearestPointOfSegment)
{
    struct Case {
        BUVector3 point, start, segment, expected;
    };
    const Case cases[] = {
        {{5, 3, 0}, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}},   // inside
        {{-5, 1, 0}, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}},  // before the start
        {{15, 1, 1}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}}, // past the end
        {{2, 2, 7}, {1, 1, 1}, {0, 0, 4}, {1, 1, 5}},    // past the end, offset start
        {{3, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}},    // diagonal
        {{4, 4, 4}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},    // zero-length segment
    };
    for (const Case& c : cases) {
        BUVector3 v = c.point;
        // The argument after the start is an offset, not an end point. For the diagonal case the
        // point lies (2, 0, 0) from the start; its dot product with (2, 2, 0) is 4, over a squared
        // length of 8, so half the segment is added: (2, 2, 0).
        v.ProjectClamped(c.start, c.segment);
        EXPECT_TRUE(VecNear(v, c.expected));
    }
}

TEST(BUVector2Test, CopyKeepsComponents)
{
    const BUVector2 a(1.5f, -2.0f);
    const BUVector2 b(a);
    EXPECT_EQ(b, a);
}

} // namespace BUVector3Test_cpp
