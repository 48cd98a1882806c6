// The physics queries of game code: winds, immediate, delayed and per-object
// rays, sphere and arc casts, the environment triangles around a body or
// inside a view, and the primitive caches game code places itself.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSEnvColPrim.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSGetPrimInView.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRayIntersectionVsGOIn.h"
#include "Engine/Physic/PSRayIntersectionVsGOOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Engine/Physic/TestArcCircleCollisionOutputData.h"

namespace {

// Passed as the mask when a persistent cache is refreshed, so no bit is left out of it.
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Hands out the address of a manager that belongs to the physics manager, so callers must not
// delete it. Null stands for "no physics manager", and the wind functions below turn that into
// doing nothing.
PSWindMgr* WindMgr()
{
    return gpPhysicMgrPtr != nullptr ? &gpPhysicMgrPtr->GetWindMgr() : nullptr;
}

PSWind* FindWind(unsigned int wind)
{
    PSWindMgr* winds = WindMgr();
    return winds != nullptr ? winds->GetWind(wind) : nullptr;
}

// New parameters go through the wind's setter, whereas the getter copies the stored structure
// directly. Keep writes on the setter so that it sees each change.
void SetGlobalWindParams(const PSWindParams& params)
{
    if (PSWindMgr* winds = WindMgr())
        winds->GetGlobalWind().SetWindParams(params);
}

// Without a physics manager params keeps the values it came in with.
void GetGlobalWindParams(PSWindParams& params)
{
    if (PSWindMgr* winds = WindMgr())
        params = winds->GetGlobalWind().mParams;
}

void PauseGlobalWind(bool paused)
{
    // Only the frozen flag changes, so the wind's parameters are still there when it is resumed.
    if (PSWindMgr* winds = WindMgr())
        winds->GetGlobalWind().mbFrozen = paused;
}

unsigned int WindCreate(const PSWindParams& params)
{
    PSWindMgr* winds = WindMgr();
    // The identifier returned here is what the other wind functions expect. kNoIdentifier is the
    // answer when there is no manager to create a wind.
    return winds != nullptr ? winds->CreateWind(params) : PSWind::kNoIdentifier;
}

void WindRemove(unsigned int wind)
{
    if (PSWindMgr* winds = WindMgr())
        winds->RemoveWind(wind);
}

void WindParamsSet(unsigned int wind, const PSWindParams& params)
{
    if (PSWind* found = FindWind(wind))
        found->SetWindParams(params);
}

void WindParamsGet(unsigned int wind, PSWindParams& params)
{
    // An identifier that matches no wind leaves params unchanged, so the caller gets no other sign
    // of the failure.
    if (const PSWind* found = FindWind(wind))
        params = found->mParams;
}

void WindPause(unsigned int wind, bool paused)
{
    if (PSWind* found = FindWind(wind))
        found->mbFrozen = paused;
}

// The physics body of the first object a plain handle names, or null.
PSRigidBodyGO* BodyOf(GameObjHandle handle, GetObjParams* params)
{
    // Only the first object is considered. If it has no body the answer is null, even when the
    // handle names further objects that have one.
    GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, params, GAMEOBJ_ALL);
    return object != nullptr ? object->physicBody : nullptr;
}

