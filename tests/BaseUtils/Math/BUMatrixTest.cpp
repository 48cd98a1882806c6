/*
 * Exercises a 4x4 matrix that acts on row vectors: rows 0 to 2 hold the axes and row 3 the
 * translation. Small builders prepare the inputs, and the expected values are worked out by hand
 * or reached by a second route, such as a quaternion formula or a chain of single-axis rotations.
 * Many tests build on SetIdentity, SetRow and Rotate, so a change in one of those can fail tests
 * that are about something else. A tolerance of 0 marks the places where values must come through
 * untouched.
 */
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace BUMatrixTest_cpp {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

BUMatrix Identity()
{
    BUMatrix m;
    m.SetIdentity();
    return m;
}

BUMatrix Translation(float x, float y, float z)
{
    BUMatrix m = Identity();
    m.SetRow(3, BUVector3(x, y, z));
    return m;
}

// Rotate composes with what the matrix already holds, so starting from the identity leaves the
// bare rotation.
BUMatrix Rotation(const BUVector3& axis, float angle)
{
    BUMatrix m = Identity();
    m.Rotate(axis, angle);
    return m;
}

// Rotation matrix of a unit quaternion, for p * M = q p q*.
BUMatrix FromQuat(const BUQuaternion& q)
{
    BUMatrix m = Identity();
    // Each row is the image of one unit axis. A quarter turn about Z has z = w = sqrt(0.5), so row
    // 0 becomes (1 - 2 * 0.5, 2 * 0.5, 0) = (0, 1, 0): X turns onto Y.
    m.SetRow(0, BUVector3(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z), 2 * (q.x * q.z - q.w * q.y)));
    m.SetRow(1, BUVector3(2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z + q.w * q.x)));
    m.SetRow(2, BUVector3(2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y)));
    return m;
}

// The axis may have any length but zero. It is taken by value because SetLength changes it in
// place.
BUQuaternion AxisAngle(BUVector3 axis, float angle)
{
    axis.SetLength(1.0f);
    const float s = std::sin(angle / 2);
    return BUQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

BUVector3 Transform(const BUMatrix& m, const BUVector3& p)
{
    BUVector3 out;
    m.TransformPoint(out, p);
    return out;
}

// Triple product of the three axis rows: the volume they span, negative when the basis is
// mirrored. Translation and the fourth column play no part.
float Determinant3(const BUMatrix_BC& m)
{
    return (m.GetRow(0) ^ m.GetRow(1)).Dot(m.GetRow(2));
}

::testing::AssertionResult IsOrthonormal(const BUMatrix_BC& m)
{
    // Dots each pair of rows: a row with itself must give 1, which checks its length, and two
    // different rows must give 0, which checks the right angle.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float expected = i == j ? 1.0f : 0.0f;
            if (std::fabs(m.GetRow(i).Dot(m.GetRow(j)) - expected) > 1e-5f)
                return ::testing::AssertionFailure() << "rows " << i << " and " << j;
        }
    }
    // Orthonormal rows have a determinant of 1 or -1, so the sign alone tells a rotation from a
    // mirrored basis.
    if (Determinant3(m) < 0.0f)
        return ::testing::AssertionFailure() << "left-handed";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(BUMatrixTest, TransformPointOfOriginByTranslationIsTheTranslation)
{
    EXPECT_TRUE(VecNear(Transform(Translation(3, -4, 5), BUVector3(0, 0, 0)), BUVector3(3, -4, 5)));
}

TEST(BUMatrixTest, TransformPointUsesRowVectors)
{
    // p' = p.x * row0 + p.y * row1 + p.z * row2 + row3.
    const BUMatrix m = MatrixFromRows<BUMatrix>({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1});
    // The digits 1, 10 and 100 keep each row's share apart: x = 1 * 1 + 10 * 4 + 100 * 7 + 10 =
    // 751. Using the matrix the other way round would mix columns and give other sums.
    EXPECT_TRUE(VecNear(Transform(m, BUVector3(1, 10, 100)),
                        BUVector3(1 + 40 + 700 + 10, 2 + 50 + 800 + 11, 3 + 60 + 900 + 12)));
}

