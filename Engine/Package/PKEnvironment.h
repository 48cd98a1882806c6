// One world environment of a package: the parts of one area the package
// carries for the renderer, physics, audio and navigation, and which of
// them are registered with their managers. The occluders are kept here
// with the table that finds them by name; the light grids' names are kept
// in grid order. Registration runs on the main thread.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"

class ADOcclusionMap;
class BUStream;
class GRFoliageInfo;
class GROctree;
class GRLightGrid;
class LDChunk;
class NMNavMeshMap;
class PSCollisionMap;
struct GROcclusionPrim;

class PKEnvironment {
public:
    // Activation bits: the parts registered (package active) or to register.
    static constexpr uint32_t kActivateOctree = 0x1;
    static constexpr uint32_t kActivateCollisionMap = 0x2;
    static constexpr uint32_t kActivateOccluders = 0x4;
    static constexpr uint32_t kActivateAudioOcclusion = 0x8;
    static constexpr uint32_t kActivateLightGrids = 0x20;
    static constexpr uint32_t kActivateFoliage = 0x40;
    static constexpr uint32_t kActivateAll = 127;
    static constexpr int kNotFound = -1;
    static constexpr uint32_t kNoCRC = 0xFFFFFFFFu;

    using OccluderTable = BUCRCTable<unsigned int, 4294967295u>;

    PKEnvironment() = default;
    ~PKEnvironment() { Clear(); }
    PKEnvironment(const PKEnvironment&) = delete;
    PKEnvironment& operator=(const PKEnvironment&) = delete;

    // The occlusion sub-chunk: the primitives, then their name table. A
    // table that does not match the primitives leaves none of either.
    bool LoadOcclusionPrims(LDChunk& chunk, BUStream& stream);
    // The first record of the light-grid sub-chunk: the grid count and one
    // name hash per grid.
    bool LoadLightGridNames(LDChunk& chunk, BUStream& stream);
    // The collision-map sub-chunk; a map that fails its checks is not kept
    // (the environment then has none).
    bool LoadCollisionMap(LDChunk& chunk, BUStream& stream, uint32_t handle, uint32_t identifier);
    // The audio occlusion map's sub-chunk; a map that fails its checks is
    // not kept.
    bool LoadAudioOcclusionMap(LDChunk& chunk, BUStream& stream);
    // The navigation-mesh sub-chunk: a map that loads joins the
    // navigation-mesh manager at once; one that fails its checks is not kept.
    bool LoadNavMeshMap(LDChunk& chunk, BUStream& stream, uint32_t handle);
    // The world octree sub-chunk; an octree that does not load is dropped
    // and the environment goes on without one.
    bool LoadRenderOctree(LDChunk& chunk, BUStream& stream, uint32_t package, uint32_t index);
    // The light-grid sub-chunk: the names, then one grid chunk a grid. A
    // grid whose data is refused stays, holding nothing. The handle is the
    // environment's (environment index | package index << 16).
    bool LoadLightGrids(LDChunk& chunk, BUStream& stream, uint32_t handle);
    // Unregisters what is registered, then frees every part (the octree
    // and the foliage once the GPU is done with them).
    void Clear();

    // Registers (on) or unregisters the parts the activation bits name with
    // their managers, in a fixed order: octree, collision map, occluders,
    // audio occlusion map, foliage, light grids. A map leaving the audio list has
    // every sound's path recomputed by the audio layer. A manager that does not exist is
    // passed over. camMask is the package's render-camera mask.
    void RegisterParts(uint32_t bits, bool on, uint32_t camMask);
    // One occluder with the clipping manager; a primitive already in the
    // state asked for, or past the count, is left as it is.
    void RegisterOccluder(uint32_t prim, uint32_t camMask);
    void UnregisterOccluder(uint32_t prim);
    // The octree, the foliage and the registered occluders draw for the
    // cameras of the mask.
    void ApplyRenderCamMask(uint32_t mask);

    // Primitive index of an occluder by name hash, or -1.
    int FindOccluderIndexFromCRC(uint32_t crc) const;
    // Grid index by name hash, or -1.
    int FindLightGridIndexFromCRC(uint32_t crc) const;

    uint32_t GetOcclusionPrimCount() const { return muiOcclusionPrimCount; }
    const GROcclusionPrim* GetOcclusionPrim(uint32_t index) const;
    const OccluderTable& GetOccluders() const { return mOccluders; }
    PSCollisionMap* GetCollisionMap() const { return mpCollisionMap; }
    GROctree* GetRenderOctree() const { return mpRenderOctree; }
    ADOcclusionMap* GetAudioOcclusionMap() const { return mpAudioOcclusionMap; }
    NMNavMeshMap* GetNavMeshMap() const { return mpNavMeshMap; }
    // The environment's foliage, which it owns from now on; no loader of
    // the environment chunk gives one.
    void SetFoliage(GRFoliageInfo* foliage);
    GRFoliageInfo* GetFoliage() const { return mpFoliage; }
    uint32_t GetLightGridCount() const { return muiLightGridCount; }
    uint32_t GetLightGridCRC(uint32_t grid) const { return grid < muiLightGridCount ? mpLightGridCRCs[grid] : kNoCRC; }
    // Null before LoadLightGrids and past the count.
    GRLightGrid* GetLightGrid(uint32_t grid) const;

    uint32_t muiRenderCamMask = 0;
    uint32_t muiActivationBits = kActivateAll;

private:
    void RegisterOctree(bool on);
    void RegisterLightGrids(bool on);
    void RegisterFoliage(bool on);

    uint32_t muiOcclusionPrimCount = 0;
    GROcclusionPrim* mpOcclusionPrims = nullptr;
    OccluderTable mOccluders;
    uint32_t muiLightGridCount = 0;
    uint32_t* mpLightGridCRCs = nullptr;
    PSCollisionMap* mpCollisionMap = nullptr;
    GROctree* mpRenderOctree = nullptr;
    GRLightGrid* mpLightGrids = nullptr;
    ADOcclusionMap* mpAudioOcclusionMap = nullptr;
    NMNavMeshMap* mpNavMeshMap = nullptr;
    GRFoliageInfo* mpFoliage = nullptr;
};
