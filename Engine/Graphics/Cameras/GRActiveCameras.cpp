/*
 * Gathers the qualifying cameras once, at construction, and packs them from index 0, so an index
 * is valid below GetCount() and does not tell the screen slot.
 */
#include "Engine/Graphics/Cameras/GRActiveCameras.h"

#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"

GRActiveCameras::GRActiveCameras()
{
    if (gpCameraMgrPtr == nullptr)
        return;
    for (unsigned slot = 0; slot < kMax; ++slot) {
        const GRCameraBC* camera = gpCameraMgrPtr->GetCameraInSlot(slot);
        if (camera == nullptr || camera->mpOwner == nullptr)
            continue;
        const uint32_t flags = camera->mpOwner->flags;
        if ((flags & GOGameObj::kFlagsFullyActive) == GOGameObj::kFlagsFullyActive)
            mapCameras[muiCount++] = camera;
    }
}