TEST(BUMatrixTest, TransformPointDividesByHomogeneousW)
{
    BUMatrix m = Translation(2, 4, 6);
    m.m[3][3] = 2.0f;
    m.m[0][3] = 1.0f; // w = p.x + 2
    // At the origin w is 2, so (2, 4, 6) becomes (1, 2, 3). At x = 2 the sum is (4, 4, 6) and w is
    // 4, which gives (1, 1, 1.5).
    EXPECT_TRUE(VecNear(Transform(m, BUVector3(0, 0, 0)), BUVector3(1, 2, 3)));
    EXPECT_TRUE(VecNear(Transform(m, BUVector3(2, 0, 0)), BUVector3(1, 1, 1.5f)));
}

TEST(BUMatrixTest, MultiplyAppliesThisFirst)
{
    const BUMatrix move = Translation(1, 0, 0);
    const BUMatrix turn = Rotation(BUVector3(0, 0, 1), kPi / 2);
    BUMatrix moveThenTurn;
    move.Multiply(moveThenTurn, turn);
    BUMatrix turnThenMove;
    turn.Multiply(turnThenMove, move);

    // The origin first moves to (1, 0, 0) and the quarter turn about Z carries it to (0, 1, 0). In
    // the other order the turn leaves the origin in place and only the move shows.
    EXPECT_TRUE(VecNear(Transform(moveThenTurn, BUVector3(0, 0, 0)), BUVector3(0, 1, 0)));
    EXPECT_TRUE(VecNear(Transform(turnThenMove, BUVector3(0, 0, 0)), BUVector3(1, 0, 0)));

    const BUVector3 p(2, -3, 0.5f);
    EXPECT_TRUE(VecNear(Transform(moveThenTurn, p), Transform(turn, Transform(move, p))));
}

TEST(BUMatrixTest, MultiplyIntoAnOperand)
{
    const BUMatrix a = MatrixFromRows<BUMatrix>({1, 2, 0, 0, 0, 1, 0, 0, 3, 0, 1, 0, 4, 5, 6, 1});
    const BUMatrix b = MatrixFromRows<BUMatrix>({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1});
    BUMatrix expected;
    a.Multiply(expected, b);
    // Hand-computed row 0: (1, 2, 0, 0) x b = (-2, 1, 0, 0); row 3: (4,5,6,1) x b = (-4, 5, 13, 1).
    EXPECT_TRUE(MatNear(expected, MatrixFromRows<BUMatrix>({-2, 1, 0, 0, -1, 0, 0, 0, 0, 3, 2, 0, -4, 5, 13, 1})));

    // The output may be either operand. Here it is the left one, below it is the right one, and
    // both must match the result written to a separate matrix.
    BUMatrix left = a;
    left.Multiply(left, b);
    EXPECT_TRUE(MatNear(left, expected));
    BUMatrix right = b;
    a.Multiply(right, right);
    EXPECT_TRUE(MatNear(right, expected));
}

TEST(BUMatrixTest, InvertUndoesAnAffineTransform)
{
    BUMatrix m = Identity();
    m.SetYawPitchRoll(0.4f, -1.1f, 2.0f);
    // Unequal axis scales make the transpose useless as an inverse, so a shortcut that holds for
    // pure rotations would fail here.
    m.SetRow(0, m.GetRow(0) * 2.0f);
    m.SetRow(2, m.GetRow(2) * 0.5f);
    m.SetRow(3, BUVector3(7, -8, 9));
    BUMatrix inverse;
    m.Invert(inverse);
    BUMatrix product;
    m.Multiply(product, inverse);
    EXPECT_TRUE(MatNear(product, Identity(), 1e-5f));
    // Both orders are multiplied out, as the inverse has to cancel the matrix from either side.
    inverse.Multiply(product, m);
    EXPECT_TRUE(MatNear(product, Identity(), 1e-5f));

    // Inverting in place must not read elements that have already been overwritten.
    BUMatrix inPlace = m;
    inPlace.Invert(inPlace);
    EXPECT_TRUE(MatNear(inPlace, inverse));
}

