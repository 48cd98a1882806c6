// The movie renderer: the quad fitted to each screen, which movies are
// drawn full screen on which output, and a frame drawn into a target
// texture on the host GPU.
#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/Render/Movie/GRRenderMovie.h"
#include "Engine/Graphics/GRDynamicTexture.h"
#include "Engine/Movie/MVMovie.h"
#include "GraphicsTestFixture.h"

namespace GRRenderMovieTest_cpp {

namespace {

using Quad = GRRenderMovie::QuadVertex[GRRenderMovie::kQuadVertices];

// A movie slot showing a frame, as the movie player leaves it.
class ShownMovie : public MVMovie {
public:
    ShownMovie() : MVMovie(0) {}
    ~ShownMovie() override
    {
        // The textures belong to the fixture or to the test. The pointers are dropped here, before
        // the base class destructor runs.
        mpMovieTexture = nullptr;
        mpTargetTexture = nullptr;
    }

    void Show(GRTexture* frame, GRTexture* target, Screens_e screen, void* quad, uint32_t flags)
    {
        mpMovieTexture = frame;
        mpTargetTexture = target;
        mucDisplayMode = uint8_t(screen);
        mpQuadBuf = quad;
        // All flags go down first, so the movie ends up with exactly the ones passed in and none
        // from an earlier call.
        ClearFlags(~0u);
        SetFlags(flags);
    }
};

// Provides one movie slot and one single-coloured frame. Tests call Movie to put the slot into the
// wanted state, hand it to the renderer, run the command list and count the draws that sampled the
// frame.
class GRRenderMovieTest : public GraphicsTest {
protected:
    static constexpr uint32_t kFrameWidth = 64, kFrameHeight = 32;
    static constexpr uint8_t kRgb[3] = {200, 90, 30};

    void SetUp() override
    {
        GraphicsTest::SetUp();
        // An RGB888 frame in device memory, one colour.
        const uint32_t size = kFrameWidth * kFrameHeight * 3;
        mpFramePixels = static_cast<uint8_t*>(
            GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, GLsizei(size)));
        // The three channel values repeat through the 6144 bytes. With one colour everywhere, the
        // expected texel does not depend on how the frame is laid out, flipped or filtered.
        for (uint32_t i = 0; i < size; ++i)
            mpFramePixels[i] = kRgb[i % 3];
        CMTextureHeader3DS header;
        header.muiWidth = kFrameWidth;
        header.muiHeight = kFrameHeight;
        header.mucLevelCount = 1;
        header.mucPixelFormat = CM_TEXFMT_RGB888;
        mFrame.SetTextureHeader(header, size);
        mFrame.SetTextureData(mpFramePixels);
    }

    void TearDown() override
    {
        // The order matters: the movie points at the frame, and the frame points at the pixels.
        // Each lets go before the thing it refers to is freed, and the device goes down last.
        mMovie.reset();
        mFrame.SetTextureData(nullptr);
        GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, mpFramePixels);
        GraphicsTest::TearDown();
    }

    ShownMovie& Movie(GRTexture* target, Screens_e screen, uint32_t flags = MVMovieBC::kFlagPlaying)
    {
        if (!mMovie)
            mMovie = std::make_unique<ShownMovie>();
        // The quad depends on the screen, so each call builds a new one. The movie's previous
        // buffer is freed before Show overwrites the pointer, which would otherwise lose it.
        void* quad = GRRenderMovie::AllocAndInitQuadBuf(kFrameWidth, kFrameHeight, screen, 0, 0);
        GRRenderMovie::FreeQuadBuf(mMovie->GetQuadBuf());
        mMovie->Show(&mFrame, target, screen, quad, flags);
        return *mMovie;
    }

    // Draws the GPU ran that sampled the frame.
    static size_t FrameDraws(const std::vector<host::DrawRecord>& draws, const GRTexture& frame)
    {
        size_t n = 0;
        // Clears are skipped, and the frame is recognised by its physical address in texture unit
        // 0.
        for (const host::DrawRecord& draw : draws)
            n += !draw.clear && draw.textures[0].address == frame.GetPhysicalAddress();
        return n;
    }

    // Reads the command cache and not the GPU, so it tells what the next draw recorded would get.
    static void ExpectDefaultDepth()
    {
        const GRCmdCache& c = GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
        EXPECT_TRUE(c.mFB.depthTest);
        EXPECT_EQ(c.mFB.depthFunction, 5);
        EXPECT_TRUE(c.mFB.depthWrite);
    }

