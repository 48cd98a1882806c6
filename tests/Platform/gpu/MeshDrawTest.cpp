// The execution stage on meshes: the mesh entry's transforms and skinning,
// depth mapping and testing, clipping at the near plane, perspective-correct
// interpolation and fog.
#include "RasterTest.h"

namespace MeshDrawTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kSide = 16;
constexpr uint32_t kDepthMax = 0xFFFFFF;

struct MeshVertex {
    float x, y, z;
    uint8_t color[4];
};

class MeshDrawTest : public RasterTest {
protected:
    // The mesh entry over a kSide x kSide viewport, depth test less-or-equal
    // with writes, the left eye's model-view (c5-c7) the identity and the
    // given projection rows (c1-c4); the default is orthographic with
    // z_clip = z_view, so depth = -z. The depth buffer starts at the far end.
    Commands Mesh(std::array<std::array<float, 4>, 4> projection = {
                      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}})
    {
        ClearDepth();
        Commands c =
            Base(kEntryMesh, {kMapPosition, kMapQuaternion, kMapColor, kMapTex0, kMapTex1, kMapTex2, kMapView});
        Viewport(c, 0, 0, kSide, kSide);
        c.Reg(reg::kDepthColorMask, 1u | kDepthLessEqual << 4 | 0xFu << 8 | 1u << 12);
        c.Uniform(0, 5, 0, 0, 0);
        for (uint32_t i = 0; i < 4; ++i)
            c.Uniform(1 + i, projection[i][0], projection[i][1], projection[i][2], projection[i][3]);
        c.Uniform(5, 1, 0, 0, 0).Uniform(6, 0, 1, 0, 0).Uniform(7, 0, 0, 1, 0);
        return c;
    }

    // A triangle over the whole viewport at one depth.
    static std::vector<MeshVertex> Cover(float z, std::array<uint8_t, 4> color)
    {
        return {{-1, -1, z, {color[0], color[1], color[2], color[3]}},
                {3, -1, z, {color[0], color[1], color[2], color[3]}},
                {-1, 3, z, {color[0], color[1], color[2], color[3]}}};
    }

    void ClearDepth()
    {
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                uint8_t* p = mDepth + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 32, 4);
                p[0] = p[1] = p[2] = 0xFF;
            }
    }
};

TEST_F(MeshDrawTest, TheNearerOfTwoTrianglesWinsInEitherOrder)
{
    for (const bool nearFirst : {false, true}) {
        ClearDepth();
        Commands c = Mesh();
        const std::vector<MeshVertex> nearTriangle = Cover(-0.25f, {0, 255, 0, 255});
        const std::vector<MeshVertex> farTriangle = Cover(-0.75f, {255, 0, 0, 255});
        Vertices(c, {kFloat3, kUByte4}, nearFirst ? nearTriangle : farTriangle, {0, 1, 2}, gpu::kPrimitiveTriangles);
        c.Kick();
        Vertices(c, {kFloat3, kUByte4}, nearFirst ? farTriangle : nearTriangle, {0, 1, 2}, gpu::kPrimitiveTriangles);
        Run(c.Kick());
        EXPECT_EQ(Pixel(7, 7), (Rgba{0, 255, 0, 255})) << "near first: " << nearFirst;
        EXPECT_NEAR(double(Depth(7, 7)), 0.25 * kDepthMax, 1.0);
    }
}

