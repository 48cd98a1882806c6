// The combiners' routines made for one replacing or modulating stage, in
// the processor's widest lanes and in four lanes, against the general
// stage-by-stage code: the same draw of shaded, two-textured triangles over
// the same patterned target, once each way, must leave the same bytes. The set-ups read every kind of source, pick
// channels through their operands, and include some the routines must
// leave to the general code (complements, scales, other modes, two stages).
#include <cstring>
#include <string>

#include "RasterTest.h"

namespace CombinerPathTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kTriangles = 40;
constexpr uint32_t kTextureSide = 16;
constexpr uint32_t kConstant = 0x80C04020, kBufferColor = 0x30609020;
constexpr uint32_t kQuadMapRow = 85; // the screen-space entries' position offset
// Operand codes: a channel of the source in every colour channel, its
// complement, nothing.
constexpr uint32_t kOpComplement = 1, kOpAlpha = 2, kOpRed = 4, kOpZero = 6, kOpGreen = 8, kOpBlue = 12;
constexpr uint32_t kAlphaOpRed = 2, kAlphaOpBlue = 6;

struct CombinerPathCase {
    const char* name;
    Stage stage;
    uint32_t index = 0; // the stage it sets; the others pass the previous colour on
    bool second = false; // stage 1 also modulates the previous colour by texture 1
};

Stage Make(std::array<uint32_t, 3> rgb, uint32_t rgbMode, std::array<uint32_t, 3> alpha, uint32_t alphaMode,
           std::array<uint32_t, 3> rgbOperand = {}, std::array<uint32_t, 3> alphaOperand = {})
{
    Stage s;
    s.rgb = rgb;
    s.alpha = alpha;
    s.rgbMode = rgbMode;
    s.alphaMode = alphaMode;
    s.rgbOperand = rgbOperand;
    s.alphaOperand = alphaOperand;
    s.constant = kConstant;
    return s;
}

Stage Scaled(Stage s)
{
    s.rgbScale = 1;
    return s;
}

const std::array<uint32_t, 3> kTextures = {kSrcTexture0, kSrcTexture1, kSrcPrevious},
                              kPrimaryTexture = {kSrcPrimary, kSrcTexture0, kSrcPrevious},
                              kConstantOnly = {kSrcConstant, kSrcPrevious, kSrcPrevious};

const CombinerPathCase kCombinerPathCases[] = {
    {"TexturesModulatedAlphaConstant", Make(kTextures, kModulate, kConstantOnly, kReplace)},
    {"PrimaryTimesTexture", Make(kPrimaryTexture, kModulate, kPrimaryTexture, kModulate)},
    {"TexturesReplace", Make({kSrcTexture1}, kReplace, {kSrcTexture0}, kReplace)},
    {"PreviousTimesConstant",
     Make({kSrcPrevious, kSrcConstant}, kModulate, {kSrcConstant, kSrcPrevious}, kModulate)},
    {"BufferTimesTexture", Make({kSrcBuffer, kSrcTexture0}, kModulate, {kSrcBuffer}, kReplace)},
    {"OperandsPickChannels",
     Make({kSrcTexture0, kSrcPrimary}, kModulate, {kSrcTexture1, kSrcPrimary}, kModulate, {kOpAlpha, kOpGreen},
          {kAlphaOpRed, kAlphaOpBlue})},
    {"OperandsPickRedAndBlue",
     Make({kSrcTexture1, kSrcTexture0}, kModulate, {kSrcPrimary}, kReplace, {kOpRed, kOpBlue})},
    {"ZeroOperand", Make({kSrcTexture0}, kReplace, {kSrcTexture0}, kModulate, {kOpZero})},
    {"LaterStageAlone", Make(kPrimaryTexture, kModulate, kTextures, kModulate), 2},
    // Set-ups for the general code alone.
    {"ComplementedOperand", Make(kPrimaryTexture, kModulate, kPrimaryTexture, kModulate, {kOpComplement})},
    {"ScaledResult", Scaled(Make(kPrimaryTexture, kModulate, kPrimaryTexture, kReplace))},
    {"AddMode", Make(kTextures, kAdd, kTextures, kModulate)},
    {"TwoStages", Make(kPrimaryTexture, kModulate, kPrimaryTexture, kModulate), 0, true},
};

// How a draw's combiners run: by the routines in the widest lanes the
// processor has, by them in four lanes, or by the general code.
enum class Path { kWidest, kFourLanes, kGeneral };

void PrintTo(const CombinerPathCase& c, std::ostream* out)
{
    *out << c.name;
}

