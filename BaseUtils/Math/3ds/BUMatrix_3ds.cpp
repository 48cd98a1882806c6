/*
 * Implements the transform for row vectors: a point multiplies from the left, rows 0 to 2 hold the
 * axes and row 3 the translation. Products pass through the platform library's matrix type by
 * copying the sixteen floats, while inversion and point transforms are worked out here. Multiply,
 * TransformPoint and Invert build their results in locals before writing them, so the output may
 * be the same object as an input; Rotate relies on this when it multiplies in place.
 */
#include "BaseUtils/Math/3ds/BUMatrix_3ds.h"

#include "nn/math.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

nn::math::MTX44 ToMtx44(const BUMatrix_BC& matrix)
{
    nn::math::MTX44 result;
    std::memcpy(result.m, matrix.m, sizeof(result.m));
    return result;
}

} // namespace

void BUMatrix_3ds::Multiply(BUMatrix_3ds& out, const BUMatrix_3ds& other) const
{
    nn::math::MTX44 a = ToMtx44(*this);
    const nn::math::MTX44 b = ToMtx44(other);
    nn::math::MTX44Mult(&a, &a, &b);
    std::memcpy(out.m, a.m, sizeof(out.m));
}

void BUMatrix_3ds::TransformPoint(BUVector3& out, const BUVector3& p) const
{
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    out = BUVector3(x / w, y / w, z / w);
}

void BUMatrix_3ds::Invert(BUMatrix_3ds& out) const
{
    float a[4][4];
    std::memcpy(a, m, sizeof(a));
    BUMatrix_3ds inverse;
    inverse.SetIdentity();
    float(&b)[4][4] = inverse.m;

    for (int i = 0; i < 4; ++i) {
        int pivot = i;
        for (int j = i + 1; j < 4; ++j) {
            if (std::fabs(a[j][i]) > std::fabs(a[pivot][i]))
                pivot = j;
        }
        // A zero here means no row from i down has a usable pivot in this column, and the division
        // below needs one. An all-zero matrix stops at once and yields the identity.
        if (a[pivot][i] == 0.0f)
            break;
        if (pivot != i) {
            std::swap(a[i], a[pivot]);
            std::swap(b[i], b[pivot]);
        }
        // Copied first, since the loop turns a[i][i] into 1 at col == i and later columns still
        // need the old value.
        const float pivotValue = a[i][i];
        for (int col = 0; col < 4; ++col) {
            a[i][col] /= pivotValue;
            b[i][col] /= pivotValue;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == i)
                continue;
            const float factor = a[row][i];
            for (int col = 0; col < 4; ++col) {
                a[row][col] -= factor * a[i][col];
                b[row][col] -= factor * b[i][col];
            }
        }
    }
    out = inverse;
}

void BUMatrix_3ds::SetYawPitchRoll(float yaw, float pitch, float roll)
{
    const float cy = std::cos(yaw);
    const float sy = std::sin(yaw);
    const float cp = std::cos(pitch);
    const float sp = std::sin(pitch);
    const float cr = std::cos(roll);
    const float sr = std::sin(roll);
    // With a yaw of 90 degrees and no pitch or roll, row 0 becomes about (0, 0, -1) and row 2
    // about (1, 0, 0): X turns to -Z and Z to X.
    m[0][0] = cy * cr + sp * sy * sr;
    m[0][1] = cp * sr;
    m[0][2] = sp * cy * sr - sy * cr;
    m[0][3] = 0.0f;
    m[1][0] = sp * sy * cr - cy * sr;
    m[1][1] = cp * cr;
    m[1][2] = sp * cy * cr + sy * sr;
    m[1][3] = 0.0f;
    m[2][0] = cp * sy;
    m[2][1] = -sp;
    m[2][2] = cp * cy;
    m[2][3] = 0.0f;
    m[3][3] = 1.0f;
}

void BUMatrix_3ds::Rotate(const BUVector3& axis, float angle)
{
    if (angle == 0.0f)
        return;
    BUVector3 a = axis;
    a.SetLength(1.0f);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;

    BUMatrix_3ds r;
    r.SetIdentity();
    r.SetRow(0, BUVector3(c + t * a.x * a.x, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y));
    r.SetRow(1, BUVector3(t * a.x * a.y - s * a.z, c + t * a.y * a.y, t * a.y * a.z + s * a.x));
    r.SetRow(2, BUVector3(t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, c + t * a.z * a.z));

    // The product would also turn row 3 about the origin, so it is saved here and put back
    // afterwards.
    float translation[4];
    std::memcpy(translation, m[3], sizeof(translation));
    Multiply(*this, r);
    std::memcpy(m[3], translation, sizeof(translation));
}