// The counters behind the program's exit summary: a draw counts once with
// the triangles its primitive mode assembles from its indices.
TEST_F(MeshDrawTest, EachDrawCountsWithTheTrianglesItsModeAssembles)
{
    const struct {
        uint32_t mode;
        uint32_t indices;
        uint64_t triangles;
    } cases[] = {
        {gpu::kPrimitiveTriangles, 6, 2}, {gpu::kPrimitiveTriangles, 5, 1}, {gpu::kPrimitiveStrip, 5, 3},
        {gpu::kPrimitiveFan, 6, 4},       {gpu::kPrimitiveStrip, 2, 0},
    };
    const std::vector<MeshVertex> corner = Cover(-0.5f, {1, 2, 3, 255});
    for (const auto& c : cases) {
        std::vector<MeshVertex> vertices(c.indices, corner[0]);
        std::vector<uint16_t> indices(c.indices);
        for (uint32_t i = 0; i < c.indices; ++i)
            indices[i] = uint16_t(i);
        const uint64_t draws = host::Gpu().DrawsRun(), triangles = host::Gpu().TrianglesRun();
        Commands commands = Mesh();
        Vertices(commands, {kFloat3, kUByte4}, vertices, indices, c.mode);
        Run(commands.Kick());
        EXPECT_EQ(host::Gpu().DrawsRun() - draws, 1u) << c.mode << " " << c.indices;
        EXPECT_EQ(host::Gpu().TrianglesRun() - triangles, c.triangles) << c.mode << " " << c.indices;
    }
}

TEST_F(MeshDrawTest, DepthWritesCanBeTurnedOff)
{
    ClearDepth();
    Commands c = Mesh();
    c.Reg(reg::kDepthColorMask, 1u | kDepthLessEqual << 4 | 0xFu << 8);
    Vertices(c, {kFloat3, kUByte4}, Cover(-0.5f, {9, 9, 9, 255}), {0, 1, 2}, gpu::kPrimitiveTriangles);
    Run(c.Kick());
    EXPECT_EQ(Pixel(3, 3), (Rgba{9, 9, 9, 255}));
    EXPECT_EQ(Depth(3, 3), kDepthMax);
}

// The depth buffer holds, column after column, a depth nearer than, equal
// to and farther than a triangle's, each beside a stencil byte. Pixels pass
// one by one however they are grouped (the scissor's first column puts runs
// on or off a multiple of four), and depth writes keep the stencil byte.
constexpr uint32_t kDepthLess = 4, kDepthGreaterEqual = 7;

struct DepthCase {
    const char* name;
    uint32_t function, firstColumn;
    uint32_t passing; // bit i: the columns x with x % 3 == i (buffer nearer, equal, farther) pass
    bool blended;     // half-transparent, blended source-alpha over the cleared target
};

class DepthFunctionTest : public MeshDrawTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthFunctionTest, DecidesEachPixelAndKeepsTheStencilByte)
{
    const DepthCase& k = GetParam();
    constexpr uint8_t kStencil = 0x5A;
    const uint32_t stored = gpu::DepthToStored(0.5f, 4);
    auto before = [stored](uint32_t x) { return stored - 1 + x % 3; };
    Commands c = Mesh();
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = mDepth + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 32, 4);
            const uint32_t word = before(x) | uint32_t(kStencil) << 24;
            std::memcpy(p, &word, sizeof word);
        }
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = mDepth + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 32, 4);
            const uint32_t word = before(x) | uint32_t(kStencil) << 24;
            std::memcpy(p, &word, sizeof word);
        }
    c.Reg(reg::kDepthColorMask, 1u | k.function << 4 | 0xFu << 8 | 1u << 12);
    Scissor(c, true, k.firstColumn, 0, kSide, kSide);
    if (k.blended)
        Blend(c, kSrcAlpha, kOneMinusSrcAlpha);
    Vertices(c, {kFloat3, kUByte4}, Cover(-0.5f, {10, 20, 30, uint8_t(k.blended ? 128 : 255)}), {0, 1, 2},
             gpu::kPrimitiveTriangles);
    // Over a cleared target: each channel times 128 / 255, rounded down.
    const Rgba drawn = k.blended ? Rgba{5, 10, 15, 64} : Rgba{10, 20, 30, 255};
    Run(c.Kick());
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t old = before(x);
            const bool passes = x >= k.firstColumn && ((k.passing >> (x % 3)) & 1u) != 0;
            EXPECT_EQ(Pixel(x, y), (passes ? drawn : Rgba{0, 0, 0, 0})) << x << ", " << y;
            EXPECT_EQ(Depth(x, y), passes ? stored : old) << x << ", " << y;
            const uint8_t* p = mDepth + gpu::TiledOffset(x, gpu::MemoryRow(y, kTargetHeight), kTargetWidth * 32, 4);
            EXPECT_EQ(p[3], kStencil) << x << ", " << y;
        }
}

