// A light grid: precomputed ambient lighting over a box of the world, as a
// 3D grid of cells each holding an ambient cube (the light arriving from
// +x, -x, +y, -y, +z and -z). Read from its environment's chunk; a point
// inside the grid gets the cube blended from the eight cells around it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class BUStream;
class GRLightGrid;
class LDChunk;
class PKEnvironment;

// The grid chunk's header as read; all 0xFF bytes until a grid is loaded.
struct GRLightGridHeader {
    static constexpr uint32_t kFileSize = 116;

    uint32_t muiFormat;
    uint32_t muiFlags;
    float mafBaseColor[3];
    // Row-vector form, homogeneous.
    float mafWorldToGrid[4][4];
    float mafExtent[3];
    // Whole numbers.
    float mafCellCounts[3];
    float mfIntensityScale;
    uint32_t muiDataSize;
};

class GRLightGridBC {
public:
    static constexpr uint32_t kFaces = 6;
    // Header flags.
    static constexpr uint32_t kFlagEnabled = 0x1;
    static constexpr uint32_t kFlagSecondList = 0x2;
    enum Format : uint32_t { kFormatFloat, kFormatBytes, kFormatRGB565, kFormatScaledByte, kFormatCount };
    // Samples lie in blocks of at most this many bytes, unless one layer is larger.
    static constexpr uint32_t kBlockBytes = 0x40000;
    // Cells per axis a grid may have.
    static constexpr uint32_t kMaxCellsPerAxis = 4096;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    GRLightGridBC();
    ~GRLightGridBC();
    GRLightGridBC(const GRLightGridBC&) = delete;
    GRLightGridBC& operator=(const GRLightGridBC&) = delete;

    // 1 when the grid was read; 0 for an unsupported version or a header
    // that does not describe its data, and the grid then holds nothing.
    int Load(LDChunk& chunk, BUStream& stream);
    // Bytes of one face sample of a format; 0 for an unknown format.
    static uint32_t GetFaceSize(uint32_t format);

    bool HasData() const { return muiBlockCount != 0; }
    const GRLightGridHeader& GetHeader() const { return mHeader; }
    uint32_t GetLayersPerBlock() const { return muiLayersPerBlock; }
    uint32_t GetBlockCount() const { return muiBlockCount; }

    uint32_t muiIndex = kNone;
    uint32_t muiNameCRC = kNone;
    // Environment index | package index << 16.
    uint32_t muiEnvironmentHandle = kNone;
    // Whose octree mask decides which cameras the grid lights; null: none.
    const PKEnvironment* mpEnvironment = nullptr;
    // The manager's list link, and whether the grid is in one of its lists.
    GRLightGrid* mpNext = nullptr;
    bool mbListed = false;

protected:
    // The sample of one face of one cell, decoded.
    BUVector3 ReadSample(uint32_t cell, uint32_t face) const;
    uint32_t CellCount(int axis) const { return muiCellCounts[axis]; }

    GRLightGridHeader mHeader;
    uint8_t** mppBlocks = nullptr;
    uint32_t muiBlockCount = 0;
    BUVector3 mCellSize{0.0f, 0.0f, 0.0f};
    uint32_t muiLayersPerBlock = 0;
    uint32_t muiCellsPerLayer = 0;

private:
    void FreeBlocks();
    void ReadHeader(BUStream& stream);
    bool IsHeaderValid(unsigned long long bytesLeft) const;
    bool ReadBlocks(BUStream& stream);

    uint32_t muiCellCounts[3] = {};
};
