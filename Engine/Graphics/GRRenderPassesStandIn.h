// Stand-in: the render passes of the subsystems that have not landed yet,
// as a camera render calls them (world octree, 3D objects, decals, domes,
// motion trails, webs, emitters) and as the transparency
// lists draw their entries. Each only reports its call; a
// test may queue transparent entries from the octree pass.
#pragma once

class GRCamera;
class GRTransparencyList;
struct TransSortEntry;

class GRRenderPassesStandIn {
public:
    using QueueHook = void (*)(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static QueueHook smpfnQueueHook;

    // Per frame, before any camera records.
    static void PrepareEnvMatAnims();

    // The passes of one camera, in RenderCam's order.
    static void RenderOctrees(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static void RenderObjects(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static void RenderDecals(GRCamera* camera);
    static void RenderDomes(GRCamera* camera);
    static void PreRenderMotionTrails(GRCamera* camera, GRTransparencyList* listA);
    static void RenderWebs(GRCamera* camera);
    static void RenderEmitters(GRCamera* camera, GRTransparencyList* listA);

    // The transparent draws of each kind.
    static void RenderOctreeEnv(TransSortEntry* entry, GRCamera* camera);
    static void RenderOctreeInstance(TransSortEntry* entry, GRCamera* camera);
    static void Render3dObject(TransSortEntry* entry, GRCamera* camera);
    static void RenderEmitter(void* emitter, GRCamera* camera, float distance);
    static void BeginMotionTrails();
    static void RenderMotionTrail(void* trail, GRCamera* camera, float distance);
    static void EndMotionTrails();
};
