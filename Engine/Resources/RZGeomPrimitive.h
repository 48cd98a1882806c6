// One primitive of a geometry LOD, in the geometry's description block: its
// sub-meshes' materials, where its vertices and indices lie (file offsets in
// the LOD's buffers, device addresses while the buffers are loaded), its
// morph and soft-body data (offsets into the LOD's blocks, kept as offsets)
// and its skinning palette, which follows the record in the block.
#pragma once

#include <cstdint>

struct RZGeomPrimitive {
    // Flags. An opaque-pass-only primitive is not drawn by other passes
    // while its object is fully opaque.
    static constexpr uint32_t kFlagOpaquePassOnly = 0x4;
    static constexpr uint32_t kFlagTransparent = 0x8;
    static constexpr uint32_t kFlagMorphAttached = 0x20;
    static constexpr uint32_t kFlagSoftBodyAttached = 0x40;
    static constexpr uint32_t kNoData = 0xFFFFFFFFu;

    uint32_t muiFlags = 0;
    uint32_t muiSubMeshCount = 0;
    // One material index a sub-mesh.
    uint8_t* mpMaterialIndices = nullptr;
    uint32_t muiVertexAddress = 0;
    uint32_t muiVertexArrayWord = 0;
    uint32_t muiAttribFlags = 0;
    uint32_t muiAttribWord = 0;
    uint32_t muiVertexCount = 0;
    uint32_t muiIndexAddress = 0;
    uint32_t muiIndexCount = 0;
    uint32_t muiMorphOffset = kNoData;
    uint32_t muiSoftBodyOffset = kNoData;
    void* mpRuntimeBuffer = nullptr;
    uint32_t muiPaletteSize = 0;
    uint32_t muiSkinningWord = 0;
    // Node indices whose skinning matrices the primitive uses.
    uint32_t* mauiPalette = nullptr;
};

// One of a geometry's four LODs: primitives in three groups, the vertex and
// index buffers in device memory, and the morph and soft-body blocks.
struct RZGeomLOD {
    static constexpr uint32_t kFlagLights = 0x1;
    static constexpr uint32_t kFlagB16 = 0x10000;
    static constexpr uint32_t kFlagB17 = 0x20000;
    static constexpr uint32_t kFlagFaceCameraX = 0x100000;
    static constexpr uint32_t kFlagFaceCameraY = 0x200000;
    static constexpr uint32_t kFlagFaceCameraBoth = 0x400000;
    static constexpr unsigned int kGroups = 3;

    // The adjustment every load makes to the flags read.
    static uint32_t AdjustFlags(uint32_t flags)
    {
        if ((flags & kFlagB17) == 0)
            flags |= kFlagB16;
        if ((flags & kFlagFaceCameraBoth) == 0 &&
            (flags & (kFlagFaceCameraX | kFlagFaceCameraY)) == (kFlagFaceCameraX | kFlagFaceCameraY))
            flags |= kFlagFaceCameraBoth;
        return flags;
    }

    unsigned int GetPrimitiveCount() const
    {
        return static_cast<unsigned int>(mauiCounts[0]) + mauiCounts[1] + mauiCounts[2];
    }

    uint32_t muiFlags = 0;
    uint16_t mauiCounts[kGroups] = {};
    RZGeomPrimitive** mapPrimitives = nullptr;
    uint32_t muiVertexBufferSize = 0;
    uint32_t muiIndexBufferSize = 0;
    void* mpVertexBuffer = nullptr;
    void* mpIndexBuffer = nullptr;
    uint8_t* mpMorphData = nullptr;
    uint32_t muiMorphSize = 0;
    uint8_t* mpSoftBodyData = nullptr;
    uint32_t muiSoftBodySize = 0;
};
