/*
 * Pairs the enabled primitives of two models and hands each pair that passes the filters to the
 * shapes' contact test, with one manifold for all. SetPrimitives has to come first, as it stores
 * the array that the pair test walks. The combined masks are a snapshot from that call, while the
 * pair test reads the flags and masks afresh.
 */
#include "Engine/Physic/PSColModelStandIn.h"

#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSShape.h"

namespace {

bool Enabled(const PSObjColPrim* prim)
{
    return prim != nullptr && prim->shape != nullptr && (prim->primFlags & PSObjColPrim::kFlagEnabled);
}

// A primitive whose no-response mask meets the other's collision mask only touches it.
bool HasResponse(const PSObjColPrim& a, const PSObjColPrim& b)
{
    return !(a.noResponseMask & b.collisionMask) && !(b.noResponseMask & a.collisionMask);
}

} // namespace

void PSColModelBC::SetPrimitives(PSObjColPrim** prims, unsigned count)
{
    // Only the pointer is kept, so the array must stay alive while the model uses it.
    mppPrims = prims;
    muiPrimCount = count;
    anyObjColMask = 0;
    // All ones is the neutral start for an intersection, and stays when nothing is enabled.
    commonExcludeBits = ~0u;
    for (unsigned i = 0; i < count; ++i) {
        if (!Enabled(prims[i]))
            continue;
        anyObjColMask |= prims[i]->collisionMask;
        commonExcludeBits &= prims[i]->groupMask;
    }
}

void PSColModelBC::CheckRBObjCol(PSColModelBC& other, PSManifold* manifold)
{
    for (unsigned i = 0; i < muiPrimCount; ++i) {
        PSObjColPrim* a = mppPrims[i];
        if (!Enabled(a))
            continue;
        for (unsigned j = 0; j < other.muiPrimCount; ++j) {
            PSObjColPrim* b = other.mppPrims[j];
            if (!Enabled(b) || !(a->collisionMask & b->collisionMask) || (a->groupMask & b->groupMask))
                continue;
            PSCheckColPrimVsPrim info;
            info.manifold = manifold;
            info.primIndexA = i;
            info.primIndexB = j;
            info.contactResponse = HasResponse(*a, *b);
            a->shape->CheckCollisionRB(b->shape, info);
        }
    }
}
