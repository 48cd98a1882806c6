// The device: its allocator, the triple-buffered displays fed by the flip
// and the render-target transfer, and the stereo display mode.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <cstring>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/GRTexture.h"
#include "GraphicsTestFixture.h"
#include "gpu/tiling.h"

namespace GRDeviceMgrTest_cpp {

namespace {

class GRDeviceMgrTest : public GraphicsTest {
protected:
    GRDeviceMgr& Device() { return gpGraphicsMgrPtr->GetDevice(); }
};

TEST_F(GRDeviceMgrTest, AllocationsAreAlignedByPurposeAndVramIsRoundedOnlyWhenUnaligned)
{
    struct Case {
        GLenum purpose;
        uintptr_t alignment;
    };
    const Case cases[] = {{NNGX_PURPOSE_TEXTURE, 128},
                          {NNGX_PURPOSE_VERTEX, 4},
                          {NNGX_PURPOSE_RENDER_BUFFER, 64},
                          {NNGX_PURPOSE_DISPLAY_BUFFER, 16},
                          {NNGX_PURPOSE_COMMAND_BUFFER, 16}};
    for (const Case& c : cases) {
        void* device = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, c.purpose, 0, 40);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(device) % c.alignment, 0u) << std::hex << c.purpose;
        GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, c.purpose, 0, device);

        // An odd-sized block leaves the bump pointer unaligned: the next one
        // is rounded up to its purpose's alignment.
        GRDeviceMgr::nngxAllocate(NNGX_AREA_VRAM_B, 0x106, 0, 3);
        const uintptr_t before = GRDeviceMgr::smuiCurVRAMB;
        const auto vram = reinterpret_cast<uintptr_t>(GRDeviceMgr::nngxAllocate(NNGX_AREA_VRAM_B, c.purpose, 0, 8));
        EXPECT_EQ(vram % c.alignment, 0u);
        EXPECT_LT(vram - before, c.alignment);
    }
    // An aligned pointer stays where it is.
    const uintptr_t aligned = GRDeviceMgr::smuiCurVRAMA;
    ASSERT_EQ(aligned % 128, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GRDeviceMgr::nngxAllocate(NNGX_AREA_VRAM_A, NNGX_PURPOSE_TEXTURE, 0, 128)),
              aligned);
    // VRAM is never given back.
    GRDeviceMgr::nngxDeAllocate(NNGX_AREA_VRAM_A, NNGX_PURPOSE_TEXTURE, 0, reinterpret_cast<void*>(aligned));
    EXPECT_EQ(GRDeviceMgr::smuiCurVRAMA, aligned + 128);
}

// Device memory blocks can hold pointers (the HUD text keeps its glyph
// descriptors in a vertex block): whatever lies before them, they are
// aligned for a pointer even where the purpose asks for less.
TEST_F(GRDeviceMgrTest, DeviceMemoryBlocksAreAlignedForPointers)
{
    constexpr GLenum kBytePurpose = 0x106;
    std::vector<void*> blocks;
    for (GLsizei odd : {1, 3, 5, 6, 7, 12, 20}) {
        blocks.push_back(GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, kBytePurpose, 0, odd));
        void* vertices = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, 36);
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(vertices) % alignof(void*), 0u) << odd;
        blocks.push_back(vertices);
    }
    for (void* block : blocks)
        GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, block);
}

TEST_F(GRDeviceMgrTest, ABankThatCannotHoldARequestRefusesIt)
{
    const uintptr_t left = GRDeviceMgr::skuiVRAMAEnd - GRDeviceMgr::smuiCurVRAMA;
    ASSERT_GT(left, 0u);
    EXPECT_EQ(GRDeviceMgr::nngxAllocate(NNGX_AREA_VRAM_A, NNGX_PURPOSE_VERTEX, 0, GLsizei(left + 4)), nullptr);
    EXPECT_EQ(GRDeviceMgr::skuiVRAMAEnd - GRDeviceMgr::smuiCurVRAMA, left);
    EXPECT_NE(GRDeviceMgr::nngxAllocate(NNGX_AREA_VRAM_A, NNGX_PURPOSE_VERTEX, 0, GLsizei(left)), nullptr);
    EXPECT_EQ(GRDeviceMgr::smuiCurVRAMA, GRDeviceMgr::skuiVRAMAEnd);
}