const DepthCase kDepthCases[] = {
    {"LessOnGroups", kDepthLess, 0, 0b100, false},           {"LessOffGroups", kDepthLess, 1, 0b100, false},
    {"LessEqualOnGroups", kDepthLessEqual, 0, 0b110, false}, {"LessEqualOffGroups", kDepthLessEqual, 3, 0b110, false},
    {"LessEqualBlended", kDepthLessEqual, 1, 0b110, true},   {"GreaterEqual", kDepthGreaterEqual, 0, 0b011, false},
};

INSTANTIATE_TEST_SUITE_P(Functions, DepthFunctionTest, ::testing::ValuesIn(kDepthCases),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST_F(MeshDrawTest, TheNearPlaneCutsWhatLiesInFrontOfIt)
{
    // The right half lies nearer than the near plane (z > 0 in clip space).
    const std::vector<MeshVertex> quad = {{1, 1, 0.5f, {255, 255, 255, 255}},
                                          {1, -1, 0.5f, {255, 255, 255, 255}},
                                          {-1, 1, -0.5f, {255, 255, 255, 255}},
                                          {-1, -1, -0.5f, {255, 255, 255, 255}}};
    Commands c = Mesh();
    Vertices(c, {kFloat3, kUByte4}, quad, {0, 1, 2, 3});
    Run(c.Kick());
    EXPECT_EQ(Covered(kSide, kSide), kSide * kSide / 2);
    EXPECT_EQ(Pixel(7, 3).r, 255);
    EXPECT_EQ(Pixel(8, 3).r, 0);
}

// A vertex far outside the view (garbage or a huge mesh) is clipped to a
// guard band: the part of the triangle inside the viewport is drawn, and the
// rasteriser's fixed-point arithmetic never sees the far coordinates.
TEST_F(MeshDrawTest, AVertexFarOutsideTheViewIsClippedNotOverflowed)
{
    const std::vector<MeshVertex> triangle = {{-1, -1, -0.5f, {255, 255, 255, 255}},
                                              {1e30f, -1, -0.5f, {255, 255, 255, 255}},
                                              {-1, 1, -0.5f, {255, 255, 255, 255}}};
    Commands c = Mesh();
    Vertices(c, {kFloat3, kUByte4}, triangle, {0, 1, 2}, gpu::kPrimitiveTriangles);
    Run(c.Kick());
    EXPECT_EQ(Pixel(0, 0).r, 255);
    EXPECT_EQ(Pixel(15, 0).r, 255);
    EXPECT_EQ(Pixel(0, 15).r, 255);
}

TEST_F(MeshDrawTest, TexturesArePerspectiveCorrect)
{
    // Projection: w = -z_view, z_clip = z_view / 2. The quad's left edge is
    // at distance 1 and its right edge at distance 3, both at the viewport's
    // edges; u runs 0..1 from left to right.
    struct TexturedVertex {
        float x, y, z;
        uint8_t color[4];
        int16_t u, v;
    };
    const std::vector<TexturedVertex> quad = {
        {3, 3, -3, {}, 1024, 0}, {3, -3, -3, {}, 1024, 0}, {-1, 1, -1, {}, 0, 0}, {-1, -1, -1, {}, 0, 0}};
    std::vector<Rgba> texels(64);
    for (uint32_t i = 0; i < 64; ++i)
        texels[i] = {uint8_t((i % 8) * 30), 0, 0, 255};
    Commands c = Mesh({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, -1, 0}}});
    Vertices(c, {kFloat3, kUByte4, kShort2}, quad, {0, 1, 2, 3}, gpu::kPrimitiveStrip, 0xBA9876543410ull);
    Texture(c, 0, TiledRgba8(texels, 8, 8), 8, 8, gpu::kTexRGBA8);
    SetStage(c, 0, Sources(kSrcTexture0));
    Run(c.Kick());
    EXPECT_TRUE(host::Gpu().Issues().empty());
    // At the centre column u = 0.27 (texel 2); interpolating without the
    // perspective divide would give 0.53 (texel 4).
    EXPECT_EQ(Pixel(8, 8).r, 60);
    EXPECT_EQ(Pixel(0, 8).r, 0);
    EXPECT_EQ(Pixel(15, 8).r, 210);
}

