// The game program on the default ROM, the sample game, with the save
// run's input script, its upper screen dumped every few frames: along its
// top the vitals, the health bar full at first and shorter once the hot
// strip has burned him, and the tech counter, which grows once the token and
// the page have added their points; low in its middle the prompt of the
// button that has him carry the civilian, while he passes it; in its
// bottom-right corner
// the saving icon, only while the checkpoint saves; below the vitals the
// boss health bar, full until the checkpoint's zone sends it half, when its
// green fill slides back to the middle of its frame with the white marker at
// its end, the marker gone a second after the fill stops.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroVitalsPicture.h"
#include "PngPicture.h"
#include "SampleFrontEndFrames.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleGameHudTest_cpp {

namespace {

constexpr const char* kScript = "/tests/Integration/input/SampleGameSave.txt";
// The level long loaded, the hero not yet off (no tech points), then the
// run over the token, the page and the checkpoint.
constexpr uint32_t kFirstFrame = 290 + kSampleFrontEndFrames;
constexpr uint32_t kEvery = 10;
constexpr uint32_t kFrames = 700 + kSampleFrontEndFrames;

// A box of the upper screen, in pixels.
struct Box {
    uint32_t left, top, right, bottom;
};
// The icon's corner.
constexpr Box kIcon = {340, 170, 400, 240};
// The upper screen in pixels; the boss bar's frame there, its ends and
// the rows a little inside its top and bottom.
constexpr float kUpperWidth = 400.0f, kUpperHeight = 240.0f;
constexpr uint32_t kBarLeft = uint32_t(samplehero::hud::kBossBarLeft * kUpperWidth);
constexpr uint32_t kBarRight = uint32_t((samplehero::hud::kBossBarLeft + samplehero::hud::kBossBarWidth) * kUpperWidth);
constexpr uint32_t kBarInset = 3;
constexpr Box kBar = {kBarLeft - 10, uint32_t(samplehero::hud::kBossBarTop* kUpperHeight) + kBarInset, kBarRight + 20,
                      uint32_t((samplehero::hud::kBossBarTop + samplehero::hud::kBossBarHeight) * kUpperHeight) -
                          kBarInset};
// The prompt's panel, a few pixels inside it.
constexpr uint32_t kPromptInset = 2;
constexpr Box kPrompt = {
    uint32_t(samplehero::hud::kPromptLeft * kUpperWidth) + kPromptInset,
    uint32_t(samplehero::hud::kPromptTop* kUpperHeight) + kPromptInset,
    uint32_t((samplehero::hud::kPromptLeft + samplehero::hud::kPromptWidth) * kUpperWidth) - kPromptInset,
    uint32_t((samplehero::hud::kPromptTop + samplehero::hud::kPromptHeight) * kUpperHeight) - kPromptInset};
// Where the checkpoint's value puts the fill's end.
constexpr uint32_t kBarHit = kBarLeft + uint32_t((kBarRight - kBarLeft) * samplegame::kBossBarHitValue);

// The bar's green fill.
bool Green(const uint8_t* c)
{
    constexpr uint8_t kGreenAtLeast = 160, kOthersBelow = 90;
    return c[1] >= kGreenAtLeast && c[0] < kOthersBelow && c[2] < kOthersBelow;
}

// The bar's white marker.
bool White(const uint8_t* c)
{
    constexpr uint8_t kAllAtLeast = 230;
    return c[0] >= kAllAtLeast && c[1] >= kAllAtLeast && c[2] >= kAllAtLeast;
}

// The prompt panel's dark blue.
bool PanelBlue(const uint8_t* c)
{
    constexpr uint8_t kRedBelow = 45, kGreenBelow = 55, kBlueFrom = 60, kBlueTo = 120;
    return c[0] < kRedBelow && c[1] < kGreenBelow && c[2] >= kBlueFrom && c[2] <= kBlueTo;
}

// The icon's blue ring.
bool Blue(const uint8_t* c)
{
    constexpr uint8_t kBlueAtLeast = 150, kRedBelow = 90;
    return c[2] >= kBlueAtLeast && c[0] < kRedBelow;
}

// The rightmost column of the box with a pixel that passes, 0 when none does.
template <class Test>
uint32_t Rightmost(const PngPicture& picture, const Box& box, Test test)
{
    uint32_t rightmost = 0;
    for (uint32_t y = box.top; y < box.bottom && y < picture.height; ++y)
        for (uint32_t x = box.left; x < box.right && x < picture.width; ++x)
            if (test(&picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels]))
                rightmost = std::max(rightmost, x);
    return rightmost;
}

template <class Test>
uint32_t Count(const PngPicture& picture, const Box& box, Test test)
{
    uint32_t count = 0;
    for (uint32_t y = box.top; y < box.bottom && y < picture.height; ++y)
        for (uint32_t x = box.left; x < box.right && x < picture.width; ++x)
            count += test(&picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels]) ? 1 : 0;
    return count;
}

class SampleGameHudTest : public HostTest {};

