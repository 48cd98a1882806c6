/*
 * Answers ray queries by testing the environment first and the bodies after it, passing one
 * fraction along so that a later hit has to be nearer than the one already found. Immediate
 * queries run at once on the caller's ray. Filed rays are converted, numbered and stored under a
 * lock, then answered in filing order by a later pass that empties the table. The object and
 * body-list queries leave the environment out and start from a fraction the caller supplies.
 */
#include "Engine/Physic/PSRaycastMgrBC.h"

#include <cmath>

#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUSphere.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSCollisionMapCallbacks.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Engine/Physic/TestArcCircleCollisionOutputData.h"

namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;
// A ray against one object this short (squared) hits nothing.
constexpr float kMinObjRayLengthSq = 0.0001f;

bool FirstContact(const PSRayIntersectIn& ray)
{
    return (ray.flags & PSRayIntersectionIn::kFlagFirstContact) != 0;
}

// The environment through the world's map tree, with the callback the
// radius and the first-contact flag choose.
template <bool Radius, bool First>
bool WalkMaps(const BUAABB& box, const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction)
{
    PSRaycastCallback<Radius, First> callback(ray, out, fraction);
    gpPhysicMgrPtr->CollideCollisionMaps(box, callback);
    return callback.Hit();
}

bool TestMaps(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction)
{
    if (gpPhysicMgrPtr == nullptr)
        return false;
    BUAABB box;
    PSRequestUtils::FillRaycastVolume(box, ray.start, ray.start + ray.rayVector, ray.radius);
    // Radius and first contact are template arguments of the callback, so the run-time values must
    // pick one of four instances here. A radius of exactly 0 takes the thin form.
    const bool radius = ray.radius > 0.0f;
    if (FirstContact(ray))
        return radius ? WalkMaps<true, true>(box, ray, out, fraction) : WalkMaps<false, true>(box, ray, out, fraction);
    return radius ? WalkMaps<true, false>(box, ray, out, fraction) : WalkMaps<false, false>(box, ray, out, fraction);
}

// The environment through the body's own cache; the hit takes its map's
// material index and environment.
bool TestCache(PSColPrimCache& cache, const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction)
{
    PSEnvColMaterial* material = nullptr;
    PSEnvColTriangle* triangle = nullptr;
    BUVector3 normal;
    if (!cache.CheckRayIntersection(ray, out, fraction, material, triangle, normal))
        return false;
    // A hit without a material, or whose material has no map, leaves materialIndex and environment
    // as the caller set them.
    if (material != nullptr && material->collisionMap != nullptr) {
        out.materialIndex = material->collisionMap->GetMaterialIndex(material);
        out.environment = material->collisionMap->GetEnvironmentHandle();
    }
    out.triangle = triangle;
    return true;
}

// The segment's bounding sphere: its midpoint, half its length.
BUSphere RaySphere(const PSRayIntersectIn& ray)
{
    // A ray from (0, 0, 0) along (0, 0, 10) gives centre (0, 0, 5) and radius 5. The sweep radius
    // is not added here; the tests receive it with the ray itself.
    return BUSphere(ray.start + ray.rayVector * 0.5f, ray.rayVector.Length() * 0.5f);
}

} // namespace

PSRayIntersectIn PSRaycastMgrBC::ConvertRequest(const PSRayIntersectionIn& request)
{
    // sphereShape and requestNumber have no counterpart in the record and keep their defaults,
    // null and 0, until a test or the filing sets them.
    PSRayIntersectIn ray;
    ray.start = request.start;
    ray.rayVector = request.rayVector;
    ray.radius = request.radius;
    ray.flags = request.flags;
    ray.objectMask = request.objectMask;
    ray.environmentMask = request.environmentMask;
    ray.objectDisableMask = request.objectDisableMask;
    ray.objectExclusionMask = request.objectExclusionMask;
    ray.ignoredObject = request.ignoredObject;
    ray.environmentExclusionMask = request.environmentExclusionMask;
    ray.requester = request.requester;
    ray.userWord0 = request.userWord0;
    ray.userWord1 = request.userWord1;
    return ray;
}

