/*
 * Draws a shadow texture for each shadowed object and lays it on the world triangles cached for
 * it. GenerateRenderedShadows gathers the objects of all cameras' shadow lists, trims the texture
 * pools to fit and draws the textures; RenderShadowReceivers then walks one camera's list and has
 * ProjectInEnv draw each shadow. Generation must come first, because ProjectInEnv relies on
 * mpRenderedHeader being null where no texture was had.
 */
#include "Engine/Graphics/Shadows/3ds/GR3dObjShadowsMgrImp.h"

#include <vector>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/3ds/Render/Shadow/GRRenderProjShadow.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRShadowSourceValues.h"

namespace S = GRShadowSource;

uint32_t GR3dObjShadowsMgrImp::SizeClassOf(const GOShadowSourceParams& params, float distance)
{
    uint32_t sizeClass = 0;
    // A distance equal to a threshold stays in the nearer class: with thresholds 10, 20, 30 and
    // 40, 20 gives class 1 and 25 gives class 2.
    while (sizeClass < S::kSizeClasses && distance > S::SizeThreshold(params, sizeClass))
        ++sizeClass;
    return sizeClass;
}

void GR3dObjShadowsMgrImp::GenerateRenderedShadows(GRMainCamera** cameras, unsigned int count)
{
    const uint32_t frame = gpGraphicsMgrPtr ? gpGraphicsMgrPtr->GetFrameCounter() : 0;
    // Picks the pools that the trimming and drawing below work on, so it must come before both.
    SetFrame(frame);
    uint32_t perClass[kSizeClasses] = {};
    std::vector<GO3dObj*> shadows;
    for (unsigned c = 0; c < count; ++c) {
        for (uint32_t i = 0; i < cameras[c]->muiShadowObjCount; ++i) {
            GO3dObj* object = cameras[c]->mppShadowObjs[i];
            GR3dObjShadowCasterInfos* infos = object->advanced ? object->advanced->casterInfos : nullptr;
            // The stamp lets an object listed by two cameras through once; otherwise it would be
            // counted and drawn twice.
            if (!infos || !(infos->mfLodFade > 0.0f) || infos->muiRenderStamp == frame)
                continue;
            infos->muiRenderStamp = frame;
            infos->muiSizeClass = SizeClassOf(object->sourceInfo->shadowParams, CameraDistanceOf(object));
            ++perClass[infos->muiSizeClass];
            shadows.push_back(object);
        }
    }
    // Needs the finished counts, hence the two loops, and must precede the drawing because it
    // restarts reuse at the head of each pool.
    FreeRenderedShadowsTextures(perClass);
    for (GO3dObj* object : shadows) {
        GR3dObjShadowCasterInfos* infos = object->advanced->casterInfos;
        infos->muiRenderStamp = GR3dObjShadowCasterInfos::kNoStamp;
        // Without device memory the shadow is skipped this frame.
        if (!RenderObjsToTexture(infos, &object, 1, true, S::SizeShift(object->sourceInfo->shadowParams))) {
            // The texture of an earlier frame may by now be freed or hold another object's shadow,
            // so it must not be taken for this one.
            infos->mpRenderedHeader = nullptr;
            infos->muiRenderedAddress = 0;
        }
    }
}

void GR3dObjShadowsMgrImp::ProjectInEnv(GO3dObj* object, unsigned int renderIndex, GRProjShadowCache* cache)
{
    GR3dObjShadowCasterInfos* infos = CasterInfosOf(object);
    if (!infos || !cache || renderIndex >= GR3dObjShadowCasterInfos::kRenderIndices || !object->sourceInfo ||
        cache->muiL1TriCount == 0)
        return;
    // A shadow that needs its rendered texture and did not get one this frame.
    if (infos->mfBlend > 0.0f && infos->mpRenderedHeader == nullptr)
        return;
    GRRenderProjShadow pass;
    if (!pass.BeginReceiver(&object->sourceInfo->shadowParams, infos, renderIndex))
        return;
    pass.RenderReceiver(cache->mpL1Indices, cache->mpL1Vertices, cache->muiL1TriCount, cache->muiL1VtxCount);
    pass.EndReceiver();
}

void GR3dObjShadowsMgrImp::RenderShadowReceivers(GRCamera* camera)
{
    auto* main = static_cast<GRMainCamera*>(camera);
    // No camera manager gives -1; the sign is tested before the cast to unsigned, so a negative
    // index draws nothing.
    const int renderIndex = gpCameraMgrPtr ? gpCameraMgrPtr->GetRenderCamIdx(main->muiHandle) : -1;
    if (main->muiShadowObjCount == 0 || renderIndex < 0 ||
        unsigned(renderIndex) >= GR3dObjShadowCasterInfos::kRenderIndices)
        return;
    GRRenderProjShadow pass;
    // Reached only past the early return, so every begun frame is also ended. ProjectInEnv uses a
    // pass object of its own for each shadow in between.
    pass.BeginReceiverFrame(camera);
    for (uint32_t i = 0; i < main->muiShadowObjCount; ++i) {
        GO3dObj* object = main->mppShadowObjs[i];
        if (object->advanced)
            ProjectInEnv(object, unsigned(renderIndex), object->advanced->shadowCache);
    }
    pass.EndReceiverFrame();
}
