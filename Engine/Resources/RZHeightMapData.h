// A height map's header as game code reads it: the map's place and size in
// the world, its grid, and its data block (the samples of a single map, or the
// name ids of the tile resources of a tiled map).
#pragma once

#include <cstdint>

struct RZHeightMapData {
    float mfOriginX;
    // World height of sample value 0.
    float mfBaseHeight;
    float mfOriginZ;
    float mfExtentX;
    // World height of sample value 255 above the base.
    float mfHeightRange;
    float mfExtentZ;
    // Single map: samples along x and z; tiled map: tiles along x and z.
    uint32_t muiColumns;
    uint32_t muiRows;
    // Non-zero: a single map.
    uint32_t muiSingle;
    uint32_t muiReserved;
    // Samples along x and z of one tile (of the whole map when single).
    uint32_t muiTileWidth;
    uint32_t muiTileHeight;
    // Row-major bytes, or row-major u32 tile name ids; null while the
    // discardable data is not loaded.
    const void* mpData;
    // Bytes at data.
    uint32_t muiDataSize;
};
