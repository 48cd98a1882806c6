// Fragment lighting: lights stay in their slots while they stay valid, the
// uploaded colours and positions reach the GPU's registers in view space,
// and the distance and spot tables reach its lookup tables.
#include <cmath>

#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/GRRenderLighting.h"
#include "Engine/Graphics/Lights/GRLight.h"
#include "Engine/Memory/MMBuffer.h"
#include "RenderPassFixture.h"
#include "gpu/regs.h"

namespace GRRenderLightingTest_cpp {

namespace {

constexpr uint32_t kPoint = GRRenderLighting::kLightNoDirection;
constexpr uint32_t kSpot = GRRenderLighting::kLightSpot;
constexpr uint32_t kDirectional = GRRenderLighting::kLightDirectional;

// A half float as the light position registers hold it.
float Half(uint32_t bits)
{
    // Five exponent bits with a bias of 15 and ten mantissa bits: 0x4200 has exponent 16 and
    // mantissa 0.5, so it reads as 1.5 x 2 = 3. Exponent 0 has no implied leading one.
    const int exponent = int(bits >> 10 & 0x1F);
    const float mantissa = float(bits & 0x3FF) / 1024.0f;
    const float magnitude = exponent == 0 ? std::ldexp(mantissa, -14) : std::ldexp(1.0f + mantissa, exponent - 15);
    return (bits & 0x8000) ? -magnitude : magnitude;
}

class GRRenderLightingTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        // The camera sits at x = 10 looking along +Z.
        gpGraphicsMgrPtr->SetFragLightMtx(nn::math::MTX34{{{1, 0, 0, -10}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
    }

    // Lights keep the order given, which decides the slots when none is taken yet. The exponent
    // halves the intensity scale per step: 0 gives 1.0 and 1 gives 0.5.
    GRLightSelection Select(std::initializer_list<const GRLight*> lights, uint8_t exponent = 0)
    {
        GRLightSelection selection;
        for (const GRLight* light : lights)
            selection.mapLights[selection.muiLightCount++] = light;
        selection.mucRangeLevel = exponent;
        selection.mfIntensityScale = std::ldexp(1.0f, -exponent);
        selection.muiAmbient = 0x102030;
        return selection;
    }

    static void Begin(const GRLightSelection& selection)
    {
        GRRenderLightingParams params;
        params.mpSelection = &selection;
        GRRenderLighting().Begin(&params);
    }

    static std::vector<const GRLight*> Slots()
    {
        return {std::begin(GRRenderLighting::smppUploadedLights), std::end(GRRenderLighting::smppUploadedLights)};
    }

    static uint32_t Reg(uint32_t reg) { return host::Gpu().State().regs[reg]; }
    // Each slot has a block of 16 registers. The tests read offset 2 for the diffuse colour, 4 for
    // x and y packed as two halves, and 5 for z.
    static uint32_t LightReg(unsigned slot, uint32_t offset) { return Reg(gpu::reg::kLight0 + 16 * slot + offset); }
    static uint32_t Used() { return gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->GetUsed(); }
};

TEST_F(GRRenderLightingTest, LightsKeepTheirSlotsWhileTheExponentStaysAndReachTheRegistersInViewSpace)
{
    const GRLight a{&MakeLight(kPoint, {1.0f, 0.5f, 0.0f}, 1.0f, {12, 2, 3})};
    const GRLight b{&MakeLight(kPoint, {0.0f, 1.0f, 0.25f}, 1.0f, {8, -1, 4})};
    const GRLight c{&MakeLight(kPoint, {1.0f, 1.0f, 1.0f}, 1.0f, {0, 0, 0})};

    // C takes slot 1 here so that the next selection, which drops it, frees that slot for A.
    Begin(Select({&b, &c}));
    EXPECT_EQ(Slots(), (std::vector<const GRLight*>{&b, &c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
    Begin(Select({&a, &b}));
    EXPECT_EQ(Slots(), (std::vector<const GRLight*>{&b, &a, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}))
        << "B keeps slot 0, A takes the lowest free slot";
    EXPECT_EQ(Cache().mLightCommon.permutation, 0x10u);
    EXPECT_FALSE(Writes([&] { Begin(Select({&a, &b})); })) << "the same lights again upload nothing";

    // Begin fills the cache and the command buffer; the registers hold the new values once the
    // commands have run.
    RunMain();
    // Diffuse: red bits 0-7, green 10-17, blue 20-27.
    EXPECT_EQ(LightReg(1, 2), 255u | 127u << 10) << "A: (1, 0.5, 0) x 255";
    EXPECT_EQ(LightReg(0, 2), 255u << 10 | 63u << 20) << "B: (0, 1, 0.25) x 255";
    EXPECT_EQ(std::vector<float>({Half(LightReg(1, 4) & 0xFFFF), Half(LightReg(1, 4) >> 16), Half(LightReg(1, 5))}),
              std::vector<float>({2, 2, 3}))
        << "A's position as the camera sees it";
    EXPECT_EQ(std::vector<float>({Half(LightReg(0, 4) & 0xFFFF), Half(LightReg(0, 4) >> 16), Half(LightReg(0, 5))}),
              std::vector<float>({-2, -1, 4}));
    EXPECT_EQ(Reg(gpu::reg::kLightPermutation), 0x10u);
    // The register holds one less than the number of lights.
    EXPECT_EQ(Reg(gpu::reg::kLightCount), 1u) << "two lights";

    EXPECT_TRUE(Writes([&] { Begin(Select({&a, &b}, 1)); })) << "a new exponent uploads again";
    // A new exponent rescales the colours, so no slot can be kept. They are filled afresh in
    // selection order, which moves A from slot 1 to slot 0.
    EXPECT_EQ(Slots(), (std::vector<const GRLight*>{&a, &b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
    RunMain();
    EXPECT_EQ(LightReg(0, 2), 127u | 63u << 10) << "A at half strength";
}

// An empty selection still leaves lighting on for the ambient colour, with one black light in slot
// 0. That overwrites A's colours, so the slot must forget A or a later selection would take it as
// already uploaded.
TEST_F(GRRenderLightingTest, NoLightsLeaveOneBlackLightAndForgetSlotZero)
{
    const GRLight a{&MakeLight(kPoint, {1, 1, 1}, 1.0f, {0, 0, 5})};
    Begin(Select({&a}));
    Begin(Select({}));
    const GRCmdCache& c = Cache();
    EXPECT_TRUE(c.mLightCommon.enabled);
    EXPECT_EQ(c.mLightCommon.lightCount, 0);
    EXPECT_EQ(c.mLightSetting.diffuse[0], 0u);
    EXPECT_EQ(c.mLightCommon.specular0[0], 0u);
    EXPECT_EQ(c.mLightCommon.specular1[0], 0u);
    EXPECT_EQ(c.mLightCommon.permutation, 0u);
    EXPECT_EQ(c.mLightCommon.ambient, 0x102030u);
    EXPECT_EQ(GRRenderLighting::smppUploadedLights[0], nullptr);

    // Without a selection lighting goes off altogether, unlike with an empty one. The reference c
    // sees this change because it refers to the live cache.
    GRRenderLightingParams unlit;
    GRRenderLighting().Begin(&unlit);
    EXPECT_FALSE(c.mLightCommon.enabled);
}

TEST_F(GRRenderLightingTest, DistanceTablesAreUploadedOnceIntoEveryLightsTable)
{
    const GRLight a{&MakeLight(kPoint, {1, 1, 1}, 1.0f, {0, 0, 5})};
    const uint32_t before = Used();
    Begin(Select({&a}));
    EXPECT_EQ(Used() - before, GRRenderLighting::kDistBlockBytes);
    EXPECT_EQ(GRRenderLighting::kDistBlockBytes, 8352u);
    // Forgetting the lights forces the light itself to be uploaded again, so unchanged scratch use
    // shows that the tables are tracked apart from the slots.
    GRRenderLighting::ForgetUploadedLights();
    Begin(Select({&a}));
    EXPECT_EQ(Used() - before, GRRenderLighting::kDistBlockBytes) << "once per run";

    RunMain();
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    for (uint32_t table = 16; table < 24; ++table) {
        const uint32_t* e = host::Gpu().State().luts[table];
        // The low 12 bits hold the value and the bits above them the step to the next entry. Entry
        // k is (256 - k) x 16, with entry 0 capped at 4095. The fall of 16 in 4096 is 8 at the
        // step's scale of 2048, plus the sign bit 0x800. The last entry has no next one, so its
        // step is 0.
        EXPECT_EQ(e[0], 4095u | 0x808u << 12) << table;
        EXPECT_EQ(e[1], 255u * 16 | 0x808u << 12) << table;
        EXPECT_EQ(e[200], 56u * 16 | 0x808u << 12) << table;
        EXPECT_EQ(e[255], 16u) << table;
    }
    // The attenuation maps start..end (1..5) onto the table.
    EXPECT_EQ(Cache().mLightSetting.attenuationScale[0], 0.25f);
    // Start times scale, negated: -1 x 0.25. A distance of 3 then gives 0.75 - 0.25 = 0.5, the
    // middle of the table.
    EXPECT_EQ(Cache().mLightSetting.attenuationBias[0], -0.25f);
}

TEST_F(GRRenderLightingTest, ASpotTableRisesBetweenTheConeCosinesAndIsSentOncePerCone)
{
    GOLight& spot = MakeLight(kSpot, {1, 1, 1}, 1.0f, {0, 0, 5});
    spot.innerCos = 0.9f;
    spot.outerCos = 0.8f;
    const GRLight light{&spot};
    Begin(Select({&light}));
    // The key packs both cosines as bytes, inner low and outer high: 0.9 x 255 = 229.5, cut to
    // 229, and 0.8 x 255 = 204. An equal key means that the table already sent still fits.
    EXPECT_EQ(GRRenderLighting::smpuiSpotAttnTableKey[0], 229u | 204u << 8);
    const uint32_t used = Used();
    GRRenderLighting::ForgetUploadedLights();
    Begin(Select({&light}));
    EXPECT_EQ(Used(), used) << "the same cone sends no table";

    RunMain();
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    const uint32_t* e = host::Gpu().State().luts[GRRenderLighting::kSpotTable0];
    // The slope uses the uncut cosines, 1 / 25.5 per entry, while the cut bytes 204 and 229 mark
    // where the ramp starts and ends. The first rising entry is 4096 / 25.5, cut to 160, and the
    // step is 2048 / 25.5, cut to 80.
    const float slope = 1.0f / (255 * 0.9f - 255 * 0.8f);
    const uint32_t difference = uint32_t(slope * 2048) << 12;
    for (uint32_t k = 0; k < 204; ++k)
        ASSERT_EQ(e[k], 0u) << k;
    for (uint32_t k = 204; k < 229; ++k)
        ASSERT_EQ(e[k], uint32_t(float(k - 203) * slope * 4096) | difference) << k;
    for (uint32_t k = 229; k < 256; ++k)
        ASSERT_EQ(e[k], 4095u) << k;
    EXPECT_EQ(e[228] & 0xFFF, 4015u) << "25 / 25.5";
    EXPECT_EQ(Cache().mLightCommon.spotAttenuation & 1, 1);
}

// NaN and negative values become 0 and values above one become 1 before the conversion to bytes.
// Intensity is applied before the clamp: blue 0.5 x 2 reaches 255. The cache packs the channels 8
// bits apart, where the registers use 10.
TEST_F(GRRenderLightingTest, OutOfRangeLightDataIsClampedBeforeConversion)
{
    struct Case {
        const char* name;
        BUVector3 colour;
        float intensity, inner, outer;
        uint32_t diffuse, key;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"cones past 90 degrees", {1, 1, 1}, 1.0f, -0.5f, -0.9f, 255u | 255u << 8 | 255u << 16, 0},
        {"NaN colour", {nan, 0.5f, 1}, 1.0f, 1.0f, 0.5f, 127u << 8 | 255u << 16, 255u | 127u << 8},
        {"negative and overbright", {-1, 3, 0.5f}, 2.0f, 0.5f, nan, 255u << 8 | 255u << 16, 127u},
    };
    for (const Case& c : cases) {
        // The local light may land at the same address in each pass, and a slot still holding that
        // address would count as the same light, so the lighting is set up anew for every case.
        GRRenderLighting::StaticInit();
        GOLight& object = MakeLight(kSpot, c.colour, c.intensity, {0, 0, 0});
        object.innerCos = c.inner;
        object.outerCos = c.outer;
        const GRLight light{&object};
        Begin(Select({&light}));
        EXPECT_EQ(Cache().mLightSetting.diffuse[0], c.diffuse) << c.name;
        EXPECT_EQ(GRRenderLighting::smpuiSpotAttnTableKey[0], c.key) << c.name;
    }
    RunMain();
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderLightingTest, ADirectionalLightPointsItsPositionBackAlongItsViewDirection)
{
    GOLight& sun = MakeLight(kDirectional, {1, 1, 1}, 1.0f, {100, 100, 100});
    // Row 2 is the direction the light shines in. The register gets its opposite, (0, 1, 0);
    // neither the object's position of 100 nor the camera's offset of -10 enters into it.
    sun.worldMatrix.SetRow(2, BUVector3(0, -1, 0));
    const GRLight light{&sun};
    Begin(Select({&light}));
    EXPECT_EQ(Cache().mLightConfig.directional & 1, 1);
    EXPECT_EQ(Cache().mLightCommon.distanceAttenuation & 1, 0);
    RunMain();
    EXPECT_EQ(std::vector<float>({Half(LightReg(0, 4) & 0xFFFF), Half(LightReg(0, 4) >> 16), Half(LightReg(0, 5))}),
              std::vector<float>({0, 1, 0}));
}

// End changes the cache at once, but the enable register follows when the commands run, so both
// are checked.
TEST_F(GRRenderLightingTest, EndSwitchesLightingOff)
{
    const GRLight a{&MakeLight(kPoint, {1, 1, 1}, 1.0f, {0, 0, 5})};
    Begin(Select({&a}));
    GRRenderLighting().End();
    EXPECT_FALSE(Cache().mLightCommon.enabled);
    EXPECT_EQ(Cache().mLightCommon.lightCount, 0);
    RunMain();
    EXPECT_EQ(Reg(gpu::reg::kLightingEnable), 0u);
}

} // namespace

} // namespace GRRenderLightingTest_cpp
