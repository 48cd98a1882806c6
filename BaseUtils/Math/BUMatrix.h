// The engine's 4x4 transform (see BUMatrix_BC for the conventions).
#pragma once

#include "BaseUtils/Math/3ds/BUMatrix_3ds.h"

class BUQuaternion;

class BUMatrix : public BUMatrix_3ds {
public:
    BUMatrix() = default;

    // Splits an affine transform into scales, a unit rotation and a
    // translation. A zero scale becomes 0.00001; a mirrored matrix gives all
    // three scales negated and a proper rotation.
    void Decompose(BUVector3& scale, BUQuaternion& rotation, BUVector3& translation) const;
};
