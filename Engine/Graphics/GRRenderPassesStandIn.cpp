#include "Engine/Graphics/GRRenderPassesStandIn.h"

#include "Engine/Graphics/GRFrameTraceStandIn.h"
#include "Engine/Graphics/GRTransparencyList.h"

GRRenderPassesStandIn::QueueHook GRRenderPassesStandIn::smpfnQueueHook = nullptr;

void GRRenderPassesStandIn::Setup3dObjShadows()
{
    GRFrameTraceStandIn::Record("Setup3dObjShadows");
}

void GRRenderPassesStandIn::PrepareEnvMatAnims()
{
    GRFrameTraceStandIn::Record("PrepareEnvMatAnims");
}

void GRRenderPassesStandIn::RenderOctrees(GRCameraStandIn* camera, GRTransparencyList* listA, GRTransparencyList* listB)
{
    GRFrameTraceStandIn::Record("RenderOctrees", camera);
    if (smpfnQueueHook != nullptr)
        smpfnQueueHook(camera, listA, listB);
}

void GRRenderPassesStandIn::RenderObjects(GRCameraStandIn* camera, GRTransparencyList*, GRTransparencyList*)
{
    GRFrameTraceStandIn::Record("RenderObjects", camera);
}

void GRRenderPassesStandIn::RenderDecals(GRCameraStandIn* camera)
{
    GRFrameTraceStandIn::Record("RenderDecals", camera);
}

void GRRenderPassesStandIn::RenderDomes(GRCameraStandIn* camera)
{
    GRFrameTraceStandIn::Record("RenderDomes", camera);
}

void GRRenderPassesStandIn::PreRenderMotionTrails(GRCameraStandIn* camera, GRTransparencyList*)
{
    GRFrameTraceStandIn::Record("PreRenderMotionTrails", camera);
}

void GRRenderPassesStandIn::RenderWebs(GRCameraStandIn* camera)
{
    GRFrameTraceStandIn::Record("RenderWebs", camera);
}

void GRRenderPassesStandIn::RenderShadowReceivers(GRCameraStandIn* camera)
{
    GRFrameTraceStandIn::Record("RenderShadowReceivers", camera);
}

void GRRenderPassesStandIn::RenderEmitters(GRCameraStandIn* camera, GRTransparencyList*)
{
    GRFrameTraceStandIn::Record("RenderEmitters", camera);
}

void GRRenderPassesStandIn::SetupFog(const GRFogParams& params)
{
    GRFrameTraceStandIn::Record("SetupFog", params.mpSettings, params.mbEnabled ? 1u : 0u);
}

void GRRenderPassesStandIn::RenderPostFX(GRCameraStandIn* camera)
{
    GRFrameTraceStandIn::Record("RenderPostFX", camera);
}

void GRRenderPassesStandIn::RenderOctreeEnv(TransSortEntry* entry, GRCameraStandIn*)
{
    GRFrameTraceStandIn::Record("RenderOctreeEnv", entry->mpObject);
}

void GRRenderPassesStandIn::RenderOctreeInstance(TransSortEntry* entry, GRCameraStandIn*)
{
    GRFrameTraceStandIn::Record("RenderOctreeInstance", entry->mpObject, entry->mValue2.mui);
}

void GRRenderPassesStandIn::Render3dObject(TransSortEntry* entry, GRCameraStandIn*)
{
    GRFrameTraceStandIn::Record("Render3dObject", entry->mpObject, entry->mValue2.mui);
}

void GRRenderPassesStandIn::RenderEmitter(void* emitter, GRCameraStandIn*, float)
{
    GRFrameTraceStandIn::Record("RenderEmitter", emitter);
}

void GRRenderPassesStandIn::BeginMotionTrails()
{
    GRFrameTraceStandIn::Record("BeginMotionTrails");
}

void GRRenderPassesStandIn::RenderMotionTrail(void* trail, GRCameraStandIn*, float)
{
    GRFrameTraceStandIn::Record("RenderMotionTrail", trail);
}

void GRRenderPassesStandIn::EndMotionTrails()
{
    GRFrameTraceStandIn::Record("EndMotionTrails");
}
