// Platform part of the engine's 4x4 transform: the product goes through the
// platform math library.
#pragma once

#include "BaseUtils/Math/BUMatrix_BC.h"

class BUMatrix_3ds : public BUMatrix_BC {
public:
    BUMatrix_3ds() = default;

    // out = this x other: this transform applies first, then other's. out
    // may be this or other.
    void Multiply(BUMatrix_3ds& out, const BUMatrix_3ds& other) const;

    // Full 4x4 transform of a point with the homogeneous divide.
    void TransformPoint(BUVector3& out, const BUVector3& point) const;
    BUVector3 TransformedPoint(const BUVector3& point) const
    {
        BUVector3 out;
        TransformPoint(out, point);
        return out;
    }

    // Gauss-Jordan elimination with partial pivoting. A singular matrix
    // leaves out with the partial result of the elimination.
    void Invert(BUMatrix_3ds& out) const;

    // Rotation part from yaw (about Y), pitch (about X) and roll (about Z),
    // roll applied first; the translation is kept.
    void SetYawPitchRoll(float yaw, float pitch, float roll);

    // Rotates the axes about an axis (radians) after the matrix's own
    // transform; the translation is kept. An angle of 0 does nothing.
    void Rotate(const BUVector3& axis, float angle);
};
