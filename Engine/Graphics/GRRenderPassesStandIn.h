// Stand-in: the draws of webs and motion trails until their renderers
// land; each only reports its call. RenderOctrees reports the camera's
// first pass (the real octree pass follows it) and lets a test queue
// transparent entries or look at the state the passes run in.
#pragma once

class GRCamera;
class GRTransparencyList;

class GRRenderPassesStandIn {
public:
    using QueueHook = void (*)(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static QueueHook smpfnQueueHook;

    static void RenderOctrees(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);

    // A run of web draws.
    static void BeginWebs(GRCamera* camera);
    static void RenderWeb(void* web, GRCamera* camera, float distance);
    static void EndWebs();

    // A run of motion-trail draws.
    static void BeginMotionTrails();
    static void RenderMotionTrail(void* trail, GRCamera* camera, float distance);
    static void EndMotionTrails();
};
