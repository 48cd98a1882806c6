// Platform part of the 3D object: the render-side buffers carved out of the
// per-slot and hierarchy blocks (morph and LOD arrays, one skin matrix per
// bone), the per-slot render state the renderer reads, and the drawing of
// the object: skin matrices, morph deltas and face-camera matrices made at
// most once a frame, then one sub-mesh draw request per material of each
// primitive the pass draws.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Graphics/3ds/GRMaterialImp.h"

class GRCamera;
class RZGeometry;
class RZHierarchy;
struct GO3dObjGeomInfo;
struct GO3DObjRenderPrimRunTimeParams;
struct GR3dObjInstanceLink;
struct GRLightSelection;
struct GRRender3dObjParams;

// How a pass wants the object drawn.
enum GO3dObjRenderPaths_e : unsigned {
    GO3DOBJ_RENDER_NORMAL = 0,
    GO3DOBJ_RENDER_HALO_COLOR = 1,
    GO3DOBJ_RENDER_PLAIN_COLOR = 2,
    GO3DOBJ_RENDER_FIXED = 3,
};

class GO3dObjImp : public GO3dObjBC {
public:
    // One 3x4 skin matrix a bone.
    static constexpr unsigned kSkinMatrixBytes = 48;
    static constexpr unsigned kSkinMatrixFloats = kSkinMatrixBytes / sizeof(float);
    // Render's lod argument for the geometry's last LOD.
    static constexpr unsigned kLastLod = 15;
    // Pass flags.
    static constexpr unsigned kPass3dObjChildren = 0x1;
    static constexpr unsigned kPassShadowCaster = 0x4;
    static constexpr unsigned kPassOpaque = 0x8;
    static constexpr unsigned kPassTransparent = 0x20;
    static constexpr unsigned kPassEmitterChildren = 0x40;
    // Passes that leave out the materials flagged kMaterialNoShadowPass.
    static constexpr unsigned kPassesWithoutFlaggedMaterials = 0x4 | 0x4000 | 0x8000;
    // Game-object flag: the object always faces the camera.
    static constexpr uint32_t kObjFlagFaceCamera = 0x10000;
    // Morph block of a primitive: 12 bytes a vertex, 32-byte steps.
    static constexpr unsigned kMorphVertexBytes = 12;
    static constexpr unsigned kMorphBlockAlign = 32;
    static constexpr int32_t kNotMorphed = -1;
    // Material flags the object reads: first word.
    static constexpr uint32_t kMaterialNotShadowReceiver = 0x4;
    static constexpr uint32_t kMaterialSkinned = 0x20;
    static constexpr uint32_t kMaterialPrePass = GRMaterialImp::kFlagPrePass;
    static constexpr uint32_t kMaterialDynamicMesh = 0x40000;
    // Second word: needs a runtime info, starts disabled, stays out of the
    // shadow and halo passes.
    static constexpr uint32_t kMaterialRuntimeInfo = 0x400;

    // What drawing needs from the rest of the engine; tests put their own.
    struct RenderHooks {
        // The engine's frame counter.
        uint32_t (*frameCounter)();
        // A block valid for this frame in GPU-visible memory, or null.
        void* (*frameAlloc)(unsigned size);
        void (*drawSubMesh)(GRRender3dObjParams* params);
        // Fills out with the lights for an object sphere; null when none.
        const GRLightSelection* (*selectLights)(GRCamera* camera, uint32_t mask, const BUSphere& sphere,
                                                GRLightSelection* out);
    };
    static const RenderHooks kDefaultRenderHooks;
    static RenderHooks smRenderHooks;

    explicit GO3dObjImp(unsigned int nameCrc);
    ~GO3dObjImp() override;

    // Adds the platform part's bytes to a running size.
    static void GeometrySize(RZGeometry* geometry, bool staticHierarchy, unsigned int& size);
    static void HierarchySize(RZHierarchy* hierarchy, unsigned int& size);
    // Carve the platform part out of a block, advancing the cursor.
    void GeometryRemapPointers(RZGeometry* geometry, unsigned slot, uint8_t*& cursor);
    void HierarchyRemapPointers(uint8_t*& cursor);
    void GeometryLoaded(unsigned slot);
    void GeometryUnloaded(unsigned slot);
    void GeometryFree(unsigned slot);
    void HierarchyFree();

