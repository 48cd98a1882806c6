// Bloom: the bright-pass byte, the combiner programs of both bright passes,
// the blurs and the composite as the GPU received them, the state left
// behind, and on the rasteriser a white square that glows while the rest of
// the frame comes back at full brightness.
#include <gtest/gtest.h>

#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderBloom.h"
#include "PostEffectsFixture.h"

namespace GRRenderBloomTest_cpp {

namespace {

using namespace GRPassState;
using PostFX = GRRenderPostEffects;

// Up to level 2 the byte falls as the level rises, with 255 at 0 and 127 at 1. From level 2 it
// starts over at 0 and climbs to 127 at 3. Levels outside that range give the same bytes as its
// ends, and fractions are dropped: 2.5 lies halfway to 127 and gives 63, not 64.
TEST(GRRenderBloomByteTest, TheThresholdOrOffsetFollowsTheLevel)
{
    const struct {
        float level;
        uint32_t byte;
    } cases[] = {{-1.0f, 255}, {0.0f, 255}, {1.0f, 127}, {2.0f, 0}, {2.5f, 63}, {3.0f, 127}, {5.0f, 127}};
    for (const auto& c : cases)
        EXPECT_EQ(GRRenderBloom::BrightPassByte(c.level), c.byte) << c.level;
}

class GRRenderBloomTest : public PostEffectsTest {
protected:
    static uint32_t HalfA() { return PostFX::smuiRTAddr; }
    // B follows A directly, at four bytes per pixel. That adjacency is what lets a single clear of
    // full height kH cover both halves.
    static uint32_t HalfB() { return PostFX::smuiRTAddr + (kW / 2) * (kH / 2) * 4; }

    // Renders bloom alone, without the frame copy that RenderPostFX makes first, and returns the
    // draws as executed. Fields of the settings other than the level keep their defaults.
    std::vector<Draw> Bloom(float level)
    {
        PostFx_HDR hdr;
        hdr.level = level;
        GRRenderBloom().Render(mCamera, hdr);
        return Run();
    }