TEST_F(GRDeviceMgrTest, EachFramesPictureIsShownTwoFlipsLaterFromTheNextBufferInTurn)
{
    // Frame f clears both screens to its own colour.
    constexpr uint32_t kFrames = 6;
    auto colour = [](uint32_t frame) { return 0x102030u + frame * 0x101010u; };
    const uint8_t shownIndex[3] = {2, 0, 1};
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        const uint8_t filling = Device().GetDisplayBufferIndex();
        EXPECT_EQ(filling, frame % 3);
        gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, colour(frame));
        gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_BOTTOM, colour(frame) ^ 0xFFFFFFu);
        gpGraphicsMgrPtr->Render();
        // The flip at the start of this frame showed the buffer after the
        // one it then began to fill.
        for (uint32_t d = 0; d < GRDeviceMgr::kDisplays; ++d)
            EXPECT_EQ(host::Gpu().Shown(GRDeviceMgr::skuiDisplays[d]).buffer,
                      Device().GetDisplayBuffer(d, shownIndex[filling]))
                << "frame " << frame << " display " << d;
        if (frame < 2)
            continue;
        // Two flips after a frame was recorded, its picture is on screen.
        const uint32_t c = colour(frame - 2), lower = c ^ 0xFFFFFFu;
        const std::vector<uint8_t> top = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        const std::vector<uint8_t> bottom = {uint8_t(lower >> 16), uint8_t(lower >> 8), uint8_t(lower)};
        EXPECT_EQ(ShownPixel(NNGX_DISPLAY_UPPER, 0, 0), top) << "frame " << frame;
        EXPECT_EQ(ShownPixel(NNGX_DISPLAY_UPPER, 399, 239), top) << "frame " << frame;
        EXPECT_EQ(ShownPixel(NNGX_DISPLAY_UPPER_RIGHT, 200, 120), top) << "frame " << frame;
        EXPECT_EQ(ShownPixel(NNGX_DISPLAY_LOWER, 319, 0), bottom) << "frame " << frame;
    }
    EXPECT_EQ(host::Gpu().Swaps(), int32_t(kFrames));
    EXPECT_EQ(gpGraphicsMgrPtr->GetFrameCounter(), kFrames);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRDeviceMgrTest, EveryFlipWaitsForTwoVSyncs)
{
    for (int frame = 0; frame < 3; ++frame) {
        const int32_t before = host::Gpu().VSyncs();
        gpGraphicsMgrPtr->Render();
        EXPECT_EQ(host::Gpu().VSyncs() - before, 2);
    }
}

TEST_F(GRDeviceMgrTest, StereoWantedWhileNotAllowedStillSetsTheStereoMode)
{
    host::Config().slider = 0.0f;
    Device().SetStereoWanted(true);
    Device().UpdateStereoDisplay();
    EXPECT_EQ(host::Gpu().DisplayMode(), NNGX_DISPLAY_MODE_STEREO);
    EXPECT_EQ(Device().GetStereoFlags(), GRDeviceMgr::kStereoWanted | GRDeviceMgr::kStereoSet);

    host::Config().slider = 1.0f;
    Device().SetStereoWanted(false);
    Device().UpdateStereoDisplay();
    EXPECT_EQ(host::Gpu().DisplayMode(), NNGX_DISPLAY_MODE_NORMAL);
    EXPECT_EQ(Device().GetStereoFlags(), GRDeviceMgr::kStereoAllowed);
}

// The screen's corner copied into a texture through the screen texture and
// the resolve draw comes out as the colour the screen was cleared to.
TEST_F(GRDeviceMgrTest, ACopiedClearedScreenLeavesTheClearColourInTheTexture)
{
    constexpr uint16_t kSide = 256;
    constexpr uint32_t kBytes = kSide * kSide * 4;
    void* pixels = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, kBytes);
    ASSERT_NE(pixels, nullptr);
    std::memset(pixels, 0, kBytes);
    GRTexture texture;
    CMTextureHeader3DS header;
    header.muiWidth = header.muiHeight = kSide;
    header.mucLevelCount = 1;
    texture.SetTextureHeader(header, kBytes);
    texture.SetTextureData(pixels);

    gpGraphicsMgrPtr->SetCurrentScreen(SCREEN_TOP);
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, 0x3366CCu);
    Device().SetupScreen();
    Device().CopyRBToTexture(&texture, BURect(0, 0, 400, 240), true);
    const GRCmdCache& c = GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
    EXPECT_EQ((std::vector<uint32_t>{c.mCommon.viewportWidth, c.mCommon.viewportHeight, c.mFB.width, c.mFB.height}),
              (std::vector<uint32_t>{256, 512, 256, 512}))
        << "the render target's size restored";
    RunMain();

    // A pixel inside the upper screen's corner of the target: the clear colour.
    uint32_t cleared = 0;
    const uint32_t inside = gpu::TiledOffset(100, 100, GRDeviceMgr::kTargetWidth * gpu::kTileSide * 4, 4);
    std::memcpy(&cleared, static_cast<const uint8_t*>(Device().GetColorTarget().mpData) + inside, 4);
    ASSERT_NE(cleared, 0u);
    const auto* words = static_cast<const uint32_t*>(pixels);
    uint32_t matching = 0;
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        matching += words[i] == cleared ? 1 : 0;
    // Bilinear sampling may blend the last column with the uncleared edge.
    EXPECT_GE(matching, kSide * (kSide - 2)) << "texels of the clear colour";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    texture.SetTextureData(nullptr);
    GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, pixels);
}