PSRaycastMgrBC::PSRaycastMgrBC()
{
    GECallTrace::Record("PSRaycastMgrBC::PSRaycastMgrBC");
}

PSRaycastMgrBC::~PSRaycastMgrBC()
{
    GECallTrace::Record("PSRaycastMgrBC::~PSRaycastMgrBC");
}

uint32_t PSRaycastMgrBC::RayIntersectRequest(const PSRayIntersectionIn& request)
{
    if (request.requester == PSRayIntersectionIn::kNoObject)
        return 0;
    PSRayIntersectIn ray = ConvertRequest(request);
    // Answers run after rendering, outside any logic: name the caller now.
    if (ray.requester == GOGameObjMgrBC::kHandleCurrentLogic) {
        // When no object is found the ray is still filed, with the handle as it came.
        GOGameObj* self = PSRequestUtils::ResolveRequester(ray.requester);
        if (self != nullptr)
            ray.requester = self->GetHandle();
    }
    // The lock spans the count check, the write of the entry and the new count, so two threads
    // cannot take the same slot. With 255 rays waiting, entry 255 is filled and the count becomes
    // 256; the next request is refused.
    BUScopedLock lock(mCS);
    // A full table refuses the ray: a queued one is never overwritten.
    const int32_t n = miDelayedRayCount.load();
    if (n >= static_cast<int32_t>(kMaxDelayedRays))
        return 0;
    // Incremented before use, so the first serial is 1 and 0 stays free to mean that nothing was
    // filed. A refused ray uses up no serial.
    ray.requestNumber = ++muiRequestSerial;
    maDelayedRays[n] = ray;
    miDelayedRayCount.store(n + 1);
    return ray.requestNumber;
}

void PSRaycastMgrBC::LaunchRaycastJobs()
{
    GECallTrace::Record("PSRaycastMgrBC::LaunchRaycastJobs");
    // The count is read again after every answer, so rays filed by the
    // answers run in this pass; never past the entries filing writes.
    for (int32_t i = 0;; ++i) {
        // A copy, so that the lock is released before the ray is answered: an answer may file
        // another ray, which takes the same lock and writes to the table.
        PSRayIntersectIn ray;
        {
            BUScopedLock lock(mCS);
            const int32_t count = miDelayedRayCount.load();
            if (i >= count) {
                // Reset under the same lock as the comparison; otherwise a ray filed between the
                // two would be lost. Answered entries keep their slots until here: with two rays
                // filed and a third added by an answer, entries 0 to 2 run and i = 3 empties the
                // table.
                miDelayedRayCount.store(0);
                return;
            }
            ray = maDelayedRays[i];
        }
        PSRequestUtils::ExecuteDelayedRaycast(ray);
    }
}

RayIntersectResults_e PSRaycastMgrBC::TestRayIntersection(PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                          PSRigidBody* body) const
{
    // Leaves before out is touched, so the caller's values stay. The limit of 1e-8 is squared and
    // means a length of 1e-4.
    if (ray.rayVector.LengthSq() < kMinRayLengthSq)
        return RAY_NO_HIT;
    RayIntersectResults_e result = RAY_NO_HIT;
    float fraction = 1.0f;
    out.object = PSRayIntersectionIn::kNoObject;
    PSColSphere sphere;
    ray.sphereShape = nullptr;
    if (ray.radius > 0.0f) {
        PSRequestUtils::PlaceRaySphere(sphere, ray);
        // The sphere lives in this call's frame, so the pointer holds only during the tests and is
        // cleared again before the return.
        ray.sphereShape = &sphere;
    }
    if (ray.environmentMask != 0) {
        // Stays null without the flag or without a body, and the maps are then tested instead.
        PSColPrimCache* cache = nullptr;
        if ((ray.flags & PSRayIntersectionIn::kFlagUseRequesterCache) && body != nullptr)
            cache = body->GetRayColPrimCache(true);
        const bool hit = cache != nullptr ? TestCache(*cache, ray, out, fraction) : TestMaps(ray, out, fraction);
        if (hit)
            result = RAY_HIT_ENVIRONMENT;
    }
    // An environment hit ends a first-contact query here. Otherwise the bodies are still tested
    // against the lowered fraction: after a wall at 0.4, only a body hit below 0.4 counts.
    if (ray.objectMask != 0 && !(result != RAY_NO_HIT && FirstContact(ray)) && gpPhysicMgrPtr != nullptr &&
        gpPhysicMgrPtr->GetBroadPhase() != nullptr)
        gpPhysicMgrPtr->GetBroadPhase()->ExecuteAABBRayCast(ray, out, fraction, RaySphere(ray), result);
    out.fraction = fraction;
    // A positive dot product means the normal points along the ray. For a ray along (0, 0, 1), a
    // normal of (0, 0, 1) becomes (0, 0, -1).
    if (result != RAY_NO_HIT && out.normal.Dot(ray.rayVector) > 0.0f)
        out.normal = -out.normal;
    ray.sphereShape = nullptr;
    return result;
}

