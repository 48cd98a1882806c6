// The Minkowski difference A - B of two convex shapes seen from A's local
// frame: directions are taken into B's frame by one rotation and B's support
// points brought back into A's frame by one transform.
#pragma once

#include "BaseUtils/Math/BUMatrix.h"

class PSConvexPrim;

class PSMinkowskiDiff {
public:
    // tA and tB place A and B; enableMargin makes the supports include the margins.
    void Initialize(PSConvexPrim* a, const BUMatrix& tA, PSConvexPrim* b, const BUMatrix& tB, bool enableMargin);

    // B's support along d (given in A's frame), in A's frame.
    BUVector3 Support1(const BUVector3& d) const;
    // index 0: A's support along d; index 1: Support1(d).
    BUVector3 Support(const BUVector3& d, unsigned index) const;

    // v x the rotation rows of m (a direction of m's frame into the outer frame).
    static BUVector3 Rotate(const BUMatrix& m, const BUVector3& v);
    // v made unit; a vector of no length stays as it is.
    static BUVector3 Unit(const BUVector3& v);
    // The inverse of Rotate for a rotation (a direction into m's frame).
    static BUVector3 RotateTransposed(const BUMatrix& m, const BUVector3& v);

    PSConvexPrim* shapeA = nullptr;
    PSConvexPrim* shapeB = nullptr;
    // Directions from A's frame into B's: the transpose of B's rotation times A's.
    BUMatrix toShapeB;
    // Points from B's frame into A's: rotation A^T B, translation A^T (tB - tA).
    BUMatrix toShapeA;
    bool enableMargin = true;
};
