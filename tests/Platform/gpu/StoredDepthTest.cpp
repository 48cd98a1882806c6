// The depth a triangle stores, against the conversion the depth clear
// uses (gpu::DepthToStored): flat-depth squares, one per depth of a table,
// drawn into a 24-bit and a 16-bit depth buffer. The table holds the
// depths around every rounding boundary that matters most: each side of
// the point where the stored value steps from N to N + 1, for the first
// and last values of the range and around each power of two, and the
// smallest, subnormal and largest depths.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "RasterTest.h"

namespace StoredDepthTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kCell = 4; // each depth's square, in pixels
constexpr uint32_t kDepthFormat16 = 0, kDepthFormat24Stencil = 3;
constexpr uint32_t kDepth16Bytes = 2, kDepth24StencilBytes = 4;
// Stored values the boundaries are taken around: the first and last of the
// range, and each power of two and its neighbours.
constexpr uint32_t kEndValues = 40;
// Floats taken on each side of a boundary.
constexpr int kNeighbours = 2;

struct DepthFormatCase {
    const char* name;
    uint32_t format, bytes;
};

const DepthFormatCase kFormats[] = {
    {"Depth24Stencil8", kDepthFormat24Stencil, kDepth24StencilBytes},
    {"Depth16", kDepthFormat16, kDepth16Bytes},
};

void PrintTo(const DepthFormatCase& c, std::ostream* out)
{
    *out << c.name;
}

// The depths of the table for a buffer whose largest stored value is max.
std::vector<float> Depths(uint32_t max)
{
    std::vector<uint32_t> values;
    for (uint32_t n = 0; n < kEndValues; ++n) {
        values.push_back(n);
        values.push_back(max - 1 - n);
    }
    for (uint32_t bit = 1; (1u << bit) < max; ++bit)
        for (uint32_t n : {(1u << bit) - 1, 1u << bit, (1u << bit) + 1})
            if (n < max)
                values.push_back(n);
    std::vector<float> depths = {0.0f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::ldexp(1.0f, -25),
                                 std::ldexp(1.0f, -24),
                                 0.5f,
                                 std::nextafter(1.0f, 0.0f),
                                 1.0f};
    for (uint32_t n : values) {
        // The value steps from n to n + 1 at (n + 0.5) / max.
        float boundary = float((double(n) + 0.5) / double(max));
        for (int i = 0; i < kNeighbours; ++i)
            boundary = std::nextafter(boundary, 0.0f);
        for (int i = 0; i <= 2 * kNeighbours; ++i, boundary = std::nextafter(boundary, 2.0f))
            if (boundary <= 1.0f)
                depths.push_back(boundary);
    }
    return depths;
}

class StoredDepthTest : public RasterTest, public ::testing::WithParamInterface<DepthFormatCase> {
protected:
    struct MeshVertex {
        float x, y, z;
        uint8_t color[4];
    };

    static float ClipX(uint32_t x) { return float(x) / (float(kTargetWidth) / 2) - 1; }
    static float ClipY(uint32_t y) { return float(y) / (float(kTargetHeight) / 2) - 1; }

    uint32_t StoredAt(uint32_t x, uint32_t y, uint32_t bytes) const
    {
        const uint8_t* p =
            mDepth + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * gpu::kTileSide * bytes, bytes);
        return bytes == kDepth16Bytes ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16);
    }
};

TEST_P(StoredDepthTest, StoresEachDepthAsTheDepthClearConvertsIt)
{
    const DepthFormatCase& fc = GetParam();
    const std::vector<float> depths = Depths(fc.bytes == kDepth16Bytes ? 0xFFFFu : 0xFFFFFFu);
    constexpr uint32_t kColumns = kTargetWidth / kCell;
    ASSERT_LE(depths.size(), kColumns * (kTargetHeight / kCell));
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < depths.size(); ++i) {
        const uint32_t x = i % kColumns * kCell, y = i / kColumns * kCell;
        const auto first = uint16_t(vertices.size());
        // The window depth is minus the clip-space z (the depth scale is -1).
        const float z = -depths[i];
        for (uint32_t corner = 0; corner < 4; ++corner)
            vertices.push_back({ClipX(x + (corner & 1u) * kCell), ClipY(y + (corner >> 1) * kCell), z, {1, 2, 3, 255}});
        for (uint16_t k : {0, 1, 2, 1, 3, 2})
            indices.push_back(uint16_t(first + k));
    }
    Commands c = Base(kEntryMesh, {kMapPosition, kMapQuaternion, kMapColor});
    c.IdentityTransforms().Uniform(14, 0, 0, 0, 0);
    c.Reg(reg::kDepthFormat, fc.format).Reg(reg::kDepthColorMask, 1u | kDepthAlways << 4 | 0xFu << 8 | 1u << 12);
    Vertices(c, {kFloat3, kUByte4}, vertices, indices, gpu::kPrimitiveTriangles);
    Run(c.Kick());
    EXPECT_TRUE(host::Gpu().Issues().empty());
    for (uint32_t i = 0; i < depths.size(); ++i) {
        const uint32_t x = i % kColumns * kCell + 1, y = i / kColumns * kCell + 1;
        EXPECT_EQ(StoredAt(x, y, fc.bytes), gpu::DepthToStored(depths[i], fc.bytes))
            << "depth " << std::hexfloat << depths[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, StoredDepthTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<DepthFormatCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace StoredDepthTest_cpp
