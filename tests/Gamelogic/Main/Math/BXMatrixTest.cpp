/*
 * Checks the matrix and quaternion types against hand-worked values and against each other, so
 * that two routes to the same rotation or inverse must agree. Vectors are rows, so in v * m the
 * row vector stands on the left and the leftmost factor of a product acts first. Results are
 * mostly compared through Near with a tolerance sized to the computation, and a tolerance of 0
 * demands an exact match. Each randomised test seeds its own TestRandom, so the tests share no
 * state and can run in any order.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "MathTestUtil.h"

namespace BXMatrixTest_cpp {

namespace {

constexpr float kTol = 1e-5f;
// As a float this lies slightly above a quarter turn, so its cosine is about -4e-8 and not 0.
// Vectors turned by it therefore need a tolerance.
constexpr float kHalfPi = 1.5707964f;
// Passed to Inverse as the limit below which a matrix counts as singular. The singular cases below
// have determinant 1e-7, a tenth of it.
constexpr float kInverseThreshold = 1e-6f;
constexpr int kRandomCases = 64;

// Builds a rotation plus a translation without scale, the form InverseOrthogonal depends on. It
// advances the caller's generator, so two calls in a row give different transforms, and the order
// of the draws fixes the values for a seed.
BXMatrix4 RigidTransform(TestRandom& random)
{
    BXMatrix4 m;
    m.SetRotation(random.NextRotation());
    m.SetTranslation(random.NextVector(10.0f));
    return m;
}

TEST(BXMatrixTest, DefaultsAndConstants)
{
    // A default BXMatrix4 is neither sZero nor sIdentity: its corner element is 1 and the rest are
    // 0. Code that accumulates rotations has to start from sIdentity, as the Rotate tests do.
    const BXMatrix4 fresh;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(fresh.m[row][col], row == 3 && col == 3 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(BXMatrix4::sZero.m[3][3], 0.0f);
    EXPECT_TRUE(Near(BXMatrix3(), BXMatrix3::sZero, 0.0f));
    EXPECT_EQ(BXMatrix3::sIdentity.GetUp(), BXVector3::sUnitY);
    EXPECT_EQ(BXMatrix4::sIdentity.GetRow(3), BXVector3::sZero);
    EXPECT_EQ(BXMatrix4::sIdentity.m[3][3], 1.0f);
    EXPECT_TRUE(Near(BXQuaternion::sIdentity, BXQuaternion(0.0f, 0.0f, 0.0f, 1.0f), 0.0f));
}

TEST(BXMatrixTest, ProductsFollowRowVectors)
{
    BXMatrix3 m;
    m.SetRow(0, BXVector3(1.0f, 2.0f, 3.0f));
    m.SetRow(1, BXVector3(4.0f, 5.0f, 6.0f));
    m.SetRow(2, BXVector3(7.0f, 8.0f, 10.0f));
    const BXVector3 v(1.0f, 0.0f, -1.0f);
    // The vector weights the rows: row 0 minus row 2 is (1-7, 2-8, 3-10) = (-6, -6, -7).
    EXPECT_EQ(v * m, BXVector3(-6.0f, -6.0f, -7.0f));
    // Here each row is dotted with v instead: 1-3, 4-6 and 7-10. The matrix is not symmetric, so
    // mixing up the two operators would show.
    EXPECT_EQ(m * v, BXVector3(-2.0f, -2.0f, -3.0f));
    // A x B applies A first.
    BXMatrix3 a;
    a.FromAxisAngle(BXVector3::sUnitZ, kHalfPi);
    BXMatrix3 b;
    b.FromAxisAngle(BXVector3::sUnitX, kHalfPi);
    // The order matters for this vector: a takes +X to -Y and b then swings it onto the Z axis,
    // while b first would leave +X alone and end at -Y.
    EXPECT_TRUE(Near(BXVector3::sUnitX * (a * b), (BXVector3::sUnitX * a) * b, kTol));
    BXMatrix3 t = a;
    // Works in place: the old contents are transposed and then multiplied by b.
    t.TransposeMultiply(b);
    EXPECT_TRUE(Near(t, a.GetTranspose() * b, 0.0f));
}

TEST(BXMatrixTest, EdgeCases)
{
    BXMatrix3 yawed;
    yawed.FromYawPitchRoll(kHalfPi, 0.0f, 0.0f);
    EXPECT_TRUE(Near(yawed.GetAt(), BXVector3::sUnitX, kTol));
    // The same angle that yaws the at axis to +X turns it to -X through RotateY. The two calls
    // have opposite senses and can't be swapped without negating the angle.
    BXMatrix3 turned = BXMatrix3::sIdentity;
    turned.RotateY(kHalfPi);
    EXPECT_TRUE(Near(turned.GetAt(), BXVector3::sUnitInvX, kTol));

    BXMatrix3 frame;
    frame.FromAtAndWantedUp(BXVector3::sUnitZ, BXVector3::sUnitY);
    EXPECT_TRUE(Near(frame, BXMatrix3::sIdentity, 0.0f));
    // The wanted up is parallel to at, so it gives no direction for the other axes. The builder
    // must still return a proper frame, here with up on +X and right on +Z.
    frame.FromAtAndWantedUp(BXVector3::sUnitY, BXVector3::sUnitY);
    EXPECT_EQ(frame.GetRight(), BXVector3::sUnitZ);
    EXPECT_EQ(frame.GetUp(), BXVector3::sUnitX);
    EXPECT_EQ(frame.GetAt(), BXVector3::sUnitY);
    // A zero exact axis can't be normalised into a direction, and the result is the identity.
    frame.FromUpAndWantedAt(BXVector3::sZero, BXVector3::sUnitZ);
    EXPECT_TRUE(Near(frame, BXMatrix3::sIdentity, 0.0f));
}

TEST(BXMatrixTest, FrameBuildersKeepTheExactAxisAndAreProper)
{
    TestRandom random(7);
    for (int i = 0; i < kRandomCases; ++i) {
        // Neither input has unit length, so the builders have to normalise the exact axis
        // themselves.
        const BXVector3 exact = random.NextVector(3.0f);
        const BXVector3 wanted = random.NextVector(3.0f);
        BXVector3 unit = exact;
        unit.Normalize();
        BXMatrix3 frames[4];
        frames[0].FromAtAndWantedUp(exact, wanted);
        frames[1].FromUpAndWantedAt(exact, wanted);
        frames[2].FromRightAndWantedUp(exact, wanted);
        frames[3].FromUpAndWantedRight(exact, wanted);
        // Gives the row holding the exact axis for each builder above: at is row 2, up is row 1
        // and right is row 0. The order must match that of frames.
        const int exactRow[4] = {2, 1, 0, 1};
        for (int f = 0; f < 4; ++f) {
            const BXMatrix3& m = frames[f];
            EXPECT_TRUE(Near(m.GetRow(exactRow[f]), unit, kTol));
            // Orthonormal rows alone would also admit a mirrored frame. Requiring right = up ^ at
            // fixes the handedness.
            EXPECT_TRUE(Near(m.GetRight(), m.GetUp() ^ m.GetAt(), kTol));
            EXPECT_TRUE(Near(m * m.GetTranspose(), BXMatrix3::sIdentity, kTol));
        }
        // The wanted axis leans the frame its way.
        EXPECT_GT(frames[0].GetUp() * wanted, -kTol);
        // The small negative slack covers wanted axes almost parallel to the exact one, where the
        // dot product is near 0 and rounding may tip its sign.
        EXPECT_GT(frames[1].GetAt() * wanted, -kTol);
    }
}

TEST(BXMatrixTest, YawPitchRollTurnTheOtherWayRollFirst)
{
    BXMatrix3 m;
    m.FromYawPitchRoll(0.0f, kHalfPi, 0.0f);
    EXPECT_TRUE(Near(m.GetAt(), BXVector3::sUnitInvY, kTol));
    m.FromYawPitchRoll(0.0f, 0.0f, kHalfPi);
    EXPECT_TRUE(Near(m.GetRight(), BXVector3::sUnitY, kTol));
    TestRandom random(37);
    for (int i = 0; i < kRandomCases; ++i) {
        const float yaw = random.Next(-3.0f, 3.0f);
        const float pitch = random.Next(-1.5f, 1.5f);
        const float roll = random.Next(-3.0f, 3.0f);
        BXMatrix3 r;
        BXMatrix3 p;
        BXMatrix3 y;
        // The angles are negated because FromYawPitchRoll turns opposite to FromAxisAngle. A
        // quarter roll takes right to +Y, while a quarter turn about +Z through FromAxisAngle
        // takes +X to -Y.
        r.FromAxisAngle(BXVector3::sUnitZ, -roll);
        p.FromAxisAngle(BXVector3::sUnitX, -pitch);
        y.FromAxisAngle(BXVector3::sUnitY, -yaw);
        m.FromYawPitchRoll(yaw, pitch, roll);
        // With row vectors the leftmost factor acts first, so this is roll, then pitch, then yaw.
        EXPECT_TRUE(Near(m, r * p * y, kTol));
    }
}

TEST(BXMatrixTest, RotateMatchesFromAxisAngleAndLocalRotations)
{
    BXMatrix3 m;
    m.FromAxisAngle(BXVector3::sUnitZ, kHalfPi);
    EXPECT_TRUE(Near(BXVector3::sUnitX * m, BXVector3::sUnitInvY, kTol));

    TestRandom random(11);
    const BXMatrix3 start = random.NextRotation();
    BXMatrix3 viaY = start;
    viaY.RotateY(0.7f);
    BXMatrix3 viaAxis;
    // Rotate replaces its object with a turned copy of start, while RotateY turns the matrix it is
    // called on. That is why viaAxis can be reused below without a reset.
    viaAxis.Rotate(start, BXVector3::sUnitY, 0.7f);
    EXPECT_TRUE(Near(viaY, viaAxis, kTol));
    BXMatrix3 viaZ = start;
    viaZ.RotateZ(-1.2f);
    viaAxis.Rotate(start, BXVector3::sUnitZ, -1.2f);
    EXPECT_TRUE(Near(viaZ, viaAxis, kTol));

    // Local rotations turn about the frame's own axes: R(local) x this.
    BXMatrix3 local = start;
    local.RotateLocalYCCW(0.4f);
    BXMatrix3 r;
    r.FromAxisAngle(BXVector3::sUnitY, 0.4f);
    // With r on the left, a row vector meets the turn while still in the frame's own coordinates,
    // before start is applied.
    EXPECT_TRUE(Near(local, r * start, kTol));
    // The local rotations work in place, so the X case needs a fresh copy.
    local = start;
    local.RotateLocalXCCW(0.4f);
    r.FromAxisAngle(BXVector3::sUnitX, 0.4f);
    EXPECT_TRUE(Near(local, r * start, kTol));
}

TEST(BXMatrixTest, ToAxisAngle)
{
    BXVector3 axis;
    // A value no correct result has, so that an angle left unwritten would fail the check for 0.
    float angle = -1.0f;
    // The identity has no rotation axis. The angle is exactly 0 and +X stands in, so callers still
    // get a unit axis.
    BXMatrix3::sIdentity.ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, BXVector3::sUnitX);

    BXMatrix3 nearPi;
    // Less than 3e-6 short of a half turn, where the differences between mirrored elements almost
    // vanish and can't give the axis reliably.
    nearPi.FromAxisAngle(BXVector3::sUnitZ, 3.14159f);
    nearPi.ToAxisAngle(axis, angle);
    EXPECT_TRUE(Near(axis, BXVector3::sUnitZ, 1e-3f));
    EXPECT_NEAR(angle, 3.14159f, 1e-3f);

    // Round trips. Near a half turn the axis comes from the symmetric part
    // alone, which is off by about the sine of the angle.
    TestRandom random(3);
    for (int i = 0; i < kRandomCases; ++i) {
        const BXVector3 unit = random.NextUnit();
        const bool nearHalfTurn = i % 8 == 0;
        // Every eighth case sits 0.0016 short of a half turn. The others keep away from 0 as well,
        // where the axis is poorly determined.
        const float a = nearHalfTurn ? 3.14f : random.Next(0.05f, 3.1f);
        BXMatrix3 m;
        m.FromAxisAngle(unit, a);
        m.ToAxisAngle(axis, angle);
        EXPECT_NEAR(angle, a, 1e-3f);
        EXPECT_NEAR(axis.Length(), 1.0f, 1e-2f);
        BXMatrix3 back;
        // Rebuilding the matrix checks axis and angle together, including their relative sign.
        back.FromAxisAngle(axis, angle);
        EXPECT_TRUE(Near(back, m, nearHalfTurn ? 1e-2f : 2e-3f));
    }
}

TEST(BXMatrixTest, Slerp)
{
    TestRandom random(5);
    for (int i = 0; i < kRandomCases / 4; ++i) {
        const BXMatrix3 a = random.NextRotation();
        const BXMatrix3 b = random.NextRotation();
        BXMatrix3 m;
        m.Slerp(a, b, 0.0f);
        EXPECT_TRUE(Near(m, a, kTol));
        m.Slerp(a, b, 1.0f);
        // The end at t = 1 is held only to 2e-3, against 1e-5 at t = 0, so callers can't count on
        // landing exactly on b.
        EXPECT_TRUE(Near(m, b, 2e-3f));
    }
    BXMatrix3 half;
    BXMatrix3 quarterTurn;
    quarterTurn.FromAxisAngle(BXVector3::sUnitY, kHalfPi);
    // Halfway to a 90 degree turn must be a true 45 degree turn. Averaging the elements would give
    // 0.5 in m[0][0], where the rotation has 0.707.
    half.Slerp(BXMatrix3::sIdentity, quarterTurn, 0.5f);
    BXMatrix3 eighth;
    eighth.FromAxisAngle(BXVector3::sUnitY, kHalfPi * 0.5f);
    EXPECT_TRUE(Near(half, eighth, kTol));
}

TEST(BXMatrixTest, Inverse3)
{
    BXMatrix3 singular = BXMatrix3::sIdentity;
    // This makes the determinant 1e-7, below the threshold. Inverse then yields the zero matrix
    // rather than huge elements.
    singular.m[2][2] = 1e-7f;
    singular.Inverse(kInverseThreshold);
    EXPECT_TRUE(Near(singular, BXMatrix3::sZero, 0.0f));

    TestRandom random(9);
    for (int i = 0; i < kRandomCases; ++i) {
        BXMatrix3 m;
        for (int row = 0; row < 3; ++row)
            m.SetRow(row, random.NextVector(2.0f));
        // The elements of an inverse grow as the determinant shrinks, so nearly singular draws
        // would exceed the fixed tolerance below.
        if (std::fabs(m.Determinant()) < 0.1f)
            continue;
        BXMatrix3 inverse = m;
        inverse.Inverse(kInverseThreshold);
        EXPECT_TRUE(Near(inverse * m, BXMatrix3::sIdentity, 1e-4f));
    }
}

TEST(BXMatrixTest, Inverse4)
{
    BXMatrix4 singular = BXMatrix4::sIdentity;
    singular.m[1][1] = 1e-7f;
    singular.Inverse(kInverseThreshold);
    EXPECT_TRUE(Near(singular, BXMatrix4::sZero, 0.0f));

    TestRandom random(13);
    for (int i = 0; i < kRandomCases; ++i) {
        // All sixteen elements are random, so the last column is not that of a rigid transform and
        // the full 4x4 inverse is exercised.
        BXMatrix4 m;
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col)
                m.m[row][col] = random.Next(-2.0f, 2.0f);
        }
        BXMatrix4 inverse = m;
        inverse.Inverse(kInverseThreshold);
        // A refused inverse is the zero matrix, recognised here by two of its elements. Such draws
        // have no product to check.
        if (inverse.m[3][3] == 0.0f && inverse.m[0][0] == 0.0f)
            continue;
        const BXMatrix4 product = inverse * m;
        float worst = 0.0f;
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col)
                worst = std::max(worst, std::fabs(product.m[row][col] - BXMatrix4::sIdentity.m[row][col]));
        }
        // Loosely conditioned random matrices: scale the tolerance by the
        // inverse's size.
        float size = 0.0f;
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col)
                size = std::max(size, std::fabs(inverse.m[row][col]));
        }
        // For example, a largest inverse element of 9 allows an error of 1e-4.
        EXPECT_LT(worst, 1e-5f * (1.0f + size));
    }
}

TEST(BXMatrixTest, RigidInversesAndRelativeTransforms)
{
    TestRandom random(17);
    for (int i = 0; i < kRandomCases; ++i) {
        const BXMatrix4 from = RigidTransform(random);
        const BXMatrix4 to = RigidTransform(random);
        BXMatrix4 orthogonal = from;
        // This shortcut holds only for rotation plus translation, so it is checked against the
        // general inverse.
        orthogonal.InverseOrthogonal();
        BXMatrix4 general = from;
        general.Inverse(kInverseThreshold);
        EXPECT_TRUE(Near(orthogonal, general, 1e-4f));
        EXPECT_TRUE(Near(from * orthogonal, BXMatrix4::sIdentity, 1e-4f));

        // The relative transform is to times the inverse of from, so multiplying it by from on the
        // right gives back to.
        const BXMatrix4 relative(from, to);
        EXPECT_TRUE(Near(relative, to * orthogonal, 1e-4f));
        EXPECT_TRUE(Near(relative * from, to, 1e-4f));

        const BXVector3 p = random.NextVector(5.0f);
        EXPECT_TRUE(Near(from.GlobalToLocalPoint(from.TransformPoint(p)), p, 1e-4f));
        EXPECT_TRUE(Near(orthogonal.TransformPoint(p), from.GlobalToLocalPoint(p), 1e-4f));
    }
    // The result may be one of the operands.
    BXMatrix4 self = RigidTransform(random);
    // Both operands are also the destination, so they must be read before the result is written. A
    // transform relative to itself is the identity.
    self.GetTransformFromTo(self, self);
    EXPECT_TRUE(Near(self, BXMatrix4::sIdentity, 1e-5f));
}

TEST(BXMatrixTest, TransformPointDividesByW)
{
    BXMatrix4 projection;
    // A 90 degree field of view gives m[1][1] = 1 / tan 45 = 1, and aspect 2 halves that for
    // m[0][0]. With near 1 and far 11, m[2][2] is 11 / 10 and m[3][2] is minus that times near.
    projection.ComputePerspectiveProjection(kHalfPi, 2.0f, 1.0f, 11.0f);
    EXPECT_FLOAT_EQ(projection.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(projection.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(projection.m[2][2], 1.1f);
    EXPECT_EQ(projection.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(projection.m[3][2], -1.1f);
    EXPECT_EQ(projection.m[3][3], 0.0f);
    EXPECT_NEAR(projection.TransformPoint(BXVector3(0.0f, 0.0f, 1.0f)).z, 0.0f, kTol);
    EXPECT_NEAR(projection.TransformPoint(BXVector3(0.0f, 0.0f, 11.0f)).z, 1.0f, kTol);
    // The products are x 4 * 0.5 = 2, y 2, z 2 * 1.1 - 1.1 = 1.1 and w = z = 2. Dividing by w
    // gives (1, 1, 0.55).
    EXPECT_TRUE(Near(projection.TransformPoint(BXVector3(4.0f, 2.0f, 2.0f)), BXVector3(1.0f, 1.0f, 0.55f), kTol));
}

TEST(BXMatrixTest, QuaternionRoundTripsAndSense)
{
    TestRandom random(19);
    for (int i = 0; i < kRandomCases; ++i) {
        const BXMatrix3 r = random.NextRotation();
        BXQuaternion q;
        q.FromRotationMatrix(r);
        // q and -q are the same rotation, and the conversion picks the one with w not negative.
        EXPECT_GE(q.w, 0.0f);
        BXMatrix4 back;
        q.ToRotationMatrix(back);
        BXMatrix3 back3;
        back.GetRotation(back3);
        EXPECT_TRUE(Near(back3, r, 1e-5f));
        // The quaternion's rotation is the matrix's: v x M = q v q*.
        const BXVector3 v = random.NextVector(1.0f);
        BUVector3 rotated;
        q.Rotate(rotated, v);
        EXPECT_TRUE(Near(rotated, v * r, 1e-5f));
    }
    // Built from an axis and angle, a quaternion turns the other way.
    BXMatrix4 m = BXMatrix4::sIdentity;
    m.Rotate(BXVector3::sUnitZ, kHalfPi);
    // Row 0 is where +X ends up. It goes to +Y here and to -Y through the matrix built from the
    // same axis and angle.
    EXPECT_TRUE(Near(m.GetRow(0), BXVector3::sUnitY, kTol));
    BXMatrix3 matrixTurn;
    matrixTurn.FromAxisAngle(BXVector3::sUnitZ, kHalfPi);
    EXPECT_TRUE(Near(BXVector3::sUnitX * matrixTurn, BXVector3::sUnitInvY, kTol));
}

TEST(BXMatrixTest, Matrix4RotateKeepsTranslationAndComposes)
{
    BXMatrix4 m = BXMatrix4::sIdentity;
    m.SetTranslation(BXVector3(1.0f, 2.0f, 3.0f));
    m.Rotate(BXVector3::sUnitY, 0.3f);
    m.Rotate(BXVector3::sUnitY, 0.4f);
    BXMatrix4 once = BXMatrix4::sIdentity;
    once.Rotate(BXVector3::sUnitY, 0.7f);
    // The translation is set after turning here but before turning in m. The two match only if
    // Rotate leaves the translation alone.
    once.SetTranslation(BXVector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Near(m, once, kTol));
}

TEST(BXMatrixTest, QuaternionNormalizeAndRelative)
{
    // Too short to normalise, and the replacement is (0, 1, 0, 0), a half turn about Y and not the
    // identity.
    BXQuaternion tiny(1e-7f, 0.0f, 0.0f, 0.0f);
    tiny.Normalize();
    EXPECT_TRUE(Near(tiny, BXQuaternion(0.0f, 1.0f, 0.0f, 0.0f), 0.0f));

    TestRandom random(23);
    BXMatrix4 ma;
    BXMatrix4 mb;
    ma.SetRotation(random.NextRotation());
    mb.SetRotation(random.NextRotation());
    const BXQuaternion a(ma);
    const BXQuaternion b(mb);
    // Read from a to b: applied on the left of a it gives b.
    const BXQuaternion relative(a, b);
    EXPECT_TRUE(Near(relative * a, b, 1e-5f));
}

TEST(BXMatrixTest, SetAsTransform)
{
    struct Case {
        BXVector3 from;
        BXVector3 to;
        BXQuaternion expected;
    };
    const float s45 = std::sin(0.7853982f);
    // Opposite vectors define no unique axis and a zero vector has no direction, so both give the
    // identity. A quarter turn about Z holds the sine and cosine of 45 degrees in z and w.
    const std::vector<Case> cases = {
        {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, BXQuaternion::sIdentity},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, s45, s45}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, BXQuaternion::sIdentity},
        {{2.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, BXQuaternion::sIdentity},
    };
    for (const Case& c : cases) {
        BXQuaternion q;
        q.SetAsTransform(c.from, c.to);
        EXPECT_TRUE(Near(q, c.expected, kTol));
    }
    TestRandom random(29);
    for (int i = 0; i < kRandomCases; ++i) {
        const BXVector3 from = random.NextVector(3.0f);
        const BXVector3 to = random.NextVector(3.0f);
        BXQuaternion q;
        q.SetAsTransform(from, to);
        BXMatrix4 m;
        q.ToRotationMatrix(m);
        BXMatrix3 r;
        m.GetRotation(r);
        // Only directions are compared, because the rotation keeps the length of from, which
        // differs from that of to.
        BXVector3 turned = from * r;
        turned.Normalize();
        BXVector3 unitTo = to;
        unitTo.Normalize();
        EXPECT_TRUE(Near(turned, unitTo, 1e-3f));
    }
}

TEST(BXMatrixTest, LerpTakesTheShortWayAndSlerpHitsTheEnds)
{
    // Two turns about Y that are 40 degrees apart the short way, with
    // quaternions of opposite sign.
    BXMatrix4 a = BXMatrix4::sIdentity;
    a.SetRotation([] {
        BXMatrix3 r;
        r.FromAxisAngle(BXVector3::sUnitY, 2.8f);
        return r;
    }());
    BXMatrix4 b = BXMatrix4::sIdentity;
    b.SetRotation([] {
        BXMatrix3 r;
        r.FromAxisAngle(BXVector3::sUnitY, -2.8f);
        return r;
    }());
    a.SetTranslation(BXVector3(0.0f, 0.0f, 0.0f));
    b.SetTranslation(BXVector3(2.0f, 4.0f, 6.0f));
    // The dot product is cos 2.8, about -0.94. Without a negative one the short-way case isn't
    // reached, so the test stops here.
    ASSERT_LT(BXQuaternion(a).Dot(BXQuaternion(b)), 0.0f);
    BXMatrix4 mid;
    mid.Lerp(a, b, 0.5f);
    BXMatrix3 halfway;
    // The middle of the short way is a half turn. Blending the quaternions without flipping one
    // would pass through no turn at all.
    halfway.FromAxisAngle(BXVector3::sUnitY, 3.1415927f);
    BXMatrix3 midRotation;
    mid.GetRotation(midRotation);
    EXPECT_TRUE(Near(midRotation, halfway, 1e-4f));
    EXPECT_TRUE(Near(mid.GetTranslation(), BXVector3(1.0f, 2.0f, 3.0f), kTol));
    EXPECT_EQ(mid.m[3][3], 1.0f);

    TestRandom random(31);
    const BXMatrix4 c = RigidTransform(random);
    const BXMatrix4 d = RigidTransform(random);
    BXMatrix4 end;
    end.Slerp(c, d, 0.0f);
    EXPECT_TRUE(Near(end, c, kTol));
    end.Slerp(c, d, 1.0f);
    EXPECT_TRUE(Near(end, d, 2e-3f));
    // Lerp is held to 1e-5 at its far end, Slerp only to 2e-3.
    end.Lerp(c, d, 1.0f);
    EXPECT_TRUE(Near(end, d, 1e-5f));
}

} // namespace

} // namespace BXMatrixTest_cpp
