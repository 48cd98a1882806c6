// The device-free helpers of the graphics manager: the box planes of decal
// projection, the zoomed near-plane rectangle and the render-first list.
#include <cmath>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/GRGraphicsMgrBase.h"
#include "support/HostTest.h"

namespace GRGraphicsMgrBaseTest_cpp {

namespace {

using GRGraphicsMgrBaseTest = HostTest;

// Evaluates the plane equation at p: positive means outside the box, zero or less inside or on the
// face. The value is a true distance only for a unit normal, so the tests rely on its sign alone.
float Side(const BUPlane& plane, const BUVector3& p)
{
    return plane.mNormal.Dot(p) + plane.mD;
}

TEST_F(GRGraphicsMgrBaseTest, BoxPlanesKeepPointsJustInsideEachFaceAndRefuseThoseJustOutside)
{
    // The front and back extents differ, so planes with the two swapped would fail: the faces lie
    // at +3 and -1 along the box's z axis.
    constexpr float kHalfWidth = 2.0f, kBack = 1.0f, kFront = 3.0f, kStep = 0.01f;
    BUMatrix m;
    m.SetIdentity();
    m.Rotate(BUVector3(0.0f, 1.0f, 0.0f), 0.7f);
    const BUVector3 t(5.0f, -1.0f, 2.0f);
    m.SetRow(3, t);
    BUPlane planes[GRGraphicsMgrBase::kClippingPlanes];
    GRGraphicsMgrBase::ComputeClippingPlanes(kHalfWidth, kBack, kFront, m, planes);

    const BUVector3 x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
    // The face each plane bounds: a point on it along the box's own axes.
    const BUVector3 faces[GRGraphicsMgrBase::kClippingPlanes] = {
        t + z * kFront, t - z * kBack, t - x * kHalfWidth, t + x * kHalfWidth, t - y * kHalfWidth, t + y * kHalfWidth,
    };
    for (uint32_t i = 0; i < GRGraphicsMgrBase::kClippingPlanes; ++i) {
        // The centre lies on every face's axis, so this vector has the length of that face's
        // extent. Scaling by its inverse gives a unit direction, which needs every extent to be
        // non-zero.
        const BUVector3 outwards = faces[i] - t;
        const BUVector3 direction = outwards * (1.0f / std::sqrt(outwards.Dot(outwards)));
        const BUVector3 inside = faces[i] - direction * kStep, outside = faces[i] + direction * kStep;
        // A point just inside one face must satisfy all the planes, while the point just outside
        // is checked only against its own, as it still lies within the others.
        for (uint32_t j = 0; j < GRGraphicsMgrBase::kClippingPlanes; ++j)
            EXPECT_LE(Side(planes[j], inside), 0.0f) << "face " << i << " plane " << j;
        EXPECT_GT(Side(planes[i], outside), 0.0f) << "face " << i;
    }
}

TEST_F(GRGraphicsMgrBaseTest, TheZoomRectangleIsTheNormalisedPartOfTheNearPlane)
{
    BUMatrix proj;
    proj.SetIdentity();
    // At near distance 8 the half width is 8 / 2 = 4 and the half height, from the 4 below, 8 / 4
    // = 2.
    proj.m[0][0] = 2.0f;
    proj.m[1][1] = 4.0f;
    GRGraphicsMgrBase graphics;
    BURect out;
    graphics.GetScreenZoomRectFromProj(BURect(0.25f, 0.5f, 0.5f, 0.25f), proj, 8.0f, out);
    // Near plane: x from -4 over 8, y from -2 over 4.
    EXPECT_FLOAT_EQ(out.mX, -2.0f);
    // y is -2 + 0.5 * 4 = 0, as x is -4 + 0.25 * 8 = -2; the sizes scale without the offset.
    EXPECT_FLOAT_EQ(out.mY, 0.0f);
    EXPECT_FLOAT_EQ(out.mWidth, 4.0f);
    EXPECT_FLOAT_EQ(out.mHeight, 1.0f);
}

TEST_F(GRGraphicsMgrBaseTest, TheRenderFirstListHoldsTwelveAndKeepsItsOrderOnRemoval)
{
    GRGraphicsMgrBase graphics;
    // Offers handles 1 to 13; the last one finds the list full and is refused.
    for (GameObjHandle h = 1; h <= GRGraphicsMgrBase::kRenderFirstCapacity + 1; ++h)
        graphics.AddRenderFirstObj(h);
    ASSERT_EQ(graphics.GetRenderFirstCount(), GRGraphicsMgrBase::kRenderFirstCapacity);
    graphics.RemoveRenderFirstObj(3);
    // Handle 99 was never added, so this removal must leave the list as it is.
    graphics.RemoveRenderFirstObj(99);
    std::vector<GameObjHandle> left;
    for (uint32_t i = 0; i < graphics.GetRenderFirstCount(); ++i)
        left.push_back(graphics.GetRenderFirstObj(i));
    EXPECT_EQ(left, (std::vector<GameObjHandle>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

} // namespace

} // namespace GRGraphicsMgrBaseTest_cpp
