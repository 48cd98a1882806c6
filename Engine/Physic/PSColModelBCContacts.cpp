// The contact passes of a collision model: its primitives against the
// cached environment into the body's direction manifolds, and against
// another model's primitives into a pair manifold.
#include <algorithm>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSColTestContactInfo.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColPrim.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"

namespace {

// A surface the primitive's environment mask selects and that is switched on.
bool SurfaceSelected(const PSObjColPrim& prim, const PSEnvColAttrib& attrib)
{
    // The test needs only one shared bit, so a primitive whose type mask is zero selects no
    // surface at all.
    return (attrib.collisionFlags & prim.typeMask) != 0 && (attrib.flags & PSEnvColAttrib::kFlagCollisionOff) == 0;
}

// Neither primitive's no-response mask meets the other's collision mask.
bool HasPairResponse(const PSObjColPrim& a, const PSObjColPrim& b)
{
    // Both directions are checked, so the answer is the same whichever primitive comes first. With
    // a.noResponseMask 0x4 and b.collisionMask 0x6 the shared bit 0x4 takes the response away. The
    // pair is still tested; only its contactResponse turns false.
    return !(a.noResponseMask & b.collisionMask) && !(b.noResponseMask & a.collisionMask);
}

} // namespace

// One environment contact: normal from the environment towards the body,
// signed depth, the point on the environment, and what it touched.
struct PSColModelBC::EnvContact {
    BUVector3 normal;
    // Negative when the body has sunk in: position + normal * depth is the point on the body, so
    // normal (0, 1, 0), depth -0.02 and a position at height 0 give a body point at height -0.02.
    float depth;
    BUVector3 position;
    // The plane normal of a triangle; for an environment primitive simply the contact normal
    // again.
    BUVector3 surfaceNormal;
    // Null when the contact came from an environment primitive.
    PSEnvColTriangle* triangle;
    PSEnvColMaterial* material;
};

// Runs each active primitive first against the cached triangles, then against the cached
// primitives. Both passes hand their contacts to TakeEnvContact, whose false result travels back
// up here and ends the whole test.
void PSColModelBC::CheckRBEnvCol(PSColPrimCache& cache, PSRigidBody& body)
{
    // An invalid cache must not be walked: its counts may hold the invalid marker rather than a
    // number of entries.
    if (!body.HasEnvManifolds() || !cache.IsValid())
        return;
    // activeMask has 32 bits, and a shift by 32 or more would be undefined.
    const unsigned addressable = std::min(primCount, kMaxActivePrims);
    for (unsigned i = 0; i < addressable; ++i) {
        const PSObjColPrim& prim = prims[i];
        if (!(activeMask & (1u << i)) || prim.typeMask == 0 || prim.shape == nullptr)
            continue;
        // The order matters: once the triangle pass reports the body as removed, the primitive
        // pass is not started.
        if (!TestTriangles(i, cache, body) || !TestEnvPrims(i, cache, body))
            return;
    }
}

bool PSColModelBC::TestTriangles(unsigned index, PSColPrimCache& cache, PSRigidBody& body) const
{
    const PSObjColPrim& prim = prims[index];
    const float threshold = body.GetEnvContactThreshold();
    // One buffer serves all triangles in turn, so its contacts must be taken before the next
    // triangle is tested. The count is clamped below so that reading stays inside the array.
    PSColTestContactInfo records[PSShape::kMaxEnvContacts];
    for (uint32_t t = 0; t < cache.triangleCount; ++t) {
        PSEnvColTriangle* triangle = cache.triangles[t];
        if (!SurfaceSelected(prim, *triangle->attrib))
            continue;
        const unsigned found =
            std::min(prim.shape->CheckEnvColRB(triangle, threshold, records), PSShape::kMaxEnvContacts);
        for (unsigned r = 0; r < found; ++r) {
            const EnvContact contact{
                records[r].normal, records[r].depth, records[r].position, triangle->data.plane.mNormal,
                triangle,          triangle->attrib};
            if (!TakeEnvContact(index, contact, body))
                return false;
        }
    }
    return true;
}

// Each environment primitive is tested into a scratch manifold whose raw
// points are then sorted into the direction manifolds.
bool PSColModelBC::TestEnvPrims(unsigned index, PSColPrimCache& cache, PSRigidBody& body) const
{
    const PSObjColPrim& prim = prims[index];
    // The cache lists its plain primitives first and the placed instance copies after them.
    const uint32_t total = cache.plainCount + cache.instanceCount;
    for (uint32_t k = 0; k < total; ++k) {
        PSEnvColPrim& envPrim = *cache.prims[k];
        if (envPrim.shape == nullptr || !SurfaceSelected(prim, *envPrim.attrib))
            continue;
        // A copy starts with only its placement set, so its remaining shape data must be worked
        // out before the narrow phase. The index is relative to the copies: with plainCount 3, k =
        // 5 is copy 2. Doing this after the filter spares the copies that are skipped.
        if (k >= cache.plainCount)
            cache.PrepareInstanceCopy(k - cache.plainCount);
        // A fresh manifold for each primitive keeps the points of different materials apart.
        PSManifold scratch;
        scratch.SetBodies(&body, body.GetEnvBody());
        scratch.SetContactBreakingThreshold(body.GetEnvContactThreshold());
        PSCheckColPrimVsPrim record;
        record.manifold = &scratch;
        record.primIndexA = PSManifold::kRawContact;
        record.primIndexB = PSManifold::kRawContact;
        record.contactResponse = true;
        if (!prim.shape->CheckCollisionRB(envPrim.shape, record))
            continue;
        for (uint32_t p = 0; p < scratch.GetNumContacts(); ++p) {
            const PSManifoldPoint& point = scratch.GetContactPoint(p);
            // The raw point's localPointB is used as a world position here; TakeEnvContact derives
            // the body point from it.
            const EnvContact contact{point.normal, point.distance, point.localPointB,
                                     point.normal, nullptr,        envPrim.attrib};
            if (!TakeEnvContact(index, contact, body))
                return false;
        }
    }
    return true;
}

