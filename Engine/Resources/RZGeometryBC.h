// Portable part of a geometry (type 3): the renderable mesh of a model. Its
// description (materials, LOD records, primitives) is either resident from
// Load, or comes and goes with the discardable data when the class data
// holds only the information record and the texture list. The vertex and
// index buffers and the morph and soft-body blocks are always discardable.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Resources/CMChunkGeomInfo.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZTextureList.h"

class GRMaterial;
class SubModelInfo;

class RZGeometryBC : public RZResourceDiscardable {
public:
    using NameTable = BUCRCTable<unsigned int, 4294967295u>;

    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;
    static constexpr unsigned int kMaxLODs = CMChunkGeomInfo::kMaxLODs;
    // Flag word bit set while morph or soft-body data is attached.
    static constexpr uint32_t kFlagAttachedData = 0x8;
    static constexpr unsigned int kDiscardableChunk = 38;
    static constexpr unsigned int kChunkSubModels = CM_SUBCHUNK_GEOMETRY_SUB_MODELS;
    static constexpr unsigned int kChunkMorphNames = CM_SUBCHUNK_GEOMETRY_MORPH_NAMES;
    static constexpr unsigned int kBlockAlign = 32;

    RZGeometryBC(unsigned int nameCRC);
    ~RZGeometryBC() override;

    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;
    void RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority) override;
    void RequestSpecificSubResourcesUnload() override;
    bool IsSpecificSubResourcesLoaded(bool deep) override;
    void ResolveCRC(unsigned int package) override;
    void UnresolveCRC() override;

    // Reads the description; false when its data does not hold together
    // (a count past its sub-chunk, a record past the block, a LOD index
    // past the four LODs), and the geometry then holds no description.
    bool LoadGeomInfo(LDChunk& chunk, BUStream& stream);
    uint32_t FindMaterialIndexFromCRC(unsigned int crc) const;
    // Steps through the materials sharing a name: start with cursor
    // 0xFFFFFFFF; kNotFound once they are all visited.
    uint32_t FindMaterialIndexFromCRC(unsigned int crc, unsigned int& cursor) const;
    uint32_t FindMorphIndexFromCRC(unsigned int crc, bool unused) const;
    bool IsResLoadedQuick();
    // Bytes of the LOD records, primitive pointers and primitives the
    // description block needs beside the material tables.
    static unsigned long long GetTotalLODsAllocSize(const CMChunkGeomInfo& info);

    const float* GetBoundingSphere() const { return mafSphere; }
    unsigned int GetMaterialCount() const { return muiMaterialCount; }
    GRMaterial* GetMaterial(unsigned int index) const;
    // The material array (GetMaterialCount entries), or null.
    GRMaterial* const* GetMaterials() const { return mapMaterials; }
    unsigned int GetLODCount() const { return muiLODCount; }
    float GetLODDistance(unsigned int lod) const { return lod < kMaxLODs ? mafLODDistances[lod] : 0.0f; }
    // Ignored for a LOD past the four.
    void SetLODDistance(unsigned int lod, float distance)
    {
        if (lod < kMaxLODs)
            mafLODDistances[lod] = distance;
    }
    uint16_t GetMorphCount() const { return muiMorphCount; }
    uint16_t GetSecondMorphCount() const { return muiSecondMorphCount; }
    unsigned int GetSubModelCount() const { return muiSubModelCount; }
    const SubModelInfo* GetSubModelInfo(unsigned int index) const;
    RZGeometryBC* GetSubModel(unsigned int index) const;
    unsigned int GetTextureCount() const { return mTextures.GetCount(); }
    uint32_t GetTextureName(unsigned int index) const { return mTextures.GetName(index); }
    RZTexture* GetTexture(unsigned int index) const { return mTextures.Get(index); }
    bool IsInfoInDiscardable() const { return mucInfoInDiscardable != 0; }
    const uint8_t* GetByteTable() const { return mpByteTable; }
    uint8_t GetByteTableCount() const { return mucByteTableCount; }
    int8_t GetByteTableValue() const { return mcByteTableValue; }

protected:
    // The platform part's share of the description: one LOD sub-chunk into
    // the block at the cursor (false when it does not fit), and the release
    // of what the LODs hold of the block.
    virtual bool LoadLOD(LDChunk& chunk, BUStream& stream, uint8_t*& cursor, const uint8_t* end,
                         unsigned int& lodIndex) = 0;
    virtual void ReleaseLODs() = 0;
    // Frees the description parts (materials, block, byte table).
    void ReleaseResident();
    // Frees the sub-models and the texture list.
    void ReleaseSubModelsAndTextures();
    void ReleaseSubModels();

    float mafSphere[4] = {};
    unsigned int muiMaterialCount = 0;
    unsigned int muiLODCount = 0;
    uint16_t muiMorphCount = 0;
    uint16_t muiSecondMorphCount = 0;

private:
    bool LoadSubModels(LDChunk& sub, BUStream& stream);
    bool LoadTextureList(LDChunk& chunk, BUStream& stream);
    bool LoadDescription(LDChunk& chunk, LDChunk& info, BUStream& stream, const CMChunkGeomInfo& record);
    bool LoadMaterials(LDChunk& chunk, BUStream& stream);
    bool LoadByteTable(LDChunk& chunk, BUStream& stream);
    void LoadMorphNames(LDChunk& chunk, BUStream& stream);

    uint8_t* mpBlock = nullptr;
    GRMaterial** mapMaterials = nullptr;
    uint8_t* mpByteTable = nullptr;
    NameTable mMaterialNames;
    SubModelInfo* mpSubModelInfos = nullptr;
    RZGeometryBC** mapSubModels = nullptr;
    float mafLODDistances[kMaxLODs] = {};
    NameTable mMorphNames;
    unsigned int muiSubModelCount = 0;
    uint8_t mucInfoInDiscardable = 1;
    uint8_t mucFullCheck = 1;
    int8_t mcByteTableValue = 0;
    uint8_t mucByteTableCount = 0;
    // Short form only: full descriptions name their textures in their materials.
    RZTextureList mTextures;
};
