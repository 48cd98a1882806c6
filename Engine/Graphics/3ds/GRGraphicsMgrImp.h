// The platform part of the graphics manager: the renderer and the device,
// the frame (flip, one recording per render camera, then one chain of the
// camera buffers, movies and HUD per output), the camera passes and fog.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/GRRenderer.h"
#include "Engine/Graphics/GRGraphicsMgrBase.h"
#include "Engine/Resources/ResourceHandle.h"
#include "nn/math.h"

class GO3dObj;
class GO3dObjImp;
class GRCamera;
class GRCameraBC;
class GRMainCamera;
class GRTexture;
class GRTransparencyList;
class GROctreeObjInstance;
class GROctreePrim;
struct GRClipRaycastResults;
struct GROctreeMeshData;
struct GROctreeVertexData;
struct GRVertex;

class GRGraphicsMgrImp : public GRGraphicsMgrBase {
public:
    // Outputs of a frame: upper left eye, upper right eye, lower screen.
    static constexpr uint32_t kOutputs = 3;
    // The screens' sizes: the long side first.
    static constexpr uint32_t kUpperWidth = 400, kLowerWidth = 320, kScreenHeight = 240;
    static constexpr uint32_t kTransparencyCapacity = 4096;
    // RenderCam's pass flags.
    static constexpr unsigned kPassOctrees = 0x1;
    static constexpr unsigned kPassObjects = 0x2;
    static constexpr unsigned kPassEmitters = 0x4;
    static constexpr unsigned kPassShadowReceivers = 0x10;
    static constexpr unsigned kPassTrails = 0x100;
    static constexpr unsigned kPassWebs = 0x10000;
    static constexpr unsigned kPassDecals = 0x20000;
    // Frames a released GPU object waits before it is destroyed.
    static constexpr unsigned kDelayedDeletionFrames = 2;
    static constexpr float kDefaultParallaxDepth = 5.0f;
    static constexpr float kDefaultParallaxLimit = 0.1f;

    // Largest side of a dynamic texture: the GPU samples no larger one.
    static constexpr uint32_t kDynamicTextureMaxSide = 1024;