RayIntersectResults_e PSRaycastMgrBC::TestRayIntersectionVsEnvPhysics(PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                                      const BUArray<PSRigidBodyGO*>& bodies) const
{
    if (ray.objectMask == 0)
        return RAY_NO_HIT;
    const BUSphere sphere = RaySphere(ray);
    // Starts from the caller's fraction, so out must hold 1 or the fraction of an earlier hit,
    // which a body then has to beat.
    float fraction = out.fraction;
    RayIntersectResults_e result = RAY_NO_HIT;
    for (unsigned i = 0; i < bodies.GetCount(); ++i) {
        PSRigidBodyGO* body = bodies[i];
        if (!body->TestRayIntersection(ray, out, fraction, sphere, true))
            continue;
        // Each accepted hit lowers the limit for the bodies after it, so the last one accepted is
        // the nearest. A body without an owner still counts as a hit, but reports no object.
        out.fraction = fraction;
        GOGameObj* owner = body->GetOwner();
        out.object = owner != nullptr ? owner->GetHandle() : PSRayIntersectionIn::kNoObject;
        result = RAY_HIT_OBJECT;
    }
    return result;
}

RayIntersectResults_e PSRaycastMgrBC::TestRayIntersectionVsObj(const PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                               GOGameObj* object, float& fraction) const
{
    // The squared limit of 0.0001 is a length of 0.01, and a ray of exactly that length is refused
    // too.
    if (ray.rayVector.LengthSq() <= kMinObjRayLengthSq || object == nullptr || object->physicBody == nullptr ||
        ray.objectMask == 0)
        return RAY_NO_HIT;
    // fraction is the caller's variable, both limit and result, so one variable can be carried
    // over several objects to find the nearest.
    if (!object->physicBody->TestRayIntersection(ray, out, fraction, RaySphere(ray), true))
        return RAY_NO_HIT;
    out.object = object->GetHandle();
    out.fraction = fraction;
    return RAY_HIT_OBJECT;
}

bool PSRaycastMgrBC::GroundRay(const BUVector3& from, const BUVector3& direction, float length, const GO3dObj* ignored,
                               float* distance)
{
    if (gpRaycastMgrPtr == nullptr)
        return false;
    PSRayIntersectIn ray;
    ray.start = from;
    // direction should have length 1, since the distance is the hit fraction times length: 0.25 of
    // a length of 5 gives 1.25. On a miss distance is not written.
    ray.rayVector = direction * length;
    ray.environmentMask = kAllBits;
    ray.objectMask = kAllBits;
    if (ignored != nullptr)
        ray.ignoredObject = const_cast<GO3dObj*>(ignored)->GetHandle();
    PSRayIntersectOut out;
    if (gpRaycastMgrPtr->TestRayIntersection(ray, out, nullptr) == RAY_NO_HIT)
        return false;
    *distance = out.fraction * length;
    return true;
}
