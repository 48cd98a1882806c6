// Fragment lighting on a lit quad: the mesh entry's view-space normal and
// view vector, lights read through the permutation, diffuse with one- and
// two-sided N.L, global and per-light ambient, spot and distance
// attenuation through their lookup tables, the clamp of the sum; the
// specular terms through the distribution and reflection tables, the
// geometric factor and the highlight clamp; normal maps in the tangent
// frame of the vertices' normal and tangent.
#include <cmath>
#include <cstring>

#include "RasterTest.h"

namespace LightingTest_cpp {

namespace {

using namespace raster;

constexpr uint32_t kSide = 16;
constexpr uint32_t kProbe = 7; // the pixel read: centre at clip (-1/16, -1/16)
constexpr float kProbeClip = -0.0625f;
constexpr float kQuadZ = -0.5f;
constexpr uint32_t kSrcLitPrimary = 1, kSrcLitSecondary = 2;
constexpr uint32_t kSpotInputMinusLP = 4;
constexpr uint32_t kSpotTable0 = 8, kDistanceTable0 = 16;
constexpr uint32_t kDistribution0Table = 0, kReflectionRedTable = 4;
constexpr uint32_t kInputLN = 3;

struct LitVertex {
    float x, y, z;
    uint8_t color[4];
    int8_t normal[4];
    int8_t tangent[4];
};

uint32_t FloatBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The light registers' small floats, for values they hold exactly.
uint32_t SmallFloat(float v, uint32_t mantissaBits, uint32_t exponentBits, int bias)
{
    if (v == 0.0f)
        return 0;
    const uint32_t bits = FloatBits(v);
    const uint32_t exponent = uint32_t(int((bits >> 23) & 0xFF) - 127 + bias);
    return (bits >> 31) << (mantissaBits + exponentBits) | exponent << mantissaBits |
           (bits & 0x7FFFFF) >> (23 - mantissaBits);
}

uint32_t Float16(float v)
{
    return SmallFloat(v, 10, 5, 15);
}

uint32_t Float20(float v)
{
    return SmallFloat(v, 12, 7, 63);
}

uint32_t Fixed13(float v)
{
    return uint32_t(int32_t(std::lround(v * 2048.0f))) & 0x1FFF;
}

uint32_t LightColor(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | uint32_t(g) << 10 | uint32_t(b) << 20;
}

// A lookup-table entry: value in 0..1, difference to the next in -1..1.
uint32_t Entry(float value, float difference)
{
    const uint32_t magnitude = uint32_t(std::lround(std::fabs(difference) * 2048.0f));
    return uint32_t(std::lround(value * 4096.0f)) | (difference < 0 ? 0x800u | magnitude : magnitude) << 12;
}

struct LightSetup {
    uint32_t slot = 0;
    bool directional = true, twoSided = false;
    std::array<float, 3> position{0, 0, 1}; // directional: towards the light
    std::array<float, 3> spot{0, 0, 0};     // the spot direction register
    uint32_t diffuse = LightColor(200, 100, 50), ambient = 0;
    uint32_t specular0 = 0, specular1 = 0;
    bool geometric0 = false, geometric1 = false;
    bool spotOn = false, distanceOn = false;
    float distanceScale = 1.0f, distanceBias = 0.0f;
};

class LightingTest : public RasterTest {
protected:
    // A quad over a kSide x kSide viewport at view z = -0.5 facing +z,
    // drawn by the mesh entry (identity model-view, orthographic) with
    // combiner stage 0 replacing with the given source.
    Commands LitQuad(uint32_t source, std::array<int8_t, 3> normal = {0, 0, 127},
                     std::array<int8_t, 3> tangent = {127, 0, 0})
    {
        Commands c =
            Base(kEntryMesh, {kMapPosition, kMapQuaternion, kMapColor, kMapTex0, kMapTex1, kMapTex2, kMapView});
        Viewport(c, 0, 0, kSide, kSide);
        c.Uniform(0, 5, 0, 0, 0);
        c.Uniform(1, 1, 0, 0, 0).Uniform(2, 0, 1, 0, 0).Uniform(3, 0, 0, 1, 0).Uniform(4, 0, 0, 0, 1);
        c.Uniform(5, 1, 0, 0, 0).Uniform(6, 0, 1, 0, 0).Uniform(7, 0, 0, 1, 0);
        SetStage(c, 0, Sources(source));
        std::vector<LitVertex> quad;
        for (const auto& [x, y] : {std::pair{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}})
            quad.push_back({x,
                            y,
                            kQuadZ,
                            {255, 255, 255, 255},
                            {normal[0], normal[1], normal[2], 0},
                            {tangent[0], tangent[1], tangent[2], 0}});
        Vertices(c, {kFloat3, kUByte4, kSByte4, kSByte4}, quad, {0, 1, 2, 3});
        return c;
    }