    // A constant of 0 means that the constant is not compared, not that it has to be 0.
    struct StageWant {
        uint32_t sources, modes, constant;
    };
    // Compares as many stages as the list has, starting at stage 0; later stages go unchecked.
    static void ExpectStages(const host::DrawRecord& d, const std::vector<StageWant>& want, const char* what)
    {
        for (size_t s = 0; s < want.size(); ++s) {
            EXPECT_EQ(d.combiners[s].sources, want[s].sources) << what << " stage " << s;
            EXPECT_EQ(d.combiners[s].modes, want[s].modes) << what << " stage " << s;
            if (want[s].constant != 0) {
                EXPECT_EQ(d.combiners[s].constant, want[s].constant) << what << " stage " << s;
            }
        }
    }
};

TEST_F(GRRenderBloomTest, ThePassesRunInTheHalfTargetsAndEndInTheFrame)
{
    const std::vector<Draw> draws = Bloom(1.0f);
    ASSERT_EQ(draws.size(), 6u);
    // In order: the clear, the bright pass into A, three blurs into B, A and B, and the composite
    // into the frame. The blurs alternate between the halves, so the result ends up in B, which
    // the composite reads.
    const uint32_t targets[6] = {HalfA(), HalfA(), HalfB(), HalfA(), HalfB(), MainAddress()};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(draws[i].record.colorAddress, targets[i]) << i;
    EXPECT_TRUE(draws[0].record.clear);
    EXPECT_EQ(draws[0].record.viewportWidth, kW / 2);
    EXPECT_EQ(draws[0].record.viewportHeight, kH) << "A and B cleared together";
    for (size_t i = 1; i < 5; ++i) {
        const host::DrawRecord& d = draws[i].record;
        EXPECT_EQ(d.targetWidth, kW / 2) << i;
        // The half passes use half of the composite's viewport: 8 and 56 against 16 and 112, and
        // 120 by 200 for an image of 240 by 400.
        EXPECT_EQ(d.viewportX, 8u) << i;
        EXPECT_EQ(d.viewportY, 56u) << i;
        EXPECT_EQ(d.viewportWidth, 120u) << i;
        EXPECT_EQ(d.viewportHeight, 200u) << i;
    }
    // The bright pass reads the frame through three taps along the width;
    // the blurs go along the height, the width and the height again.
    EXPECT_EQ(draws[1].record.textures[2].address, MainAddress());
    // 2 / kW is one pixel of a half target, which is kW / 2 wide, or two pixels of the full frame
    // that this pass reads.
    EXPECT_EQ(draws[1].rows[87], (std::vector<float>{-2.0f / kW, 0, 0, 0}));
    EXPECT_EQ(draws[1].rows[85], (std::vector<float>{0, -240.0f / kW, 1, 0}));
    EXPECT_EQ(draws[1].rows[86], (std::vector<float>{-400.0f / kH, 0, 1, 0}));
    EXPECT_EQ(draws[2].rows[89], (std::vector<float>{0, 2.0f / kH, 0, 0}));
    EXPECT_EQ(draws[3].rows[87], (std::vector<float>{-2.0f / kW, 0, 0, 0}));
    EXPECT_EQ(draws[4].record.textures[0].address, HalfA());
    EXPECT_EQ(draws[4].record.textures[1].width, kW / 2);
    const host::DrawRecord& composite = draws[5].record;
    EXPECT_EQ(composite.viewportX, 16u);
    EXPECT_EQ(composite.viewportY, 112u);
    // The composite writes into the frame, so it takes the picture from the copy instead of from
    // its own target.
    EXPECT_EQ(composite.textures[0].address, PostFX::smuiRTCopy);
    EXPECT_EQ(composite.textures[1].address, HalfB());
    EXPECT_FALSE(composite.textures[2].enabled);
    EXPECT_EQ(draws[5].rows[88], (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderBloomTest, BelowLevelTwoTheBrightPassAveragesTapsAboveTheThreshold)
{
    const std::vector<Draw> draws = Bloom(1.0f);
    ASSERT_EQ(draws.size(), 6u);
    // Level 1 gives the byte 127, or 0x7F, repeated in all four bytes of the constant.
    const uint32_t k = 0x7F7F7F7Fu;
    // Each of the three taps takes two stages. The first of each pair, stages 0, 2 and 4 of this
    // list, carries the threshold; the second has no constant to compare.
    ExpectStages(draws[1].record,
                 {{Sources(3, 14, 0), Modes(5), k},
                  {Sources(15, 0, 15), Modes(1), 0},
                  {Sources(4, 14, 0), Modes(5), k},
                  {Sources(15, 0, 13), Modes(8), 0},
                  {Sources(5, 14, 0), Modes(5), k},
                  {Sources(15, 0, 13), Modes(8), 0}},
                 "bright pass");
    // 0xAA has bits 1 and 3 set in both of its nibbles. The message counts from one, with bit 0 as
    // stage 1.
    EXPECT_EQ(draws[1].combinerUpdate >> 8 & 0xFF, 0xAAu) << "stages 2 and 4 latch the buffer";
    EXPECT_EQ(draws[1].record.vertexBuffers[0][0], gpGraphicsMgrPtr->GetRenderer().GetQuad(false).muiVertexOffset);
}

TEST_F(GRRenderBloomTest, FromLevelTwoTheBrightPassAveragesTapsWithAnOffset)
{
    const std::vector<Draw> draws = Bloom(2.5f);
    ASSERT_EQ(draws.size(), 6u);
    // Level 2.5 gives the byte 63, or 0x3F, used here as an offset.
    const uint32_t k = 0x3F3F3F3Fu;
    // The constant now sits in stages 0, 1 and 3 of the list, so the latching stages move as well,
    // from 0xAA to 0x55.
    ExpectStages(draws[1].record,
                 {{Sources(3, 14, 0), Modes(9), k},
                  {Sources(4, 14, 0), Modes(9), k},
                  {Sources(15, 13, 15), Modes(2), 0},
                  {Sources(5, 14, 0), Modes(9), k},
                  {Sources(15, 13, 15), Modes(2), 0},
                  {Sources(15, 15, 15), Modes(0), 0}},
                 "bright pass");
    EXPECT_EQ(draws[1].combinerUpdate >> 8 & 0xFF, 0x55u) << "stages 1 and 3 latch the buffer";
    // The blurs do not use the level's byte. Their constant 0x55 is 85, a third of 255, so three
    // equal taps add up to full weight and a flat area keeps its brightness.
    for (size_t i = 2; i < 5; ++i)
        ExpectStages(draws[i].record,
                     {{Sources(3, 14, 15), Modes(1), 0x55555555u},
                      {Sources(4, 14, 15), Modes(8), 0x55555555u},
                      {Sources(5, 14, 15), Modes(8), 0x55555555u},
                      {Sources(15, 15, 15), Modes(0), 0},
                      {Sources(15, 15, 15), Modes(0), 0},
                      {Sources(15, 15, 15), Modes(0), 0}},
                     "blur");
}

TEST_F(GRRenderBloomTest, TheCompositeDoublesTheFrameAndAddsTheGlow)
{
    const std::vector<Draw> draws = Bloom(1.0f);
    ASSERT_EQ(draws.size(), 6u);
    const host::DrawRecord& d = draws[5].record;
    EXPECT_EQ(d.combiners[0].sources, Sources(0xFF3, 0xFFE));
    // The doubling makes up for a frame drawn at half intensity, so 0x40 in the copy becomes 0x80
    // on the screen.
    EXPECT_EQ(d.combiners[0].scales, 1u) << "colour x 2, alpha x 1";
    EXPECT_EQ(d.combiners[0].modes, Modes(0));
    EXPECT_EQ(d.combiners[1].sources, Sources(0xF4F, 0xFFF));
    EXPECT_EQ(d.combiners[1].modes, 2u);
    EXPECT_EQ(d.combiners[2].sources, Sources(15, 15, 15));
    EXPECT_EQ(d.depthColorMask >> 8 & 0xF, 7u);
}

TEST_F(GRRenderBloomTest, AfterwardsTheStateIsWhatTheNextPassExpects)
{
    // Pending changes are written out first, so that the snapshot is taken from a settled state.
    GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
    // This has to be a copy. The cache changes during Render, and the reference taken afterwards
    // shows the live state.
    const GRCmdCache before = Cache();
    PostFx_HDR hdr;
    GRRenderBloom().Render(mCamera, hdr);
    const GRCmdCache& after = Cache();
    EXPECT_EQ(after.mCombiner.stages[0].rgbScale, 0);
    EXPECT_EQ(after.mCombiner.stages[0].rgbSources[0], kSrcConstant);
    EXPECT_EQ(after.mCombiner.stages[0].alphaSources[0], kSrcConstant);
    // Stage 0 has no stage before it and is checked separately above; the later ones must pass the
    // previous result through, or the next pass would inherit bloom's programs.
    for (unsigned s = 1; s < kGRCombinerStages; ++s) {
        EXPECT_EQ(after.mCombiner.stages[s].rgbSources[1], kSrcPrevious) << s;
        EXPECT_EQ(after.mCombiner.stages[s].rgbMode, kModeReplace) << s;
    }
    EXPECT_EQ(after.mFB.combinerColorUpdate, 0);
    EXPECT_EQ(after.mFB.colorAddress, before.mFB.colorAddress);
    EXPECT_EQ(after.mFB.width, before.mFB.width);
    EXPECT_EQ(after.mFB.colorMask, kColorMaskRGB);
    EXPECT_TRUE(after.mFB.depthTest);
    EXPECT_TRUE(after.mFB.depthWrite);
    EXPECT_EQ(after.mFB.depthFunction, kDepthLessEqual);
    EXPECT_EQ(after.mFB.srcRgb, kFactorOne);
    EXPECT_EQ(after.mFB.dstRgb, kFactorZero);
    ExpectTexturesAtDefault(after.mTexture);
}

// A dark frame at half intensity with a white square in it: once copied
// and bloomed, the frame is back at full brightness and the square glows
// into the pixels beside it.
TEST_F(GRRenderBloomTest, AfterBloomTheFrameIsBackAtFullBrightnessAndTheSquareGlows)
{
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    renderer.ClearColor(BURect(0, 0, 400, 240), false, true, 0x404040FFu);
    // The square covers x 180 to 219 and y 100 to 139, centred on the screen.
    renderer.ClearColor(BURect(180, 100, 40, 40), false, true, 0xFFFFFFFFu);
    renderer.ResetViewport(true);
    mCamera->mpOwner->postFxMask = GOCameraImp::kPostFxBloom;
    mCamera->mpOwner->hdr.level = 1.0f;
    GRRenderPostEffects().RenderPostFX(mCamera);
    const std::vector<Draw> draws = Run();
    // Two clears, one copy and the six draws of bloom. The copy comes at index 2, before the
    // composite that reads it.
    ASSERT_EQ(draws.size(), 9u) << "two clears, the copy, bloom";
    EXPECT_EQ(draws[2].record.colorAddress, PostFX::smuiRTCopy);

    // The grey of 0x40 is 64, below the threshold of 127 for level 1, so it adds no glow of its
    // own and is simply doubled to 0x80. The sampled points lie at least 30 pixels from the
    // square, out of reach of its glow.
    const std::vector<uint8_t> grey{0x80, 0x80, 0x80};
    for (const auto& [x, y] : {std::pair{20u, 20u}, {380u, 220u}, {150u, 120u}, {200u, 60u}}) {
        const std::vector<uint8_t> p = ScreenPixel(x, y);
        EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 3), grey) << x << ", " << y;
    }
    EXPECT_EQ(ScreenPixel(200, 120)[0], 0xFF);
    // These points lie three or four pixels outside the square's edges, one on each side, so a
    // blur that spread in one direction only would be noticed.
    for (const auto& [x, y] : {std::pair{176u, 120u}, {223u, 120u}, {200u, 97u}, {200u, 143u}}) {
        const std::vector<uint8_t> p = ScreenPixel(x, y);
        EXPECT_GT(p[0], 0x80) << "the square glows beside it: " << x << ", " << y;
        EXPECT_EQ(p[0], p[2]) << "no colour cast";
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GRRenderBloomTest_cpp
