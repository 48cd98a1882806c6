/*
 * Turns a decal's start, end, up vector and half size into three matching descriptions of one box:
 * clipping planes, a scaled frame and a world-to-texture matrix. All three share the axes x, up
 * and n derived at the top. Start and end must differ and size must not be zero, since both
 * lengths are divided by. The up vector is used as given, so it has to be of unit length and
 * perpendicular to the decal's direction.
 */
#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/GRGraphicsMgrBase.h"

void GRGraphicsMgrBase::ComputeClippingPlanesFromDecalInfo(const BUVector3& start, const BUVector3& end,
                                                           const BUVector3& up, float size,
                                                           BUPlane planes[kClippingPlanes], BUMatrix& boxFrame,
                                                           BUMatrix& textureMatrix)
{
    const BUVector3 along = end - start;
    const float length = along.Length();
    const BUVector3 n = along * (1.0f / length);
    const BUVector3 x = up ^ n;
    BUMatrix frame;
    frame.SetIdentity();
    frame.SetRow(BUMatrix::kRightRow, x);
    frame.SetRow(BUMatrix::kUpRow, up);
    frame.SetRow(BUMatrix::kForwardRow, n);
    frame.SetRow(BUMatrix::kTranslationRow, start);
    // The frame's origin is the start point, so the box reaches 0 behind it and the full length
    // ahead.
    ComputeClippingPlanes(size, 0.0f, length, frame, planes);

    const float halfLength = length * 0.5f;
    boxFrame.SetIdentity();
    boxFrame.SetRow(BUMatrix::kRightRow, x * size);
    boxFrame.SetRow(BUMatrix::kUpRow, up * size);
    boxFrame.SetRow(BUMatrix::kForwardRow, n * halfLength);
    // Centred on the midpoint with half-extent axes, so local coordinates from -1 to 1 cover the
    // box.
    boxFrame.SetRow(BUMatrix::kTranslationRow, start + along * 0.5f);

    // Row vectors: u = 0.5 + x / 2s, v = 0.5 - y / 2s, w = z / length, with
    // (x, y, z) the point's coordinates in the decal frame from start.
    const float su = 0.5f / size, sw = 1.0f / length;
    // With size 2, su is 0.25: the start maps to (0.5, 0.5, 0), and a point 2 units along x from
    // it has u = 1. The end point has w = 1.
    textureMatrix.SetIdentity();
    textureMatrix.SetRow(BUMatrix::kRightRow, BUVector3(x.x * su, -up.x * su, n.x * sw));
    textureMatrix.SetRow(BUMatrix::kUpRow, BUVector3(x.y * su, -up.y * su, n.y * sw));
    textureMatrix.SetRow(BUMatrix::kForwardRow, BUVector3(x.z * su, -up.z * su, n.z * sw));
    textureMatrix.SetRow(BUMatrix::kTranslationRow, BUVector3(0.5f - x.Dot(start) * su, 0.5f + up.Dot(start) * su, -n.Dot(start) * sw));
}