    // Lighting on with the lights given (hardware light i in slot
    // lights[i].slot), global ambient, the spot table read through -L.P
    // with its absolute value.
    static void Lights(Commands& c, const std::vector<LightSetup>& lights, uint32_t ambient = LightColor(10, 20, 30))
    {
        uint32_t permutation = 0, config1 = 0xFFFFFFFFu;
        for (size_t i = 0; i < lights.size(); ++i) {
            const LightSetup& l = lights[i];
            permutation |= l.slot << (4 * i);
            if (l.spotOn)
                config1 &= ~(1u << (8 + l.slot));
            if (l.distanceOn)
                config1 &= ~(1u << (24 + l.slot));
            const uint16_t r = uint16_t(reg::kLight0 + reg::kLightStride * l.slot);
            c.Reg(uint16_t(r + 0), l.specular0)
                .Reg(uint16_t(r + 1), l.specular1)
                .Reg(uint16_t(r + 2), l.diffuse)
                .Reg(uint16_t(r + 3), l.ambient)
                .Reg(uint16_t(r + 4), Float16(l.position[0]) | Float16(l.position[1]) << 16)
                .Reg(uint16_t(r + 5), Float16(l.position[2]))
                .Reg(uint16_t(r + 6), Fixed13(l.spot[0]) | Fixed13(l.spot[1]) << 16)
                .Reg(uint16_t(r + 7), Fixed13(l.spot[2]))
                .Reg(uint16_t(r + 9), (l.directional ? 1u
                                       : l.twoSided  ? 2u
                                                     : 0u) |
                                          (l.geometric0 ? 4u : 0u) | (l.geometric1 ? 8u : 0u))
                .Reg(uint16_t(r + 0xA), Float20(l.distanceBias))
                .Reg(uint16_t(r + 0xB), Float20(l.distanceScale));
        }
        c.Reg(reg::kLightingEnable, 1)
            .Reg(reg::kLightingDisable, 0)
            .Reg(reg::kLightCount, uint32_t(lights.size()) - 1)
            .Reg(reg::kLightPermutation, permutation)
            .Reg(reg::kLightAmbient, ambient)
            .Reg(reg::kLightConfig1, config1)
            .Reg(reg::kLutInputSelect, kSpotInputMinusLP << 8)
            .Reg(reg::kLutAbsInput, 0)
            .Reg(reg::kLutInputScale, 0);
    }

    static void ExpectNoIssues()
    {
        for (const host::GpuIssue& issue : host::Gpu().Issues())
            ADD_FAILURE() << issue.rule << ": " << issue.message;
    }

