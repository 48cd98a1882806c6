// The world octree of one package environment: primitive meshes placed once
// in world space, objects of up to four levels of detail placed as
// instances, their materials with animations, light maps and cube maps.
// Every record is read field by field into host records; every index,
// count and offset from the package is checked against its chunk, and a
// bad octree is refused whole. This part holds the materials, the objects,
// the light-map tables and the material-animation players.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Hud/HudFmtArg.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/RZCRCSearch.h"

class BUStream;
class GRMaterial;
class GROctreeBC;
class LDChunk;
class RZResource;
struct GetObjParams;
struct Text3DInfo;

// One material of the octree: its animation player, the material and this
// frame's animation values for the renderer.
struct GROctreeMaterialRecord {
    // Set at load; game code clears it to stop drawing the material.
    static constexpr uint8_t kFlagPresent = 0x1;

    ANMaterialAnim* mpPlayer = nullptr;
    uint8_t mucFlags = 0;
    // The material's 3D text; null until one is set.
    Text3DInfo* mpText = nullptr;
    const ANMaterialAnimResult* mpAnimState = nullptr;
    GRMaterial* mpMaterial = nullptr;
    uint32_t muiUVGpuOffset = 0;
};

// A mesh's vertex and index data: file fields, then where they landed.
struct GROctreeMeshData {
    uint32_t muiVertexOffset = 0;
    uint32_t muiStride = 0;
    uint32_t muiAttribFlags = 0;
    uint32_t muiFormat = 0;
    uint32_t muiVertexCount = 0;
    uint32_t muiIndexOffset = 0;
    uint32_t muiIndexCount = 0;
    uint32_t muiFlags = 0;
    uint32_t muiVertexGpuOffset = 0;
    uint32_t muiIndexGpuOffset = 0;
    const uint8_t* mpVertices = nullptr;
    const uint8_t* mpIndices = nullptr;
    GROctreeMaterialRecord* mpRecord = nullptr;
};

struct GROctreeObjMesh {
    static constexpr uint32_t kFlagTransparent = 0x1;
    static constexpr uint32_t kFlagLightMapped = 0x4;

    uint32_t muiMaterialIndex = 0;
    GROctreeMeshData mData;
};

struct GROctreeObjLOD {
    static constexpr uint32_t kFlagLit = 0x1;

    float mfSwitchThreshold = 0.0f;
    uint32_t muiFlags = 0;
    uint32_t muiMeshCount = 0;
    GROctreeObjMesh* mpMeshes = nullptr;
};

struct GROctreeObj {
    static constexpr uint32_t kMaxLODs = 4;

    float mfLowerCull = 0.0f;
    float mfFadeInEnd = 0.0f;
    float mfUpperCull = 0.0f;
    float mfFadeOutStart = 0.0f;
    uint32_t muiLODCount = 0;
    GROctreeObjLOD maLODs[kMaxLODs];
    // Where the object starts in the objects chunk: instances name it so.
    uint32_t muiBlobOffset = 0;
};

// A primitive mesh, placed once; its vertex positions are relative to its
// box centre.
class GROctreePrim : public GRClippableEnv {
public:
    static constexpr uint32_t kFlagTransparent = 0x1;
    static constexpr uint32_t kNoLightMap = 0xFFFFFFFFu;

    BUBox mBox;
    uint32_t muiMaterialIndex = 0;
    GROctreeMeshData mData;
    uint32_t muiLightMask = 0;
    uint32_t muiLightMapCRC = kNoLightMap;
    RZResource* mpLightMap = nullptr;
    GROctreeBC* mpOctree = nullptr;
};

// One placement of an object.
class GROctreeObjInstance : public GRClippableEnv {
public:
    static constexpr uint32_t kFlagQueuedTransparent = 0x1;
    static constexpr uint32_t kNoLightMapTable = 0xFFFFFFFFu;

