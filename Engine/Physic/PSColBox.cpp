#include "Engine/Physic/PSColBox.h"

#include <algorithm>
#include <new>

#include "BaseUtils/Math/BUMatrix3.h"

BUPool<PSColBox, 16> PSColBox::sPool;

namespace {

// Ratio of one side to both others above which a box counts as a bar.
constexpr float kElongationRatio = 5.0f;
constexpr float kMaxHalfExtent = 3.4028235e38f;

bool LongerThanBoth(float side, float a, float b)
{
    return side / a > kElongationRatio && side / b > kElongationRatio;
}

BUVector3 CubeOfLongBar(const BUVector3& d)
{
    if (LongerThanBoth(d.x, d.y, d.z))
        return BUVector3(d.x, d.x, d.x);
    if (LongerThanBoth(d.y, d.x, d.z))
        return BUVector3(d.y, d.y, d.y);
    if (LongerThanBoth(d.z, d.x, d.y))
        return BUVector3(d.z, d.z, d.z);
    return d;
}

} // namespace

PSColBox::PSColBox() : PSConvexPrim(COLPRIM_BOX)
{
    invWorldTransform.SetIdentity();
}

void PSColBox::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    BUVector3 e = RotatedExtents(m, localHalfExtents);
    e += BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
    min = m.GetRow(3) - e;
    max = m.GetRow(3) + e;
}

void PSColBox::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    local.Multiply(worldTransform, combined);
    if (normalise) {
        halfExtents = BUVector3(localHalfExtents.x * worldTransform.GetRow(0).Length(),
                                localHalfExtents.y * worldTransform.GetRow(1).Length(),
                                localHalfExtents.z * worldTransform.GetRow(2).Length());
        NormalizeAxes(worldTransform);
    } else {
        halfExtents = localHalfExtents;
    }
    boundingRadius = halfExtents.Length();
    innerRadius = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    worldTransform.Invert(invWorldTransform);
}

bool PSColBox::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    return CheckConvexPair(this, other, info);
}

PSShape* PSColBox::Copy(PSShape*, void* storage) const
{
    PSColBox* copy = storage != nullptr ? ::new (storage) PSColBox : new PSColBox;
    if (copy == nullptr)
        return nullptr;
    const BUVector3 clamped(std::clamp(localHalfExtents.x, kMinHalfExtent, kMaxHalfExtent),
                            std::clamp(localHalfExtents.y, kMinHalfExtent, kMaxHalfExtent),
                            std::clamp(localHalfExtents.z, kMinHalfExtent, kMaxHalfExtent));
    copy->halfExtents = clamped;
    copy->localHalfExtents = clamped;
    copy->boundingRadius = clamped.Length();
    copy->CopyBaseFrom(*this);
    return copy;
}

// The core's corner toward dir; a zero component counts as positive.
BUVector3 PSColBox::GetSupportVertexWithoutMargin(const BUVector3& dir) const
{
    const BUVector3 core = halfExtents - BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
    return BUVector3(dir.x < 0.0f ? -core.x : core.x, dir.y < 0.0f ? -core.y : core.y, dir.z < 0.0f ? -core.z : core.z);
}

void PSColBox::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    const BUVector3 dimensions = CubeOfLongBar(halfExtents * 2.0f);
    ShiftInertia(out, BoxInertiaDiagonal(dimensions, mass), mass, offset);
}