    // Draws the object (and its 3D-object and emitter children as the pass
    // flags ask) for one pass; lod kLastLod is the geometry's last LOD.
    void Render(unsigned lod, GRCamera* camera, float opacity, unsigned passFlags, GO3dObjRenderPaths_e path);
    void RenderPrim(GO3DObjRenderPrimRunTimeParams& params);
    void SetupSourceSkinMatrices();
    void SetupSourceMorph(unsigned lod);
    void SetupMorphBuffers(RZGeometry* geometry, RZHierarchy* hierarchy);
    void UpdateFaceCamMtx(GRCamera* camera, unsigned lod);
    // Among LOD 0's soft-body primitives of the slot, the first whose first
    // sub-mesh draws materialId (when that material may carry a dynamic
    // mesh), with its vertex count; -1 otherwise.
    int FindPrimInfoFromMaterialID(unsigned materialId, unsigned& vertexCount, unsigned slot) const;

    // The object whose model data this one draws: the source of an instance.
    GO3dObjImp* ModelOwner();
    const float* GetSkinMatrices() const { return skinMatrices; }
    const BUMatrix& GetFaceCamMatrix(unsigned lod) const { return faceCamMatrices[lod]; }
    // This frame's morph deltas of a primitive of the LOD, or null.
    const float* GetMorphDeltas(unsigned lod, unsigned primitive) const;

    float* skinMatrices = nullptr;

    static constexpr uint32_t kNoStamp = 0xFFFFFFFFu;
    // Instancing in the objects pass: a master gathers its visible
    // instances by LOD each frame and draws them itself. Lists stamped with
    // another frame are reset before use, never walked.
    struct Instancing {
        uint32_t frameStamp = kNoStamp;
        // The master's own LOD this frame, -1 while it is not seen itself.
        int32_t ownLod = -1;
        GO3dObjImp* lists[kMaxLods] = {};
        GO3dObjImp* nextMaster = nullptr;
        // An instance's link in its master's list.
        GO3dObjImp* nextInstance = nullptr;
    } instancing;

protected:

    // Whether slot 0 is ready to draw for this object.
    bool IsSlot0Ready() const;
    // The instances gathered for the LOD as a draw chain (each at the bone
    // when given), or null.
    const GR3dObjInstanceLink* InstanceChain(unsigned lod, const BUMatrix* bone) const;
    void RenderChildren(unsigned lod, GRCamera* camera, float opacity, unsigned passFlags, GO3dObjRenderPaths_e path);
    void RenderGroup(GO3DObjRenderPrimRunTimeParams& params, unsigned first, unsigned end);
    void RenderPrePass(GO3DObjRenderPrimRunTimeParams& params);
    void FreeMorphBuffers();
    // Inverse bind matrix times the bone's model-space matrix; false
    // without that bone.
    bool SkinMatrix(unsigned bone, BUMatrix& out) const;
    void AccumulateMorph(unsigned lod, unsigned primitive);
    // Adds weight x the delta runs of the stream at byte at of the morph
    // data into out (3 floats a vertex).
    static void AddMorphRuns(const uint8_t* data, uint32_t size, uint32_t at, uint32_t vertexCount, float weight,
                             float* out);

    // Low 16 bits of the frame counter at the last set-up (kNoStamp: never).
    uint32_t skinFrameStamp = kNoStamp;
    uint32_t faceCamFrameStamp[kMaxLods] = {kNoStamp, kNoStamp, kNoStamp, kNoStamp};
    // Full frame counter at each LOD's last morph set-up.
    uint32_t morphFrameStamp[kMaxLods] = {kNoStamp, kNoStamp, kNoStamp, kNoStamp};
    BUMatrix faceCamMatrices[kMaxLods];
    uint8_t hasNonSkinnedMaterial = 0;
    uint8_t morphBuffersReady = 0;
    uint32_t morphLodCount = 0;
    // Per LOD: this frame's morph block, its byte size, and the byte offset
    // of each primitive in it (kNotMorphed: none). The first two are carved
    // from the slot-0 block, the offsets are allocated.
    uint8_t** morphLodBlocks = nullptr;
    uint32_t* morphLodSizes = nullptr;
    int32_t** morphPrimOffsets = nullptr;
};
