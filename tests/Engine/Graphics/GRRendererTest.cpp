// Renderer primitives: where a clear lands, what state it leaves, and the
// shared objects made at start-up.
#include <cstring>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BURect.h"
#include "GraphicsTestFixture.h"

namespace {

class GRRendererTest : public GraphicsTest {
protected:
    GRRenderer& Renderer() { return gpGraphicsMgrPtr->GetRenderer(); }
    GRCmdCache& Cache() { return GRCmdBufferMgr::mspActiveCmdBuffer->mCache; }

    // Runs what the main buffer recorded and returns the draws it carried.
    std::vector<host::DrawRecord> RunMain()
    {
        GRCmdBuffer* main = gpGraphicsMgrPtr->GetDevice().GetMainCmdBuffer();
        main->WriteDirtyStates();
        nngxFlush3DCommand();
        main->CurrentList().Fold();
        GRCmdList::Bind(main->CurrentList().Id(0));
        nngxRunCmdlist();
        return host::Gpu().Draws();
    }
};

TEST_F(GRRendererTest, AClearIsPlacedOnTheScreensCornerOfTheRenderTarget)
{
    struct Case {
        Screens_e screen;
        BURect rect;
        bool normalised, useRect;
        uint16_t x, y, width, height;
    };
    const Case cases[] = {
        {SCREEN_TOP, {0, 0, 400, 240}, false, false, 0, 0, 240, 400},
        {SCREEN_TOP, {0, 0, 1, 1}, true, true, 16, 112, 240, 400},
        {SCREEN_BOTTOM, {0, 0, 1, 1}, true, true, 16, 192, 240, 320},
        {SCREEN_TOP, {0, 0, 64, 64}, false, true, 192, 448, 64, 64},
    };
    for (const Case& c : cases) {
        gpGraphicsMgrPtr->SetCurrentScreen(c.screen);
        Renderer().ClearColor(c.rect, c.normalised, c.useRect, 0x11223300u);
        const GRCommonState& s = Cache().mCommon;
        EXPECT_EQ((std::vector<uint16_t>{s.viewportX, s.viewportY, s.viewportWidth, s.viewportHeight}),
                  (std::vector<uint16_t>{c.x, c.y, c.width, c.height}));
        EXPECT_TRUE(s.scissor);
        EXPECT_EQ((std::vector<uint16_t>{s.scissorX, s.scissorY, s.scissorWidth, s.scissorHeight}),
                  (std::vector<uint16_t>{c.x, c.y, c.width, c.height}));
    }
}

TEST_F(GRRendererTest, EachClearDrawsThroughTheClearEntryAndRestoresTheDepthState)
{
    struct Kind {
        const char* name;
        void (*clear)(GRRenderer&, const BURect&);
        bool colourWritten, depthWritten;
    };
    const Kind kinds[] = {
        {"colour", [](GRRenderer& r, const BURect& rect) { r.ClearColor(rect, true, true, 0xAABBCC00u); }, true, false},
        {"depth", [](GRRenderer& r, const BURect& rect) { r.ClearDepth(rect, true, true, 0.25f); }, false, true},
        {"both", [](GRRenderer& r, const BURect& rect) { r.ClearDepthAndColor(rect, true, true, 0xAABBCC00u, 0.25f); },
         true, true},
    };
    for (const Kind& kind : kinds) {
        Cache().SetZMode(false, 2, false);
        kind.clear(Renderer(), BURect(0, 0, 1, 1));
        EXPECT_TRUE(Cache().mFB.depthTest) << kind.name;
        EXPECT_EQ(Cache().mFB.depthFunction, 5) << kind.name;
        EXPECT_TRUE(Cache().mFB.depthWrite) << kind.name;
        EXPECT_EQ(Cache().mFB.colorMask, 7) << kind.name;

        const std::vector<host::DrawRecord> draws = RunMain();
        ASSERT_FALSE(draws.empty()) << kind.name;
        const host::DrawRecord& d = draws.back();
        EXPECT_TRUE(d.clear) << kind.name;
        EXPECT_EQ((d.depthColorMask >> 8 & 0xF) != 0, kind.colourWritten) << kind.name;
        EXPECT_EQ((d.depthColorMask >> 12 & 1) != 0, kind.depthWritten) << kind.name;
        EXPECT_EQ(host::Gpu().State().floatUniforms[GRRenderer::kClearDepthConstant][0],
                  kind.depthWritten ? -0.25f : -1.0f)
            << kind.name;
        // Start the next kind on a fresh chain.
        GRCmdBuffer* main = gpGraphicsMgrPtr->GetDevice().GetMainCmdBuffer();
        main->CurrentList().ClearCmdList();
        main->CurrentList().BindCurrent();
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRendererTest, TheRampRisesInRunsOfEightRepeatedValues)
{
    const uint8_t* ramp = Renderer().GetRampData();
    const uint8_t firstRun[8] = {0, 1, 3, 5, 7, 9, 11, 13};
    for (int repeat = 0; repeat < 8; ++repeat)
        EXPECT_EQ(std::memcmp(ramp + repeat * 8, firstRun, 8), 0) << "repeat " << repeat;
    EXPECT_EQ(ramp[GRRenderer::kRampBytes - 1], 253);
    EXPECT_EQ(Renderer().GetRampAddress() % 128, 0u);
    EXPECT_EQ(Renderer().GetRampHeader().mucPixelFormat, GRRenderer::kRampFormatA8);
}

TEST_F(GRRendererTest, TheQuadsHoldTheirVerticesThenTheStripIndices)
{
    const auto* a = static_cast<const float*>(Renderer().GetQuad(false).mpData);
    const auto* b = static_cast<const float*>(Renderer().GetQuad(true).mpData);
    EXPECT_EQ((std::vector<float>(a, a + 16)),
              (std::vector<float>{1, 1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, -1, -1, 1, 1}));
    EXPECT_EQ((std::vector<float>(b, b + 16)),
              (std::vector<float>{1, 1, 1, 0, 1, -1, 0, 0, -1, 1, 1, 1, -1, -1, 0, 1}));
    const auto* indices = reinterpret_cast<const uint8_t*>(a + 16);
    EXPECT_EQ((std::vector<uint8_t>(indices, indices + 4)), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(Renderer().GetQuad(false).muiIndexOffset, Renderer().GetQuad(false).muiVertexOffset + 64);
}

} // namespace
