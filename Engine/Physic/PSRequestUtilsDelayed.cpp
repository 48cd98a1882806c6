// Answers to filed rays, the boxes of ray queries and key-physics sweeps.
#include <algorithm>

#include "BaseUtils/Math/BUAABB.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSDelayedRayAnswer.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSShape.h"

namespace {

// The query record a filed ray came from.
void FillQueryRecord(PSRayIntersectionIn& record, const PSRayIntersectIn& ray)
{
    // The query goes back with the answer, so the requester can tell what was asked, including its
    // own user words.
    record.start = ray.start;
    record.rayVector = ray.rayVector;
    record.radius = ray.radius;
    record.flags = ray.flags;
    record.objectMask = ray.objectMask;
    record.environmentMask = ray.environmentMask;
    record.objectDisableMask = ray.objectDisableMask;
    record.objectExclusionMask = ray.objectExclusionMask;
    record.ignoredObject = ray.ignoredObject;
    record.environmentExclusionMask = ray.environmentExclusionMask;
    record.requester = ray.requester;
    record.userWord0 = ray.userWord0;
    record.userWord1 = ray.userWord1;
}

// OR of the environment (or object) masks of the enabled primitives.
uint32_t ActiveMasks(const PSColModelBC& model, bool environment)
{
    uint32_t mask = 0;
    for (unsigned i = 0; i < model.GetCount(); ++i) {
        const PSObjColPrim& prim = *model.GetPrim(i);
        // Disabled primitives add nothing. Enabled ones with masks 0x1 and 0x4 give 0x5; a model
        // with none enabled gives 0.
        if (prim.primFlags & PSObjColPrim::kFlagEnabled)
            mask |= environment ? prim.typeMask : prim.collisionMask;
    }
    return mask;
}

// The body's cache still holds its model's sphere with room for r.
bool CacheCovers(PSRigidBody& body, float r)
{
    const PSColPrimCache* cache = body.GetRayColPrimCache(false);
    if (cache == nullptr || !cache->IsValid())
        return false;
    const PSColModelBC& model = *body.mpColModel;
    // The slack between the two radii is how far the model's centre may lie from the cache's
    // centre with its sphere still inside. With radii 5 and 3 the room is 2, so an offset up to 2
    // passes, provided r is at most 2.
    const float room = cache->sphereRadius - model.boundRadius;
    return room >= r && room * room >= (cache->sphereCentre - model.boundCentre).LengthSq();
}

} // namespace

// Copies only. The caller chooses the result code, and fields it knows better may be overwritten
// afterwards.
void PSRequestUtils::FillRayResult(PSRayIntersectionOut& record, const PSRayIntersectIn& ray,
                                   const PSRayIntersectOut& out, uint8_t result)
{
    record.point = out.point;
    record.normal = out.normal;
    record.object = out.object;
    record.primitive = out.primitive;
    record.fraction = out.fraction;
    record.collisionFlags = out.collisionFlags;
    record.result = result;
    record.environment = out.environment;
    record.materialIndex = out.materialIndex;
    record.triangle = out.triangle;
    record.requestNumber = ray.requestNumber;
    record.userWord0 = ray.userWord0;
    record.userWord1 = ray.userWord1;
}

// Tests the ray now and answers the requester whether or not something was hit, so a requester
// that still exists is not left waiting.
void PSRequestUtils::ExecuteDelayedRaycast(PSRayIntersectIn& ray)
{
    GOGameObj* requester = ResolveRequester(ray.requester);
    if (requester == nullptr || gpRaycastMgrPtr == nullptr)
        return;
    PSRayIntersectOut out;
    const RayIntersectResults_e result = gpRaycastMgrPtr->TestRayIntersection(ray, out, requester->physicBody);
    PSDelayedRayAnswer answer;
    if (result != RAY_NO_HIT) {
        FillRayResult(answer.result, ray, out, static_cast<uint8_t>(result));
    } else {
        // On a miss the point is the ray's far end, and the fields not set here keep the record's
        // defaults.
        answer.result.point = ray.start + ray.rayVector;
        answer.result.requestNumber = ray.requestNumber;
        answer.result.userWord0 = ray.userWord0;
        answer.result.userWord1 = ray.userWord1;
    }
    FillQueryRecord(answer.query, ray);
    // The answer lives on this stack frame, so a handler must copy whatever it wants to keep.
    requester->SendMessage(PSRaycastMgrBC::kMsgDelayedRayAnswer, &answer);
}

void PSRequestUtils::GetAABB(const PSEnvColTriangle& triangle, BUVector3& min, BUVector3& max)
{
    const BUVector3* v = triangle.data.vertices;
    // Starting from a real vertex avoids sentinel values, and the loop can begin at the second
    // one.
    min = v[0];
    max = v[0];
    for (int i = 1; i < 3; ++i) {
        min.Min(v[i]);
        max.Max(v[i]);
    }
}

