// The camera-view gathering over every collision map of the world.
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSGetPrimInView.h"
#include "Engine/Physic/PSPhysicMgr.h"

bool PSPhysicMgr::GetEnvPrimitiveFromView(const BUMatrix& camera, const BUMatrix& projection,
                                          PSGetPrimInView& request) const
{
    // The counts are cleared before the early return, so a request without a triangle buffer also
    // reads as empty rather than keeping the last results.
    request.triangleCount = 0;
    request.primCount = 0;
    request.instanceCount = 0;
    if (request.triangles == nullptr)
        return false;
    BUPlane planes[GRCameraBC::kFrustumPlanes];
    GRCameraBC::ComputeClipPlane(&camera, &projection, planes, false, nullptr, nullptr);
    const BUVector3 eye = camera.GetRow(3);
    for (PSCollisionMap* map = mpCollisionMaps; map != nullptr; map = map->GetNext()) {
        const uint32_t primsBefore = request.primCount;
        const uint32_t instancesBefore = request.instanceCount;
        map->GetEnvPrimitiveFromView(planes, GRCameraBC::kFrustumPlanes, eye, request);
        // A full triangle buffer ends the walk at once. The other two limits count only when this
        // map added something: with a capacity of 0 and a count of 0, 0 >= 0 holds but 0 > 0 does
        // not, so the walk goes on.
        if (request.triangleCount >= request.triangleCapacity ||
            (request.primCount > primsBefore && request.primCount >= request.primCapacity) ||
            (request.instanceCount > instancesBefore && request.instanceCount >= request.instanceCapacity))
            break;
    }
    // Only triangles decide the result; primitives or instances gathered without one still give
    // false.
    return request.triangleCount != 0;
}
