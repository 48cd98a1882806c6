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

void GRRenderPassesStandIn::BeginWebs(GRCamera* camera)
{
    GRFrameTraceStandIn::Record("BeginWebs", camera);
}

void GRRenderPassesStandIn::RenderWeb(void* web, GRCamera*, float)
{
    GRFrameTraceStandIn::Record("RenderWeb", web);
}

void GRRenderPassesStandIn::EndWebs()
{
    GRFrameTraceStandIn::Record("EndWebs");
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
