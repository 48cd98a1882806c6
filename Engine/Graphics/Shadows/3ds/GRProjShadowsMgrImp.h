// Platform part of the projected-shadow managers: the pools of rendered
// shadow textures (per frame parity and size class, so a texture drawn in
// one frame is not drawn over in the next while the GPU may still read it)
// and the building of the shadow caches: the world triangles inside a
// shadow's volume found, projected into shadow-texture space, filtered and
// stored in the cache's two levels.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/Shadows/GRProjShadowCache.h"
#include "Engine/Graphics/Shadows/GRProjShadowsMgrBC.h"

class BUMatrix;
class GO3dObj;
struct GROctreeMeshData;
struct GRRenderedShadowInfos;

class GRProjShadowsMgrImp : public GRProjShadowsMgrBC {
public:
    static constexpr uint32_t kParities = 2;
    static constexpr uint32_t kSizeClasses = 5;
    static constexpr uint32_t kLargestSide = 256;
    static constexpr uint32_t kBytesPerPixel = 4;
    static constexpr uint32_t kTextureAlign = 128;
    // Cache limits.
    static constexpr uint32_t kL2MaxVertices = 16384, kL2MaxTriangles = 12288;
    static constexpr uint32_t kL1MaxVertices = 4095, kL1MaxTriangles = 3071;
    static constexpr uint32_t kMaxMeshVertices = 16383;
    // Work areas of one build, in bytes.
    static constexpr uint32_t kQueryBytes = 8192;
    static constexpr uint32_t kL2IndexBytes = 0x12000, kL2VertexBytes = 0x70000;
    static constexpr uint32_t kL1IndexBytes = 0x12000, kL1VertexBytes = 0x30000;

    GRProjShadowsMgrImp() = default;
    ~GRProjShadowsMgrImp() override;

    // Builds what the cache lacks: the second level unless it is built, then
    // the first from it; nothing once the first level is built.
    void GenerateCache(GRProjShadowCache* cache, const GR3dObjShadowCasterInfos* infos) override;
    void GenerateL2Cache(GRProjShadowCache* cache, const GR3dObjShadowCasterInfos* infos);
    void GenerateL1Cache(GRProjShadowCache* cache, const GR3dObjShadowCasterInfos* infos);

    // Each projects its pieces into the second level being built and keeps
    // at the front of the list those that added triangles; returns their count.
    uint32_t ProjectInOctree(GROctreePrim** prims, unsigned int count, const GR3dObjShadowCasterInfos* infos);
    uint32_t ProjectInOctreeInstances(GROctreeObjInstance** instances, unsigned int count,
                                      const GR3dObjShadowCasterInfos* infos);
    // Positions read every stride bytes, as world position, shadow-texture
    // coordinates and texture clip code; neither level stores them yet.
    static void TransformVertices(const BUVector3& offset, GRProjShadowCacheL2Vtx* out, const uint8_t* positions,
                                  unsigned int count, unsigned int stride, const GR3dObjShadowCasterInfos* infos);
    static void TransformInstanceVertices(GRProjShadowCacheL2Vtx* out, const uint8_t* positions, unsigned int count,
                                          unsigned int stride, const BUMatrix& world,
                                          const GR3dObjShadowCasterInfos* infos);
    // Stores the triangle (as a, c, b) and its vertices not yet stored;
    // false when the second level is full.
    bool AddL2Tri(GRProjShadowCacheL2Vtx* a, GRProjShadowCacheL2Vtx* b, GRProjShadowCacheL2Vtx* c);
    // Clip codes against the shadow's view projection; first-level indices reset.
    static void UpdateClipping(GRProjShadowCacheL2Vtx* vertices, const GR3dObjShadowCasterInfos* infos,
                               unsigned int count);
    // The second-level triangles inside the shadow's volume into the first level being built.
    void ProjectInCache(const uint16_t* indices, GRProjShadowCacheL2Vtx* vertices, unsigned int vertexCount,
                        unsigned int triangles, const GR3dObjShadowCasterInfos* infos);

    // Rendered textures. The frame picks the pools of its parity.
    void SetFrame(uint32_t frame) { muiParity = frame % kParities; }
    // Frees, in this parity's pools, the textures beyond the count each
    // class needs (from the head) and starts reusing from the head.
    void FreeRenderedShadowsTextures(const uint32_t* perClass);
    // The next texture of the caster's size class (a new one when none is
    // left), drawn with the objects; null when no device memory is left. More
    // than one object is read from objs, which must last the frame.
    GRRenderedShadowInfos* RenderObjsToTexture(GR3dObjShadowCasterInfos* infos, GO3dObj** objs, unsigned int count,
                                               bool render, unsigned int shift);
    uint32_t GetTextureCount(uint32_t parity, uint32_t sizeClass) const
    {
        return maPools[parity][sizeClass].muiCount;
    }

private:
    struct Pool {
        GRRenderedShadowInfos* mpHead = nullptr;
        GRRenderedShadowInfos* mpNextToReuse = nullptr;
        uint32_t muiCount = 0;
    };
    // A level being built in work memory.
    template <class V>
    struct Level {
        V* mpVertices = nullptr;
        uint16_t* mpIndices = nullptr;
        uint32_t muiVertexCount = 0;
        uint32_t muiTriangleCount = 0;
    };
    // One mesh's triangles into the second level; true when it added some.
    template <class Transform>
    bool ProjectMesh(const GROctreeMeshData& mesh, uint32_t stride, const BUVector3& direction,
                     Transform&& transform);
    static GRRenderedShadowInfos* AllocTexture(uint32_t sizeClass);
    static void FreeTexture(GRRenderedShadowInfos* texture);

    Pool maPools[kParities][kSizeClasses];
    uint32_t muiParity = 0;
    Level<GRProjShadowCacheL2Vtx> mL2;
    Level<GRProjShadowCacheL1Vtx> mL1;
};
