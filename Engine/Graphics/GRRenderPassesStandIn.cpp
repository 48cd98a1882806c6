#include "Engine/Graphics/GRRenderPassesStandIn.h"

#include "Engine/Graphics/GRFrameTraceStandIn.h"
#include "Engine/Graphics/GRTransparencyList.h"

GRRenderPassesStandIn::QueueHook GRRenderPassesStandIn::smpfnQueueHook = nullptr;

void GRRenderPassesStandIn::RenderOctrees(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB)
{
    GRFrameTraceStandIn::Record("RenderOctrees", camera);
    if (smpfnQueueHook != nullptr)
        smpfnQueueHook(camera, listA, listB);
}

void GRRenderPassesStandIn::RenderDecals(GRCamera* camera)
{
    GRFrameTraceStandIn::Record("RenderDecals", camera);
}

void GRRenderPassesStandIn::PreRenderMotionTrails(GRCamera* camera, GRTransparencyList*)
{
    GRFrameTraceStandIn::Record("PreRenderMotionTrails", camera);
}

void GRRenderPassesStandIn::RenderWebs(GRCamera* camera)
{
    GRFrameTraceStandIn::Record("RenderWebs", camera);
}

void GRRenderPassesStandIn::RenderEmitters(GRCamera* camera, GRTransparencyList*)
{
    GRFrameTraceStandIn::Record("RenderEmitters", camera);
}

void GRRenderPassesStandIn::RenderEmitter(void* emitter, GRCamera*, float)
{
    GRFrameTraceStandIn::Record("RenderEmitter", emitter);
}

void GRRenderPassesStandIn::BeginMotionTrails()
{
    GRFrameTraceStandIn::Record("BeginMotionTrails");
}

void GRRenderPassesStandIn::RenderMotionTrail(void* trail, GRCamera*, float)
{
    GRFrameTraceStandIn::Record("RenderMotionTrail", trail);
}

void GRRenderPassesStandIn::EndMotionTrails()
{
    GRFrameTraceStandIn::Record("EndMotionTrails");
}
