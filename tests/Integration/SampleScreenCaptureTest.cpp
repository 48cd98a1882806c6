// The sample game's screen capture, as the pause menu and the photo mode
// ask for it, in this process on a fresh save folder: once the hero is in
// the level and the view has settled, the upper screen is grabbed, HUD
// hidden, into a dynamic texture of the size the dynamic-texture manager
// lends (512 x 256). The grab is taken, its texture is filled, and it shows
// the scene the upper screen showed, upright and scaled to the texture:
// sampled across the picture (but for the strip along its top where the
// vitals and the boss bar are drawn over the scene), it matches one of the
// screens shown around the grab, far better than the same picture upside
// down does. (The street is nearly the same mirrored; the engine's own test
// of the copy tells left from right.)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/Graphics/GRDynamicTexture.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "SampleProgramTest.h"
#include "gpu/tiling.h"
#include "host/gpu.h"
#include "host/host.h"

namespace SampleScreenCaptureTest_cpp {

namespace {

// Boots through the front end into the level; its first pause comes later
// than this run lasts.
constexpr const char* kScript = "input/SampleGamePause.txt";
constexpr unsigned kFrames = 880;
// No frame dumps: the shown pictures are taken as the run goes.
constexpr int64_t kDumpEvery = 100000;
// The grab once the level has been on screen this long.
constexpr int64_t kSettleFrames = 60;
// The captured frame reaches the screen within these frames of the grab;
// the texture has been filled by the last of them.
constexpr int64_t kShownFrames = 4;
constexpr uint32_t kBytesPerTexel = 4;
constexpr uint8_t kSentinel = 0xA5;
// Samples across the picture, and how near a texel must be to the screen's
// pixel (bilinear scaling blends edges).
constexpr uint32_t kColumns = 32, kRows = 16;
constexpr int kChannelTolerance = 24;
// How near the capture must come to the screen: the share of samples that
// match and the mean difference per channel (the upper HUD is drawn over
// the scene after the capture, the edges are blended by the scaling); the
// same picture upside down must be this many times further off.
constexpr double kMatchAtLeast = 0.8;
constexpr double kDifferenceAtMost = 12.0;
constexpr double kUpsideDownFactor = 2.0;

using Rgb = std::vector<uint8_t>;

struct Capture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> texels; // RGBA8, 8 x 8 tiled, memory rows from the top

    Rgb At(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &texels[gpu::TiledOffset(x, y, width * gpu::kTileSide * kBytesPerTexel, kBytesPerTexel)];
        return {p[0], p[1], p[2]};
    }
};

// The rows of the shown screen, in pixels, that the upper HUD's vitals and
// boss bar cover: drawn over the scene after the capture, they are not
// compared.
constexpr float kShownHeight = 240.0f;
constexpr uint32_t kHudStripTop = uint32_t(samplehero::hud::kVitalsTop * kShownHeight);
constexpr uint32_t kHudStripBottom =
    uint32_t((samplehero::hud::kBossBarTop + samplehero::hud::kBossBarHeight) * kShownHeight) + 1;

bool UnderHud(uint32_t shownY)
{
    return shownY >= kHudStripTop && shownY < kHudStripBottom;
}

bool Near(const Rgb& a, const Rgb& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        if (std::abs(int(a[c]) - int(b[c])) > kChannelTolerance)
            return false;
    return true;
}

Rgb ShownAt(const host::ScreenPicture& picture, uint32_t x, uint32_t y)
{
    const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * host::ScreenPicture::kChannels];
    return {p[0], p[1], p[2]};
}

// Share of the samples where the capture shows the screen's pixel.
double Match(const Capture& capture, const host::ScreenPicture& shown)
{
    uint32_t matching = 0, samples = 0;
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t column = 0; column < kColumns; ++column) {
            const uint32_t x = (2 * column + 1) * capture.width / (2 * kColumns);
            const uint32_t y = (2 * row + 1) * capture.height / (2 * kRows);
            const uint32_t shownY = y * shown.height / capture.height;
            if (UnderHud(shownY))
                continue;
            const Rgb screen = ShownAt(shown, x * shown.width / capture.width, shownY);
            matching += Near(capture.At(x, y), screen) ? 1 : 0;
            ++samples;
        }
    return samples != 0 ? double(matching) / double(samples) : 0.0;
}

// Mean difference per channel between the capture, read upside down when
// asked, and the screen.
double Difference(const Capture& capture, const host::ScreenPicture& shown, bool upsideDown)
{
    uint64_t sum = 0, samples = 0;
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t column = 0; column < kColumns; ++column) {
            const uint32_t x = (2 * column + 1) * capture.width / (2 * kColumns);
            const uint32_t y = (2 * row + 1) * capture.height / (2 * kRows);
            const uint32_t shownY = y * shown.height / capture.height;
            if (UnderHud(shownY))
                continue;
            const uint32_t ty = upsideDown ? capture.height - 1 - y : y;
            const Rgb screen = ShownAt(shown, x * shown.width / capture.width, shownY);
            const Rgb texel = capture.At(x, ty);
            for (size_t c = 0; c < texel.size(); ++c)
                sum += uint64_t(std::abs(int(texel[c]) - int(screen[c])));
            samples += texel.size();
        }
    return samples != 0 ? double(sum) / double(samples) : 0.0;
}

class SampleScreenCaptureTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }

    void OnEachFrame(int64_t frame) override
    {
        if (mHeroAt < 0 && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
            mHeroAt = frame;
        if (mHeroAt < 0)
            return;
        if (mGrabAt < 0 && frame >= mHeroAt + kSettleFrames)
            Grab(frame);
        if (mGrabAt < 0 || frame <= mGrabAt || frame > mGrabAt + kShownFrames)
            return;
        host::ScreenPicture& shown = mShown.emplace_back();
        host::Gpu().ShownPicture(NNGX_DISPLAY_UPPER, shown);
        if (frame == mGrabAt + kShownFrames)
            TakeTexels();
    }

    void Grab(int64_t frame)
    {
        mGrabAt = frame;
        mTexture = gpAPIGraphics->DynamicTextureCreate(DynamicTextureManager::kTextureWidth,
                                                       DynamicTextureManager::kTextureHeight);
        GRTexture* texture = Texture();
        if (texture == nullptr)
            return;
        std::memset(texture->GetTextureData(), kSentinel, texture->GetDataSize());
        mGrabTaken = gpAPIGraphics->DynamicTextureGrabScreenshot(mTexture, kNoGameObjHandle, nullptr, true);
    }

    void TakeTexels()
    {
        const GRTexture* texture = Texture();
        if (texture == nullptr)
            return;
        mCapture.width = texture->GetHeader().muiWidth;
        mCapture.height = texture->GetHeader().muiHeight;
        const auto* data = static_cast<const uint8_t*>(texture->GetTextureData());
        mCapture.texels.assign(data, data + texture->GetDataSize());
        gpAPIGraphics->DynamicTextureDestroy(mTexture);
        mTexture = kNoDynamicTexture;
    }

    GRTexture* Texture() const
    {
        GRDynamicTexture* dynamic =
            mTexture != kNoDynamicTexture ? gpGraphicsMgrPtr->DynamicTextureGetObject(mTexture) : nullptr;
        return dynamic != nullptr ? &dynamic->GetTexture() : nullptr;
    }

    int64_t mHeroAt = -1;
    int64_t mGrabAt = -1;
    DynamicTextureHandle mTexture = kNoDynamicTexture;
    bool mGrabTaken = false;
    std::vector<host::ScreenPicture> mShown;
    Capture mCapture;
};

TEST_F(SampleScreenCaptureTest, TheGrabbedTextureShowsTheSceneUpright)
{
    PlayScript(kScript);
    ASSERT_GE(mHeroAt, 0) << "the hero never reached the level";
    ASSERT_GE(mGrabAt, 0) << "the level did not settle within the run";
    ASSERT_TRUE(mGrabTaken);
    ASSERT_EQ(mCapture.width, DynamicTextureManager::kTextureWidth);
    ASSERT_EQ(mCapture.height, DynamicTextureManager::kTextureHeight);
    ASSERT_EQ(mShown.size(), size_t(kShownFrames));

    const size_t sentinels = size_t(std::count(mCapture.texels.begin(), mCapture.texels.end(), kSentinel));
    EXPECT_LT(sentinels, mCapture.texels.size() / 100) << "the texture was not filled";
    // The scene is no flat colour: a flat texture would match any screen.
    std::vector<Rgb> colours;
    for (uint32_t y = 0; y < mCapture.height; y += mCapture.height / kRows)
        for (uint32_t x = 0; x < mCapture.width; x += mCapture.width / kColumns)
            if (std::none_of(colours.begin(), colours.end(), [&](const Rgb& c) { return Near(c, mCapture.At(x, y)); }))
                colours.push_back(mCapture.At(x, y));
    EXPECT_GE(colours.size(), 4u) << "the captured scene is nearly one colour";
    // The shown screen the capture is nearest to: the frames around the grab
    // differ a little (the hero breathes, the HUD is drawn over the scene).
    const host::ScreenPicture* nearest = nullptr;
    double difference = 0.0;
    for (const host::ScreenPicture& shown : mShown) {
        ASSERT_EQ(shown.width, 400u);
        ASSERT_EQ(shown.height, 240u);
        const double d = Difference(mCapture, shown, false);
        if (nearest == nullptr || d < difference) {
            nearest = &shown;
            difference = d;
        }
    }
    EXPECT_LE(difference, kDifferenceAtMost) << "the capture does not show the screen";
    EXPECT_GE(Match(mCapture, *nearest), kMatchAtLeast) << "the capture does not show the screen";
    EXPECT_GE(Difference(mCapture, *nearest, true), kUpsideDownFactor * difference)
        << "the capture matches the screen upside down";
}

} // namespace

} // namespace SampleScreenCaptureTest_cpp
