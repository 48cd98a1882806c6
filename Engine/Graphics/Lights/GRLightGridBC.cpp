/*
 * Loads a light grid from a chunk and decodes single samples from it. Load checks the header
 * against the bytes left before anything is sized from it, then ReadBlocks stores the samples in
 * blocks of whole y layers. ReadSample finds a sample with the same layer counts, so the two must
 * change together. After any failed load the grid has no blocks and its header is all 0xFF again,
 * and ReadSample may be called only while HasData is true.
 */
#include "Engine/Graphics/Lights/GRLightGridBC.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

constexpr uint8_t kUnloadedByte = 0xFF;
constexpr uint16_t kFirstVersion = 5;
constexpr uint16_t kLastVersion = 6;
// Indexed by Format: three floats, three bytes, one 16-bit value, one byte.
constexpr uint32_t kFaceSizes[GRLightGridBC::kFormatCount] = {12, 3, 2, 1};
constexpr float kByteScale = 1.0f / 255.0f;
// RGB565 samples.
constexpr uint32_t kRedShift = 11;
constexpr uint32_t kGreenShift = 5;
constexpr uint32_t kFiveBitMask = 0x1F;
constexpr uint32_t kSixBitMask = 0x3F;
constexpr float kFiveBits = 1.0f / float(kFiveBitMask);
constexpr float kSixBits = 1.0f / float(kSixBitMask);

// Puts the little-endian bytes together singly, so p needs no alignment.
float ReadFloatAt(const uint8_t* p)
{
    uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return std::bit_cast<float>(bits);
}

// Passing this makes the later conversion to uint32_t exact, and rules out zero, which would break
// the divisions by cell counts.
bool IsWholeCount(float count)
{
    return std::isfinite(count) && count >= 1.0f && count <= float(GRLightGridBC::kMaxCellsPerAxis) &&
           count == std::floor(count);
}

} // namespace

GRLightGridBC::GRLightGridBC()
{
    std::memset(&mHeader, kUnloadedByte, sizeof(mHeader));
}

GRLightGridBC::~GRLightGridBC()
{
    // The manager's list would otherwise keep a link to freed memory.
    BU_ASSERT(!mbListed, "a light grid is destroyed while the manager lists it");
    FreeBlocks();
}

uint32_t GRLightGridBC::GetFaceSize(uint32_t format)
{
    return format < kFormatCount ? kFaceSizes[format] : 0;
}

void GRLightGridBC::FreeBlocks()
{
    // Also clears up after a partial ReadBlocks, and does nothing on a second call, since the
    // count is then 0.
    for (uint32_t i = 0; i < muiBlockCount; ++i)
        delete[] mppBlocks[i];
    delete[] mppBlocks;
    mppBlocks = nullptr;
    muiBlockCount = 0;
}

// The reading order is the file layout: 29 values of four bytes, the 116 of kFileSize.
void GRLightGridBC::ReadHeader(BUStream& stream)
{
    GRLightGridHeader& h = mHeader;
    h.muiFormat = stream.ReadInt32();
    h.muiFlags = stream.ReadInt32();
    for (float& value : h.mafBaseColor)
        value = RZReadFloat(stream);
    for (auto& row : h.mafWorldToGrid)
        for (float& value : row)
            value = RZReadFloat(stream);
    for (float& value : h.mafExtent)
        value = RZReadFloat(stream);
    for (float& value : h.mafCellCounts)
        value = RZReadFloat(stream);
    h.mfIntensityScale = RZReadFloat(stream);
    h.muiDataSize = stream.ReadInt32();
}

// The header must describe exactly the data that follows it: a known
// format, whole cell counts of at least one, a finite positive extent, and
// a data size of cells x 6 faces x face size that the chunk holds.
bool GRLightGridBC::IsHeaderValid(unsigned long long bytesLeft) const
{
    const GRLightGridHeader& h = mHeader;
    const uint32_t faceSize = GetFaceSize(h.muiFormat);
    if (faceSize == 0)
        return false;
    // Needs 64 bits: 4096 cells on each axis make 2^36. Since the total must equal the 32-bit data
    // size, the 32-bit sums in ReadBlocks cannot overflow afterwards.
    unsigned long long cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
        if (!IsWholeCount(h.mafCellCounts[axis]) || !std::isfinite(h.mafExtent[axis]) || h.mafExtent[axis] <= 0.0f)
            return false;
        cells *= uint32_t(h.mafCellCounts[axis]);
    }
    for (const auto& row : h.mafWorldToGrid)
        for (float value : row)
            if (!std::isfinite(value))
                return false;
    const unsigned long long bytes = cells * kFaces * faceSize;
    return bytes == h.muiDataSize && bytes <= bytesLeft;
}