TEST_F(SampleGameHudTest, TheUpperScreenShowsTheVitalsTheSavingIconAndTheBossBarFallingAtTheCheckpoint)
{
    // Letters of the counter, and a hundred pixels and more of the ring.
    constexpr uint32_t kTechAtLeast = 40;
    constexpr uint32_t kIconAtLeast = 100;
    // "50" against "0": the counter with the points reaches further right
    // by about a letter.
    constexpr uint32_t kFurtherAtLeast = 6;
    // The full fill's end against the bar's, in pixels; the hot strip's burn
    // takes him below this health, never down to the other.
    constexpr double kFillSlack = 2.0;
    constexpr uint32_t kBurnedBelow = 98, kBurnedAbove = 50;
    constexpr uint32_t kMaxHealth = 100;
    // Most of the prompt's panel, and its letters.
    constexpr uint32_t kPanelAtLeast = 1000, kPromptLettersAtLeast = 80;
    // The fill's end against where the value puts it, in pixels; a marker
    // is a column of it across the frame and more.
    constexpr uint32_t kBarSlack = 4;
    constexpr uint32_t kMarkerAtLeast = 6;
    constexpr uint32_t kMarkerReach = 10;

    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    const std::string frames = Root() + "/frames";
    const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_SAMPLE_ROM_DIR + " --save " + Root() +
                                "/save --system " + Root() + "/system --input " + (root ? root : ".") + kScript +
                                " --frames " + std::to_string(kFrames) + " --clock virtual --dump-frames " + frames +
                                " --dump-from " + std::to_string(kFirstFrame) + " --dump-every " +
                                std::to_string(kEvery) + " 2>&1";
    const std::string output = CommandOutput(command);

    uint32_t firstTech = 0, firstEnd = 0, furthestEnd = 0, iconFrames = 0, lastIconFrame = 0;
    uint32_t firstFillEnd = 0, shortestFillEnd = UINT32_MAX, promptFrames = 0, lastPromptFrame = 0;
    uint32_t firstBarEnd = 0, lastBarEnd = 0, markerFrames = 0, lastMarkerFrame = 0, markerSlideFrames = 0;
    for (uint32_t frame = kFirstFrame; frame < kFrames; frame += kEvery) {
        char name[48];
        std::snprintf(name, sizeof name, "/frame_%06u_upper.png", frame);
        PngPicture upper;
        ASSERT_TRUE(upper.Read(frames + name)) << frames + name << "\n" << output;
        const herovitals::Reach tech = herovitals::TechReach(upper);
        const herovitals::Reach fill = herovitals::FillReach(upper);
        if (frame == kFirstFrame) {
            firstTech = tech.pixels;
            firstEnd = tech.end;
            firstFillEnd = fill.end;
        }
        furthestEnd = std::max(furthestEnd, tech.end);
        shortestFillEnd = std::min(shortestFillEnd, fill.end);
        if (Count(upper, kPrompt, PanelBlue) >= kPanelAtLeast &&
            Count(upper, kPrompt, herovitals::Yellow) >= kPromptLettersAtLeast) {
            ++promptFrames;
            lastPromptFrame = frame;
        }
        if (Count(upper, kIcon, Blue) >= kIconAtLeast) {
            ++iconFrames;
            lastIconFrame = frame;
        }
        const uint32_t barEnd = Rightmost(upper, kBar, Green);
        if (frame == kFirstFrame)
            firstBarEnd = barEnd;
        lastBarEnd = barEnd;
        if (Count(upper, kBar, White) >= kMarkerAtLeast) {
            ++markerFrames;
            lastMarkerFrame = frame;
            // The marker stands at the fill's end, its width past it.
            const uint32_t markerEnd = Rightmost(upper, kBar, White);
            if (markerEnd > barEnd && markerEnd <= barEnd + kMarkerReach)
                ++markerSlideFrames;
        }
    }
    EXPECT_GE(firstTech, kTechAtLeast);
    EXPECT_GE(furthestEnd, firstEnd + kFurtherAtLeast);
    // The bar full at first; shorter once burned, never gone.
    EXPECT_NEAR(double(firstFillEnd), double(herovitals::FillEnd(kMaxHealth, kMaxHealth)), kFillSlack);
    EXPECT_LT(double(shortestFillEnd), double(herovitals::FillEnd(kBurnedBelow, kMaxHealth)));
    EXPECT_GT(double(shortestFillEnd), double(herovitals::FillEnd(kBurnedAbove, kMaxHealth)));
    // The prompt shown as he passed the civilian, gone once he had.
    EXPECT_GE(promptFrames, 1u);
    EXPECT_LT(lastPromptFrame + kEvery, kFrames);
    // Shown for the save, gone again by the end.
    EXPECT_GE(iconFrames, 1u);
    EXPECT_LT(lastIconFrame + kEvery, kFrames);
    // Full at first (the marker hidden), half at the end, the marker shown
    // at the fill's end while it slid and gone again.
    EXPECT_NEAR(double(firstBarEnd), double(kBarRight), double(kBarSlack));
    EXPECT_NEAR(double(lastBarEnd), double(kBarHit), double(kBarSlack));
    EXPECT_GE(markerFrames, 1u);
    EXPECT_EQ(markerSlideFrames, markerFrames);
    EXPECT_LT(lastMarkerFrame + kEvery, kFrames);
}

} // namespace

} // namespace SampleGameHudTest_cpp
