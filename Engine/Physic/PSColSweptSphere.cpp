#include "Engine/Physic/PSColSweptSphere.h"

#include <cmath>
#include <new>

#include "BaseUtils/Math/BUMatrix3.h"

BUPool<PSColSweptSphere, 16> PSColSweptSphere::sPool;

namespace {

// The capsule's inertia is a box's, with a factor just below 1/12.
constexpr float kCapsuleInertiaFactor = 0.083333328f;

} // namespace

PSColSweptSphere::PSColSweptSphere() : PSConvexPrim(COLPRIM_SWEPT_SPHERE)
{
    boundingRadius = kDefaultHalfHeight;
}

void PSColSweptSphere::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    const BUVector3 y = m.GetRow(1);
    const float length = y.Length();
    const BUVector3 axis = length > 0.0f ? y * (halfHeight / length) : BUVector3(0.0f, 0.0f, 0.0f);
    const float grown = radius + kCollisionMargin;
    const BUVector3 e(std::fabs(axis.x) + grown, std::fabs(axis.y) + grown, std::fabs(axis.z) + grown);
    min = m.GetRow(3) - e;
    max = m.GetRow(3) + e;
}

void PSColSweptSphere::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    local.Multiply(worldTransform, combined);
    const BUVector3 y = worldTransform.GetRow(1);
    if (normalise) {
        const float yLength = y.Length();
        radius = localRadius * std::sqrt(worldTransform.GetRow(0).Length() * worldTransform.GetRow(2).Length());
        halfHeight = localHalfHeight * yLength;
        // A Y row of no length keeps its (zero) axis rather than dividing by it.
        halfAxis = yLength > 0.0f ? y * (halfHeight / yLength) : y;
        NormalizeAxes(worldTransform);
    } else {
        radius = localRadius;
        halfHeight = localHalfHeight;
        halfAxis = y * localHalfHeight;
    }
    innerRadius = radius;
    boundingRadius = radius + halfHeight;
}

bool PSColSweptSphere::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    return CheckConvexPair(this, other, info);
}

// The copy's local size is the source's world size.
PSShape* PSColSweptSphere::Copy(PSShape*, void* storage) const
{
    PSColSweptSphere* copy = storage != nullptr ? ::new (storage) PSColSweptSphere : new PSColSweptSphere;
    if (copy == nullptr)
        return nullptr;
    copy->radius = radius;
    copy->halfHeight = halfHeight;
    copy->localRadius = radius;
    copy->localHalfHeight = halfHeight;
    copy->boundingRadius = radius + halfHeight;
    copy->innerRadius = radius;
    copy->CopyBaseFrom(*this);
    return copy;
}

// The end of the segment toward dir, grown by what the margin leaves of the radius.
BUVector3 PSColSweptSphere::GetSupportVertexWithoutMargin(const BUVector3& dir) const
{
    const BUVector3 v = SupportDirection(dir);
    const BUVector3 grow = v * (radius - kCollisionMargin);
    const BUVector3 upper = BUVector3(0.0f, halfHeight, 0.0f) + grow;
    const BUVector3 lower = BUVector3(0.0f, -halfHeight, 0.0f) + grow;
    return lower.Dot(v) > upper.Dot(v) ? lower : upper;
}

void PSColSweptSphere::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    const float x = 2.0f * (radius + kCollisionMargin);
    const float y = 2.0f * (radius + localHalfHeight + kCollisionMargin);
    const float k = kCapsuleInertiaFactor * mass;
    const float side = k * (x * x + y * y);
    ShiftInertia(out, BUVector3(side, 2.0f * k * x * x, side), mass, offset);
}