    BUMatrix mWorld;
    BUBox mBox;
    float mfFade = 1.0f;
    uint32_t muiObjectOffset = 0;
    uint32_t muiFlags = 0;
    uint32_t muiLightMask = 0;
    uint32_t muiLightMapTableOffset = kNoLightMapTable;
    const GROctreeObj* mpObject = nullptr;
    // Per LOD: the light-map block (texture name, then one UV offset per
    // mesh) and its texture; null for none.
    const uint32_t* mapLightMapBlocks[GROctreeObj::kMaxLODs] = {};
    RZResource* mapLightMaps[GROctreeObj::kMaxLODs] = {};
    GROctreeBC* mpOctree = nullptr;
};

class GROctreeBC : public GRDelayedDeletion {
public:
    static constexpr uint32_t kMaxCubeMaps = 16;
    static constexpr uint32_t kDefaultRenderCamMask = 0xF;
    static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
    // Flag word bit 1: the entries are registered with the visibility manager.
    static constexpr uint32_t kFlagRegistered = 0x2;
    static constexpr int kNotFound = -1;

    struct CubeMapInfo {
        uint16_t musId = 0;
        RZResource* mpTexture = nullptr;
    };

    GROctreeBC(uint32_t packageIndex, uint32_t environmentIndex);
    ~GROctreeBC() override;

    // Material index of a name, or -1.
    int FindMaterialIndexFromCRC(unsigned int crc) const;

    // Material animations by material index; an index not below the
    // material count does nothing (or answers 0).
    ANMaterialAnim* CreateEnvMatAnim();
    int MaterialAnimPlay(MaterialAnimHandle handle, unsigned int flags, GameObjHandle target, GetObjParams* params);
    void MaterialAnimStop(unsigned int material);
    void MaterialAnimPause(unsigned int material, bool pause);
    void MaterialAnimSetTime(unsigned int material, float time);
    unsigned int MaterialAnimGetCount(unsigned int material) const;
    float MaterialAnimGetDuration(unsigned int material) const;
    float MaterialAnimGetSpeedScale(unsigned int material) const;
    void MaterialAnimSetSpeedScale(unsigned int material, float speed);
    void UpdateEnvMatAnim(float dt);

    // Stores the mask; once registered, every entry takes its low 16 bits.
    void SetRenderCamMask(unsigned int mask);

    // 3D texts by material index; an index not below the material count
    // does nothing. A new text joins the graphics manager's environment
    // texts while the octree is registered, unless unlisted is true.
    void SetText(unsigned int material, StringHandle string, HudFmtArgs arguments = HudFmtArgs(),
                 bool unlisted = false);
    // A finished string.
    void SetFormatedText(unsigned int material, const char16_t* string);
    // At most count - 1 characters and a terminating zero; an empty string
    // without text, nothing for count 0.
    void GetText(unsigned int material, char16_t* dst, unsigned int count) const;
    // The material's text record; null without one.
    Text3DInfo* GetTextInfo(unsigned int material) const;
    // Lists or unlists every material's text with the graphics manager.
    void RegisterText3D();
    void UnregisterText3D();

    // Makes the octree's cube maps active environment maps.
    void ApplyEnvMap();

    uint32_t GetPackageIndex() const { return muiPackageIndex; }
    uint32_t GetEnvironmentIndex() const { return muiEnvironmentIndex; }
    uint32_t GetRenderCamMask() const { return muiRenderCamMask; }
    uint32_t GetHandle() const { return muiHandle; }
    void SetHandle(uint32_t handle) { muiHandle = handle; }
    uint32_t GetFlags() const { return muiFlags; }
    void SetRegistered(bool registered);
    const BUBox& GetBox() const { return mBox; }

    GROctreePrim* GetPrims() { return mpPrims; }
    uint32_t GetPrimCount() const { return muiPrimCount; }
    GROctreeObjInstance* GetInstances() { return mpInstances; }
    uint32_t GetInstanceCount() const { return muiInstanceCount; }
    const GROctreeObj* GetObjs() const { return mpObjs; }
    uint32_t GetObjCount() const { return muiObjCount; }
    uint32_t GetMaterialCount() const { return muiMaterialCount; }
    GRMaterial* GetMaterial(uint32_t index) const { return index < muiMaterialCount ? mapMaterials[index] : nullptr; }
    GROctreeMaterialRecord* GetMaterialRecord(uint32_t index) const
    {
        return index < muiMaterialCount ? &mpMaterialRecords[index] : nullptr;
    }
    uint32_t GetCubeMapCount() const { return muiCubeMapCount; }
    const CubeMapInfo& GetCubeMap(uint32_t index) const { return maCubeMaps[index]; }
    uint32_t GetPlayerCount() const { return muiPlayerCount; }
    ANMaterialAnim* GetFirstPlayer() const { return mpPlayerHead; }

protected:
    // Gives back the cube maps, the players and the materials, as geometries
    // do when their package unloads: textures and materials must go while
    // their managers live; the octree's memory may go later.
    void ReleaseResources();

