// Stand-in: the render passes of the subsystems that have not landed yet,
// as a camera render calls them (world octree, 3D objects, decals, domes,
// motion trails, webs, shadows, emitters, fog, post effects) and as the
// transparency lists draw their entries. Each only reports its call; a
// test may queue transparent entries from the octree pass.
#pragma once

class GRCameraStandIn;
class GRTransparencyList;
struct TransSortEntry;

// What the fog pass receives for a camera.
struct GRFogParams {
    bool mbEnabled = false;
    float mfStart = 0.0f;
    float mfEnd = 0.0f;
    const void* mpSettings = nullptr;
};

class GRRenderPassesStandIn {
public:
    using QueueHook = void (*)(GRCameraStandIn* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static QueueHook smpfnQueueHook;

    // Per frame, before any camera records.
    static void Setup3dObjShadows();
    static void PrepareEnvMatAnims();

    // The passes of one camera, in RenderCam's order.
    static void RenderOctrees(GRCameraStandIn* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static void RenderObjects(GRCameraStandIn* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static void RenderDecals(GRCameraStandIn* camera);
    static void RenderDomes(GRCameraStandIn* camera);
    static void PreRenderMotionTrails(GRCameraStandIn* camera, GRTransparencyList* listA);
    static void RenderWebs(GRCameraStandIn* camera);
    static void RenderShadowReceivers(GRCameraStandIn* camera);
    static void RenderEmitters(GRCameraStandIn* camera, GRTransparencyList* listA);
    static void SetupFog(const GRFogParams& params);
    static void RenderPostFX(GRCameraStandIn* camera);

    // The transparent draws of each kind.
    static void RenderOctreeEnv(TransSortEntry* entry, GRCameraStandIn* camera);
    static void RenderOctreeInstance(TransSortEntry* entry, GRCameraStandIn* camera);
    static void Render3dObject(TransSortEntry* entry, GRCameraStandIn* camera);
    static void RenderEmitter(void* emitter, GRCameraStandIn* camera, float distance);
    static void BeginMotionTrails();
    static void RenderMotionTrail(void* trail, GRCameraStandIn* camera, float distance);
    static void EndMotionTrails();
};
