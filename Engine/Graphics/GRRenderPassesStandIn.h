// Stand-in: RenderOctrees reports the camera's first pass (the real octree
// pass follows it) and lets a test queue transparent entries or look at the
// state the passes run in.
#pragma once

class GRCamera;
class GRTransparencyList;

class GRRenderPassesStandIn {
public:
    using QueueHook = void (*)(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static QueueHook smpfnQueueHook;

    static void RenderOctrees(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
};
