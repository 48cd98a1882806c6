/*
 * Pins down the bounding volume arithmetic with small numbers: growing a box by points, boxes and
 * spheres, testing it against a sphere, and turning two corners into centre and half extents. The
 * expected corners are exact in float, so they are compared for equality.
 */
#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUSphere.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

namespace BUAABBTest_cpp {

TEST(BUAABBTest, InsertPointGrowsFromAFirstPoint)
{
    const BUVector3 points[] = {{1, 2, 3}, {-1, 5, 3}, {4, -2, 0}, {0, 0, 8}};
    BUAABB box(points[0], points[0]);
    for (const BUVector3& p : points)
        box.InsertPoint(p);
    EXPECT_EQ(box.mMin, BUVector3(-1, -2, 0));
    EXPECT_EQ(box.mMax, BUVector3(4, 5, 8));
}

TEST(BUAABBTest, InsertPointIntoInvertedBoxUpdatesOnlyTheMinimum)
{
    // On x, 0 is below the minimum 10 and also above the maximum -10, yet only the minimum moves.
    // An inverted box is therefore no neutral start for InsertPoint; seed it with a first point,
    // as the test above does.
    BUAABB box(BUVector3(10, 10, 10), BUVector3(-10, -10, -10));
    box.InsertPoint(BUVector3(0, 20, -20));
    // x: below the minimum only; y: above both, so the maximum; z: below the minimum.
    EXPECT_EQ(box.mMin, BUVector3(0, 10, -20));
    EXPECT_EQ(box.mMax, BUVector3(-10, 20, -10));
}

TEST(BUAABBTest, IncludeBoxAndSphere)
{
    BUAABB box(BUVector3(0, 0, 0), BUVector3(1, 1, 1));
    // Spans x 1.5 to 2.5, y 0.25 to 0.75 and z -0.5 to 1.5, so y stays as it was.
    box.Include(BUBox(BUVector3(2, 0.5f, 0.5f), BUVector3(0.5f, 0.25f, 1)));
    EXPECT_EQ(box.mMin, BUVector3(0, 0, -0.5f));
    EXPECT_EQ(box.mMax, BUVector3(2.5f, 1, 1.5f));
    box.Include(BUSphere(BUVector3(0, -1, 0), 2));
    EXPECT_EQ(box.mMin, BUVector3(-2, -3, -2));
    EXPECT_EQ(box.mMax, BUVector3(2.5f, 1, 2));
}

TEST(BUAABBTest, IntersectWithSphereMeasuresDistanceToTheBox)
{
    const BUAABB box(BUVector3(0, 0, 0), BUVector3(2, 2, 2));
    struct Case {
        BUSphere sphere;
        bool expected;
    };
    // Touching counts as a hit. At the edge the distance is about 1.414, so radius 1.5 reaches the
    // box and 1.4 does not.
    const Case cases[] = {
        {{{1, 1, 1}, 0.1f}, true},                                     // inside
        {{{3, 1, 1}, 1}, true},                                        // touching a face
        {{{3.01f, 1, 1}, 1}, false},    {{{3, 3, 1}, 1.5f}, true},     // edge: distance sqrt 2
        {{{3, 3, 1}, 1.4f}, false},     {{{-1, -1, -1}, 1.75f}, true}, // corner: distance sqrt 3
        {{{-1, -1, -1}, 1.73f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.IntersectWithSphere(c.sphere), c.expected) << c.sphere.mRadius;
}

TEST(BUBoxTest, FromMinMaxGivesCentreAndHalfExtents)
{
    BUBox box;
    box.FromMinMax(BUVector3(-1, 2, 4), BUVector3(3, 2, 10));
    EXPECT_EQ(box.mCenter, BUVector3(1, 2, 7));
    EXPECT_EQ(box.mHalfExtents, BUVector3(2, 0, 3));
}

} // namespace BUAABBTest_cpp
