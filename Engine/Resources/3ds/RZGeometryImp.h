// Platform part of a geometry: the four LOD records, the primitives read
// into the description block, and the vertex and index buffers in device
// memory that the primitives address by device address while loaded.
#pragma once

#include <cstdint>

#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Resources/RZGeomPrimitive.h"
#include "Engine/Resources/RZGeometryBC.h"

class RZGeometryImp : public RZGeometryBC {
public:
    static constexpr unsigned int kChunkMorphData = CM_SUBCHUNK_GEOMETRY_MORPH_DATA;
    static constexpr unsigned int kChunkSoftBodyData = CM_SUBCHUNK_GEOMETRY_SOFT_BODY_DATA;

    // Buffers, then (short form) the description, then the LODs' buffers.
    bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) override;
    int UnloadDiscardableData() override;
    // Takes the buffers and blocks away and returns the primitives to
    // their file offsets, ready for the next discardable load.
    virtual void UnloadGeom();

    const RZGeomLOD* GetLOD(unsigned int lod) const { return lod < muiLODCount ? &maLODs[lod] : nullptr; }
    const RZGeomPrimitive* GetPrimitive(unsigned int lod, unsigned int primitive) const;
    // The soft-body data of a primitive, or null (none, or out of range).
    const uint8_t* GetSBMeshData(unsigned int lod, unsigned int primitive) const;
    // The morph entries of a primitive (one u32 offset into the LOD's morph
    // block a morph target, 0xFFFFFFFF for none), or null.
    const uint32_t* GetMorphData(unsigned int lod, unsigned int primitive) const;

protected:
    explicit RZGeometryImp(unsigned int nameCRC) : RZGeometryBC(nameCRC) {}
    ~RZGeometryImp() override;

    bool LoadLOD(LDChunk& chunk, BUStream& stream, uint8_t*& cursor, const uint8_t* end,
                 unsigned int& lodIndex) override;
    void ReleaseLODs() override;

private:
    bool LoadPrimitive(LDChunk& chunk, BUStream& stream, uint8_t*& cursor, const uint8_t* end, RZGeomPrimitive*& out);
    bool LoadDiscardableLOD(LDChunk& chunk, BUStream& stream);
    bool AttachBuffers(RZGeomLOD& lod, void* vertices, uint32_t vertexSize, void* indices, uint32_t indexSize);
    bool AttachMorphData(RZGeomLOD& lod, LDChunk& chunk, BUStream& stream);
    bool AttachSoftBodyData(RZGeomLOD& lod, LDChunk& chunk, BUStream& stream);
    static uint8_t* ReadBlock(LDChunk& chunk, BUStream& stream);

    RZGeomLOD maLODs[kMaxLODs];
};
