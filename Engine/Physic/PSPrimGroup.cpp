#include "Engine/Physic/PSPrimGroup.h"

#include "Engine/Physic/PSColModelBC.h"

void PSPrimGroup::AddPrim(PSRigidBodyPrim* prim)
{
    prim->muiGroupIndex = static_cast<uint16_t>(mPrims.size());
    prim->mpOwner = GetOwner();
    prim->muiEntityFlags = GetEntityFlags();
    prim->muiIslandTag = GetIslandTag();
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

void PSPrimGroup::SendEntityFlagsToRigidBody()
{
    for (PSRigidBodyPrim* prim : mPrims)
        prim->muiEntityFlags = GetEntityFlags();
}

void PSPrimGroup::SetIslandTag(uint16_t tag)
{
    PSCollidable::SetIslandTag(tag);
    for (PSRigidBodyPrim* prim : mPrims)
        prim->muiIslandTag = tag;
}

void PSPrimGroup::PrepareForWorld(PSRigidBody* envBody, bool precompute)
{
    if (precompute)
        PrecalcData();
    for (PSRigidBodyPrim* prim : mPrims)
        prim->AllocEnvManifold(envBody);
}

void PSPrimGroup::ReleaseEnvManifolds()
{
    for (PSRigidBodyPrim* prim : mPrims)
        prim->ReleaseEnvManifold();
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
