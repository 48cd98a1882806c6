/*
 * Answers support queries for two convex shapes in A's local frame. Initialize must run first, as
 * it stores the shapes and both relative transforms; a query on B then turns the direction into
 * B's frame, asks the shape and brings the point back.
 */
#include "Engine/Physic/PSMinkowskiDiff.h"

#include "Engine/Physic/PSConvexPrim.h"

namespace {} // namespace

BUVector3 PSMinkowskiDiff::Rotate(const BUMatrix& m, const BUVector3& v)
{
    return m.GetRow(0) * v.x + m.GetRow(1) * v.y + m.GetRow(2) * v.z;
}

BUVector3 PSMinkowskiDiff::Unit(const BUVector3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

BUVector3 PSMinkowskiDiff::RotateTransposed(const BUMatrix& m, const BUVector3& v)
{
    return BUVector3(v.Dot(m.GetRow(0)), v.Dot(m.GetRow(1)), v.Dot(m.GetRow(2)));
}

void PSMinkowskiDiff::Initialize(PSConvexPrim* a, const BUMatrix& tA, PSConvexPrim* b, const BUMatrix& tB, bool margin)
{
    shapeA = a;
    shapeB = b;
    enableMargin = margin;
    toShapeB.SetIdentity();
    toShapeA.SetIdentity();
    for (int i = 0; i < 3; ++i) {
        // Row i is A's axis i seen in B's frame. Directions need no translation, so toShapeB keeps
        // none.
        toShapeB.SetRow(i, RotateTransposed(tB, tA.GetRow(i)));
        toShapeA.SetRow(i, RotateTransposed(tA, tB.GetRow(i)));
    }
    toShapeA.SetRow(BUMatrix::kTranslationRow,
                    RotateTransposed(tA, tB.GetRow(BUMatrix::kTranslationRow) - tA.GetRow(BUMatrix::kTranslationRow)));
}

BUVector3 PSMinkowskiDiff::Support1(const BUVector3& d) const
{
    // The direction is not negated here: for a support point of A - B, the caller passes B the
    // opposite of A's direction.
    const BUVector3 dirB = Rotate(toShapeB, d);
    const BUVector3 local =
        enableMargin ? shapeB->GetSupportVertexNonVirtual(dirB) : shapeB->GetSupportVertexWithoutMargin(dirB);
    BUVector3 out;
    toShapeA.TransformPoint(out, local);
    return out;
}

BUVector3 PSMinkowskiDiff::Support(const BUVector3& d, unsigned index) const
{
    if (index == 1)
        return Support1(d);
    return enableMargin ? shapeA->GetSupportVertexNonVirtual(d) : shapeA->GetSupportVertexWithoutMargin(d);
}
