// World data, boxes, supports, inertia and copies of the shape kinds.
#include <cmath>
#include <memory>

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "PSShapeTestSupport.h"

namespace PSConvexShapesTest_cpp {

namespace {

using namespace PSShapeTestSupport;

class PSConvexShapesTest : public ::testing::Test {
protected:
    void SetUp() override { InitPools(); }
};

// Deletes through the base class pointer, whatever kind T is, so the shape's own destructor is
// reached by virtual dispatch.
struct ShapeDeleter {
    void operator()(PSShape* shape) const { delete shape; }
};
template <class T>
using ShapePtr = std::unique_ptr<T, ShapeDeleter>;

TEST_F(PSConvexShapesTest, SphereUnderAScaledFrameKeepsItsRadius)
{
    ShapePtr<PSColSphere> sphere(new PSColSphere);
    sphere->boundingRadius = 0.5f;
    const BUFrame frame = FrameAt(Scaled(2.0f, BUVector3(1.0f, 2.0f, 3.0f)));
    // PrecalcData takes a frame or a body matrix, either of which may be null, then the local
    // matrix and the scale flag. Here the flag is on and the frame is scaled by 2, yet the radius
    // stays 0.5. The box is centre ± 0.5, with no margin added on top.
    sphere->PrecalcData(&frame, nullptr, Identity(), true);
    BUVector3 min, max;
    sphere->CalculateAabb(sphere->worldTransform, min, max);
    ExpectNear(min, BUVector3(0.5f, 1.5f, 2.5f));
    ExpectNear(max, BUVector3(1.5f, 2.5f, 3.5f));
}

TEST_F(PSConvexShapesTest, CapsuleScalesWithTheFlagAndKeepsItsLocalSizeWithout)
{
    const BUMatrix body = Scaled(2.0f, BUVector3(0.0f, 5.0f, 0.0f));
    ShapePtr<PSColSweptSphere> capsule(new PSColSweptSphere);
    capsule->localRadius = 0.5f;
    capsule->localHalfHeight = 1.0f;

    // With the flag the body's scale of 2 moves into the sizes: radius 0.5 becomes 1 and half
    // height 1 becomes 2. The matrix is left orthonormal, so the scale is not applied twice.
    capsule->PrecalcData(nullptr, &body, Identity(), true);
    EXPECT_FLOAT_EQ(capsule->radius, 1.0f);
    EXPECT_FLOAT_EQ(capsule->halfHeight, 2.0f);
    ExpectNear(capsule->halfAxis, BUVector3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(IsOrthonormal(capsule->worldTransform));
    // The bounding radius is half height plus radius, 2 + 1 = 3, and the inner radius is the
    // radius alone.
    EXPECT_FLOAT_EQ(capsule->boundingRadius, 3.0f);
    EXPECT_FLOAT_EQ(capsule->innerRadius, 1.0f);
    BUVector3 min, max;
    capsule->CalculateAabb(capsule->worldTransform, min, max);
    // Along the axis the box reaches 2 + 1 + 0.04 = 3.04 from the centre, and sideways 1 + 0.04,
    // where 0.04 is the collision margin.
    ExpectNear(min, BUVector3(-1.04f, 5.0f - 3.04f, -1.04f));
    ExpectNear(max, BUVector3(1.04f, 5.0f + 3.04f, 1.04f));

    // A second call on the same capsule starts again from the local sizes, so the earlier scaling
    // does not build up. The bounding radius is then 0.5 + 1 = 1.5.
    capsule->PrecalcData(nullptr, &body, Identity(), false);
    EXPECT_FLOAT_EQ(capsule->radius, 0.5f);
    EXPECT_FLOAT_EQ(capsule->halfHeight, 1.0f);
    ExpectNear(capsule->halfAxis, BUVector3(0.0f, 2.0f, 0.0f)); // the Y row, not normalised
    EXPECT_FLOAT_EQ(capsule->boundingRadius, 1.5f);
}

// A bone scaled to nothing must not turn the capsule into NaNs.
TEST_F(PSConvexShapesTest, CapsuleOnAZeroScaledFrameStaysFinite)
{
    ShapePtr<PSColSweptSphere> capsule(new PSColSweptSphere);
    capsule->localRadius = 0.5f;
    capsule->localHalfHeight = 1.0f;
    // The rows of this matrix have zero length, so normalising them without a guard would divide
    // by zero.
    const BUFrame frame = FrameAt(Scaled(0.0f, BUVector3(1.0f, 0.0f, 0.0f)));
    capsule->PrecalcData(&frame, nullptr, Identity(), true);
    EXPECT_FLOAT_EQ(capsule->halfHeight, 0.0f);
    ExpectNear(capsule->halfAxis, BUVector3(0.0f, 0.0f, 0.0f));
    BUVector3 min, max;
    capsule->CalculateAabb(capsule->worldTransform, min, max);
    // The size has shrunk to nothing and just the margin is left around the centre: 1 - 0.04 =
    // 0.96.
    ExpectNear(min, BUVector3(0.96f, -0.04f, -0.04f));
    ExpectNear(max, BUVector3(1.04f, 0.04f, 0.04f));
}

TEST_F(PSConvexShapesTest, BoxWorldDataAndItsBoxUnderRotation)
{
    ShapePtr<PSColBox> box(new PSColBox);
    box->localHalfExtents = BUVector3(1.0f, 2.0f, 0.5f);
    const BUMatrix local = RotationZ(static_cast<float>(M_PI / 4.0), BUVector3(3.0f, 0.0f, 0.0f));
    box->PrecalcData(nullptr, nullptr, local, true);
    ExpectNear(box->halfExtents, box->localHalfExtents);
    // The bounding radius is the length of the half extents, sqrt(1 + 4 + 0.25), and the inner
    // radius is the smallest of them.
    EXPECT_FLOAT_EQ(box->boundingRadius, std::sqrt(5.25f));
    EXPECT_FLOAT_EQ(box->innerRadius, 0.5f);
    BUMatrix product;
    box->worldTransform.Multiply(product, box->GetInvWorldTransform());
    EXPECT_TRUE(product.IsIdentical(Identity(), 1e-5f));

    BUVector3 min, max;
    box->CalculateAabb(box->worldTransform, min, max);
    // Turned by 45 degrees, the half extents 1 and 2 each add their share to x and y: 3 / sqrt(2)
    // = 2.121, plus the margin 0.04 gives 2.161. The z extent is not touched by the turn and stays
    // 0.5 + 0.04.
    const float e = (1.0f + 2.0f) / std::sqrt(2.0f) + 0.04f;
    ExpectNear(min, BUVector3(3.0f - e, -e, -0.54f));
    ExpectNear(max, BUVector3(3.0f + e, e, 0.54f));
}

TEST_F(PSConvexShapesTest, BoxScalesItsHalfExtentsOnlyWithTheFlag)
{
    ShapePtr<PSColBox> box(new PSColBox);
    box->localHalfExtents = BUVector3(1.0f, 2.0f, 3.0f);
    const BUFrame frame = FrameAt(Scaled(2.0f));
    // The scale ends up in one place: with the flag in the half extents, without it in the matrix.
    box->PrecalcData(&frame, nullptr, Identity(), true);
    ExpectNear(box->halfExtents, BUVector3(2.0f, 4.0f, 6.0f));
    EXPECT_TRUE(IsOrthonormal(box->worldTransform));
    box->PrecalcData(&frame, nullptr, Identity(), false);
    ExpectNear(box->halfExtents, BUVector3(1.0f, 2.0f, 3.0f));
    // The scale stays in the transform: its inverse is not the transpose.
    BUMatrix product;
    box->worldTransform.Multiply(product, box->GetInvWorldTransform());
    EXPECT_TRUE(product.IsIdentical(Identity(), 1e-5f));
}

// The hull's box is its definition's box, centre included, placed by the world matrix.
TEST_F(PSConvexShapesTest, HullBoxFollowsItsDefinitionAndKeepsLocalScale)
{
    // The hull keeps a pointer to the definition, so the definition is declared first and outlives
    // it.
    CMConvexHullDef def;
    def.boxCenter = BUVector3(1.0f, 0.0f, 0.0f);
    def.boxHalfExtents = BUVector3(1.0f, 2.0f, 3.0f);
    def.boundingRadius = 4.0f;
    ShapePtr<PSColConvexHull> hull(new PSColConvexHull);
    hull->SetHullDef(&def);
    EXPECT_FLOAT_EQ(hull->boundingRadius, 4.0f);
    EXPECT_FLOAT_EQ(hull->innerRadius, 0.05f);
    // Replaces the radius 4 taken from the definition with the length of the box half extents,
    // sqrt(1 + 4 + 9). The box centre's offset of 1 does not enter into it.
    hull->InitVerticesData();
    EXPECT_FLOAT_EQ(hull->boundingRadius, std::sqrt(14.0f));

    const BUFrame frame = FrameAt(Scaled(3.0f, BUVector3(0.0f, 10.0f, 0.0f)));
    hull->PrecalcData(&frame, nullptr, Scaled(2.0f), true);
    // The frame's scale goes, the local one stays.
    EXPECT_FLOAT_EQ(hull->worldTransform.GetRow(0).Length(), 2.0f);
    BUVector3 min, max;
    hull->CalculateAabb(hull->worldTransform, min, max);
    // The local scale of 2 takes the box centre (1, 0, 0) to x = 2 and the half extents to (2, 4,
    // 6). The margin is added after scaling, so it stays 0.04 and x runs from -0.04 to 4.04.
    ExpectNear(min, BUVector3(2.0f - 2.04f, 10.0f - 4.04f, -6.04f));
    ExpectNear(max, BUVector3(2.0f + 2.04f, 10.0f + 4.04f, 6.04f));

    BUBox oabb;
    hull->GetOabb(oabb);
    // Unlike the box above, this one is in the hull's own space: the centre and half extents are
    // unscaled, with the margin added.
    ExpectNear(oabb.mCenter, def.boxCenter);
    ExpectNear(oabb.mHalfExtents, BUVector3(1.04f, 2.04f, 3.04f));
}

TEST_F(PSConvexShapesTest, PlaneTakesTheYAxisAndHasAPointBox)
{
    ShapePtr<PSColPlane> plane(new PSColPlane);
    BUMatrix local = Identity();
    local.SetRow(0, BUVector3(0.0f, 1.0f, 0.0f));
    local.SetRow(1, BUVector3(-1.0f, 0.0f, 0.0f));
    local.SetRow(3, BUVector3(4.0f, 1.0f, 0.0f));
    plane->PrecalcData(nullptr, nullptr, local, false);
    ExpectNear(plane->normal, BUVector3(-1.0f, 0.0f, 0.0f));
    // The distance is minus the normal times a point of the plane: -(-1 * 4) = 4, with the point
    // taken from row 3. So normal · p + distance is zero on the plane.
    EXPECT_NEAR(plane->distance, 4.0f, 1e-5f);
    // Starting from nines shows that the zeros are really written, not left over.
    BUVector3 min(9.0f, 9.0f, 9.0f), max(9.0f, 9.0f, 9.0f);
    plane->CalculateAabb(plane->worldTransform, min, max);
    ExpectNear(min, BUVector3(0.0f, 0.0f, 0.0f));
    ExpectNear(max, BUVector3(0.0f, 0.0f, 0.0f));
}

TEST_F(PSConvexShapesTest, SupportsAndMargins)
{
    ShapePtr<PSColSphere> sphere(new PSColSphere);
    sphere->boundingRadius = 2.0f;
    // The whole radius of a sphere counts as margin, which leaves its core a single point at the
    // origin.
    EXPECT_FLOAT_EQ(sphere->GetMargin(), 2.0f);
    ExpectNear(sphere->GetSupportVertexWithoutMargin(BUVector3(1.0f, 2.0f, 3.0f)), BUVector3(0.0f, 0.0f, 0.0f));
    // A zero direction is taken as the normalised (-1, -1, -1).
    const float n = -2.0f / std::sqrt(3.0f);
    ExpectNear(sphere->GetSupportVertexNonVirtual(BUVector3(0.0f, 0.0f, 0.0f)), BUVector3(n, n, n));

    ShapePtr<PSColSweptSphere> capsule(new PSColSweptSphere);
    // The world sizes are set by hand because PrecalcData does not run here and the supports read
    // them directly.
    capsule->radius = 0.5f;
    capsule->halfHeight = 1.0f;
    EXPECT_FLOAT_EQ(capsule->GetMargin(), 0.04f);
    // |d| = 0.009: too short, taken along +x; the upper end wins the tie.
    ExpectNear(capsule->GetSupportVertexWithoutMargin(BUVector3(0.0f, -0.009f, 0.0f)), BUVector3(0.46f, 1.0f, 0.0f));
    // The lower end at y = -1 plus the radius less its margin, 0.5 - 0.04 = 0.46, gives -1.46.
    ExpectNear(capsule->GetSupportVertexWithoutMargin(BUVector3(0.0f, -3.0f, 0.0f)), BUVector3(0.0f, -1.46f, 0.0f));

    ShapePtr<PSColBox> box(new PSColBox);
    box->halfExtents = BUVector3(1.0f, 2.0f, 3.0f);
    // The core box is smaller by 0.04 on each side, and a zero component of the direction picks
    // the positive side.
    ExpectNear(box->GetSupportVertexWithoutMargin(BUVector3(0.0f, -1.0f, 0.0f)), BUVector3(0.96f, -1.96f, 2.96f));
    // The margin is added along the direction, not per axis: y goes from -1.96 to -2 while x and z
    // stay at the core's corner.
    ExpectNear(box->GetSupportVertexNonVirtual(BUVector3(0.0f, -1.0f, 0.0f)), BUVector3(0.96f, -2.0f, 2.96f));
}

TEST_F(PSConvexShapesTest, HullSupportTakesTheFirstBestVertex)
{
    const BUVector3 vertices[] = {BUVector3(1.0f, 0.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f), BUVector3(1.0f, 0.0f, 5.0f),
                                  BUVector3(-1.0f, 0.0f, 0.0f)};
    CMConvexHullDef def;
    def.vertexCount = 4;
    def.supportVertices = vertices;
    ShapePtr<PSColConvexHull> hull(new PSColConvexHull);
    // Without a definition there are no vertices to search, and the answer is the zero vector.
    ExpectNear(hull->GetSupportVertexWithoutMargin(BUVector3(1.0f, 0.0f, 0.0f)), BUVector3(0.0f, 0.0f, 0.0f));
    hull->SetHullDef(&def);
    // Vertices 0 and 2 both score 3 in this direction. The first one is kept on a tie, so a later
    // vertex has to be strictly better.
    EXPECT_EQ(hull->GetSupportVertexWithoutMargin(BUVector3(3.0f, 0.0f, 0.0f)), vertices[0]);
    EXPECT_EQ(hull->GetSupportVertexWithoutMargin(BUVector3(0.0f, 0.0f, 0.0f)), vertices[0]);
    EXPECT_EQ(hull->GetSupportVertexWithoutMargin(BUVector3(0.0f, 0.0f, 1.0f)), vertices[2]);
    // The margin follows the normalised direction: 1 + 0.5 = 1.5, where using the raw length of 2
    // would give 2.
    ExpectNear(hull->GetSupportVertexWithMargin(BUVector3(0.0f, 2.0f, 0.0f), 0.5f), BUVector3(0.0f, 1.5f, 0.0f));
}

TEST_F(PSConvexShapesTest, InertiaTensors)
{
    const float mass = 3.0f;
    const BUVector3 none(0.0f, 0.0f, 0.0f);
    BUMatrix3 out;

    ShapePtr<PSColSphere> sphere(new PSColSphere);
    sphere->boundingRadius = 2.0f;
    sphere->CalculateInertiaTensor(out, mass, none);
    // The sphere takes 0.2 m r² on each axis, here 0.2 * 3 * 4 = 2.4.
    const float sphereI = 0.2f * mass * 4.0f;
    EXPECT_FLOAT_EQ(out.m[0][0], sphereI);
    EXPECT_FLOAT_EQ(out.m[1][1], sphereI);
    EXPECT_FLOAT_EQ(out.m[2][2], sphereI);

    ShapePtr<PSColSweptSphere> capsule(new PSColSweptSphere);
    // The tensor is worked out from the world radius but the local half height, so these are the
    // two fields to fill.
    capsule->radius = 0.46f;
    capsule->localHalfHeight = 1.0f;
    capsule->CalculateInertiaTensor(out, mass, none);
    const float x = 2.0f * (0.46f + 0.04f);
    const float y = 2.0f * (0.46f + 1.0f + 0.04f);
    // Exactly the factor just below 1/12.
    const float k = 0.083333328f * mass;
    // The capsule is treated as its bounding box with the margin put back: 1 x 3 x 1, so about
    // 0.25 * (1 + 9) = 2.5 across the axis and 0.5 along it. The comparison is exact, so even the
    // order of the float operations counts.
    EXPECT_EQ(out.m[0][0], k * (x * x + y * y));
    EXPECT_EQ(out.m[1][1], 2.0f * k * x * x);
    EXPECT_EQ(out.m[2][2], out.m[0][0]);

    // A box 12 long and 2 wide gets the inertia of a 12 x 12 x 12 cube.
    ShapePtr<PSColBox> box(new PSColBox);
    box->halfExtents = BUVector3(6.0f, 1.0f, 1.0f);
    box->CalculateInertiaTensor(out, mass, none);
    // The rule lifts the inertia from 2 about x and 37 about y to 0.25 * 288 = 72 on each axis.
    const float cube = 0.083333336f * mass * (144.0f + 144.0f);
    EXPECT_FLOAT_EQ(out.m[0][0], cube);
    EXPECT_FLOAT_EQ(out.m[1][1], cube);
    EXPECT_FLOAT_EQ(out.m[2][2], cube);
    // Five times longer is not enough.
    box->halfExtents = BUVector3(5.0f, 1.0f, 1.0f);
    box->CalculateInertiaTensor(out, mass, none);
    // At 10 x 2 x 2 each axis uses its own two sides: 0.25 * (4 + 4) = 2 about x and 0.25 * (100 +
    // 4) = 26 about y.
    EXPECT_FLOAT_EQ(out.m[0][0], 0.083333336f * mass * 8.0f);
    EXPECT_FLOAT_EQ(out.m[1][1], 0.083333336f * mass * 104.0f);

    // The hull has no bar rule.
    CMConvexHullDef def;
    def.boxHalfExtents = BUVector3(6.0f, 1.0f, 1.0f);
    ShapePtr<PSColConvexHull> hull(new PSColConvexHull);
    hull->SetHullDef(&def);
    hull->CalculateInertiaTensor(out, mass, none);
    // The same 12 x 2 x 2 size that gave the box 72 gives the hull 2 about x and 0.25 * (144 + 4)
    // = 37 about y. The sides come from the definition's box without the margin.
    EXPECT_FLOAT_EQ(out.m[0][0], 0.083333336f * mass * 8.0f);
    EXPECT_FLOAT_EQ(out.m[1][1], 0.083333336f * mass * 148.0f);
}

TEST_F(PSConvexShapesTest, InertiaOffCentreAddsTheParallelAxisTerms)
{
    ShapePtr<PSColSphere> sphere(new PSColSphere);
    sphere->boundingRadius = 1.0f;
    BUMatrix3 out;
    const float m = 2.0f;
    sphere->CalculateInertiaTensor(out, m, BUVector3(1.0f, 2.0f, 3.0f));
    const float i = 0.2f * m;
    // For the offset (1, 2, 3) the diagonal gains m times the squares of the other two components,
    // so xx is 0.4 + 2 * (4 + 9) = 26.4. Off the diagonal stands minus m times the product of the
    // two, so xy is -2 * 1 * 2 = -4, and the matrix is symmetric.
    const float expected[3][3] = {
        {i + m * 13.0f, -m * 2.0f, -m * 3.0f},
        {-m * 2.0f, i + m * 10.0f, -m * 6.0f},
        {-m * 3.0f, -m * 6.0f, i + m * 5.0f},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(out.m[r][c], expected[r][c]) << r << c;
    }
}

TEST_F(PSConvexShapesTest, CopiesTakeTheSourcesWorldSizeAndStayIndependent)
{
    ShapePtr<PSColSweptSphere> capsule(new PSColSweptSphere);
    capsule->localRadius = 0.5f;
    capsule->localHalfHeight = 1.0f;
    const BUFrame frame = FrameAt(Scaled(2.0f, BUVector3(0.0f, 3.0f, 0.0f)));
    capsule->PrecalcData(&frame, nullptr, Identity(), true);
    // The copy's local sizes are the source's scaled ones, 0.5 * 2 = 1 and 1 * 2 = 2, so it has
    // the right size without the frame.
    ShapePtr<PSColSweptSphere> capsuleCopy(static_cast<PSColSweptSphere*>(capsule->Copy(nullptr, nullptr)));
    ASSERT_NE(capsuleCopy, nullptr);
    EXPECT_EQ(capsuleCopy->GetKind(), COLPRIM_SWEPT_SPHERE);
    EXPECT_FLOAT_EQ(capsuleCopy->localRadius, 1.0f);
    EXPECT_FLOAT_EQ(capsuleCopy->localHalfHeight, 2.0f);
    EXPECT_TRUE(capsuleCopy->worldTransform.IsIdentical(capsule->worldTransform, 1e-6f));
    // Changing the source after the copy shows that the two share neither sizes nor matrix.
    capsule->localRadius = 7.0f;
    capsule->worldTransform.SetIdentity();
    EXPECT_FLOAT_EQ(capsuleCopy->localRadius, 1.0f);
    EXPECT_FLOAT_EQ(capsuleCopy->worldTransform.m[3][1], 3.0f);

    // A half extent below the least a box may have is raised to it.
    ShapePtr<PSColBox> box(new PSColBox);
    // PrecalcData has not run on this box, yet its copy comes out with both the local and the
    // world half extents filled.
    box->localHalfExtents = BUVector3(0.01f, 0.0f, 2.0f);
    ShapePtr<PSColBox> boxCopy(static_cast<PSColBox*>(box->Copy(nullptr, nullptr)));
    ASSERT_NE(boxCopy, nullptr);
    ExpectNear(boxCopy->localHalfExtents, BUVector3(0.05f, 0.05f, 2.0f));
    ExpectNear(boxCopy->halfExtents, BUVector3(0.05f, 0.05f, 2.0f));

    CMConvexHullDef def;
    ShapePtr<PSColConvexHull> hull(new PSColConvexHull);
    hull->SetHullDef(&def);
    hull->hullDataSize = 96;
    ShapePtr<PSColConvexHull> hullCopy(static_cast<PSColConvexHull*>(hull->Copy(nullptr, nullptr)));
    // The definition is shared, not cloned, so it has to outlive the copy as well as the source.
    EXPECT_EQ(hullCopy->hullDef, &def);
    EXPECT_EQ(hullCopy->hullDataSize, 96u);
    EXPECT_FLOAT_EQ(hullCopy->innerRadius, 0.05f);
}

// A copy made in caller storage lives there and is destroyed in place.
TEST_F(PSConvexShapesTest, CopyIntoStorage)
{
    ShapePtr<PSColSphere> sphere(new PSColSphere);
    sphere->boundingRadius = 1.5f;
    // The storage must be large enough and aligned for the whole shape, because the copy is built
    // right at its start.
    alignas(16) unsigned char storage[sizeof(PSColSphere)];
    PSShape* copy = sphere->Copy(nullptr, storage);
    EXPECT_EQ(static_cast<void*>(copy), static_cast<void*>(storage));
    EXPECT_EQ(copy->GetKind(), COLPRIM_SPHERE);
    EXPECT_FLOAT_EQ(copy->boundingRadius, 1.5f);
    // The bytes belong to the stack, so the destructor is called alone; delete would try to free
    // them.
    copy->~PSShape();
}

} // namespace

} // namespace PSConvexShapesTest_cpp