// A texture of device memory for the copies, freed with the test.
class CopyTexture {
public:
    CopyTexture(uint16_t width, uint16_t height, uint32_t bytes, bool withData = true)
    {
        CMTextureHeader3DS header;
        header.muiWidth = width;
        header.muiHeight = height;
        header.mucLevelCount = 1;
        mTexture.SetTextureHeader(header, bytes);
        if (!withData || bytes == 0)
            return;
        mpPixels = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, GLsizei(bytes));
        std::memset(mpPixels, 0, bytes);
        mTexture.SetTextureData(mpPixels);
    }
    ~CopyTexture()
    {
        mTexture.SetTextureData(nullptr);
        GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, mpPixels);
    }
    CopyTexture(const CopyTexture&) = delete;
    CopyTexture& operator=(const CopyTexture&) = delete;

    GRTexture& Texture() { return mTexture; }
    // RGB of the texel in column x, memory row y (rows from the top).
    std::vector<uint8_t> Texel(uint32_t x, uint32_t y) const
    {
        const uint32_t strip = uint32_t(mTexture.GetHeader().muiWidth) * gpu::kTileSide * 4;
        const uint8_t* p = static_cast<const uint8_t*>(mpPixels) + gpu::TiledOffset(x, y, strip, 4);
        return {p[0], p[1], p[2]};
    }

private:
    GRTexture mTexture;
    void* mpPixels = nullptr;
};

constexpr uint32_t kTextureBytes512x256 = 512 * 256 * 4;