// A miss writes only the object and the hit byte.
unsigned int RayIntersect(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
{
    // Counted before the manager is checked, so the ray counter includes requests that could not
    // be cast.
    GLAPIPhysic::CountRay();
    RayIntersectResults_e result = RAY_NO_HIT;
    PSRayIntersectIn ray = PSRaycastMgrBC::ConvertRequest(in);
    PSRayIntersectOut hit;
    if (gpRaycastMgrPtr != nullptr) {
        const bool useRequester = (in.flags & PSRayIntersectionIn::kFlagUseRequesterCache) != 0;
        // The requester is resolved only when the flag asks for it. In the other cases a null body
        // is passed and the test runs without a requester.
        PSRigidBodyGO* body = useRequester ? BodyOf(in.requester, nullptr) : nullptr;
        result = gpRaycastMgrPtr->TestRayIntersection(ray, hit, body);
    }
    // Also reached when there is no raycast manager, because result starts as a miss. The point,
    // the normal and the other fields of out then keep their old content, so callers must check
    // the result before reading them.
    if (result == RAY_NO_HIT) {
        out.object = PSRayIntersectionOut::kNoObject;
        out.result = PSRayIntersectionOut::kResultNone;
        return RAY_NO_HIT;
    }
    PSRequestUtils::FillRayResult(out, ray, hit, static_cast<uint8_t>(result));
    return result;
}

unsigned int RayIntersectRequest(const PSRayIntersectionIn& in)
{
    GLAPIPhysic::CountRay();
    // Only queues the ray with the manager; the value returned is the manager's own answer, or 0
    // when there is none.
    return gpRaycastMgrPtr != nullptr ? gpRaycastMgrPtr->RayIntersectRequest(in) : 0;
}

// The ray against each designated object's body; a nearer hit replaces an
// earlier one unless the first contact ends the walk.
unsigned int RayIntersectVsGameObject(GameObjHandle handle, GetObjParams* params, const PSRayIntersectionVsGOIn& in,
                                      PSRayIntersectionVsGOOut& out)
{
    // Casts one ray at the designated objects in walk order and keeps the best hit so far in out.
    // When nothing is hit, out is not written at all, so the return value must be checked first.
    GLAPIPhysic::CountRay();
    if (gpRaycastMgrPtr == nullptr || gpGameObjMgrPtr == nullptr)
        return RAY_NO_HIT;
    PSRayIntersectIn ray;
    ray.start = in.start;
    ray.rayVector = in.rayVector;
    ray.radius = in.radius;
    ray.objectMask = in.objectMask;
    ray.objectExclusionMask = in.objectExclusionMask;
    ray.flags = in.flags;
    ray.objectDisableMask = in.objectDisableMask;
    // The input of this query has no fields for an ignored object or a requester, so both are set
    // explicitly to "none".
    ray.ignoredObject = kNoGameObjHandle;
    ray.requester = kNoGameObjHandle;
    // Declared outside the block because the ray keeps a pointer to it during the whole walk
    // below. Moving it inside the if would leave that pointer dangling.
    PSColSphere sphere;
    // Only a positive radius gives the ray a sphere; with zero it stays a thin ray.
    if (in.radius > 0.0f) {
        PSRequestUtils::PlaceRaySphere(sphere, ray);
        ray.sphereShape = &sphere;
    }
    const bool firstContact = (in.flags & PSRayIntersectionIn::kFlagFirstContact) != 0;
    // The fraction along the ray to beat, starting at its full length. It is handed to each test
    // and read back as the hit's fraction. With hits at 0.6, 0.8 and 0.3 in walk order, the second
    // is turned down and out ends with 0.3.
    float best = 1.0f;
    unsigned int result = RAY_NO_HIT;
    GOGameObj* object = nullptr;
    // The previous object is passed in to get the next one, and null starts the walk, so object
    // must not be changed inside the loop.
    while ((object = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_ALL, false)) != nullptr) {
        PSRayIntersectOut hit;
        if (gpRaycastMgrPtr->TestRayIntersectionVsObj(ray, hit, object, best) == RAY_NO_HIT)
            continue;
        out.point = hit.point;
        out.normal = hit.normal;
        out.object = hit.object;
        out.primitive = hit.primitive;
        out.fraction = best;
        out.hit = PSRayIntersectionVsGOOut::kHitObject;
        result = RAY_HIT_OBJECT;
        // With the first-contact flag the answer is the first object in walk order that is hit,
        // which need not be the nearest one.
        if (firstContact)
            break;
    }
    return result;
}

unsigned int SphereCast(const PSSphereCastIn& in)
{
    return gpRaycastMgrPtr != nullptr ? gpRaycastMgrPtr->TestSphereCast(in) : 0;
}

bool TestArcCircleCollision(const TestArcCircleCollisionInputData& in, TestArcCircleCollisionOutputData& out)
{
    return gpRaycastMgrPtr != nullptr && gpRaycastMgrPtr->TestArcCircleCollision(in, out);
}

bool TestArcCircleCollision_Deprecated(const TestArcCircleCollisionInputData& in, float& distance, BUVector3& point)
{
    if (gpRaycastMgrPtr == nullptr)
        return false;
    // The result is received in a full output structure and only two of its fields are passed on.
    // They are written whether or not the arc touched, but stay untouched when there is no
    // manager.
    TestArcCircleCollisionOutputData out;
    const bool touched = gpRaycastMgrPtr->TestArcCircleCollision(in, out);
    distance = out.distance;
    point = out.point;
    return touched;
}

