// The ray, arc and sphere queries of one rigid body.
#include <cmath>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"

namespace {

// The masks a query filters bodies with.
struct QueryMasks {
    // Meets the model's collision masks (for arcs and spheres, the
    // environment masks too).
    uint32_t object;
    // Meets the common object mask: not tested.
    uint32_t exclusion;
    // Meets the common exclude bits: not tested.
    uint32_t disable;
};

bool ModelPasses(const PSColModelBC& model, const QueryMasks& masks, bool withEnvMask)
{
    const uint32_t any = model.anyObjColMask | (withEnvMask ? model.anyEnvColMask : 0);
    return (masks.object & any) != 0 && (masks.exclusion & model.commonObjColMask) == 0 &&
           (masks.disable & model.commonExcludeBits) == 0;
}

// The ray-group and flagged-body flags of a ray or sphere query.
bool FlagsPass(uint32_t flags, uint32_t entityFlags, uint32_t physicFlags)
{
    const bool wantsGroup = (flags & PSRayIntersectionIn::kFlagRayGroup) != 0;
    const bool inGroup = (entityFlags & PSCollidable::kEntityPairGroup) != 0;
    if (wantsGroup != inGroup)
        return false;
    return !(flags & PSRayIntersectionIn::kFlagFlaggedBodiesOnly) || (physicFlags & PSRigidBody::kPhysicImposesDepth);
}

// Owner killed, or outside the simulation: no query meets the body.
bool Excluded(const PSRigidBody& body)
{
    if (body.mpOwner != nullptr && (body.mpOwner->flags & GOGameObj::kFlagKilled))
        return true;
    return body.mActivationState == PSBody::kStateOutside || body.mpColModel == nullptr;
}

bool IsIgnored(const PSRigidBody& body, GameObjHandle ignored)
{
    return body.mpOwner != nullptr && ignored != PSRayIntersectionIn::kNoObject && body.mpOwner->GetHandle() == ignored;
}

// Stale primitives are brought up to date; the broad-phase box then is.
void RefreshPrimitives(PSRigidBody& body)
{
    if (!(body.muiPhysicFlags & PSRigidBody::kPhysicPrimsOutOfDate))
        return;
    body.RefreshDerivedData();
    body.muiPhysicFlags =
        (body.muiPhysicFlags & ~PSRigidBody::kPhysicPrimsOutOfDate) | PSRigidBody::kPhysicBoxOutOfDate;
}

} // namespace

bool PSRigidBody::TestRayIntersection(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                                      const BUSphere& raySphere, bool boundsTest)
{
    if (Excluded(*this))
        return false;
    const QueryMasks masks{ray.objectMask, ray.objectExclusionMask, ray.objectDisableMask};
    if (!ModelPasses(*mpColModel, masks, false) || !FlagsPass(ray.flags, muiEntityFlags, muiPhysicFlags) ||
        IsIgnored(*this, ray.ignoredObject))
        return false;
    RefreshPrimitives(*this);
    const PSColModelBC& model = *mpColModel;
    if (boundsTest) {
        const BUVector3 offset = model.boundCentre - raySphere.mCenter;
        const float reach = model.boundRadius + raySphere.mRadius;
        if (offset.LengthSq() >= reach * reach)
            return false;
        // Distance from the model's centre to the ray's line.
        const float lengthSq = ray.rayVector.LengthSq();
        const BUVector3 fromStart = model.boundCentre - ray.start;
        const float along = lengthSq > 0.0f ? fromStart.Dot(ray.rayVector) / lengthSq : 0.0f;
        const float lineReach = model.boundRadius + ray.radius;
        if ((fromStart - ray.rayVector * along).LengthSq() > lineReach * lineReach)
            return false;
    }
    return model.TestRayIntersection(ray, out, fraction, model.activeMask);
}

bool PSRigidBody::TestArcIntersection(const TestArcCircleCollisionIn& arc, float& best, BUVector3& point)
{
    if (Excluded(*this))
        return false;
    const QueryMasks masks{arc.objectMask, arc.objectExclusionMask, arc.objectDisableMask};
    if (!ModelPasses(*mpColModel, masks, true))
        return false;
    RefreshPrimitives(*this);
    return mpColModel->TestArcIntersection(arc, best, point, mpColModel->activeMask);
}

bool PSRigidBody::TestSphereCast(const PSSphereCastIn& request, PSSphereCastOut* out)
{
    if (Excluded(*this))
        return false;
    const QueryMasks masks{request.objectMask, request.exclusionMask, request.disableMask};
    if (!ModelPasses(*mpColModel, masks, true) || !FlagsPass(request.flags, muiEntityFlags, muiPhysicFlags) ||
        IsIgnored(*this, request.ignoredObject))
        return false;
    RefreshPrimitives(*this);
    const PSColModelBC& model = *mpColModel;
    const float reach = model.boundRadius + request.radius;
    if ((model.boundCentre - request.centre).LengthSq() >= reach * reach)
        return false;
    return model.TestSphereCast(request, out, model.activeMask);
}