// The screenshot's texture is 512 x 256, and the screen is stored rotated in
// the 256 x 512 render target: the copy must come out the way the player saw
// the screen, left to the texture's left and top to its top, scaled to fill
// it. Each quarter of the screen gets its own colour; the picture the upper
// display shows is the reference.
TEST_F(GRDeviceMgrTest, AWideTextureTakesTheScreenUpright)
{
    constexpr uint32_t kScreenWidth = 400, kScreenHeight = 240;
    constexpr uint32_t kFirstColumn = GRDeviceMgr::kTargetWidth - kScreenHeight;
    constexpr unsigned kBlurColour = 0x80808080u;
    // The first frame's list still holds the start-up's clear of the VRAM:
    // it runs before the picture is laid down.
    Device().Flip();
    auto paint = [this]() {
        auto* colour = static_cast<uint8_t*>(Device().GetColorTarget().mpData);
        const uint32_t strip = GRDeviceMgr::kTargetWidth * gpu::kTileSide * 4;
        for (uint32_t row = 0; row < kScreenWidth; ++row)
            for (uint32_t column = kFirstColumn; column < GRDeviceMgr::kTargetWidth; ++column) {
                const bool firstRows = row < kScreenWidth / 2, firstColumns = column < kFirstColumn + kScreenHeight / 2;
                const uint8_t rgba[4] = {uint8_t(firstRows ? 200 : 20), uint8_t(firstColumns ? 180 : 40),
                                         uint8_t(firstRows == firstColumns ? 160 : 60), 255};
                std::memcpy(colour + gpu::TiledOffset(column, row, strip, 4), rgba, 4);
            }
    };
    paint();
    // The buffer filled in the first frame is shown by the second flip.
    for (int frame = 0; frame < 2; ++frame) {
        Device().CopyRBToDB(0);
        Device().Flip();
    }
    host::ScreenPicture shown;
    ASSERT_TRUE(host::Gpu().ShownPicture(NNGX_DISPLAY_UPPER, shown));
    ASSERT_EQ(shown.width, kScreenWidth);
    auto shownPixel = [&shown](uint32_t x, uint32_t y) {
        const uint8_t* p = &shown.rgb[(size_t(y) * shown.width + x) * host::ScreenPicture::kChannels];
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    // The reference really has four different quarters.
    const std::vector<std::vector<uint8_t>> quarters = {shownPixel(100, 60), shownPixel(300, 60), shownPixel(100, 180),
                                                        shownPixel(300, 180)};
    for (size_t i = 0; i < quarters.size(); ++i)
        for (size_t j = i + 1; j < quarters.size(); ++j)
            ASSERT_NE(quarters[i], quarters[j]) << i << " " << j;

    // The copy as the first one of a frame makes it, and after a post
    // effect's blur pass has left its fixed colour in the vertex layout. The
    // copy draws over the target: the screen is laid down again each time.
    for (const bool afterBlur : {false, true}) {
        paint();
        CopyTexture wide(512, 256, kTextureBytes512x256);
        if (afterBlur)
            gpGraphicsMgrPtr->GetRenderer().SetupFullScreenBlurArray(kBlurColour);
        ASSERT_TRUE(Device().CopyRBToTexture(&wide.Texture(), BURect(0, 0, 400, 240), true));
        Device().Flip();
        EXPECT_EQ(Issues(), std::vector<std::string>{});
        // Points away from the quarters' edges, where filtering cannot blend.
        for (uint32_t x : {40u, 160u, 352u, 480u})
            for (uint32_t y : {24u, 104u, 152u, 232u})
                EXPECT_EQ(wide.Texel(x, y), shownPixel(x * kScreenWidth / 512, y * kScreenHeight / 256))
                    << "texel " << x << ", " << y << (afterBlur ? " after a blur" : "");
    }
}

// What the copy cannot do is refused before anything is queued: no pixels,
// fewer bytes than the header asks for, sides the tiled target cannot be
// drawn at, an area beyond the colour target, a rectangle beyond the target.
TEST_F(GRDeviceMgrTest, ACopyIntoATextureThatCannotHoldItIsRefused)
{
    struct Case {
        const char* what;
        uint16_t width, height;
        uint32_t bytes;
        bool withData;
        BURect rect;
    };
    const BURect screen(0, 0, 400, 240);
    const Case cases[] = {
        {"no pixels", 256, 256, 256 * 256 * 4, false, screen},
        {"fewer bytes than its size", 512, 256, kTextureBytes512x256 - 4, true, screen},
        {"no side", 0, 256, 1024, true, screen},
        {"a side smaller than a tile", 4, 256, 4 * 256 * 4, true, screen},
        {"twice the colour target", 512, 512, 512 * 512 * 4, true, screen},
        {"a side the target cannot be drawn at", 2048, 8, 2048 * 8 * 4, true, screen},
        {"more columns than the target", 512, 256, kTextureBytes512x256, true, BURect(0, 0, 400, 264)},
        {"more rows than the target", 512, 256, kTextureBytes512x256, true, BURect(0, 0, 520, 240)},
        {"a negative rectangle", 512, 256, kTextureBytes512x256, true, BURect(0, 0, -8, 240)},
    };
    for (const Case& c : cases) {
        CopyTexture texture(c.width, c.height, c.bytes, c.withData);
        const uint32_t dirty = GRCmdBufferMgr::mspActiveCmdBuffer->mCache.Dirty(kDirtyCommon);
        EXPECT_FALSE(GRDeviceMgr::CanCopyRBToTexture(&texture.Texture(), c.rect)) << c.what;
        EXPECT_FALSE(Device().CopyRBToTexture(&texture.Texture(), c.rect, true)) << c.what;
        EXPECT_EQ(GRCmdBufferMgr::mspActiveCmdBuffer->mCache.Dirty(kDirtyCommon), dirty) << c.what;
    }
    EXPECT_FALSE(Device().CopyRBToTexture(nullptr, screen, true));
    // The target's own shape and the wide one both fit.
    for (const auto& [width, height] : {std::pair<uint16_t, uint16_t>{256, 512}, {512, 256}, {1024, 128}}) {
        CopyTexture texture(width, height, uint32_t(width) * height * 4);
        EXPECT_TRUE(GRDeviceMgr::CanCopyRBToTexture(&texture.Texture(), screen)) << width << " x " << height;
    }
}

} // namespace

} // namespace GRDeviceMgrTest_cpp