    GRTexture mFrame;
    uint8_t* mpFramePixels = nullptr;
    std::unique_ptr<ShownMovie> mMovie;
};

// Positions and texture coordinates are compared with a small tolerance, because the expected
// values are themselves worked out in floating point.
void ExpectQuad(const Quad& quad, const Quad& expected)
{
    for (uint32_t i = 0; i < GRRenderMovie::kQuadVertices; ++i) {
        EXPECT_NEAR(quad[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(quad[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(quad[i].u, expected[i].u, 1e-4f) << i;
        EXPECT_NEAR(quad[i].v, expected[i].v, 1e-4f) << i;
    }
}

TEST(GRRenderMovieQuadTest, TheQuadFitsTheMovieToItsScreen)
{
    struct Case {
        unsigned width, height;
        Screens_e screen;
        Quad expected;
    };
    // 256 by 144 is 1.0667 times as wide in proportion as the 400 by 240 screen, and 2 minus that
    // gives a half extent of 0.9333.
    const float x = 2.0f - (256.0f / 144.0f) / (400.0f / 240.0f);
    // A portrait movie on the upper screen: k = 2.96, fitted as 1 / k.
    const float y = (144.0f / 256.0f) / (400.0f / 240.0f);
    // Texture coordinates cover only the movie's part of a texture with power-of-two sides. 320 by
    // 240 sits in 512 by 256, so one coordinate ends at 0.625 and the other at 1 - 240/256 =
    // 0.0625. On the two screens u changes with y, a quarter turn; in a texture it follows x.
    const Case cases[] = {
        {256, 144, SCREEN_TOP, {{x, 1, 0, 1}, {x, -1, 1, 1}, {-x, 1, 0, 0.4375f}, {-x, -1, 1, 0.4375f}}},
        {320, 240, SCREEN_BOTTOM, {{1, 1, 0, 1}, {1, -1, 0.625f, 1}, {-1, 1, 0, 0.0625f}, {-1, -1, 0.625f, 0.0625f}}},
        {144, 256, SCREEN_TOP, {{1, y, 0, 1}, {1, -y, 0.5625f, 1}, {-1, y, 0, 0}, {-1, -y, 0.5625f, 0}}},
        {64, 32, SCREEN_INTO_TEXTURE, {{1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {-1, -1, 0, 1}}},
        {48, 20, SCREEN_INTO_TEXTURE, {{1, 1, 0.75f, 0.375f}, {1, -1, 0.75f, 1}, {-1, 1, 0, 0.375f}, {-1, -1, 0, 1}}},
    };
    for (const Case& c : cases) {
        Quad quad;
        GRRenderMovie::ComputeQuad(c.width, c.height, c.screen, quad);
        ExpectQuad(quad, c.expected);
    }
}

TEST_F(GRRenderMovieTest, TheQuadBufferHoldsTheVerticesThenTheStripsIndices)
{
    auto* buffer = static_cast<uint8_t*>(GRRenderMovie::AllocAndInitQuadBuf(256, 144, SCREEN_TOP, 0, 0));
    ASSERT_NE(buffer, nullptr);
    Quad expected;
    // The expected vertices come from ComputeQuad itself, so this test is about the buffer's
    // layout; the numbers are checked in the test before.
    GRRenderMovie::ComputeQuad(256, 144, SCREEN_TOP, expected);
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    // Four vertices of four floats take 64 bytes, and the four byte-sized indices follow directly.
    EXPECT_EQ(std::vector<uint8_t>(buffer + 64, buffer + 68), (std::vector<uint8_t>{0, 1, 2, 3}));
    GRRenderMovie::FreeQuadBuf(buffer);
}

// Full screen: only a playing movie without a target, on its own screen.
TEST_F(GRRenderMovieTest, AMovieIsDrawnFullScreenOnlyOnItsOwnScreen)
{
    GRTexture target;
    struct Case {
        Screens_e movieScreen;
        Screens_e output;
        bool withTarget;
        uint32_t flags;
        size_t draws;
    };
    const uint32_t playing = MVMovieBC::kFlagPlaying;
    // The movie has to be playing, not ending, without a target, and on the screen being output.
    // Starting alone is not enough, and ending cancels playing.
    for (const Case& c : {Case{SCREEN_BOTTOM, SCREEN_BOTTOM, false, playing, 1},
                          Case{SCREEN_BOTTOM, SCREEN_TOP, false, playing, 0},
                          Case{SCREEN_TOP, SCREEN_BOTTOM, false, playing, 0},
                          Case{SCREEN_TOP, SCREEN_TOP, false, playing, 1},
                          Case{SCREEN_TOP, SCREEN_TOP, true, playing, 0},
                          Case{SCREEN_TOP, SCREEN_TOP, false, MVMovieBC::kFlagStarting, 0},
                          Case{SCREEN_TOP, SCREEN_TOP, false, playing | MVMovieBC::kFlagEnding, 0}}) {
        // The GPU's record keeps growing over the loop, so only the increase belongs to this case.
        const size_t before = FrameDraws(host::Gpu().Draws(), mFrame);
        gpGraphicsMgrPtr->SetCurrentScreen(c.output);
        GRRenderMovie::RenderMovieFullScreen(&Movie(c.withTarget ? &target : nullptr, c.movieScreen, c.flags), c.output);
        ExpectDefaultDepth();
        EXPECT_EQ(FrameDraws(RunMain(), mFrame) - before, c.draws) << c.movieScreen << " on " << c.output;
        // Without this the next case would run this case's commands again and count its draw a
        // second time.
        gpGraphicsMgrPtr->GetDevice().GetMainCmdBuffer()->CurrentList().ClearCmdList();
    }
    // A null movie is accepted and must raise no issue.
    GRRenderMovie::RenderMovieFullScreen(nullptr, SCREEN_TOP);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// The frame drawn over a 256 x 128 target: the texture holds the frame's
// colour, opaque, and the full render target is set up again.
TEST_F(GRRenderMovieTest, AMovieFrameLandsInItsTargetTexture)
{
    const DynamicTextureHandle handle = gpGraphicsMgrPtr->DynamicTextureCreate(256, 128);
    GRTexture& target = gpGraphicsMgrPtr->DynamicTextureGetObject(handle)->GetTexture();
    // Cleared first, so that the colour found later must have been written by the draw.
    std::memset(target.GetTextureData(), 0, target.GetDataSize());
    GRRenderMovie::RenderMovieTexture(&Movie(&target, SCREEN_INTO_TEXTURE));
    const GRCmdCache& c = GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
    // Checked before the list runs: the cache is already back at the full target, while the
    // recorded draw below still has the 256 by 128 viewport.
    EXPECT_EQ(c.mCommon.viewportWidth, GRDeviceMgr::kTargetWidth);
    EXPECT_EQ(c.mCommon.viewportHeight, GRDeviceMgr::kTargetHeight);
    EXPECT_EQ(c.mFB.width, GRDeviceMgr::kTargetWidth);
    EXPECT_EQ(c.mFB.height, GRDeviceMgr::kTargetHeight);
    ExpectDefaultDepth();
    const std::vector<host::DrawRecord> draws = RunMain();
    ASSERT_EQ(FrameDraws(draws, mFrame), 1u);
    for (const host::DrawRecord& draw : draws)
        if (draw.textures[0].address == mFrame.GetPhysicalAddress()) {
            EXPECT_EQ(draw.viewportWidth, 256u);
            EXPECT_EQ(draw.viewportHeight, 128u);
        }
    const auto* texels = static_cast<const uint8_t*>(target.GetTextureData());
    // The first texel, one inside and the very last, four bytes each. The frame has no alpha
    // channel, so the 255 is supplied by the drawing.
    for (uint32_t texel : {0u, 1000u, 256u * 128u - 1u})
        EXPECT_EQ(std::vector<uint8_t>(texels + texel * 4, texels + texel * 4 + 4),
                  (std::vector<uint8_t>{kRgb[0], kRgb[1], kRgb[2], 255}))
            << texel;
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    // A target whose header has the byte after the format set is left alone.
    gpGraphicsMgrPtr->GetDevice().GetMainCmdBuffer()->CurrentList().ClearCmdList();
    std::memset(target.GetTextureData(), 0, target.GetDataSize());
    CMTextureHeader3DS flagged = target.GetHeader();
    flagged.mucFlags = 1;
    target.SetTextureHeader(flagged, target.GetDataSize());
    GRRenderMovie::RenderMovieTexture(&Movie(&target, SCREEN_INTO_TEXTURE));
    // The count includes the draw from the first half. Staying at 1 means that the flagged target
    // added none.
    EXPECT_EQ(FrameDraws(RunMain(), mFrame), 1u);
    EXPECT_EQ(texels[0], 0);
}

} // namespace

} // namespace GRRenderMovieTest_cpp
