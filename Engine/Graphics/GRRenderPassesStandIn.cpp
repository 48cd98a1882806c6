/*
 * Records the octree pass in the frame trace, then calls the hook if one is set, passing on the
 * camera and both lists.
 */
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