class CombinerPathTest : public RasterTest, public ::testing::WithParamInterface<CombinerPathCase> {
protected:
    struct Vertex {
        float x, y;
        uint8_t color[4];
        float u0, v0, u1, v1;
    };

    void Pattern()
    {
        Random r{5};
        for (uint32_t i = 0; i < kTargetBytes; ++i)
            mColor[i] = r.Byte();
    }

    uint8_t* RandomTexture(uint32_t seed)
    {
        Random r{seed};
        std::vector<Rgba> texels;
        for (uint32_t i = 0; i < kTextureSide * kTextureSide; ++i)
            texels.push_back({r.Byte(), r.Byte(), r.Byte(), r.Byte()});
        return TiledRgba8(texels, kTextureSide, kTextureSide);
    }

    // Triangles of every size with a colour of their own at each corner,
    // reaching a little past the target's edges.
    static std::vector<Vertex> Triangles()
    {
        Random r{17};
        std::vector<Vertex> vertices;
        for (uint32_t t = 0; t < kTriangles * 3; ++t)
            vertices.push_back({r.Unit() * 2.2f - 1.1f,
                                r.Unit() * 2.2f - 1.1f,
                                {r.Byte(), r.Byte(), r.Byte(), r.Byte()},
                                r.Unit() * 2 - 0.5f,
                                r.Unit() * 2 - 0.5f,
                                r.Unit() * 2 - 0.5f,
                                r.Unit() * 2 - 0.5f});
        return vertices;
    }

    Commands Scene(const CombinerPathCase& k)
    {
        Commands c = Base(kEntryHudTwoTextures, {kMapPosition, kMapColor, kMapTex0, kMapTex1});
        c.Uniform(kQuadMapRow, 0, 0, 0, 0);
        const std::vector<Vertex> vertices = Triangles();
        std::vector<uint16_t> indices;
        for (uint32_t i = 0; i < vertices.size(); ++i)
            indices.push_back(uint16_t(i));
        Vertices(c, {kFloat2, kUByte4, kFloat2, kFloat2}, vertices, indices, gpu::kPrimitiveTriangles);
        Texture(c, 0, RandomTexture(23), kTextureSide, kTextureSide, gpu::kTexRGBA8);
        Texture(c, 1, RandomTexture(29), kTextureSide, kTextureSide, gpu::kTexRGBA8);
        SetStage(c, 0, Stage{});
        SetStage(c, k.index, k.stage);
        if (k.second) {
            Stage second = Sources(kSrcPrevious, kSrcTexture1);
            second.rgbMode = second.alphaMode = kModulate;
            SetStage(c, 1, second);
        }
        c.Reg(reg::kCombinerBufferColor, kBufferColor);
        return c;
    }

    // The colour target's bytes after the case's draw along a path.
    std::vector<uint8_t> Draw(Path path)
    {
        Pattern();
        host::Gpu().SetVectorSpans(path != Path::kGeneral);
        host::Gpu().SetWideLanes(path == Path::kWidest);
        Run(Scene(GetParam()).Kick());
        host::Gpu().SetVectorSpans(true);
        host::Gpu().SetWideLanes(true);
        EXPECT_TRUE(host::Gpu().Issues().empty());
        return std::vector<uint8_t>(mColor, mColor + kTargetBytes);
    }
};

TEST_P(CombinerPathTest, RoutinesLeaveTheSameBytesAsTheGeneralCode)
{
    const std::vector<uint8_t> widest = Draw(Path::kWidest);
    const std::vector<uint8_t> fourLanes = Draw(Path::kFourLanes);
    const std::vector<uint8_t> general = Draw(Path::kGeneral);
    for (const auto* routine : {&widest, &fourLanes}) {
        uint32_t differing = 0, first = 0;
        for (uint32_t i = 0; i < kTargetBytes; ++i)
            if ((*routine)[i] != general[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << (routine == &widest ? "widest lanes" : "four lanes") << ": first at byte "
                                 << first;
    }
    // The draw covered a good part of the target.
    Pattern();
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kTargetBytes; i += 4)
        changed += std::memcmp(mColor + i, general.data() + i, 4) != 0 ? 1u : 0u;
    EXPECT_GT(changed, kTargetWidth * kTargetHeight / 4);
}

INSTANTIATE_TEST_SUITE_P(StageSetUps, CombinerPathTest, ::testing::ValuesIn(kCombinerPathCases),
                         [](const ::testing::TestParamInfo<CombinerPathCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace CombinerPathTest_cpp