void PSRequestUtils::FillRaycastVolume(BUAABB& box, const BUVector3& from, const BUVector3& to, float radius)
{
    const BUVector3 grow(radius, radius, radius);
    box.mMin = from;
    box.mMin.Min(to);
    box.mMax = from;
    box.mMax.Max(to);
    // Grown only after both points are in, so the margin applies once on each side: x from 0 to 10
    // with radius 1 becomes -1 to 11.
    box.mMin -= grow;
    box.mMax += grow;
}

void PSRequestUtils::QuickSetActivationState(PSRigidBody* body, PSBody::ActivationState state)
{
    body->OverrideActivationState(state);
}

// Works out the move, drops short ones if asked, then sweeps a sphere against the environment and
// after that against the flag-8 bodies. The early exits up to the missing shape leave delta and
// out untouched; a move dropped as too short still sets delta but not out.
RayIntersectResults_e PSRequestUtils::TestKeyPhysics(PSRigidBody* body, bool lenient, bool checkMotion,
                                                     BUVector3& delta, PSRayIntersectOut& out, const BUVector3& from,
                                                     const BUVector3* to)
{
    if (body == nullptr || body->mpColModel == nullptr || gpRaycastMgrPtr == nullptr)
        return RAY_NO_HIT;
    const PSColModelBC& model = *body->mpColModel;
    const int keyIndex = body->GetKeyPrimIndex();
    // A negative index means that there is no key primitive; the sign is tested before the cast,
    // which would turn it into a huge number.
    if (keyIndex < 0 || static_cast<unsigned>(keyIndex) >= model.GetCount())
        return RAY_NO_HIT;
    PSObjColPrim& key = *model.GetPrim(static_cast<unsigned>(keyIndex));
    if (key.shape == nullptr)
        return RAY_NO_HIT;

    BUVector3 target;
    if (to != nullptr) {
        target = *to;
    } else if (body->mKind == PSRigidBody::kKindGroupPrim) {
        target = body->GetPosition();
    } else {
        // Brings the shape's world transform up to date before its position is read from row 3; a
        // body without an object uses its own matrix.
        key.PrecalcColPrim(body->mpOwner != nullptr ? &body->mpOwner->worldMatrix : &body->mWorld);
        target = key.shape->worldTransform.GetRow(3);
    }
    delta = target - from;
    // A bounding radius of 0.5 sweeps 0.45, or 0.09 when lenient.
    const float r = key.shape->boundingRadius * kKeySweepRadiusFactor * (lenient ? kLenientSweepFactor : 1.0f);
    if (checkMotion) {
        const float moveSq = delta.LengthSq();
        // This limit comes before the always-sweep flag, so even such a body skips a move this
        // small.
        if (moveSq < PSRaycastMgrBC::kMinRayLengthSq)
            return RAY_NO_HIT;
        // A move shorter than the swept radius is skipped only if the body does not always sweep
        // and is not deep in the environment. Depth is negative: -0.05 is below -0.04 and still
        // sweeps, while -0.01 does not.
        if (moveSq < r * r && !(body->muiPhysicFlags & PSRigidBody::kPhysicAlwaysKeySweep) &&
            body->mfDeepestEnvPenetration > kKeySweepPenetration)
            return RAY_NO_HIT;
    }

    PSRayIntersectIn query;
    query.start = from;
    query.rayVector = delta;
    query.radius = r;
    query.flags = PSRayIntersectionIn::kFlagUseRequesterCache | PSRayIntersectionIn::kFlagFlaggedBodiesOnly;
    // Left at 0 for the first test; the object masks are filled in only before the second one.
    query.objectMask = 0;
    query.environmentMask = ActiveMasks(model, true);
    query.ignoredObject = PSRayIntersectionIn::kNoObject;
    if (key.primFlags & PSObjColPrim::kFlagSweepNoResponse) {
        query.objectExclusionMask = key.noResponseMask;
        query.environmentExclusionMask = key.envNoResponseMask;
    }
    // The requester's cache is used only if it still encloses the model with room for the swept
    // radius. Otherwise the flag is cleared and no body is passed, and the two must agree.
    const bool ownCache = CacheCovers(*body, r);
    if (!ownCache)
        query.flags &= ~PSRayIntersectionIn::kFlagUseRequesterCache;

    // A fraction of 1 stands for the whole move.
    out.fraction = 1.0f;
    RayIntersectResults_e result = gpRaycastMgrPtr->TestRayIntersection(query, out, ownCache ? body : nullptr);
    // Cleared so that only the second test can name an object in out.
    out.object = PSRayIntersectionIn::kNoObject;
    if (gpPhysicMgrPtr != nullptr && gpPhysicMgrPtr->GetFlag8BodyCount() != 0) {
        query.objectMask = ActiveMasks(model, false);
        // Runs on the same out, which already holds the first test's fraction. An object hit
        // replaces the result code; anything else leaves the environment's result standing.
        if (gpRaycastMgrPtr->TestRayIntersectionVsEnvPhysics(query, out, gpPhysicMgrPtr->GetFlag8Bodies()) ==
            RAY_HIT_OBJECT)
            result = RAY_HIT_OBJECT;
    }
    return result;
}