    // Records a lookup table's upload in the bound list, half a table per
    // request.
    static void Table(uint32_t table, uint32_t (*entry)(uint32_t))
    {
        constexpr uint32_t kHalf = gpu::kLutEntries / 2;
        for (uint32_t first = 0; first < gpu::kLutEntries; first += kHalf) {
            Commands c;
            c.Reg(reg::kLutIndex, table << 8 | first);
            for (uint32_t k = first; k < first + kHalf; ++k)
                c.Reg(reg::kLutData, entry(k));
            Record(c);
        }
    }
};

// Distance table: value k / 256 rising by 1/256, so it returns its input.
uint32_t Ramp(uint32_t k)
{
    return Entry(float(k) / 256.0f, 1.0f / 256.0f);
}

// Spot table: 0 below the middle, full from there.
uint32_t Step(uint32_t k)
{
    return k < 128 ? 0 : Entry(4095.0f / 4096.0f, 0.0f);
}

struct LightingCase {
    const char* name;
    std::vector<LightSetup> lights;
    std::array<int8_t, 3> normal;
    Rgba expected;
};

class LightingCaseTest : public LightingTest, public ::testing::WithParamInterface<LightingCase> {};

TEST_P(LightingCaseTest, LitPrimaryColour)
{
    const LightingCase& k = GetParam();
    Commands c = LitQuad(kSrcLitPrimary, k.normal);
    Lights(c, k.lights);
    MakeList();
    for (const LightSetup& light : k.lights) {
        Table(kSpotTable0 + light.slot, Step);
        Table(kDistanceTable0 + light.slot, Ramp);
    }
    Record(c.Kick());
    nngxRunCmdlist();
    ExpectNoIssues();
    EXPECT_EQ(Pixel(kProbe, kProbe), k.expected);
}

LightSetup Directional(std::array<float, 3> towards)
{
    LightSetup l;
    l.position = towards;
    return l;
}

// A positional light at distance 2 above the probe pixel.
LightSetup Above()
{
    LightSetup l;
    l.directional = false;
    l.position = {kProbeClip, kProbeClip, kQuadZ + 2.0f};
    return l;
}

LightSetup InSlot(LightSetup l, uint32_t slot)
{
    l.slot = slot;
    return l;
}

LightSetup WithDistance(LightSetup l, float scale, float bias)
{
    l.distanceOn = true;
    l.distanceScale = scale;
    l.distanceBias = bias;
    return l;
}

LightSetup WithSpot(LightSetup l, std::array<float, 3> spotRegister)
{
    l.spotOn = true;
    l.spot = spotRegister;
    return l;
}

LightSetup TwoSided(LightSetup l)
{
    l.twoSided = true;
    return l;
}

LightSetup WithAmbient(LightSetup l, uint32_t ambient)
{
    l.ambient = ambient;
    return l;
}

// Diffuse (200, 100, 50), global ambient (10, 20, 30) unless said.
INSTANTIATE_TEST_SUITE_P(
    Fragments, LightingCaseTest,
    ::testing::Values(
        LightingCase{"HeadOn", {Directional({0, 0, 1})}, {0, 0, 127}, {210, 120, 80, 255}},
        LightingCase{"SixtyDegrees", {Directional({0.866f, 0, 0.5f})}, {0, 0, 127}, {110, 70, 55, 255}},
        LightingCase{"FromBehindOnlyAmbient", {Directional({0, 0, -1})}, {0, 0, 127}, {10, 20, 30, 255}},
        LightingCase{"TiltedNormal", {Directional({0, 0, 1})}, {0, 127, 0}, {10, 20, 30, 255}},
        LightingCase{"ThroughThePermutation", {InSlot(Directional({0, 0, 1}), 5)}, {0, 0, 127}, {210, 120, 80, 255}},
        LightingCase{"PositionalAbove", {Above()}, {0, 0, 127}, {210, 120, 80, 255}},
        LightingCase{"PositionalBelow", {TwoSided(Above())}, {0, 0, -127}, {210, 120, 80, 255}},
        LightingCase{"DistanceHalfWay", {WithDistance(Above(), 0.25f, 0.0f)}, {0, 0, 127}, {110, 70, 55, 255}},
        LightingCase{"DistanceBias", {WithDistance(Above(), 0.125f, 0.25f)}, {0, 0, 127}, {110, 70, 55, 255}},
        LightingCase{"InsideTheSpot", {WithSpot(Above(), {0, 0, 1})}, {0, 0, 127}, {210, 120, 80, 255}},
        LightingCase{"OutsideTheSpot", {WithSpot(Above(), {-1, 0, 0})}, {0, 0, 127}, {10, 20, 30, 255}},
        LightingCase{"LightAmbientWhateverTheNormal",
                     {WithDistance(WithAmbient(Directional({0, 0, -1}), LightColor(40, 40, 40)), 0.25f, 0.0f)},
                     {0, 0, 127},
                     {50, 60, 70, 255}},
        LightingCase{"TwoLightsClamp",
                     {Directional({0, 0, 1}), InSlot(Directional({0, 0, 1}), 1)},
                     {0, 0, 127},
                     {255, 220, 130, 255}}),
    [](const ::testing::TestParamInfo<LightingCase>& info) { return std::string(info.param.name); });

TEST_F(LightingTest, TheSecondaryColourIsBlack)
{
    Commands c = LitQuad(kSrcLitSecondary);
    Lights(c, {Directional({0, 0, 1})});
    Run(c.Kick());
    EXPECT_EQ(Pixel(kProbe, kProbe), (Rgba{0, 0, 0, 255}));
}

TEST_F(LightingTest, WithLightingOffTheLitColoursAreWhiteAndBlack)
{
    for (const auto& [source, expected] :
         {std::pair{kSrcLitPrimary, Rgba{255, 255, 255, 255}}, std::pair{kSrcLitSecondary, Rgba{0, 0, 0, 0}}}) {
        Commands c = LitQuad(source);
        Run(c.Kick());
        EXPECT_EQ(Pixel(kProbe, kProbe), expected) << "source " << source;
    }
}

// A light low over the quad's left edge: the fragments under it see it
// head-on, those at the far edge at a grazing angle.
TEST_F(LightingTest, APositionalLightLightsNearerFragmentsMore)
{
    Commands c = LitQuad(kSrcLitPrimary);
    LightSetup l = Above();
    l.position = {-1.0f, kProbeClip, kQuadZ + 0.5f};
    Lights(c, {l}, 0);
    Run(c.Kick());
    EXPECT_GT(Pixel(1, kProbe).r, Pixel(kSide - 2, kProbe).r);
}

// Specular: the lit secondary colour.
struct SpecularSetup {
    LightSetup light;
    bool distribution0 = true, reflection = true, clampHighlights = false;
    uint32_t distribution0Input = 0; // N.H
    uint32_t (*distribution0Table)(uint32_t) = nullptr;
};

struct SpecularCase {
    const char* name;
    SpecularSetup setup;
    Rgba expected;
};

// Every entry one half.
uint32_t Half(uint32_t)
{
    return Entry(0.5f, 0.0f);
}

class SpecularCaseTest : public LightingTest, public ::testing::WithParamInterface<SpecularCase> {};

TEST_P(SpecularCaseTest, LitSecondaryColour)
{
    const SpecularSetup& k = GetParam().setup;
    Commands c = LitQuad(kSrcLitSecondary);
    Lights(c, {k.light}, 0);
    uint32_t config1 = 0xFFFFFFFFu;
    if (k.light.spotOn)
        config1 &= ~(1u << 8);
    if (k.distribution0)
        config1 &= ~(1u << 16);
    if (k.reflection)
        config1 &= ~(7u << 20);
    c.Reg(reg::kLightConfig1, config1)
        .Reg(reg::kLightConfig0, k.clampHighlights ? 1u << 27 : 0u)
        .Reg(reg::kLutInputSelect, k.distribution0Input | kSpotInputMinusLP << 8);
    MakeList();
    Table(kSpotTable0, Step);
    Table(kDistribution0Table, k.distribution0Table != nullptr ? k.distribution0Table : Half);
    Table(kReflectionRedTable, Half);
    Record(c.Kick());
    nngxRunCmdlist();
    ExpectNoIssues();
    EXPECT_EQ(Pixel(kProbe, kProbe), GetParam().expected);
}

LightSetup Specular(LightSetup l, uint32_t specular0, uint32_t specular1)
{
    l.specular0 = specular0;
    l.specular1 = specular1;
    return l;
}

LightSetup Geometric(LightSetup l)
{
    l.geometric0 = true;
    return l;
}

SpecularSetup Setup(LightSetup l)
{
    SpecularSetup s;
    s.light = l;
    return s;
}

SpecularSetup Without(SpecularSetup s, bool distribution0, bool reflection)
{
    s.distribution0 = distribution0;
    s.reflection = reflection;
    return s;
}

SpecularSetup Clamped(SpecularSetup s)
{
    s.clampHighlights = true;
    return s;
}

SpecularSetup ByLN(SpecularSetup s)
{
    s.distribution0Input = kInputLN;
    s.distribution0Table = Ramp;
    return s;
}

const uint32_t kSpecular0 = LightColor(200, 100, 50), kSpecular1 = LightColor(40, 80, 120);
const std::array<float, 3> kHeadOn{0, 0, 1}, kSixty{0.866f, 0, 0.5f}, kBehind{0, 0, -1};

// The tables read one half unless said; at 60 degrees the geometric
// factor is N.L / (L.H)^2 = 0.5 / 0.7995 with the probe's view vector.
INSTANTIATE_TEST_SUITE_P(
    Fragments, SpecularCaseTest,
    ::testing::Values(
        SpecularCase{"Distribution0", Setup(Specular(Directional(kHeadOn), kSpecular0, 0)), {100, 50, 25, 255}},
        SpecularCase{"Distribution0Off",
                     Without(Setup(Specular(Directional(kHeadOn), kSpecular0, 0)), false, true),
                     {200, 100, 50, 255}},
        SpecularCase{"RedReflectionForEveryChannel",
                     Setup(Specular(Directional(kHeadOn), 0, kSpecular1)),
                     {20, 40, 60, 255}},
        SpecularCase{"ReflectionOff",
                     Without(Setup(Specular(Directional(kHeadOn), 0, kSpecular1)), true, false),
                     {40, 80, 120, 255}},
        SpecularCase{"BothTermsAdd", Setup(Specular(Directional(kHeadOn), kSpecular0, kSpecular1)), {120, 90, 85, 255}},
        SpecularCase{"Distribution0ByLN", ByLN(Setup(Specular(Directional(kSixty), kSpecular0, 0))), {100, 50, 25, 255}},
        SpecularCase{"GeometricFactor",
                     Setup(Geometric(Specular(Directional(kSixty), kSpecular0, 0))),
                     {63, 31, 16, 255}},
        SpecularCase{"FromBehindUnclamped", Setup(Specular(Directional(kBehind), kSpecular0, 0)), {100, 50, 25, 255}},
        SpecularCase{"FromBehindClamped",
                     Clamped(Setup(Specular(Directional(kBehind), kSpecular0, 0))),
                     {0, 0, 0, 255}},
        SpecularCase{"OutsideTheSpot",
                     Setup(Specular(WithSpot(Above(), {-1, 0, 0}), kSpecular0, kSpecular1)),
                     {0, 0, 0, 255}}),
    [](const ::testing::TestParamInfo<SpecularCase>& info) { return std::string(info.param.name); });

TEST_F(LightingTest, ALightingConfigurationOtherThanZeroIsRefused)
{
    Commands c = LitQuad(kSrcLitPrimary);
    Lights(c, {Directional({0, 0, 1})});
    c.Reg(reg::kLightConfig0, 1u << 4);
    Run(c.Kick());
    EXPECT_EQ(Rules(), std::vector<std::string>{"fragment"});
    EXPECT_EQ(Pixel(kProbe, kProbe), (Rgba{0, 0, 0, 0}));
}

// Normal maps: a texture whose every texel holds one vector, bound to a
// unit no combiner stage reads.
struct NormalMapCase {
    const char* name;
    uint32_t format;             // RGBA8 (0) or HiLo8 (6)
    std::array<uint8_t, 3> texel; // x, y, z as bytes (z unused by HiLo8)
    std::array<int8_t, 3> tangent;
    uint32_t bumpMode;
    bool keepZ;
    Rgba expected;
};

class NormalMapCaseTest : public LightingTest, public ::testing::WithParamInterface<NormalMapCase> {};

constexpr uint32_t kBumpUnit = 1;
constexpr uint32_t kFormatHiLo8 = 6;

TEST_P(NormalMapCaseTest, LitPrimaryColour)
{
    const NormalMapCase& k = GetParam();
    Commands c = LitQuad(kSrcLitPrimary, {0, 0, 127}, k.tangent);
    // The light 60 degrees over +x: unmapped N.L is 0.5.
    Lights(c, {Directional({0.866f, 0, 0.5f})});
    const uint32_t texelBytes = k.format == kFormatHiLo8 ? 2 : 4;
    auto* texture = static_cast<uint8_t*>(Allocate(NNGX_AREA_DEVICE_MEMORY, 0, 0, GLsizei(64 * texelBytes)));
    for (uint32_t i = 0; i < 64; ++i) {
        uint8_t* t = texture + i * texelBytes;
        if (k.format == kFormatHiLo8) {
            t[0] = k.texel[0], t[1] = k.texel[1];
        } else {
            t[0] = k.texel[0], t[1] = k.texel[1], t[2] = k.texel[2], t[3] = 255;
        }
    }
    Texture(c, kBumpUnit, texture, 8, 8, k.format);
    c.Reg(reg::kLightConfig0, kBumpUnit << 22 | k.bumpMode << 28 | (k.keepZ ? 1u << 30 : 0u));
    Run(c.Kick());
    ExpectNoIssues();
    EXPECT_EQ(Pixel(kProbe, kProbe), k.expected);
}

// The map's vector (0.867, 0.004, 0.498) points 60 degrees over the
// tangent: along the tangent +x it faces the light (N.L near 1), along +y
// it is a quarter turn away from it (N.L near 0.25).
INSTANTIATE_TEST_SUITE_P(
    Fragments, NormalMapCaseTest,
    ::testing::Values(
        NormalMapCase{"TangentAlongX", 0, {238, 128, 191}, {127, 0, 0}, 1, false, {210, 120, 80, 255}},
        NormalMapCase{"TangentAlongY", 0, {238, 128, 191}, {0, 127, 0}, 1, false, {59, 45, 42, 255}},
        NormalMapCase{"TangentBentTowardsTheNormal", 0, {238, 128, 191}, {90, 0, 90}, 1, false, {210, 120, 80, 255}},
        NormalMapCase{"HiLoZRecomputed", kFormatHiLo8, {238, 128, 0}, {127, 0, 0}, 1, false, {210, 120, 80, 255}},
        // z kept: the format's zero blue channel reads -1, N.L is 0.19.
        NormalMapCase{"HiLoZKept", kFormatHiLo8, {238, 128, 0}, {127, 0, 0}, 1, true, {48, 39, 39, 255}},
        NormalMapCase{"BumpModeOff", 0, {238, 128, 191}, {127, 0, 0}, 0, false, {110, 70, 55, 255}}),
    [](const ::testing::TestParamInfo<NormalMapCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace LightingTest_cpp