bool GRLightGridBC::ReadBlocks(BUStream& stream)
{
    const uint32_t layerBytes =
        GetFaceSize(mHeader.muiFormat) * muiCellCounts[0] * muiCellCounts[2] * kFaces;
    // With three-byte samples and 32 x 32 cells a layer takes 18432 bytes, so 14 layers fit a
    // block; 20 layers then need two blocks, the second holding 6. A layer larger than kBlockBytes
    // gets a block of its own.
    muiLayersPerBlock = layerBytes > kBlockBytes ? 1 : kBlockBytes / layerBytes;
    const uint32_t blockBytes = muiLayersPerBlock * layerBytes;
    const uint32_t blockCount = (muiCellCounts[1] - 1) / muiLayersPerBlock + 1;
    mppBlocks = new (std::nothrow) uint8_t*[blockCount]();
    if (mppBlocks == nullptr)
        return false;
    uint32_t remaining = mHeader.muiDataSize;
    for (uint32_t i = 0; i < blockCount; ++i) {
        const uint32_t size = std::min(blockBytes, remaining);
        mppBlocks[i] = new (std::nothrow) uint8_t[size];
        // Counted before the checks, so that FreeBlocks also releases this block when its read
        // fails.
        muiBlockCount = i + 1;
        if (mppBlocks[i] == nullptr || stream.Read(mppBlocks[i], size) != size)
            return false;
        remaining -= size;
    }
    return true;
}

int GRLightGridBC::Load(LDChunk& chunk, BUStream& stream)
{
    // The old grid goes first, so a failed load never leaves it in place.
    FreeBlocks();
    std::memset(&mHeader, kUnloadedByte, sizeof(mHeader));
    const uint16_t version = chunk.GetVersion();
    if (version < kFirstVersion || version > kLastVersion || !RZFits(chunk, stream, 1, GRLightGridHeader::kFileSize))
        return 0;
    ReadHeader(stream);
    // The bytes left are measured after the header, so they cover the samples alone.
    if (stream.Fail() || !IsHeaderValid(RZBytesLeft(chunk, stream))) {
        std::memset(&mHeader, kUnloadedByte, sizeof(mHeader));
        return 0;
    }
    for (int axis = 0; axis < 3; ++axis)
        muiCellCounts[axis] = uint32_t(mHeader.mafCellCounts[axis]);
    const float* extent = mHeader.mafExtent;
    const float* counts = mHeader.mafCellCounts;
    mCellSize = BUVector3(extent[0] / counts[0], extent[1] / counts[1], extent[2] / counts[2]);
    muiCellsPerLayer = muiCellCounts[0] * muiCellCounts[2];
    if (ReadBlocks(stream))
        return 1;
    // Without this HasData would report a partly read grid as usable.
    FreeBlocks();
    std::memset(&mHeader, kUnloadedByte, sizeof(mHeader));
    return 0;
}

BUVector3 GRLightGridBC::ReadSample(uint32_t cell, uint32_t face) const
{
    // With 1024 cells per layer and 14 layers per block, cell 15000 is in layer 14 and so in block
    // 1; there it is cell 15000 - 14336 = 664, and its samples start at 664 x 6 = 3984.
    const uint32_t block = cell / muiCellsPerLayer / muiLayersPerBlock;
    const uint32_t sample = cell % (muiCellsPerLayer * muiLayersPerBlock) * kFaces + face;
    BU_ASSERT(block < muiBlockCount, "light-grid block");
    const uint32_t faceSize = GetFaceSize(mHeader.muiFormat);
    const uint8_t* p = mppBlocks[block] + size_t(sample) * faceSize;
    switch (mHeader.muiFormat) {
    case kFormatFloat:
        return BUVector3(ReadFloatAt(p), ReadFloatAt(p + 4), ReadFloatAt(p + 8));
    case kFormatBytes:
        return BUVector3(p[0], p[1], p[2]) * kByteScale;
    case kFormatRGB565: {
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        // Red has the top five bits, green the middle six and blue the low five; each is divided
        // by its own maximum, so 0xF800 gives (1, 0, 0).
        return BUVector3(float(v >> kRedShift & kFiveBitMask) * kFiveBits,
                         float(v >> kGreenShift & kSixBitMask) * kSixBits, float(v & kFiveBitMask) * kFiveBits);
    }
    // Only kFormatScaledByte gets here, as Load refuses unknown formats. The byte scales the
    // header's base colour: 255 gives it in full, 0 gives black.
    default: {
        const float* base = mHeader.mafBaseColor;
        return BUVector3(base[0], base[1], base[2]) * (float(p[0]) * kByteScale);
    }
    }
}
