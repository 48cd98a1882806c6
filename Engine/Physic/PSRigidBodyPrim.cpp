/*
 * Links ragdoll primitives into a tree and answers what the group's rays need: a start point, an
 * environment mask and a cache. Point and mask come from the first collision primitive, the cache
 * from the group.
 */
#include "Engine/Physic/PSRigidBodyPrim.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSShape.h"

BUPool<PSRigidBodyPrim, 16> PSRigidBodyPrim::sPool;

PSColPrimCache* PSRigidBodyPrim::GetRayColPrimCache(bool refill)
{
    if (mpGroup == nullptr)
        return nullptr;
    return refill ? &mpGroup->GetColPrimCache(true) : &mpGroup->ColPrimCache();
}

void PSRigidBodyPrim::AddChild(PSRigidBodyPrim* child)
{
    BU_ASSERT(child != this && child->mpParent == nullptr, "a primitive hangs under one parent");
    // The parent is set only when the array took the child, so the links in both directions always
    // agree.
    if (PSArrayAppend(mChildren, child))
        child->mpParent = this;
}

BUVector3 PSRigidBodyPrim::GetRayPoint() const
{
    const PSObjColPrim* first = mpColModel != nullptr ? mpColModel->GetPrim(0) : nullptr;
    // Without a shape to ask, the body's own matrix gives the point.
    if (first == nullptr || first->shape == nullptr)
        return mWorld.GetRow(BUMatrix::kTranslationRow);
    return first->shape->worldTransform.GetRow(BUMatrix::kTranslationRow);
}

uint32_t PSRigidBodyPrim::GetRayEnvMask() const
{
    const PSObjColPrim* first = mpColModel != nullptr ? mpColModel->GetPrim(0) : nullptr;
    return first != nullptr ? first->typeMask : 0;
}
