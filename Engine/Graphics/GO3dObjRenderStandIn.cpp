/*
 * Records each draw in the frame trace with its object and render path, then passes all the
 * arguments on to the hook if one is set.
 */
#include "Engine/Graphics/GO3dObjRenderStandIn.h"

#include "Engine/Graphics/GRFrameTraceStandIn.h"

GO3dObjRenderStandIn::Hook GO3dObjRenderStandIn::smpfnHook = nullptr;

void GO3dObjRenderStandIn::Render(GO3dObj* object, unsigned lod, GRCamera* camera, float fade, unsigned subMeshMask,
                                  unsigned path)
{
    GRFrameTraceStandIn::Record("GO3dObjRender", object, path);
    if (smpfnHook != nullptr)
        smpfnHook(object, lod, camera, fade, subMeshMask, path);
}