    // Readers of one chunk each: true when the chunk was read and is sound.
    bool LoadInfo(LDChunk& chunk, BUStream& stream);
    bool LoadCubeMap(LDChunk& chunk, BUStream& stream);
    bool LoadMaterials(LDChunk& chunk, BUStream& stream);
    bool LoadObjs(LDChunk& chunk, BUStream& stream);
    bool LoadLightMapTables(LDChunk& chunk, BUStream& stream);
    // 1 read, 0 not a chunk of this part, -1 refused.
    int LoadChunk(LDChunk& chunk, BUStream& stream);

    // The material record of an index, or null when out of range.
    GROctreeMaterialRecord* RecordOf(uint32_t materialIndex) const;
    // The object starting at an offset of the objects chunk, or null.
    const GROctreeObj* FindObjAt(uint32_t offset) const;
    // The light-map block at an offset of the table chunk with room for
    // meshCount UV offsets, or null.
    const uint32_t* LightMapBlockAt(uint32_t offset, uint32_t meshCount) const;
    const uint32_t* LightMapTableAt(uint32_t offset, uint32_t lodCount) const;
    // A texture by name with its pixels asked for; null for none.
    static RZResource* AcquireTexture(uint32_t crc);
    static void ReleaseTexture(RZResource* texture);
    // Groups the instances by object, objects in chunk order.
    void InitInstances();

    uint32_t muiPackageIndex;
    uint32_t muiRenderCamMask = kDefaultRenderCamMask;
    uint32_t muiHandle = kNoHandle;
    GROctreePrim* mpPrims = nullptr;
    uint32_t muiPrimCount = 0;
    GROctreeObjInstance* mpInstances = nullptr;
    uint32_t muiInstanceCount = 0;
    uint8_t* mpLightMapTables = nullptr;
    uint32_t muiLightMapTablesSize = 0;
    GROctreeObj* mpObjs = nullptr;
    uint32_t muiObjCount = 0;
    GROctreeObjMesh* mpObjMeshes = nullptr;
    uint32_t muiObjMeshCount = 0;
    uint32_t muiEnvironmentIndex;
    GRMaterial** mapMaterials = nullptr;
    uint32_t muiMaterialCount = 0;
    RZNameEntry* mpMaterialNames = nullptr;
    uint32_t muiMaterialNameCount = 0;
    uint32_t muiCubeMapCount = 0;
    CubeMapInfo maCubeMaps[kMaxCubeMaps];
    GROctreeMaterialRecord* mpMaterialRecords = nullptr;
    uint32_t muiFlags = 0;
    BUBox mBox;
    // Counts the info record announces; their chunks must agree.
    uint32_t muiInfoPrimCount = 0;
    uint32_t muiInfoInstanceCount = 0;
    uint32_t muiInfoObjCount = 0;
    ANMaterialAnim* mpPlayerHead = nullptr;
    ANMaterialAnim* mpPlayerTail = nullptr;
    uint32_t muiPlayerCount = 0;
    // Guards the material-animation player list.
    BUCriticalSection mCS;

private:
    bool ReadInfoRecord(BUStream& stream, unsigned version, bool withCubeMap);
    bool LoadMaterialNames(LDChunk& chunk, BUStream& stream);
    void StartFirstAnimation(uint32_t material);
    ANMaterialAnim* PlayerOf(unsigned int material) const;
    ANMaterialAnim* EnsurePlayer(uint32_t material);
    void DeletePlayers();
    void DeleteMaterials();
    void DeleteTexts();
    // The material's text record, made on first use; null for a bad index.
    Text3DInfo* EnsureText(unsigned int material);
};
