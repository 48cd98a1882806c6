// The arc and sphere-cast queries of the ray-cast manager.
#include <cmath>

#include "BaseUtils/Math/BUAABB.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollisionMapCallbacks.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Engine/Physic/TestArcCircleCollisionOutputData.h"

namespace {

// A zero vector comes back unchanged, which avoids a division by zero.
BUVector3 Normalised(const BUVector3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

BUVector3 Abs(const BUVector3& v)
{
    return BUVector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// A plane through the centre with normal n x (end - centre), turned so that
// other lies on its negative side.
void SectorPlane(const BUVector3& n, const BUVector3& centre, const BUVector3& end, const BUVector3& other,
                 BUVector3& normal, float& distance)
{
    // The cross product is perpendicular to the radius towards end, so the plane holds both the
    // centre and end. With n (0, 0, 1), the centre at the origin and end (1, 0, 0), the normal is
    // (0, 1, 0); if other is (0, 1, 0), it lies on the positive side and the normal becomes (0,
    // -1, 0).
    normal = Normalised(n ^ (end - centre));
    distance = -normal.Dot(centre);
    if (normal.Dot(other) + distance > 0.0f) {
        // Normal and distance change sign together, which keeps the same plane and only swaps its
        // sides.
        normal = -normal;
        distance = -distance;
    }
}

// The engine's form of an arc query: its plane and the two sector planes.
TestArcCircleCollisionIn MakeArc(const TestArcCircleCollisionInputData& input)
{
    TestArcCircleCollisionIn arc;
    arc.centre = input.centre;
    arc.pointA = input.pointA;
    arc.pointB = input.pointB;
    arc.radius = input.radius;
    arc.envMask = input.envMask;
    // The centre and both points must not lie on one line: the cross product would be zero and so
    // would the normal.
    arc.planeNormal = Normalised((input.centre - input.pointA) ^ (input.centre - input.pointB));
    arc.planeDistance = -arc.planeNormal.Dot(input.centre);
    arc.planeAbsNormal = Abs(arc.planeNormal);
    // Each end's plane is turned by the other end, so the sector between the two points is on the
    // negative side of both planes.
    SectorPlane(arc.planeNormal, input.centre, input.pointA, input.pointB, arc.sectorNormalA, arc.sectorDistanceA);
    SectorPlane(arc.planeNormal, input.centre, input.pointB, input.pointA, arc.sectorNormalB, arc.sectorDistanceB);
    arc.sectorAbsNormalA = Abs(arc.sectorNormalA);
    arc.sectorAbsNormalB = Abs(arc.sectorNormalB);
    arc.envExclusionMask = input.envExclusionMask;
    arc.normalYLow = input.normalYLow;
    arc.normalYHigh = input.normalYHigh;
    arc.objectMask = input.objectMask;
    arc.objectDisableMask = input.objectDisableMask;
    arc.objectExclusionMask = input.objectExclusionMask;
    return arc;
}

} // namespace

bool PSRaycastMgrBC::TestArcCircleCollision(const TestArcCircleCollisionInputData& input,
                                            TestArcCircleCollisionOutputData& output) const
{
    const TestArcCircleCollisionIn arc = MakeArc(input);
    // Reset before the first return, so the caller never reads an earlier query's touch.
    output = TestArcCircleCollisionOutputData(input.radius);
    if (gpPhysicMgrPtr == nullptr)
        return false;
    // The box holds the full circle whatever its plane: centre (0, 2, 0) and radius 3 give (-3,
    // -1, -3) to (3, 5, 3).
    const BUVector3 reach(input.radius, input.radius, input.radius);
    PSArcIntersectionCallback callback(arc, output);
    gpPhysicMgrPtr->CollideCollisionMaps(BUAABB(input.centre - reach, input.centre + reach), callback);
    bool touched = callback.Hit();
    PSBroadPhaseMgr* broadPhase = gpPhysicMgrPtr->GetBroadPhase();
    if (arc.objectMask == 0 || broadPhase == nullptr)
        return touched;
    // The body test works on copies that start from the map's result, so output changes only when
    // a body is touched.
    float best = output.distance;
    BUVector3 point = output.point;
    if (broadPhase->ExecuteAABBArcCollision(arc, best, point)) {
        output.distance = best;
        output.point = point;
        // The touch is now a body's, so what a map touch left in the environment fields must be
        // cleared.
        output.collisionFlags = 0;
        output.environment = TestArcCircleCollisionOutputData::kNoEnvironment;
        output.materialIndex = TestArcCircleCollisionOutputData::kNoMaterial;
        output.triangle = nullptr;
        touched = true;
    }
    return touched;
}

unsigned PSRaycastMgrBC::TestSphereCast(const PSSphereCastIn& request) const
{
    if (request.objectMask == 0 || gpPhysicMgrPtr == nullptr || gpPhysicMgrPtr->GetBroadPhase() == nullptr)
        return 0;
    return gpPhysicMgrPtr->GetBroadPhase()->ExecuteAABBSphereCast(request);
}
