// The platform part of the world octree: the primitives and instances,
// the vertex and index buffers in GPU-visible memory with each mesh's data
// bound to them, the instances' light-map coordinates, and the per-camera
// drawing of what the visibility manager found visible.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GROctreeBC.h"

class GRCamera;
class GRTransparencyList;
class MMBuffer;

class GROctreeImp : public GROctreeBC {
public:
    GROctreeImp(uint32_t packageIndex, uint32_t environmentIndex) : GROctreeBC(packageIndex, environmentIndex) {}
    ~GROctreeImp() override;

    // Gives back every texture and material the octree holds; called when
    // its package unloads, before the octree itself is destroyed.
    void ReleaseResources();

    // Every primitive's and instance's clip-entry box from its record.
    void InitClippingData();
    // This frame's animation values, copied into the frame's buffer so that
    // later updates do not change what is drawn.
    void PrepareEnvMatAnims(MMBuffer* buffer);

    // Draws the camera's visible primitives and instances of every octree;
    // transparent ones go to the lists.
    static void Render(GRCamera* camera, GRTransparencyList* list, GRTransparencyList* secondList);
    static void RenderInstance(unsigned int, GRCamera* camera, const GROctreeObjLOD* lod,
                               GROctreeObjInstance** instances, unsigned int count, unsigned int lodIndex);
    static void RenderTransInstance(unsigned int, GRCamera* camera, GROctreeObjInstance* instance, bool prePass,
                                    unsigned int lodIndex);
    static void RenderPrimMeshes(GRCamera* camera, GROctreePrim** prims, unsigned int count, bool);

    // The level of detail of an instance at the metric m (the square of the
    // view's half height at its depth), or -1 when it is culled; fade is 1.0
    // unless the instance is fading in or out.
    static int ChooseLOD(const GROctreeObj& obj, float m, float& fade);

    uint32_t GetVertexBufferCount() const { return muiVertexBufferCount; }
    uint32_t GetIndexBufferCount() const { return muiIndexBufferCount; }
    uint32_t GetInstanceMeshTotal() const { return muiInstanceMeshTotal; }

protected:
    // 1 read, 0 not an octree content chunk, -1 refused.
    int LoadChunk(LDChunk& chunk, BUStream& stream);
    // Completes the octree after its last chunk; false refuses it.
    bool Init();

private:
    struct Buffer {
        uint8_t* mpData = nullptr;
        uint32_t muiSize = 0;
    };

    bool LoadPrims(LDChunk& chunk, BUStream& stream);
    bool LoadInstances(LDChunk& chunk, BUStream& stream);
    bool LoadBufferArray(LDChunk& chunk, BUStream& stream, Buffer*& buffers, uint32_t& count);
    bool RemapPrimVtxAndIdxPtrs(LDChunk& chunk, BUStream& stream);
    bool RemapObjVtxAndIdxPtrs(LDChunk& chunk, BUStream& stream);
    bool LoadInstanceSpecificDataUV(LDChunk& chunk, BUStream& stream);
    // Points a mesh at its buffers; false when an index or range is outside them.
    bool Bind(GROctreeMeshData& mesh, uint32_t vertexBuffer, uint32_t indexBuffer, uint32_t minStride) const;
    bool InitInstanceLightMaps(GROctreeObjInstance& instance);
    bool LightMapCoordinatesFit(const GROctreeObjLOD& lod, const uint32_t* block) const;
    static void FreeBuffers(Buffer*& buffers, uint32_t& count);

    Buffer* mpIndexBuffers = nullptr;
    Buffer* mpVertexBuffers = nullptr;
    uint8_t* mpUVBuffer = nullptr;
    uint32_t muiUVGpuOffset = 0;
    uint32_t muiUVSize = 0;
    uint32_t muiVertexBufferCount = 0;
    uint32_t muiIndexBufferCount = 0;
    uint32_t muiInstanceMeshTotal = 0;
};