    // Called with the camera and its two transparency lists as the camera's
    // octree pass starts (a test queues transparent entries or looks at the
    // state the passes run in); null for none.
    using OctreePassListener = void (*)(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static OctreePassListener smpfnOctreePassListener;

    // A package whose loading thread ended well becomes loaded (and leaves
    // post-loading); so does every package still pending from calls that
    // overlap this one. Main thread.
    void PostLoadPackage(unsigned int index);

    // A dynamic texture of width x height rounded up to powers of two, four
    // bytes a pixel; -1 when the table is full, a side is above 1024 or no
    // memory can be had.
    DynamicTextureHandle DynamicTextureCreate(unsigned short width, unsigned short height);
    // Empties the slot and releases its texture; false for an empty slot
    // and while texture resources draw with it.
    bool DynamicTextureDestroy(DynamicTextureHandle handle);
    // Makes a texture resource draw with the dynamic texture, and ends it.
    void DynamicTextureReplaceTexture(DynamicTextureHandle handle, ResourceHandle texture);
    void DynamicTextureRestoreTexture(DynamicTextureHandle handle, ResourceHandle texture);
    // Not supported on this platform: 0.
    int DynamicTextureRescaleTexture(DynamicTextureHandle handle, GRTexture* texture, GameObjHandle notify);
    void CopyBufferToTexture(void* src, unsigned size, GRTexture* texture);
    void CopyTextureToBuffer(GRTexture* texture, void* dst, unsigned size);
    // After the first upper-screen camera is recorded: takes a requested
    // screenshot of it (true: the camera must be recorded again) and tells
    // the requester once the copy is two frames old.
    bool ProcessInGameScreenShot();

    // Records every pass of one camera into the active command buffer.
    void RenderCam(GRCamera* camera, unsigned passFlags);
    // The 3D objects the camera sees: opaque parts drawn, transparent parts
    // queued (list B for geometries with a list-B material), instances
    // gathered and drawn by their masters.
    void RenderObjects(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    // The sky domes in table order, on the far plane.
    void RenderDomes(GRCamera* camera);
    // The particle emitters the camera sees, queued in list A.
    void RenderEmitters(GRCamera* camera, GRTransparencyList* listA);
    // Fog for a camera's passes; null turns fog off.
    void SetFog(const GRCamera* camera);

    GRRenderer& GetRenderer() { return mRenderer; }
    GRDeviceMgr& GetDevice() { return mDevice; }
    // The current screen's clear colour as the GPU's combiners take it
    // (0xRRGGBBAA, alpha 0).
    uint32_t GetCurrentScreenClearColorRGBA() const;
    bool IsBloom() const { return mucBloom != 0; }
    bool IsFogActive() const { return mucFogActive != 0; }
    void Get3DSParallax(float& depth, float& limit) const;
    void Set3DSParallax(float depth, float limit);
    float GetLastFrameClosestObject() const { return mfLastFrameClosest; }
    // The view of fragment lighting, set by each camera as its view begins.
    const nn::math::MTX34& GetFragLightMtx() const { return mFragLightMtx; }
    void SetFragLightMtx(const nn::math::MTX34& view) { mFragLightMtx = view; }

    // The triangles of the listed primitives, then instances, that face the
    // decal box and cross it, into out (at most maxVertices); the count.
    unsigned ProjectInEnv(GRClipRaycastResults& results, BUPlane* planes, BUMatrix& boxFrame,
                          BUMatrix& textureMatrix, GRVertex* out, unsigned maxVertices, unsigned materialMask);
    // Each returns the vertex count written so far.
    unsigned ProjectInOctreePrims(GROctreePrim** prims, unsigned primCount, BUPlane* planes, BUMatrix& boxFrame,
                                  BUMatrix& textureMatrix, GRVertex* out, unsigned count, unsigned maxVertices,
                                  unsigned materialMask);
    unsigned ProjectInOctreeInstances(GROctreeObjInstance** instances, unsigned instanceCount, BUPlane* planes,
                                      BUMatrix& boxFrame, BUMatrix& textureMatrix, GRVertex* out, unsigned count,
                                      unsigned maxVertices, unsigned materialMask);
    static void TransformVertices(GROctreeVertexData* out, const uint8_t* positions, const BUMatrix& textureMatrix,
                                  unsigned count, unsigned stride, const BUVector3& centre);
    static void TransformInstanceVertices(GROctreeVertexData* out, const uint8_t* positions,
                                          const BUMatrix& textureMatrix, unsigned count, unsigned stride,
                                          const BUMatrix& instanceMatrix);
    // The strip's triangles that face the box and cross it, appended to out;
    // false when out filled up before the strip ended.
    static bool AddValidTriangles(const GROctreeVertexData* vertexData, unsigned vertexCount, const uint8_t* indices,
                                  bool wideIndices, unsigned triangleCount, bool doubleSided, bool twoSidedMaterial,
                                  const BUMatrix& boxFrame, unsigned& count, GRVertex* out, unsigned maxVertices);

protected:
    // The frame, from the flip to delayed deletion.
    void PlatformRender();
    void RenderScreen(GRCameraBC* const* cameras, uint32_t count);
    void ChainCmdLists(GRCameraBC* const* upper, uint32_t upperCount, GRCameraBC* const* lower, uint32_t lowerCount);
    bool InitPlatform();

private:
    // Counts a texture resource in or out of drawing with a dynamic texture.
    void ChangeReplacement(DynamicTextureHandle handle, ResourceHandle texture, bool replace);
    void RecordCamera(GRMainCamera* camera, bool first);
    void RecordUpperHUD();
    void ChainCamera(GRMainCamera* camera, unsigned output);
    void ChainBuffer(const GRCmdBuffer* buffer);
    void SetBloom(const GRCamera* camera);
    // The motion trails the camera sees, queued in list A.
    void PreRenderMotionTrails(GRCamera* camera, GRTransparencyList* listA);
    // The webs the camera sees, drawn in one run.
    void RenderWebs(GRCamera* camera);
    struct ObjectView;
    bool SelectObject(GO3dObj& object, float distance, const GRCamera& camera, ObjectView& view);
    void RenderObject(GO3dObj& object, float distance, GRCamera* camera, float widthPerDistance,
                      GRTransparencyList* listA, GRTransparencyList* listB, float& closest);
    void DrawOpaquePart(const ObjectView& view, GRCamera* camera);
    void PushInstance(GO3dObj& instance, unsigned lod, GRCamera* camera);
    // Puts a master on this pass's chain with empty lists, once a pass.
    void StampMaster(GO3dObjImp& master);
    void DrawMasters(GRCamera* camera);
    static GO3dObj* DomeObject(GameObjHandle handle);

    uint8_t mucBloom = 0;
    uint8_t mucFogActive = 0;
    float mafParallax[2] = {kDefaultParallaxDepth, kDefaultParallaxLimit};
    GRRenderer mRenderer;
    GRDeviceMgr mDevice;
    float mfLastFrameClosest = FLT_MAX;
    // Counts objects passes: a master's lists belong to the pass that
    // stamped them, so two cameras of one frame never share them.
    uint32_t muiObjectPassStamp = 0;
    // This pass's masters, most recently met first.
    GO3dObjImp* mpMasters = nullptr;
    nn::math::MTX34 mFragLightMtx{};
};
