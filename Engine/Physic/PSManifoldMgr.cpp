/*
 * Builds contact manifolds for pairs of bodies and threads the live ones on a doubly linked list,
 * keeping the count in step. A new manifold takes its breaking threshold and contact limit from
 * the bodies and enters at the head; releasing it unlinks and deletes it. A body 1 without an
 * owner stands for the environment, which decides both how those limits are derived and which
 * manifolds can lose points when a collision map's surfaces are dropped.
 */
#include "Engine/Physic/PSManifoldMgr.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

namespace {

float BoundRadius(const PSRigidBody* body)
{
    return body->mpColModel != nullptr ? body->mpColModel->boundRadius : PSColModelBC::kDefaultBoundRadius;
}

bool OnMap(const PSManifoldPoint& point, EnvironmentHandle environment)
{
    const PSEnvColMaterial* material = point.material;
    return material != nullptr && material->collisionMap != nullptr &&
           material->collisionMap->GetEnvironmentHandle() == environment;
}

} // namespace

PSManifoldMgr::PSManifoldMgr()
{
    PSManifold::StaticInit();
    PSManifoldPoint::StaticInit();
}

PSManifoldMgr::~PSManifoldMgr()
{
    muiCount = 0;
}

PSManifold* PSManifoldMgr::GetNewManifold(PSRigidBody* body0, PSRigidBody* body1)
{
    BU_ASSERT(body0 != nullptr && body1 != nullptr, "a manifold needs two bodies");
    PSManifold* manifold = new PSManifold;
    if (manifold == nullptr)
        return nullptr;
    manifold->mpBody0 = body0;
    manifold->mpBody1 = body1;
    // Against an object both sides count; against the environment only body 0.
    const bool object = body1->mpOwner != nullptr;
    const float radius = object ? std::min(BoundRadius(body0), BoundRadius(body1)) : BoundRadius(body0);
    // Radii of 30 and 50 give 0.1 * 30 = 3; from a radius of 100 upwards the cap of 10 applies.
    manifold->mfContactBreakingThreshold = std::min(kMaxBreakingThreshold, kThresholdRadiusFactor * radius);
    manifold->mfContactLimit =
        object ? std::min(body0->mParams.contactLimit, body1->mParams.contactLimit) : body0->mParams.contactLimit;
    // The new manifold's mpPrev stays null, which is how ReleaseManifoldNoCS recognises the head.
    manifold->mpNext = mpHead;
    if (mpHead != nullptr)
        mpHead->mpPrev = manifold;
    else
        mpTail = manifold;
    mpHead = manifold;
    ++muiCount;
    return manifold;
}

void PSManifoldMgr::ReleaseManifold(PSManifold* manifold)
{
    BUScopedLock lock(mCS);
    ReleaseManifoldNoCS(manifold);
}

void PSManifoldMgr::ReleaseManifoldNoCS(PSManifold* manifold)
{
    if (manifold == nullptr)
        return;
    BU_ASSERT(muiCount > 0, "releasing a manifold of an empty list");
    if (manifold->mpPrev != nullptr)
        manifold->mpPrev->mpNext = manifold->mpNext;
    else
        mpHead = manifold->mpNext;
    if (manifold->mpNext != nullptr)
        manifold->mpNext->mpPrev = manifold->mpPrev;
    else
        mpTail = manifold->mpPrev;
    manifold->mpNext = nullptr;
    manifold->mpPrev = nullptr;
    --muiCount;
    delete manifold;
}

void PSManifoldMgr::RemoveContactPointsEnvRef(EnvironmentHandle environment)
{
    for (PSManifold* manifold = mpHead; manifold != nullptr; manifold = manifold->mpNext) {
        // An owned body 1 means an object pair, whose points lie on no collision map.
        if (manifold->mpBody1->mpOwner != nullptr)
            continue;
        // Counting down keeps a removal from disturbing the indices still to be visited.
        for (uint32_t i = manifold->GetNumContacts(); i-- > 0;) {
            if (OnMap(manifold->GetContactPoint(i), environment))
                manifold->RemoveContactPoint(i);
        }
    }
}

uint32_t PSManifoldMgr::GetPrimitiveId(const PSRigidBody* body, uint32_t index)
{
    if (body == nullptr || body->mpOwner == nullptr || body->mKind != PSRigidBody::kKindGroupPrim)
        return index;
    const PSRigidBodyGO* ownerBody = body->mpOwner->physicBody;
    const uint32_t bodyPrims =
        ownerBody != nullptr && ownerBody->mpColModel != nullptr ? ownerBody->mpColModel->GetCount() : 0;
    // The index argument plays no part for a group primitive. With 5 primitives in the owner's
    // body, group index 2 becomes 5 + 2 = 7; an owner without a body or collision model counts as
    // 0, leaving the group index as it is.
    return bodyPrims + static_cast<const PSRigidBodyPrim*>(body)->muiGroupIndex;
}
