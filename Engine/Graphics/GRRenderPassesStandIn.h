// Stand-in: the render passes of the subsystems that have not landed yet,
// as a camera render calls them (decals, motion trails, webs, emitters)
// and as the transparency lists draw particles and trails. Each only
// reports its call. RenderOctrees reports the camera's first pass (the real
// octree pass follows it) and lets a test queue transparent entries or look
// at the state the passes run in.
#pragma once

class GRCamera;
class GRTransparencyList;

class GRRenderPassesStandIn {
public:
    using QueueHook = void (*)(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static QueueHook smpfnQueueHook;

    // The passes of one camera, in RenderCam's order.
    static void RenderOctrees(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static void RenderDecals(GRCamera* camera);
    static void PreRenderMotionTrails(GRCamera* camera, GRTransparencyList* listA);
    static void RenderWebs(GRCamera* camera);
    static void RenderEmitters(GRCamera* camera, GRTransparencyList* listA);

    // The transparent draws of each kind.
    static void RenderEmitter(void* emitter, GRCamera* camera, float distance);
    static void BeginMotionTrails();
    static void RenderMotionTrail(void* trail, GRCamera* camera, float distance);
    static void EndMotionTrails();
};