// Converts the cache's primitives, plain ones first, into triangles while
// room is left; instance copies are placed in the world first.
void ConvertCachePrims(PSColPrimCache& cache, PSEnvColTriangle* triangles, unsigned int room, unsigned int& count)
{
    // Set before the validity test, so the caller reads 0 and not an old value when the cache
    // cannot be used.
    count = 0;
    if (!cache.IsValid() || cache.prims == nullptr)
        return;
    const uint32_t total = cache.plainCount + cache.instanceCount;
    for (uint32_t k = 0; k < total && count < room; ++k) {
        // Indices past the plain primitives belong to instances and count from zero again. With 3
        // plain primitives and 2 instances, k = 3 prepares copy 0 and k = 4 prepares copy 1. This
        // must come before the shape is read below.
        if (k >= cache.plainCount)
            cache.PrepareInstanceCopy(k - cache.plainCount);
        const PSEnvColPrim& prim = *cache.prims[k];
        // One primitive can yield several triangles, so the write position and the room left both
        // move on by the number returned. With room for 10 and 8 written, the next primitive is
        // offered 2.
        count += PSRequestUtils::ConvertToTriangles(prim.shape, prim.attrib, &prim.shape->worldTransform,
                                                    triangles + count, room - count);
    }
}

// An invalid cache counts as empty, so its stored number of triangles is never reported.
uint32_t TriangleCount(const PSColPrimCache& cache)
{
    return cache.IsValid() ? cache.triangleCount : 0;
}

// The first object's body brought up to date (primitives placed, box to
// follow), or null.
PSRigidBodyGO* PreparedBody(GameObjHandle handle, GetObjParams* params)
{
    PSRigidBodyGO* body = BodyOf(handle, params);
    if (body != nullptr && (body->muiPhysicFlags & PSRigidBody::kPhysicPrimsOutOfDate) != 0) {
        // The data is computed first and the mark cleared afterwards, so a second query does not
        // repeat the work. The box mark is raised in the same step, since the box still has to
        // follow the newly placed primitives.
        body->RigidBodyPrecalcData();
        body->muiPhysicFlags = (body->muiPhysicFlags & ~PSRigidBody::kPhysicPrimsOutOfDate) |
                               PSRigidBody::kPhysicBoxOutOfDate;
    }
    return body;
}

unsigned int GetEnvironmentPrimitiveCache(GameObjHandle handle, GetObjParams* params, PSEnvColTriangle*** out,
                                          PSEnvColTriangle* triangles, unsigned int* max, unsigned int* count)
{
    // Nothing is written when out is null or no body is found, so a result of 0 does not mean that
    // *out was set.
    if (out == nullptr)
        return 0;
    PSRigidBodyGO* body = PreparedBody(handle, params);
    if (body == nullptr)
        return 0;
    PSColPrimCache& cache = body->GetColPrimCache(true);
    *out = cache.triangles;
    // The conversion is optional and needs all three arguments. Its number of triangles goes to
    // *count, while the return value is the size of the cache's own triangle list.
    if (triangles != nullptr && max != nullptr && count != nullptr)
        ConvertCachePrims(cache, triangles, *max, *count);
    return TriangleCount(cache);
}

// The older form of the query: it offers no conversion of primitives and asks the body for its
// cache with the opposite argument.
unsigned int GetEnvironmentPrimitiveCache_Deprecated(GameObjHandle handle, GetObjParams* params,
                                                     PSEnvColTriangle*** out)
{
    if (out == nullptr)
        return 0;
    PSRigidBodyGO* body = PreparedBody(handle, params);
    if (body == nullptr)
        return 0;
    PSColPrimCache& cache = body->GetColPrimCache(false);
    *out = cache.triangles;
    return TriangleCount(cache);
}

bool GetEnvPrimitiveFromView(const BUMatrix& camera, const BUMatrix& projection, unsigned int filter,
                             unsigned int max, PSEnvColTriangle** out, unsigned int* clipFlags, unsigned int& count)
{
    // Cleared first so that the caller reads 0 when there is no physics manager.
    count = 0;
    if (gpPhysicMgrPtr == nullptr)
        return false;
    // The request carries the caller's buffers and their capacity in, and the number of triangles
    // out. The arrays stay the caller's and need room for max entries.
    PSGetPrimInView request;
    request.mask = filter;
    request.triangles = out;
    request.clipFlags = clipFlags;
    request.triangleCapacity = max;
    const bool found = gpPhysicMgrPtr->GetEnvPrimitiveFromView(camera, projection, request);
    count = request.triangleCount;
    return found;
}

bool GetEnvPrimitiveFromView_Deprecated(const BUMatrix& camera, const BUMatrix& projection, unsigned int filter,
                                        unsigned int max, PSEnvColTriangle** out, unsigned int& count)
{
    // The null stands for the clip flags, which this form does not offer; the rest is shared with
    // the newer slot.
    return GetEnvPrimitiveFromView(camera, projection, filter, max, out, nullptr, count);
}

