/*
 * Draws onto the world triangles in each light's first-level cache the shadows that
 * SetupLightShadows marked as shown, so that set-up has to run earlier in the frame.
 */
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/3ds/Render/Shadow/GRRenderProjShadow.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"

void GRLightShadowsMgr::RenderShadowReceivers(GRCamera* camera)
{
    // Without a camera manager the index is -1, which the next test turns away.
    const int renderIndex = gpCameraMgrPtr ? gpCameraMgrPtr->GetRenderCamIdx(camera->muiHandle) : -1;
    if (renderIndex < 0 || unsigned(renderIndex) >= GR3dObjShadowCasterInfos::kRenderIndices)
        return;
    BUScopedLock lock(mCS);
    GRRenderProjShadow pass;
    bool begun = false;
    for (auto& shadow : mShadows) {
        if (!shadow->mbShown || shadow->mCache.muiL1TriCount == 0 ||
            !(shadow->mpLight->clipSphere.muiRenderCamMask & camera->muiRenderCamMask))
            continue;
        // The frame is opened at the first shadow that qualifies, so a camera that sees none does
        // no pass work.
        if (!begun) {
            pass.BeginReceiverFrame(camera);
            begun = true;
        }
        // A refused receiver is skipped without EndReceiver, but the frame is still closed below.
        if (!pass.BeginReceiver(&mSource, &shadow->mInfos, unsigned(renderIndex)))
            continue;
        GRProjShadowCache& cache = shadow->mCache;
        pass.RenderReceiver(cache.mpL1Indices, cache.mpL1Vertices, cache.muiL1TriCount, cache.muiL1VtxCount);
        pass.EndReceiver();
    }
    if (begun)
        pass.EndReceiverFrame();
}
