/*
 * Holds what the convex shapes share: choosing the pair test, support points with margin, and
 * inertia and extent formulas. CheckConvexPair decides which shape runs the test and records a
 * change of roles in info.swapped, then CheckOrderedPair casts both shapes to their classes. The
 * remaining helpers are pure calculations, apart from the support point, which asks the derived
 * shape for its core and margin.
 */
#include "Engine/Physic/PSConvexPrim.h"

#include <cmath>

#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"

namespace {

// Below this squared length the full support direction is replaced.
constexpr float kZeroSupportDirectionSq = 1.4210855e-14f;
// 1/12 in single precision.
constexpr float kBoxInertiaFactor = 0.083333336f;

// first's kind is not above second's; both are spheres, swept spheres or boxes.
bool CheckOrderedPair(PSShape* first, PSShape* second, PSCheckColPrimVsPrim& info)
{
    if (first->GetKind() == COLPRIM_SPHERE) {
        auto* sphere = static_cast<PSColSphere*>(first);
        switch (second->GetKind()) {
        case COLPRIM_SPHERE:
            return sphere->CheckCollisionRB(static_cast<PSColSphere*>(second), info);
        case COLPRIM_SWEPT_SPHERE:
            return sphere->CheckCollisionRB(static_cast<PSColSweptSphere*>(second), info);
        default:
            return sphere->CheckCollisionRB(static_cast<PSColBox*>(second), info);
        }
    }
    if (first->GetKind() == COLPRIM_SWEPT_SPHERE) {
        auto* capsule = static_cast<PSColSweptSphere*>(first);
        if (second->GetKind() == COLPRIM_SWEPT_SPHERE)
            return capsule->CheckCollisionRB(static_cast<PSColSweptSphere*>(second), info);
        return capsule->CheckCollisionRB(static_cast<PSColBox*>(second), info);
    }
    return static_cast<PSColBox*>(first)->CheckCollisionRB(static_cast<PSColBox*>(second), info);
}

} // namespace

// swapped is set only when other runs the test; otherwise it keeps the value the caller gave it.
// Two shapes of equal kind stay in the order given.
bool PSConvexPrim::CheckConvexPair(PSConvexPrim* receiver, PSShape* other, PSCheckColPrimVsPrim& info)
{
    const CMColPrimTypes_e otherKind = other->GetKind();
    if (otherKind == COLPRIM_CONVEX_HULL) {
        info.swapped = true;
        return static_cast<PSColConvexHull*>(other)->CheckCollisionRB(receiver, receiver->worldTransform, info);
    }
    // This bound also keeps the default branches of CheckOrderedPair valid, since they cast
    // whatever is left to a box.
    if (otherKind > COLPRIM_BOX)
        return false;
    if (otherKind < receiver->GetKind()) {
        info.swapped = true;
        return CheckOrderedPair(other, receiver, info);
    }
    return CheckOrderedPair(receiver, other, info);
}

// The core point and the margin must use the same unit direction. A core point at x = 1 with
// margin 0.04 and dir (2, 0, 0) gives x = 1.04.
BUVector3 PSConvexPrim::GetSupportVertexNonVirtual(const BUVector3& dir) const
{
    const BUVector3 n = MarginDirection(dir);
    return GetSupportVertexWithoutMargin(n) + n * GetMargin();
}

BUVector3 PSConvexPrim::MarginDirection(const BUVector3& dir)
{
    // The replacement is not unit length either, so it goes through the same scaling below.
    const BUVector3 n = dir.LengthSq() < kZeroSupportDirectionSq ? BUVector3(-1.0f, -1.0f, -1.0f) : dir;
    return n * (1.0f / n.Length());
}

BUVector3 PSConvexPrim::SupportDirection(const BUVector3& dir)
{
    // The limit is on the squared length, so directions shorter than 0.01 are replaced.
    if (dir.LengthSq() < kTinyDirectionSq)
        return BUVector3(1.0f, 0.0f, 0.0f);
    return dir * (1.0f / dir.Length());
}

// Each added term is a product of two offset components, so the sign of offset does not matter.
// Mass 2 and offset (1, 1, 0) add 2, 2 and 4 to the diagonal and set the xy terms to -2.
void PSConvexPrim::ShiftInertia(BUMatrix3& out, const BUVector3& diagonal, float mass, const BUVector3& offset)
{
    const BUVector3& r = offset;
    out.m[0][0] = diagonal.x + mass * (r.y * r.y + r.z * r.z);
    out.m[1][1] = diagonal.y + mass * (r.z * r.z + r.x * r.x);
    out.m[2][2] = diagonal.z + mass * (r.x * r.x + r.y * r.y);
    out.m[0][1] = out.m[1][0] = -mass * r.x * r.y;
    out.m[1][2] = out.m[2][1] = -mass * r.y * r.z;
    out.m[2][0] = out.m[0][2] = -mass * r.z * r.x;
}

// Mass 12 and dimensions (1, 2, 3) give k = 1 and the diagonal (13, 10, 5).
BUVector3 PSConvexPrim::BoxInertiaDiagonal(const BUVector3& d, float mass)
{
    const float k = kBoxInertiaFactor * mass;
    return BUVector3(k * (d.y * d.y + d.z * d.z), k * (d.x * d.x + d.z * d.z), k * (d.x * d.x + d.y * d.y));
}

// Row j of m is where the shape's axis j points. Absolute values make the three contributions add
// up whatever the rotation: a quarter turn about z takes (1, 2, 3) to (2, 1, 3).
BUVector3 PSConvexPrim::RotatedExtents(const BUMatrix& m, const BUVector3& h)
{
    BUVector3 e;
    float* out[3] = {&e.x, &e.y, &e.z};
    for (int i = 0; i < 3; ++i)
        *out[i] = std::fabs(m.m[0][i]) * h.x + std::fabs(m.m[1][i]) * h.y + std::fabs(m.m[2][i]) * h.z;
    return e;
}