PSColPrimCache* FindCache(unsigned int cache)
{
    // Turns a handle from PersistentPrimitiveCacheCreateHandle into its cache. The cache remains
    // the property of the request list, so the pointer should not be kept after the handle is
    // destroyed.
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetColPrimCacheRequests().Get(cache) : nullptr;
}

unsigned int PersistentPrimitiveCacheCreateHandle()
{
    // Each handle created here should be given back through PersistentPrimitiveCacheDestroyHandle.
    // kNoRequest is returned when there is no manager.
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetColPrimCacheRequests().Create()
                                     : PSColPrimCacheRequests::kNoRequest;
}

void PersistentPrimitiveCacheDestroyHandle(unsigned int cache)
{
    if (gpPhysicMgrPtr != nullptr)
        gpPhysicMgrPtr->GetColPrimCacheRequests().Destroy(cache);
}

// A sphere that is not finite, or of negative radius, gathers nothing.
void PersistentPrimitiveCacheRefreshPosition(unsigned int cache, const BUVector3& centre, float radius)
{
    PSColPrimCache* found = FindCache(cache);
    // A rejected sphere never reaches Update, so this call leaves the cache with what it held
    // before. A radius of zero is accepted.
    const bool finite = std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z);
    if (found != nullptr && finite && std::isfinite(radius) && radius >= 0.0f)
        found->Update(centre, radius, nullptr, kAllBits);
}

// Copies the cache's content into caller buffers. Each of the two lists is filled, and its count
// written, only when both its buffer and its maximum are given; otherwise that count keeps its old
// value.
unsigned int PersistentPrimitiveCacheGetTriangles(unsigned int cache, unsigned int& envCount, unsigned int& objCount,
                                                  PSEnvColTriangle* envOut, unsigned int* envMax,
                                                  PSEnvColTriangle* objOut, unsigned int* objMax)
{
    PSColPrimCache* found = FindCache(cache);
    if (found == nullptr)
        return 0;
    // Returned in full even when the buffer is smaller, so the caller can notice a cut: with 50
    // available and a maximum of 20, envCount is 20 and the result is 50.
    const uint32_t available = TriangleCount(*found);
    if (envOut != nullptr && envMax != nullptr) {
        envCount = std::min(*envMax, available);
        // The cache holds pointers to triangles, and here the triangles themselves are copied, so
        // the caller's array does not depend on the cache afterwards.
        for (unsigned i = 0; i < envCount; ++i)
            envOut[i] = *found->triangles[i];
    }
    if (objOut != nullptr && objMax != nullptr)
        ConvertCachePrims(*found, objOut, *objMax, objCount);
    return available;
}

} // namespace

// Fills the wind, ray, cast and cache part of the same table that InitPrimitiveSlots writes to.
// The two functions set different slots, so neither relies on the other having run first.
void GLAPIPhysic::InitQuerySlots()
{
    mAPI.SetGlobalWindParams = &SetGlobalWindParams;
    mAPI.GetGlobalWindParams = &GetGlobalWindParams;
    mAPI.PauseGlobalWind = &PauseGlobalWind;
    mAPI.WindCreate = &WindCreate;
    mAPI.WindRemove = &WindRemove;
    mAPI.WindParamsSet = &WindParamsSet;
    mAPI.WindParamsGet = &WindParamsGet;
    mAPI.WindPause = &WindPause;
    mAPI.RayIntersect = &RayIntersect;
    mAPI.RayIntersectRequest = &RayIntersectRequest;
    mAPI.RayIntersectVsGameObject = &RayIntersectVsGameObject;
    mAPI.SphereCast = &SphereCast;
    mAPI.TestArcCircleCollision_Deprecated = &TestArcCircleCollision_Deprecated;
    mAPI.GetEnvironmentPrimitiveCache_Deprecated = &GetEnvironmentPrimitiveCache_Deprecated;
    mAPI.GetEnvPrimitiveFromView_Deprecated = &GetEnvPrimitiveFromView_Deprecated;
    mAPI.GetEnvPrimitiveFromView = &GetEnvPrimitiveFromView;
    mAPI.GetEnvironmentPrimitiveCache = &GetEnvironmentPrimitiveCache;
    mAPI.TestArcCircleCollision = &TestArcCircleCollision;
    mAPI.PersistentPrimitiveCacheRefreshPosition = &PersistentPrimitiveCacheRefreshPosition;
    mAPI.PersistentPrimitiveCacheCreateHandle = &PersistentPrimitiveCacheCreateHandle;
    mAPI.PersistentPrimitiveCacheDestroyHandle = &PersistentPrimitiveCacheDestroyHandle;
    mAPI.PersistentPrimitiveCacheGetTriangles = &PersistentPrimitiveCacheGetTriangles;
}
