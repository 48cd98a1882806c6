#include "Engine/Physic/PSColConvexHull.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"

BUPool<PSColConvexHull, 16> PSColConvexHull::sPool;

PSColConvexHull::PSColConvexHull() : PSConvexPrim(COLPRIM_CONVEX_HULL)
{
    invWorldTransform.SetIdentity();
}

void PSColConvexHull::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    BUVector3 center;
    m.TransformPoint(center, hullDef->boxCenter);
    BUVector3 e = RotatedExtents(m, hullDef->boxHalfExtents);
    e += BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
    min = center - e;
    max = center + e;
}

void PSColConvexHull::GetOabb(BUBox& out) const
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    out.mCenter = hullDef->boxCenter;
    out.mHalfExtents = hullDef->boxHalfExtents + BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
}

void PSColConvexHull::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    if (normalise)
        NormalizeAxes(combined);
    local.Multiply(worldTransform, combined);
    worldTransform.Invert(invWorldTransform);
}

bool PSColConvexHull::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    switch (other->GetKind()) {
    case COLPRIM_SPHERE:
    case COLPRIM_SWEPT_SPHERE:
    case COLPRIM_BOX:
    case COLPRIM_CONVEX_HULL:
        return CheckCollisionRB(static_cast<PSConvexPrim*>(other), other->worldTransform, info);
    default:
        return false;
    }
}

// The definition is shared with the source.
PSShape* PSColConvexHull::Copy(PSShape*, void* storage) const
{
    PSColConvexHull* copy = storage != nullptr ? ::new (storage) PSColConvexHull : new PSColConvexHull;
    if (copy == nullptr)
        return nullptr;
    copy->hullDef = hullDef;
    copy->boundingRadius = boundingRadius;
    copy->innerRadius = innerRadius;
    copy->hullSpare = hullSpare;
    copy->hullDataSize = hullDataSize;
    copy->CopyBaseFrom(*this);
    return copy;
}

// The first of the best support vertices; the origin without vertices.
BUVector3 PSColConvexHull::GetSupportVertexWithoutMargin(const BUVector3& dir) const
{
    if (hullDef == nullptr || hullDef->vertexCount == 0)
        return BUVector3(0.0f, 0.0f, 0.0f);
    const BUVector3 v = SupportDirection(dir);
    const BUVector3* best = &hullDef->supportVertices[0];
    float bestDot = best->Dot(v);
    for (unsigned i = 1; i < hullDef->vertexCount; ++i) {
        const float dot = hullDef->supportVertices[i].Dot(v);
        if (dot > bestDot) {
            bestDot = dot;
            best = &hullDef->supportVertices[i];
        }
    }
    return *best;
}

BUVector3 PSColConvexHull::GetSupportVertexWithMargin(const BUVector3& dir, float margin) const
{
    return GetSupportVertexWithoutMargin(dir) + MarginDirection(dir) * margin;
}

void PSColConvexHull::SetHullDef(CMConvexHullDef* def)
{
    hullDef = def;
    boundingRadius = def != nullptr ? def->boundingRadius : 0.0f;
    innerRadius = kHullInnerRadius;
}

void PSColConvexHull::InitVerticesData()
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    boundingRadius = hullDef->boxHalfExtents.Length();
}

void PSColConvexHull::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    ShiftInertia(out, BoxInertiaDiagonal(hullDef->boxHalfExtents * 2.0f, mass), mass, offset);
}
