/*
 * Handles one manifold between the module's own body and another object's body by sending the
 * owner's logic a message. The answer refuses, marks one side as fixed through the flags, or gives
 * the fraction of approach speed and overlap to take away. Velocities are changed in place, and
 * then only the other body is shifted.
 */
#include "Engine/Physic/PSCollisionDamper.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSRigidBodyGO.h"

namespace {

// The body's own primitive cache holds its whole bounding sphere.
bool CacheEnclosesBody(PSRigidBody& body)
{
    const PSColPrimCache* cache = body.GetRayColPrimCache(false);
    if (cache == nullptr || !cache->IsValid() || body.mpColModel == nullptr)
        return false;
    // One sphere lies inside another when the centres are no further apart than the difference of
    // the radii. Radii 5 and 2 leave a room of 3, so centres 2.5 apart pass (9 against 6.25). The
    // sign is tested first because squaring would hide a negative room.
    const float room = cache->sphereRadius - body.mpColModel->boundRadius;
    return room >= 0.0f && room * room >= (cache->sphereCentre - body.mpColModel->boundCentre).LengthSq();
}

void Translate(PSRigidBody& body, const BUVector3& v)
{
    if (body.mKind == PSRigidBody::kKindGameObjBody)
        static_cast<PSRigidBodyGO&>(body).Translate(v);
}

}  // namespace

void PSCollisionDamper::PushOut(PSRigidBody& other, const BUVector3& push)
{
    if (push.LengthSq() < kEpsilon) {
        Translate(other, push);
        return;
    }
    if (gpRaycastMgrPtr == nullptr || other.mpColModel == nullptr)
        return;
    PSRayIntersectIn ray;
    ray.start = other.GetPosition();
    ray.rayVector = push;
    ray.flags = PSRayIntersectionIn::kFlagFirstContact | PSRayIntersectionIn::kFlagFlaggedBodiesOnly |
                PSRayIntersectionIn::kFlagUseRequesterCache;
    ray.objectMask = other.mpColModel->anyObjColMask;
    ray.environmentMask = other.mpColModel->anyEnvColMask;
    ray.ignoredObject = other.mpOwner->GetHandle();
    ray.requester = ray.ignoredObject;
    const bool ownCache = CacheEnclosesBody(other);
    // A cache that does not cover the whole body could miss obstacles, so both the flag and the
    // body are withheld.
    if (!ownCache)
        ray.flags &= ~PSRayIntersectionIn::kFlagUseRequesterCache;
    PSRayIntersectOut out;
    if (gpRaycastMgrPtr->TestRayIntersection(ray, out, ownCache ? &other : nullptr) == RAY_NO_HIT)
        Translate(other, push);
}

int PSCollisionDamper::Update(PSManifold* manifold, float, unsigned& flags)
{
    PSRigidBody* bodyA = manifold->GetBody0();
    PSRigidBody* bodyB = manifold->GetBody1();
    GOGameObj* logic = GetOwner()->mpOwner;
    if (bodyB->mpOwner == nullptr || manifold->GetNumContacts() == 0 || logic == nullptr)
        return 0;
    const uint32_t best = manifold->GetBestContactPoint(GetOwner()->mWorld.GetRow(2));
    const PSManifoldPoint& point = manifold->GetContactPoint(best);
    const bool ownIsA = logic == bodyA->mpOwner;
    PSRigidBody& own = ownIsA ? *bodyA : *bodyB;
    PSRigidBody& other = ownIsA ? *bodyB : *bodyA;
    // Turned so that n points from the other body towards the own one, whichever is body A.
    const BUVector3 n = ownIsA ? point.normal : -point.normal;
    if (own.IsStatic() || other.IsStatic())
        return 0;

    PSDamper_Update_MsgData message;
    message.ownerA = bodyA->mpOwner != nullptr ? bodyA->mpOwner->GetHandle() : kNoGameObjHandle;
    message.ownerB = bodyB->mpOwner->GetHandle();
    logic->SendMessage(PSDamper_Update_MsgData::kMsgId, &message);
    if (message.result == 0)
        return 0;
    const float k = message.factor;
    if (k == kMarkOnlyFactor) {
        // A non-zero side fixes the own body, zero the other one.
        flags |= ownIsA == (message.side != 0) ? kFixedA : kFixedB;
        return 0;
    }
    // With -4 along n and k 0.5, half is removed and -2 remains.
    const float ownApproach = own.mLinearVelocity.Dot(n);
    if (ownApproach < kEpsilon)
        own.mLinearVelocity -= n * (ownApproach * k);
    const float otherApproach = other.mLinearVelocity.Dot(n);
    if (otherApproach > kEpsilon)
        other.mLinearVelocity -= n * (otherApproach * k);
    // Distance -0.2 with k 0.5 pushes by 0.1 against n, away from the own body.
    if (point.distance < 0.0f)
        PushOut(other, n * (point.distance * k));
    return 1;
}