// A direction's manifold is made only for a contact it keeps.
bool PSColModelBC::TakeEnvContact(unsigned index, const EnvContact& contact, PSRigidBody& owner) const
{
    const PSObjColPrim& prim = prims[index];
    PSRigidBody* body = &owner;
    const BUVector3 bodyPoint = contact.position + contact.normal * contact.depth;
    BUVector3 local;
    body->mInvWorld.TransformPoint(local, bodyPoint);
    const unsigned direction = DirectionManifold(contact.normal);
    PSManifold* manifold = body->mpEnvManifolds[direction];
    const bool response = prim.HasContactResponse(contact.material);
    // A responding contact is reported only while its direction has no points yet, so a body at
    // rest does not send a message on each pass. A contact without response never enters a
    // manifold here and is reported every time.
    if (!response || manifold == nullptr || manifold->GetNumContacts() == 0) {
        if ((prim.primFlags & PSObjColPrim::kFlagReportEnvContacts) && body->mpOwner != nullptr) {
            PhysicPrimCollisionWithEnv_MsgData message{contact.normal,
                                                       PSManifoldMgr::GetPrimitiveId(body, index),
                                                       contact.material->collisionFlags,
                                                       contact.material->materialNumber,
                                                       contact.surfaceNormal,
                                                       contact.position};
            body->mpOwner->SendMessage(PhysicPrimCollisionWithEnv_MsgData::kMsgId, &message);
            // A handler that removed the body ends its environment test.
            if (body->muiPhysicFlags & PSRigidBody::kPhysicStatic)
                return false;
        }
        if (!response)
            return true;
    }
    // Taken only now, after contacts without response have left, so that they use up no manifold.
    if (manifold == nullptr)
        manifold = body->TakeEnvManifold(direction);
    if (manifold == nullptr)
        return true;
    PSManifoldPoint* point = manifold->GetNewEnvContactPoint(local, contact.normal, contact.depth);
    if (point == nullptr)
        return true;
    // Only the A side is in body space. The environment side keeps its world position in both
    // localPointB and worldPointB.
    point->localPointA = local;
    point->localPointB = contact.position;
    point->worldPointB = contact.position;
    point->worldPointA = bodyPoint;
    point->normal = contact.normal;
    point->distance = contact.depth;
    point->combinedFriction = manifold->CalculateCombinedFriction(contact.material);
    point->combinedRestitution = manifold->CalculateCombinedRestitution(contact.material);
    point->primIndexA = static_cast<uint16_t>(index);
    point->primIndexB = PSManifoldPoint::kNoPrimitive;
    point->triangle = contact.triangle;
    point->material = contact.material;
    // Zeroed so that no friction directions from an earlier use of this point remain.
    point->lateralFrictionDir1 = BUVector3(0.0f, 0.0f, 0.0f);
    point->lateralFrictionDir2 = BUVector3(0.0f, 0.0f, 0.0f);
    return true;
}

// Filters each pair by the primitives' own masks and lets the shapes write their contacts through
// the record, so the result of the shape test is not needed.
void PSColModelBC::CheckRBObjCol(PSColModelBC& other, PSManifold* manifold)
{
    for (unsigned i = 0; i < std::min(primCount, kMaxActivePrims); ++i) {
        for (unsigned j = 0; j < std::min(other.primCount, kMaxActivePrims); ++j) {
            if (!(activeMask & (1u << i)) || !(other.activeMask & (1u << j)))
                continue;
            PSObjColPrim& a = prims[i];
            PSObjColPrim& b = other.prims[j];
            // A shared collision bit is required and a shared group bit forbids the pair:
            // collision masks 0x3 and 0x2 meet in 0x2, but group masks 0x1 and 0x1 would still
            // exclude it.
            if (a.shape == nullptr || b.shape == nullptr || !(a.collisionMask & b.collisionMask) ||
                (a.groupMask & b.groupMask))
                continue;
            PSCheckColPrimVsPrim record;
            record.manifold = manifold;
            record.primIndexA = i;
            record.primIndexB = j;
            record.contactResponse = HasPairResponse(a, b);
            a.shape->CheckCollisionRB(b.shape, record);
        }
    }
}