TEST_F(MeshDrawTest, ASkinnedStripFollowsItsBones)
{
    // Bone 0 stays, bone 1 moves half the viewport to the right. The strip's
    // left edge follows bone 0, its right edge (at x = 0) the blend of the
    // weights given.
    struct SkinnedVertex {
        float x, y, z;
        uint8_t color[4];
        uint8_t bones[4];
        uint8_t weights[4];
    };
    struct Case {
        uint8_t weight0, weight1;
        uint32_t columns;
    };
    for (const Case& k : {Case{255, 0, 8}, Case{0, 255, 12}, Case{128, 127, 10}}) {
        std::memset(mColor, 0, kTargetBytes);
        ClearDepth();
        const std::vector<SkinnedVertex> strip = {
            {0, 1, -0.5f, {255, 0, 0, 255}, {0, 1, 0, 0}, {k.weight0, k.weight1}},
            {0, -1, -0.5f, {255, 0, 0, 255}, {0, 1, 0, 0}, {k.weight0, k.weight1}},
            {-1, 1, -0.5f, {255, 0, 0, 255}, {0, 1, 0, 0}, {255, 0}},
            {-1, -1, -0.5f, {255, 0, 0, 255}, {0, 1, 0, 0}, {255, 0}}};
        Commands c = Mesh();
        c.Uniform(14, 1, 0, 0, 0);
        c.Uniform(27, 1, 0, 0, 0).Uniform(28, 0, 1, 0, 0).Uniform(29, 0, 0, 1, 0);
        c.Uniform(30, 1, 0, 0, 0.5f).Uniform(31, 0, 1, 0, 0).Uniform(32, 0, 0, 1, 0);
        Vertices(c, {kFloat3, kUByte4, kUByte4, kUByte4}, strip, {0, 1, 2, 3}, gpu::kPrimitiveStrip, 0xBA9876548710ull);
        Run(c.Kick());
        EXPECT_EQ(Covered(kSide, kSide), k.columns * kSide) << int(k.weight0) << "/" << int(k.weight1);
    }
}

struct FogCase {
    const char* name;
    bool ramp; // entry i = i / 128, else every entry 0.5
    bool flip;
    Rgba expected;
};

class FogTest : public MeshDrawTest, public ::testing::WithParamInterface<FogCase> {};

// A red triangle at depth 0.75 in blue fog.
TEST_P(FogTest, MixesTheFogColourByTheTableAtTheFragmentsDepth)
{
    const FogCase& k = GetParam();
    ClearDepth();
    Commands c = Mesh();
    Vertices(c, {kFloat3, kUByte4}, Cover(-0.75f, {200, 0, 0, 255}), {0, 1, 2}, gpu::kPrimitiveTriangles);
    std::vector<uint32_t> table;
    for (uint32_t i = 0; i < gpu::kFogEntries; ++i)
        table.push_back(k.ramp ? i * 16 << 13 | 16 : 1024u << 13);
    c.Reg(reg::kFogMode, 5u | (k.flip ? 1u << 16 : 0u)).Reg(reg::kFogColor, 100u << 16).Reg(reg::kFogIndex, 0);
    for (uint32_t word : table)
        c.Reg(reg::kFogData, word);
    Run(c.Kick());
    EXPECT_EQ(Pixel(4, 4), k.expected);
}

const FogCase kFogCases[] = {
    {"Constant", false, false, {100, 0, 50, 255}},
    {"RampAtThreeQuarters", true, false, {150, 0, 25, 255}},
    {"RampFlipped", true, true, {50, 0, 75, 255}},
};

INSTANTIATE_TEST_SUITE_P(Tables, FogTest, ::testing::ValuesIn(kFogCases),
                         [](const ::testing::TestParamInfo<FogCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace MeshDrawTest_cpp
