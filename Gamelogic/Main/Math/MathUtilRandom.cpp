// MathUtil: the shared random generator and the random positions. The order
// of the draws is part of the game's behaviour: a seeded run repeats it.
#include <cmath>

#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Box faces: one draw modulo this picks the face.
constexpr uint32_t kuiBoxFaceCount = 6;
// Below this |normal x Y|^2 the normal counts as vertical.
constexpr float kfVerticalNormal = 1e-6f;

} // namespace

// Starts from state 0 until seeded. All draws in this file advance this one state, so adding or
// removing a draw changes every later result.
RandGen MathUtil::smRandGen;

float MathUtil::RandNbrf(float min, float max)
{
    return smRandGen.Randf(min, max);
}

float MathUtil::SafeRandNbrf(float a, float b)
{
    // Drawn before the bounds are compared, so either order costs one draw. The smaller bound is
    // then the base: 5 and 2 give 2 plus a share of 3.
    const float r = static_cast<float>(smRandGen.Rand());
    if (a < b)
        return a + r * (b - a) * RandGen::DrawScale();
    return b + r * (a - b) * RandGen::DrawScale();
}

BXVector3 MathUtil::RandPositionInBoxVolume(const BXVector3& center, const BXVector3& axisX, const BXVector3& axisY,
                                            const BXVector3& axisZ, const BXVector3& size)
{
    const BXVector3 half = size * 0.5f;
    // Separate statements fix the draw order x, y, z. As arguments of one call, their order would
    // be unspecified.
    const float x = RandNbrf(-half.x, half.x);
    const float y = RandNbrf(-half.y, half.y);
    const float z = RandNbrf(-half.z, half.z);
    return center + axisX * x + axisY * y + axisZ * z;
}

BXVector3 MathUtil::RandPositionOnBoxSurface(const BXVector3& center, const BXVector3& axisX, const BXVector3& axisY,
                                             const BXVector3& axisZ, const BXVector3& size)
{
    const BXVector3 half = size * 0.5f;
    float x = RandNbrf(0.0f, size.x) - half.x;
    float y = RandNbrf(0.0f, size.y) - half.y;
    float z = RandNbrf(0.0f, size.z) - half.z;
    // All three coordinates are drawn first and one is then overwritten, so each call takes four
    // draws. Faces are picked almost equally often whatever their area, so small faces are more
    // densely covered.
    switch (smRandGen.Rand() % kuiBoxFaceCount) {
    case 0:
        y = half.y;
        break;
    case 1:
        y = -half.y;
        break;
    case 2:
        x = -half.x;
        break;
    case 3:
        x = half.x;
        break;
    case 4:
        z = -half.z;
        break;
    default:
        z = half.z;
        break;
    }
    return center + axisX * x + axisY * y + axisZ * z;
}

namespace {

// Three draws in [-1, 1]: a direction from the cube, not uniform.
BXVector3 RandCubeVector()
{
    const float x = MathUtil::RandNbrf(-1.0f, 1.0f);
    const float y = MathUtil::RandNbrf(-1.0f, 1.0f);
    const float z = MathUtil::RandNbrf(-1.0f, 1.0f);
    return BXVector3(x, y, z);
}

// The offset of the given length along v, or (length, 0, 0) when v is zero.
BXVector3 OffsetOfLength(BXVector3 v, float length)
{
    // A near-zero vector has no usable direction to scale.
    if (v.SquaredLength() <= skfSquaredLengthEpsilon)
        return BXVector3(length, 0.0f, 0.0f);
    v.SetLength(length);
    return v;
}

} // namespace

BXVector3 MathUtil::RandPositionInSphereVolume(const BXVector3& center, float radius)
{
    const BXVector3 direction = RandCubeVector();
    // Drawn after the direction, and uniform in distance rather than volume: about half the points
    // fall within half the radius, which holds only an eighth of the volume.
    const float distance = RandNbrf(0.0f, radius);
    return center + OffsetOfLength(direction, distance);
}

BXVector3 MathUtil::RandPositionOnSphereSurface(const BXVector3& center, float radius)
{
    return center + OffsetOfLength(RandCubeVector(), radius);
}

BXVector3 MathUtil::RandPositionOnCircleSurface(const BXVector3& center, const BXVector3& axisU, const BXVector3& axisV,
                                                float radius)
{
    const float a = RandNbrf(-1.0f, 1.0f);
    const float b = RandNbrf(-1.0f, 1.0f);
    // Drawn before the zero check so that each call takes three draws, even when it returns
    // center. A distance from 0 to radius fills the disc, not just its rim.
    const float distance = RandNbrf(0.0f, radius);
    BXVector2 offset(a, b);
    if (offset.SquaredLength() <= skfSquaredLengthEpsilon)
        return center;
    offset.SetLength(distance);
    return center + axisU * offset.x + axisV * offset.y;
}

BXVector3 MathUtil::RandPositionOnCircleSurface(const BXVector3& center, const BXVector3& normal, float radius)
{
    // This cross product vanishes for a vertical normal, in which case X and Z already span the
    // circle's plane. Otherwise u and v are perpendicular to normal and to each other, and are
    // normalized because normal may have any length.
    BXVector3 u = normal ^ BXVector3::sUnitY;
    if (u.SquaredLength() <= kfVerticalNormal)
        return RandPositionOnCircleSurface(center, BXVector3::sUnitX, BXVector3::sUnitZ, radius);
    BXVector3 v = normal ^ u;
    u.Normalize();
    v.Normalize();
    return RandPositionOnCircleSurface(center, u, v, radius);
}
