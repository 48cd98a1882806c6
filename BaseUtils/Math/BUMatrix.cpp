/*
 * Splits a transform by dividing each axis by its length, making the axes right-handed and leaving
 * the quaternion to ToQuat.
 */
#include "BaseUtils/Math/BUMatrix.h"

#include "BaseUtils/Math/BUQuaternion.h"

namespace {

// Stands in for a zero axis length, so that the axis can still be divided.
constexpr float kMinScale = 0.00001f;

float AxisScale(const BUVector3& axis)
{
    const float length = axis.Length();
    return length == 0.0f ? kMinScale : length;
}

} // namespace

void BUMatrix::Decompose(BUVector3& scale, BUQuaternion& rotation, BUVector3& translation) const
{
    BUVector3 axes[3] = {GetRow(0), GetRow(1), GetRow(2)};
    float scales[3];
    for (int i = 0; i < 3; ++i) {
        scales[i] = AxisScale(axes[i]);
        axes[i] = BUVector3(axes[i].x / scales[i], axes[i].y / scales[i], axes[i].z / scales[i]);
    }
    // The triple product is negative for a mirrored basis. Negating all three axes reverses its
    // sign, and negating the scales too keeps each scale times axis unchanged: lengths 2, 3, 4
    // become -2, -3, -4.
    if ((axes[1] ^ axes[2]).Dot(axes[0]) < 0.0f) {
        for (int i = 0; i < 3; ++i) {
            axes[i] = -axes[i];
            scales[i] = -scales[i];
        }
    }
    BUMatrix_BC normalised;
    normalised.SetIdentity();
    for (int i = 0; i < 3; ++i)
        normalised.SetRow(i, axes[i]);
    normalised.ToQuat(rotation);
    scale = BUVector3(scales[0], scales[1], scales[2]);
    translation = GetRow(3);
}
