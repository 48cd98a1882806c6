// One world environment of a package: the parts of one area the package
// carries for the renderer, physics, audio and navigation, and which of
// them are registered with their managers. The occluders are kept here
// with the table that finds them by name; the light grids' names are kept
// in grid order.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"

class BUStream;
class GROctree;
class GRLightGrid;
class LDChunk;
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
    // The world octree sub-chunk; an octree that does not load is dropped
    // and the environment goes on without one.
    bool LoadRenderOctree(LDChunk& chunk, BUStream& stream, uint32_t package, uint32_t index);
    // The light-grid sub-chunk: the names, then one grid chunk a grid. A
    // grid whose data is refused stays, holding nothing. The handle is the
    // environment's (environment index | package index << 16).
    bool LoadLightGrids(LDChunk& chunk, BUStream& stream, uint32_t handle);
    void Clear();

    // Primitive index of an occluder by name hash, or -1.
    int FindOccluderIndexFromCRC(uint32_t crc) const;
    // Grid index by name hash, or -1.
    int FindLightGridIndexFromCRC(uint32_t crc) const;

    uint32_t GetOcclusionPrimCount() const { return muiOcclusionPrimCount; }
    const GROcclusionPrim* GetOcclusionPrim(uint32_t index) const;
    const OccluderTable& GetOccluders() const { return mOccluders; }
    PSCollisionMap* GetCollisionMap() const { return mpCollisionMap; }
    GROctree* GetRenderOctree() const { return mpRenderOctree; }
    uint32_t GetLightGridCount() const { return muiLightGridCount; }
    uint32_t GetLightGridCRC(uint32_t grid) const { return grid < muiLightGridCount ? mpLightGridCRCs[grid] : kNoCRC; }
    // Null before LoadLightGrids and past the count.
    GRLightGrid* GetLightGrid(uint32_t grid) const;

    uint32_t muiRenderCamMask = 0;
    uint32_t muiActivationBits = kActivateAll;

private:
    uint32_t muiOcclusionPrimCount = 0;
    GROcclusionPrim* mpOcclusionPrims = nullptr;
    OccluderTable mOccluders;
    uint32_t muiLightGridCount = 0;
    uint32_t* mpLightGridCRCs = nullptr;
    PSCollisionMap* mpCollisionMap = nullptr;
    GROctree* mpRenderOctree = nullptr;
    GRLightGrid* mpLightGrids = nullptr;
};
