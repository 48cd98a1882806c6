// Contacts dropped after game code changed a primitive's flags or masks, so
// that the solver does not keep pushing on contacts the primitive would no
// longer make.
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSOverlappingPairCache.h"
#include "Engine/Physic/PSPair.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

PSObjColPrim* PrimAt(const PSRigidBody* body, uint32_t index)
{
    if (body == nullptr || body->mpColModel == nullptr || index >= body->mpColModel->GetCount())
        return nullptr;
    return body->mpColModel->GetPrim(index);
}

// The contacts a primitive may still have with other: it takes part, their
// collision masks meet, their group masks do not, and neither ignores the
// other's collision mask.
bool StillCollide(const PSObjColPrim& prim, const PSObjColPrim* other)
{
    if (!(prim.primFlags & PSObjColPrim::kFlagEnabled) || other == nullptr)
        return false;
    return (prim.collisionMask & other->collisionMask) != 0 && (prim.groupMask & other->groupMask) == 0 &&
           (prim.noResponseMask & other->collisionMask) == 0 && (other->noResponseMask & prim.collisionMask) == 0;
}

// The points of prim (at index on whichever side uses it) that it may no
// longer have with the primitive on the other side.
void RefreshPairManifold(PSManifold& manifold, uint32_t index, const PSObjColPrim& prim)
{
    const bool onA = PrimAt(manifold.GetBody0(), index) == &prim;
    if (!onA && PrimAt(manifold.GetBody1(), index) != &prim)
        return;
    const PSRigidBody* other = onA ? manifold.GetBody1() : manifold.GetBody0();
    for (uint32_t i = manifold.GetNumContacts(); i-- > 0;) {
        const PSManifoldPoint& point = manifold.GetContactPoint(i);
        if ((onA ? point.primIndexA : point.primIndexB) != index)
            continue;
        if (!StillCollide(prim, PrimAt(other, onA ? point.primIndexB : point.primIndexA)))
            manifold.RemoveContactPoint(i);
    }
}

} // namespace

void PSBroadPhaseMgr::RefreshPhysicManifolds(PSBroadPhaseHandle* handle, uint32_t index, const PSObjColPrim* prim) const
{
    if (handle == nullptr || prim == nullptr || mpPairCache == nullptr)
        return;
    for (uint32_t p = 0; p < mpPairCache->GetCount(); ++p) {
        const PSPair& pair = *mpPairCache->GetPair(p);
        if (pair.mpHandle0 != handle && pair.mpHandle1 != handle)
            continue;
        for (uint32_t m = 0; m < pair.GetManifoldCount(); ++m)
            RefreshPairManifold(*pair.GetManifold(m), index, *prim);
    }
    if (handle->client == nullptr)
        return;
    for (unsigned b = 0; PSRigidBody* body = handle->client->GetRigidBody(b); ++b) {
        for (PSManifold* manifold : body->mpEnvManifolds) {
            if (manifold != nullptr)
                manifold->RefreshEnvCache(index);
        }
    }
}
