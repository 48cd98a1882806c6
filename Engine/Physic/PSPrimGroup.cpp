#include "Engine/Physic/PSPrimGroup.h"

#include "Engine/Physic/PSColModelStandIn.h"

void PSPrimGroup::AddPrim(PSRigidBodyPrim* prim)
{
    prim->muiGroupIndex = static_cast<uint16_t>(mPrims.size());
    prim->mpOwner = GetOwner();
    mPrims.push_back(prim);
}

void PSPrimGroup::DeletePrims()
{
    for (PSRigidBodyPrim* prim : mPrims)
        delete prim;
    mPrims.clear();
}

void PSPrimGroup::SetOwner(GOGameObj* owner)
{
    PSCollidable::SetOwner(owner);
    for (PSRigidBodyPrim* prim : mPrims)
        prim->mpOwner = owner;
}

bool PSPrimGroup::IsActive() const
{
    for (const PSRigidBodyPrim* prim : mPrims) {
        if (prim->mActivationState != PSBody::kStateSleeping && prim->mActivationState != PSBody::kStateOutside)
            return true;
    }
    return false;
}

uint32_t PSPrimGroup::GetCollisionFlagsObj() const
{
    uint32_t flags = 0;
    for (const PSRigidBodyPrim* prim : mPrims)
        flags |= prim->mpColModel != nullptr ? prim->mpColModel->anyObjColMask : 0;
    return flags;
}

uint32_t PSPrimGroup::GetDisableCollisionFlags() const
{
    uint32_t flags = ~0u;
    for (const PSRigidBodyPrim* prim : mPrims)
        flags &= prim->mpColModel != nullptr ? prim->mpColModel->commonExcludeBits : 0;
    return mPrims.empty() ? 0 : flags;
}
