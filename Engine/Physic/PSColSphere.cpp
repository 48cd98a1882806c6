#include "Engine/Physic/PSColSphere.h"

#include <new>

#include "BaseUtils/Math/BUMatrix3.h"

BUPool<PSColSphere, 16> PSColSphere::sPool;

namespace {

// Solid sphere: I = 2/5 m R^2.
constexpr float kSphereInertiaFactor = 0.2f;

} // namespace

void PSColSphere::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    const BUVector3 r(boundingRadius, boundingRadius, boundingRadius);
    min = m.GetRow(3) - r;
    max = m.GetRow(3) + r;
}

// The radius never scales.
void PSColSphere::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    local.Multiply(worldTransform, combined);
}

bool PSColSphere::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    return CheckConvexPair(this, other, info);
}

PSShape* PSColSphere::Copy(PSShape*, void* storage) const
{
    PSColSphere* copy = storage != nullptr ? ::new (storage) PSColSphere : new PSColSphere;
    if (copy == nullptr)
        return nullptr;
    copy->boundingRadius = boundingRadius;
    copy->innerRadius = boundingRadius;
    copy->CopyBaseFrom(*this);
    return copy;
}

BUVector3 PSColSphere::GetSupportVertexWithoutMargin(const BUVector3&) const
{
    return BUVector3(0.0f, 0.0f, 0.0f);
}

void PSColSphere::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    const float i = kSphereInertiaFactor * mass * boundingRadius * boundingRadius;
    ShiftInertia(out, BUVector3(i, i, i), mass, offset);
}
