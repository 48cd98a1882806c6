#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

bool IsBodyOf(PSCollidable& collidable, const PSRigidBody* body)
{
    for (unsigned k = 0; PSRigidBody* own = collidable.GetRigidBody(k); ++k) {
        if (own == body)
            return true;
    }
    return false;
}

// Whether the pair of primitives is still tested and answered as before.
bool StillCollides(const PSObjColPrim& prim, const PSObjColPrim* other)
{
    return other != nullptr && (prim.primFlags & PSObjColPrim::kFlagEnabled) &&
           (prim.collisionMask & other->collisionMask) && !(prim.groupMask & other->groupMask) &&
           !(prim.noResponseMask & other->collisionMask) && !(other->noResponseMask & prim.collisionMask);
}

void RefreshPairManifold(PSCollidable& collidable, PSManifold& manifold, uint32_t index, const PSObjColPrim& prim)
{
    const bool ownIsBody0 = IsBodyOf(collidable, manifold.GetBody0());
    const PSRigidBody* other = ownIsBody0 ? manifold.GetBody1() : manifold.GetBody0();
    const PSColModelBC* otherModel = other != nullptr ? other->mpColModel : nullptr;
    for (uint32_t i = manifold.GetNumContacts(); i-- > 0;) {
        const PSManifoldPoint& point = manifold.GetContactPoint(i);
        if ((ownIsBody0 ? point.primIndexA : point.primIndexB) != index)
            continue;
        const uint32_t otherIndex = ownIsBody0 ? point.primIndexB : point.primIndexA;
        if (!StillCollides(prim, otherModel != nullptr ? otherModel->GetPrim(otherIndex) : nullptr))
            manifold.RemoveContactPoint(i);
    }
}

} // namespace

void PSBroadPhaseMgr::RefreshPhysicManifolds(PSBroadPhaseHandle* handle, uint32_t index, const PSObjColPrim* prim) const
{
    if (handle == nullptr || handle->client == nullptr || prim == nullptr)
        return;
    PSCollidable& collidable = *handle->client;
    BUArray<PSPair*>& pairs = collidable.GetPairs();
    for (uint32_t p = 0; p < pairs.GetCount(); ++p) {
        for (uint32_t m = 0; m < pairs[p]->GetManifoldCount(); ++m)
            RefreshPairManifold(collidable, *pairs[p]->GetManifold(m), index, *prim);
    }
    for (unsigned k = 0; PSRigidBody* body = collidable.GetRigidBody(k); ++k) {
        for (PSManifold* manifold : body->mpEnvManifolds) {
            if (manifold != nullptr)
                manifold->RefreshEnvCache(index);
        }
    }
}
