// Stand-in: the 3D object's own draw (render path, sub-mesh mask, fade and
// LOD for a camera), as the shadow-caster and halo passes call it. It
// reports the call; a test may draw in its place.
#pragma once

class GO3dObj;
class GRCamera;

class GO3dObjRenderStandIn {
public:
    using Hook = void (*)(GO3dObj* object, unsigned lod, GRCamera* camera, float fade, unsigned subMeshMask,
                          unsigned path);
    static Hook smpfnHook;

    static void Render(GO3dObj* object, unsigned lod, GRCamera* camera, float fade, unsigned subMeshMask,
                       unsigned path);
};
