/*
 * Lists, for the cameras of both screens, the objects whose shadows they show, and then has the
 * shadow textures generated. Setup3dObjShadows calls SetupCamera per camera and
 * GenerateRenderedShadows once at the end. The lists are carved from the caller's buffer, so the
 * cameras' pointers last as long as its contents.
 */
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjShadow.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Lights/GRLightMath.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRShadowSourceValues.h"
#include "Engine/Memory/MMBuffer.h"

namespace S = GRShadowSource;

GR3dObjShadowsMgr* gp3dObjShadowsMgr = nullptr;

float GR3dObjShadowsMgr::DistanceFade(const GOShadowSourceParams& params, float distance)
{
    return GRRangeFactor(distance, S::FadeStart(params), S::MaxDistance(params));
}

// False means the camera is left out of the texture generation; true can still come with an empty
// list.
bool GR3dObjShadowsMgr::SetupCamera(GRMainCamera* camera, int renderIndex, MMBuffer* buffer)
{
    // Cleared first, so an early return leaves no list from before.
    camera->mppShadowObjs = nullptr;
    camera->muiShadowObjCount = 0;
    // Shadow data exist for render indices 0 and 1 only.
    if (renderIndex < 0 || unsigned(renderIndex) >= GR3dObjShadowCasterInfos::kRenderIndices || !gpClippingMgrPtr)
        return false;
    uint32_t count = 0;
    const GRObjClipResult* visible =
        gpClippingMgrPtr->GetVisibleClippableObjs(GO3dObjShadow::kClipKind, camera->muiClipCamHandle, &count);
    if (count == 0)
        return true;
    ProcessVisible3dObjShadow(visible, count);
    // Sized for all visible objects, as the filter below can only shorten the list.
    auto* list = static_cast<GO3dObj**>(buffer ? buffer->Get(count * sizeof(GO3dObj*)) : nullptr);
    if (!list)
        return true;
    const uint32_t frame = gpGraphicsMgrPtr ? gpGraphicsMgrPtr->GetFrameCounter() : 0;
    uint32_t listed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        GO3dObj* object = OwnerOf(visible[i]);
        if (!object || !object->sourceInfo || (object->flags3d & kFlags3dNoOwnShadow) ||
            !(object->clipSphere.muiRenderCamMask & camera->muiRenderCamMask))
            continue;
        const GOShadowSourceParams& params = object->sourceInfo->shadowParams;
        const float distance = visible[i].mfDistance;
        GR3dObjShadowCasterInfos* infos = CasterInfosOf(object);
        if (!infos || distance > S::MaxDistance(params))
            continue;
        // Matrices do not depend on the camera, so an object seen by several is set up once per
        // frame. The strength below is kept per render index and is worked out for each.
        if (infos->muiSetupStamp != frame) {
            infos->muiSetupStamp = frame;
            SetupShadowMatrices(object, infos);
        }
        ProcessShadowLOD(object, unsigned(renderIndex));
        // Scales what ProcessShadowLOD leaves in this slot, so it has to follow that call.
        infos->mafIntensity[renderIndex] *= DistanceFade(params, distance);
        list[listed++] = object;
    }
    camera->mppShadowObjs = list;
    camera->muiShadowObjCount = listed;
    return true;
}

void GR3dObjShadowsMgr::Setup3dObjShadows(MMBuffer* buffer)
{
    if (!gpCameraMgrPtr)
        return;
    GRMainCamera* cameras[kMaxCameras];
    unsigned used = 0;
    for (Screens_e screen : {SCREEN_TOP, SCREEN_BOTTOM}) {
        uint32_t count = 0;
        GRCameraBC* const* list = gpCameraMgrPtr->GetScreenCameras(screen, count);
        for (uint32_t i = 0; i < count && used < kMaxCameras; ++i) {
            // This test is what permits the cast below.
            if (!list[i]->IsOfType(CameraTypes_e(CAMERA_MAIN | CAMERA_TEXTURE)))
                continue;
            auto* camera = static_cast<GRMainCamera*>(list[i]);
            if (SetupCamera(camera, gpCameraMgrPtr->GetRenderCamIdx(camera->muiHandle), buffer))
                cameras[used++] = camera;
        }
    }
    // Runs after the loop, when the lists of all used cameras are complete.
    GenerateRenderedShadows(cameras, used);
}
