// The mass set-up of a game object's body: its centre of mass and inertia
// tensor from the primitives of its collision model.
#include <cstring>

#include "BaseUtils/Math/BUFrame.h"
#include "Engine/Physic/CMColPrimTypes.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSRigidBodyGO.h"

namespace {

// The tensor of one shape for mass m about a point at offset from its
// centre; false for a shape that carries no inertia.
bool ShapeInertia(const PSShape& shape, BUMatrix3& out, float m, const BUVector3& offset)
{
    switch (shape.GetKind()) {
    case COLPRIM_SPHERE:
        static_cast<const PSColSphere&>(shape).CalculateInertiaTensor(out, m, offset);
        return true;
    case COLPRIM_SWEPT_SPHERE:
        static_cast<const PSColSweptSphere&>(shape).CalculateInertiaTensor(out, m, offset);
        return true;
    case COLPRIM_BOX:
        static_cast<const PSColBox&>(shape).CalculateInertiaTensor(out, m, offset);
        return true;
    case COLPRIM_CONVEX_HULL:
        static_cast<const PSColConvexHull&>(shape).CalculateInertiaTensor(out, m, offset);
        return true;
    default:
        return false;
    }
}

} // namespace

// The shape's own centre, placed by the primitive's local matrix and, for a
// primitive on a bone, moved by the bone's offset.
BUVector3 PSRigidBodyGO::PrimCentre(const PSObjColPrim& prim)
{
    BUVector3 centre = prim.centerOfMass + prim.localTransform.GetRow(BUMatrix::kTranslationRow);
    if (prim.frameIndex != PSObjColPrim::kNoFrameIndex && prim.frame != nullptr)
        centre += prim.frame->mWorld.GetRow(BUMatrix::kTranslationRow);
    return centre;
}

void PSRigidBodyGO::FetchCenterOfMass(BUVector3& world, BUVector3& local)
{
    const uint32_t known = kPhysicUserCenterOfMass | kPhysicCenterOfMassComputed;
    if (!(muiPhysicFlags & known) && mpColModel != nullptr) {
        BUVector3 weighted(0.0f, 0.0f, 0.0f);
        float total = 0.0f;
        for (unsigned i = 0; i < mpColModel->GetCount(); ++i) {
            const PSObjColPrim& prim = *mpColModel->GetPrim(i);
            if (!CarriesMass(prim))
                continue;
            weighted += PrimCentre(prim) * prim.mass;
            total += prim.mass;
        }
        // Massless primitives leave the centre where it was.
        if (total > 0.0f)
            mLocalCenterOfMass = weighted * (1.0f / total);
        muiPhysicFlags |= kPhysicCenterOfMassComputed;
    }
    PSRigidBody::FetchCenterOfMass(world, local);
}

void PSRigidBodyGO::CalculateInertiaTensor()
{
    ++muiInertiaCount;
    std::memset(&mLocalInertia, 0, sizeof mLocalInertia);
    std::memset(&mInvLocalInertia, 0, sizeof mInvLocalInertia);
    if (!(muiPhysicFlags & kPhysicRotationalInertia) || mpColModel == nullptr) {
        std::memset(&mInvWorldInertia, 0, sizeof mInvWorldInertia);
        return;
    }
    for (unsigned i = 0; i < mpColModel->GetCount(); ++i) {
        const PSObjColPrim& prim = *mpColModel->GetPrim(i);
        BUMatrix3 tensor;
        if (!CarriesMass(prim) || !ShapeInertia(*prim.shape, tensor, prim.mass, PrimCentre(prim) - mLocalCenterOfMass))
            continue;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mLocalInertia.m[r][c] += tensor.m[r][c];
    }
    mLocalInertia.Invert(mInvLocalInertia);
}