TEST(BUMatrixTest, InvertPivotsAcrossRows)
{
    // A zero on the diagonal needs a row swap.
    const BUMatrix swap = MatrixFromRows<BUMatrix>({0, 2, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    BUMatrix inverse;
    swap.Invert(inverse);
    // X and Y trade places with factors 2 and 4, so the inverse trades them back with 1/4 and 1/2.
    EXPECT_TRUE(MatNear(inverse, MatrixFromRows<BUMatrix>({0, 0.25f, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})));
}

TEST(BUMatrixTest, InvertOfSingularMatrixKeepsThePartialResult)
{
    // Unlike BUMatrix3, whose singular inverse is all zeros, this one returns whatever the
    // elimination had built from the identity when it ran out of pivots. The expected matrix is
    // that intermediate state.
    struct Case {
        BUMatrix input;
        BUMatrix expected;
    };
    const Case cases[] = {
        // Zero first column: nothing is eliminated.
        {MatrixFromRows<BUMatrix>({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), Identity()},
        // Column 0 is done (row 0 halved), column 1 has no pivot.
        {MatrixFromRows<BUMatrix>({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         MatrixFromRows<BUMatrix>({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        BUMatrix out;
        c.input.Invert(out);
        EXPECT_TRUE(MatNear(out, c.expected));
    }
}

TEST(BUMatrixTest, SetYawPitchRollAppliesRollThenPitchThenYaw)
{
    const float yaw = 0.3f, pitch = -0.7f, roll = 1.1f;
    // The starting translation is there to show that SetYawPitchRoll leaves row 3 alone; the
    // expected matrix gets the same row back below.
    BUMatrix m = Translation(1, 2, 3);
    m.SetYawPitchRoll(yaw, pitch, roll);

    BUMatrix expected;
    BUMatrix rollPitch;
    // Multiply applies its left side first, so this chain rolls about Z, then pitches about X, and
    // the next line yaws about Y.
    Rotation(BUVector3(0, 0, 1), roll).Multiply(rollPitch, Rotation(BUVector3(1, 0, 0), pitch));
    rollPitch.Multiply(expected, Rotation(BUVector3(0, 1, 0), yaw));
    expected.SetRow(3, BUVector3(1, 2, 3));
    EXPECT_TRUE(MatNear(m, expected));

    // Yaw alone turns +Z toward +X.
    BUMatrix yawOnly = Identity();
    yawOnly.SetYawPitchRoll(kPi / 2, 0, 0);
    EXPECT_TRUE(VecNear(yawOnly.GetRow(2), BUVector3(1, 0, 0)));
}

TEST(BUMatrixTest, RotateAppliesAfterAndKeepsTranslation)
{
    BUMatrix m = Translation(5, 6, 7);
    m.Rotate(BUVector3(0, 0, 3), kPi / 2); // axis normalised
    EXPECT_TRUE(VecNear(m.GetRow(0), BUVector3(0, 1, 0)));
    EXPECT_TRUE(VecNear(m.GetRow(1), BUVector3(-1, 0, 0)));
    EXPECT_TRUE(VecNear(m.GetRow(3), BUVector3(5, 6, 7)));

    // A second rotation composes after the first.
    m.Rotate(BUVector3(1, 0, 0), kPi / 2);
    // The first turn left row 0 at (0, 1, 0), and a quarter turn about the fixed X axis carries +Y
    // to +Z. Turning about the matrix's own X axis instead would have left row 0 unchanged.
    EXPECT_TRUE(VecNear(m.GetRow(0), BUVector3(0, 0, 1)));

    // An angle of exactly 0 does nothing, even with a zero axis.
    BUMatrix same = m;
    same.Rotate(BUVector3(0, 0, 0), 0.0f);
    EXPECT_TRUE(MatNear(same, m, 0.0f));
}

TEST(BUMatrixTest, NormalizeKeepsZAndStraightensY)
{
    // Row 0 is junk on purpose: Normalize has to rebuild X from the other two axes, here (1, 2, 0)
    // x (0, 0, 3), which points along (2, -1, 0). The corner value 7 must come back as 1.
    BUMatrix m = MatrixFromRows<BUMatrix>({9, 9, 9, 0, 1, 2, 0, 0, 0, 0, 3, 0, 4, 5, 6, 7});
    m.Normalize();
    EXPECT_TRUE(VecNear(m.GetRow(2), BUVector3(0, 0, 1)));
    EXPECT_TRUE(VecNear(m.GetRow(1), BUVector3(1 / std::sqrt(5.0f), 2 / std::sqrt(5.0f), 0)));
    EXPECT_TRUE(IsOrthonormal(m));
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_TRUE(VecNear(m.GetRow(3), BUVector3(4, 5, 6)));
}

TEST(BUMatrixTest, MakeOrthoNormalBuildsARightHandedBasis)
{
    // expectedForward is the direction wanted in row 2. When forward is zero or parallel to up, it
    // is the coordinate axis least aligned with up, and a tie goes to the later axis: up along Y
    // leaves x and z equal, and z is taken.
    struct Case {
        BUVector3 up, forward, expectedForward;
    };
    const Case cases[] = {
        {{0, 2, 0}, {1, 0, 1}, {0.70710678f, 0, 0.70710678f}},
        {{0, 1, 0}, {0, 3, 5}, {0, 0, 1}},  // forward straightened against up
        {{0, 1, 0}, {0, 2, 0}, {0, 0, 1}},  // parallel: z is least aligned
        {{0, 0, 1}, {0, 0, -3}, {0, 1, 0}}, // parallel: x and y tie, y taken
        {{0.6f, 0.8f, 0}, {1.2f, 1.6f, 0}, {0, 0, 1}},
        {{0.8f, 0, 0.6f}, {0, 0, 0}, {0, 1, 0}}, // zero forward: y least aligned
        {{0, 0.8f, 0.6f}, {0, 0.8f, 0.6f}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        BUMatrix m = Translation(1, 2, 3);
        // The null position keeps the translation set on the line before.
        m.MakeOrthoNormal(&c.up, &c.forward, nullptr);
        // Up keeps its direction and is only scaled to unit length, while forward is the one that
        // gets bent to fit.
        BUVector3 up = c.up;
        up.SetLength(1.0f);
        EXPECT_TRUE(VecNear(m.GetRow(1), up));
        // Row 2 is forward with its share along up removed. For up = Y and forward = (0, 3, 5),
        // dropping the 3 leaves (0, 0, 5), which normalises to +Z.
        EXPECT_TRUE(VecNear(m.GetRow(2), c.expectedForward - up * c.expectedForward.Dot(up)));
        EXPECT_TRUE(IsOrthonormal(m));
        EXPECT_TRUE(VecNear(m.GetRow(3), BUVector3(1, 2, 3)));
    }
}

TEST(BUMatrixTest, MakeOrthoNormalWithoutUpSetsOnlyThePosition)
{
    BUMatrix m = Rotation(BUVector3(1, 1, 0), 0.5f);
    const BUMatrix before = m;
    const BUVector3 position(9, 8, 7);
    // A forward vector is passed too, yet without up it must not touch the axes; the exact
    // comparison below proves it.
    m.MakeOrthoNormal(nullptr, &position, &position);
    BUMatrix expected = before;
    expected.SetRow(3, position);
    EXPECT_TRUE(MatNear(m, expected, 0.0f));
}

TEST(BUMatrixTest, IsIdenticalComparesAxesByDotAndTranslationBySquaredDistance)
{
    const BUMatrix a = Translation(1, 1, 1);
    EXPECT_TRUE(a.IsIdentical(a, 1e-6f));
    const BUMatrix moved = Translation(1.1f, 1, 1); // squared distance 0.01
    EXPECT_TRUE(a.IsIdentical(moved, 0.011f));
    EXPECT_FALSE(a.IsIdentical(moved, 0.009f));
    const BUMatrix turned = Rotation(BUVector3(0, 1, 0), 0.1f); // two axes off by 1 - cos 0.1
    // About 0.01 in total, as each of the two turned axes contributes roughly 0.005. The errors
    // are added up: a limit applied per axis would accept the tighter tolerance below as well.
    const float axisError = 2 * (1 - std::cos(0.1f));
    EXPECT_TRUE(Identity().IsIdentical(turned, axisError * 1.01f));
    EXPECT_FALSE(Identity().IsIdentical(turned, axisError * 0.99f));
}

TEST(BUMatrixTest, ToQuatMatchesAxisAngleRotations)
{
    struct Case {
        BUVector3 axis;
        float angle;
    };
    // Half turns bring w down to about zero, where dividing by w would lose all precision. The
    // three axes make sure that each of x, y and z can take the lead instead.
    const Case cases[] = {
        {{0, 0, 1}, 0.0f},  {{0, 0, 1}, 0.5f},     {{1, 0, 0}, kPi / 2}, {{0, 1, 0}, -kPi / 3},
        {{1, 0, 0}, kPi},   {{0, 1, 0}, kPi},      {{0, 0, 1}, kPi},     {{1, 2, 3}, 2.5f},
        {{-1, 1, 0}, 3.0f}, {{0.3f, -1, 2}, 1.7f}, {{1, 1, 1}, -2.9f},
    };
    for (const Case& c : cases) {
        BUQuaternion expected = AxisAngle(c.axis, c.angle);
        // A quaternion and its negative describe the same rotation. ToQuat is expected to give the
        // one with w not below zero, so the reference is flipped to match.
        if (expected.w < 0)
            expected = BUQuaternion(-expected.x, -expected.y, -expected.z, -expected.w);
        BUQuaternion q;
        Rotation(c.axis, c.angle).ToQuat(q);
        EXPECT_TRUE(QuatNear(q, expected, 2e-5f)) << c.angle;
        EXPECT_GE(q.w, 0.0f);

        // Round trip through the matrix and the rotation of a point.
        EXPECT_TRUE(MatNear(FromQuat(q), Rotation(c.axis, c.angle), 2e-5f));
        const BUVector3 p(0.5f, -2, 3);
        BUVector3 rotated;
        q.Rotate(rotated, p);
        EXPECT_TRUE(VecNear(rotated, Transform(Rotation(c.axis, c.angle), p), 2e-5f));
    }
}

TEST(BUMatrixTest, ToQuatResolvesEqualEstimatesZThenYThenWThenX)
{
    // The three numbers go on the diagonal. The squared components are estimated as sums such as 1
    // + d0 + d1 + d2 for w and 1 - d0 + d1 - d2 for y, and the largest one leads. For (1, 2, -1)
    // both of these are 3, so the order of the comparisons decides.
    struct Case {
        float d0, d1, d2;
        BUQuaternion expected;
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0, 1, 0}},  // all four estimates equal: Z
        {1, 2, -1, {0, 1, 0, 0}}, // Y and W equal: Y
        {2, 1, -1, {0, 0, 0, 1}}, // W and X equal: W
    };
    for (const Case& c : cases) {
        // These diagonals are not rotations; they only serve to force the ties. The off-diagonal
        // elements stay zero, so the components that do not lead come out as zero.
        BUMatrix m = Identity();
        m.m[0][0] = c.d0;
        m.m[1][1] = c.d1;
        m.m[2][2] = c.d2;
        BUQuaternion q;
        m.ToQuat(q);
        EXPECT_TRUE(QuatNear(q, c.expected));
    }
}

TEST(BUMatrixTest, DecomposeSplitsScaleRotationAndTranslation)
{
    const BUQuaternion rotation = AxisAngle(BUVector3(1, -2, 0.5f), 1.2f);
    BUMatrix m = FromQuat(rotation);
    // Scaling the rows after the rotation is built puts the scale before the rotation, the order
    // that Decompose assumes: each scale is the length of its row.
    m.SetRow(0, m.GetRow(0) * 2.0f);
    m.SetRow(1, m.GetRow(1) * 3.0f);
    m.SetRow(2, m.GetRow(2) * 0.5f);
    m.SetRow(3, BUVector3(-1, 4, 6));

    BUVector3 scale, translation;
    BUQuaternion q;
    m.Decompose(scale, q, translation);
    EXPECT_TRUE(VecNear(scale, BUVector3(2, 3, 0.5f)));
    EXPECT_TRUE(QuatNear(q, rotation));
    EXPECT_TRUE(VecNear(translation, BUVector3(-1, 4, 6)));
}

TEST(BUMatrixTest, DecomposeOfMirroredMatrixNegatesAllScales)
{
    BUMatrix mirror = Identity();
    mirror.SetRow(0, BUVector3(-2, 0, 0));
    BUVector3 scale, translation;
    BUQuaternion q;
    // A quaternion cannot hold a reflection. Negating all three scales flips the sign of the
    // determinant, so the rows left after dividing by them form a proper rotation.
    mirror.Decompose(scale, q, translation);
    EXPECT_TRUE(VecNear(scale, BUVector3(-2, -1, -1)));
    // Rows (1, 0, 0), (0, -1, 0), (0, 0, -1): a half turn about X.
    EXPECT_TRUE(QuatNear(q, BUQuaternion(1, 0, 0, 0)));

    // Any mirrored transform: scale times the proper rotation rebuilds it.
    BUMatrix m = Rotation(BUVector3(0.2f, 1, -0.4f), 0.8f);
    // Only Y is mirrored, but the negative sign is not traced back to it: all three scales turn
    // negative and the rotation absorbs the difference. Rebuilding the rows below shows that
    // nothing is lost.
    m.SetRow(1, m.GetRow(1) * -3.0f);
    m.Decompose(scale, q, translation);
    EXPECT_LT(scale.x, 0.0f);
    EXPECT_LT(scale.y, 0.0f);
    EXPECT_LT(scale.z, 0.0f);
    const BUMatrix r = FromQuat(q);
    EXPECT_TRUE(VecNear(r.GetRow(0) * scale.x, m.GetRow(0)));
    EXPECT_TRUE(VecNear(r.GetRow(1) * scale.y, m.GetRow(1)));
    EXPECT_TRUE(VecNear(r.GetRow(2) * scale.z, m.GetRow(2)));
}

TEST(BUMatrixTest, DecomposeReplacesAZeroScale)
{
    BUMatrix m = Identity();
    m.SetRow(1, BUVector3(0, 0, 0));
    BUVector3 scale, translation;
    BUQuaternion q;
    m.Decompose(scale, q, translation);
    EXPECT_FLOAT_EQ(scale.y, 0.00001f);
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
}

namespace {

// Camera turned a quarter to the left: Z axis +X, so it looks along -X.
BUMatrix YawedCamera()
{
    BUMatrix camera = Identity();
    camera.SetYawPitchRoll(kPi / 2, 0, 0);
    return camera;
}

// Axes scaled 2, 3 and 4, junk in the fourth column.
BUMatrix Billboard()
{
    // The different lengths show which source axis lends its scale to each output row, and the
    // nines show whether the fourth column is rebuilt or copied.
    return MatrixFromRows<BUMatrix>({2, 0, 0, 9, 0, 3, 0, 9, 0, 0, 4, 9, 5, 6, 7, 1});
}

} // namespace

TEST(BUMatrixTest, GetFaceCameraMatKeepsTheNamedAxes)
{
    const float r2 = std::sqrt(2.0f);
    BUMatrix reference = Identity();
    // A length of 5, unlike the source's 2, reveals that a kept axis is taken from the reference
    // unscaled.
    reference.SetRow(0, BUVector3(0, 0, 5));
    reference.SetRow(1, BUVector3(0, 1, 1));
    // The members r0 to r2 are the expected axis rows; the r2 used inside the table is the square
    // root above. A kept axis comes from the reference, or from the source if there is none or
    // 0x10000 is set. With reference Y = (0, 1, 1), X is Y x camera Z, scaled to the source's
    // length 2: (0, sqrt(2), -sqrt(2)).
    struct Case {
        unsigned flags;
        const BUMatrix* reference;
        BUVector3 r0, r1, r2;
    };
    const Case cases[] = {
        {0x700000, nullptr, {0, 0, 2}, {0, 3, 0}, {-4, 0, 0}},
        {0x100000, &reference, {0, 0, 5}, {0, -3, 0}, {4, 0, 0}},
        {0x300000, &reference, {0, 0, 5}, {0, -3, 0}, {4, 0, 0}}, // X wins over Y
        {0x200000, nullptr, {0, 0, -2}, {0, 3, 0}, {4, 0, 0}},
        {0x210000, &reference, {0, 0, -2}, {0, 3, 0}, {4, 0, 0}}, // axis from the source
        {0x200000, &reference, {0, r2, -r2}, {0, 1, 1}, {4, 0, 0}},
        {0x400000, nullptr, {0, 2, 0}, {-3, 0, 0}, {0, 0, 4}},
    };
    for (const Case& c : cases) {
        BUMatrix out;
        Billboard().GetFaceCameraMat(out, YawedCamera(), c.reference, c.flags);
        // Starting from the identity demands a clean fourth column, so the nines of the source
        // must be gone. Row 3 below is the source's position, not the camera's.
        BUMatrix expected = Identity();
        expected.SetRow(0, c.r0);
        expected.SetRow(1, c.r1);
        expected.SetRow(2, c.r2);
        expected.SetRow(3, BUVector3(5, 6, 7));
        EXPECT_TRUE(MatNear(out, expected)) << std::hex << c.flags;
    }
}

TEST(BUMatrixTest, GetFaceCameraMatWithoutAxisFlagsCopies)
{
    BUMatrix out;
    Billboard().GetFaceCameraMat(out, YawedCamera(), nullptr, 0x10000);
    // Without an axis flag the source comes through exactly, nines included, and the camera has no
    // influence.
    EXPECT_TRUE(MatNear(out, Billboard(), 0.0f));
}

} // namespace BUMatrixTest_cpp
