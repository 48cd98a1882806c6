// The game program run on the hero's fixture level and its script
// (tests/Integration/input/HeroOnFoot.txt) with the 3D slider up: on the
// frame he runs up the ramp (150th, the ground camera), the frame he leaps
// for the platform (210th, the jump camera) and a frame after the camera
// stick has turned the view around him (330th), both eyes of the upper
// screen and the lower screen are compared with the approved pictures in
// tests/Integration/golden (SampleHeroScreens_<frame>_<screen>.png). The
// game's cameras show him from behind (and from his side after the turn),
// the HUD's badge stands out of the upper screen and the lower screen
// shows the HUD's panel with the level's title and emblem. A
// pixel may differ by a few steps per channel, and a few pixels along
// moving edges by more; a larger difference fails the test and leaves, in
// the test's working folder, the picture drawn
// (SampleHeroScreens_<frame>_<screen>.actual.png) and a diff (.diff.png:
// red where the pictures differ). A change that moves pixels is approved by
// copying the actual picture over the golden one, after looking at both.
// Whatever the approved pictures hold, each named frame shows the hero in
// his colour in the middle of the upper screen, the badge apart between
// the eyes, and the title's letters in the lower screen's panel.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PngPicture.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleHeroScreensTest_cpp {

namespace {

constexpr const char* kScript = "/tests/Integration/input/HeroOnFoot.txt";
constexpr const char* kFrames = "360";
// Dumped frames count from 0: the 150th, the 210th and the 330th.
constexpr const char* kFirstShown = "149";
constexpr const char* kShownEvery = "30";
constexpr const char* kShown[] = {"000149", "000209", "000329"};
constexpr const char* kScreens[] = {"upper", "upper_right", "lower"};

std::string SourceDir()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return root ? root : ".";
}

std::string GoldenPath(const std::string& name)
{
    return SourceDir() + "/tests/Integration/golden/" + name + ".png";
}

struct Box {
    uint32_t x0, y0, x1, y1;
};

// Pixels in the box whose channels are within kNear of the colour.
uint32_t Count(const PngPicture& picture, const Box& box, int r, int g, int b)
{
    constexpr int kNear = 48;
    uint32_t count = 0;
    for (uint32_t y = box.y0; y < box.y1 && y < picture.height; ++y)
        for (uint32_t x = box.x0; x < box.x1 && x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels];
            if (std::abs(p[0] - r) < kNear && std::abs(p[1] - g) < kNear && std::abs(p[2] - b) < kNear)
                ++count;
        }
    return count;
}

// Pixels of the box that differ between two pictures.
uint32_t Differing(const PngPicture& a, const PngPicture& b, const Box& box)
{
    uint32_t count = 0;
    for (uint32_t y = box.y0; y < box.y1; ++y)
        for (uint32_t x = box.x0; x < box.x1; ++x) {
            const size_t at = (size_t(y) * a.width + x) * PngPicture::kChannels;
            count +=
                (a.rgb[at] != b.rgb[at] || a.rgb[at + 1] != b.rgb[at + 1] || a.rgb[at + 2] != b.rgb[at + 2]) ? 1 : 0;
        }
    return count;
}

class SampleHeroScreensTest : public HostTest {
protected:
    std::string RunGame(const std::string& frames) const
    {
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_HERO_ROM_DIR + " --save " + Root() +
                                    "/save --system " + Root() + "/system --input " + SourceDir() + kScript +
                                    " --frames " + kFrames + " --clock virtual --slider 1 --dump-frames " + frames +
                                    " --dump-from " + kFirstShown + " --dump-every " + kShownEvery + " 2>&1";
        return CommandOutput(command);
    }
};

TEST_F(SampleHeroScreensTest, TheNamedFramesShowTheApprovedPictures)
{
    // The hero's colour (0xD03020), the title's yellow (0xFFE040) and the
    // emblem's gold (0xF0B020); where the hero stands on the upper screen,
    // the panel's letters on the lower one, the badge on the upper one.
    constexpr Box kHeroBox = {130, 100, 270, 240};
    constexpr Box kTitleBox = {16, 14, 240, 86};
    constexpr Box kBadgeBox = {0, 0, 80, 60};
    constexpr uint32_t kMinimumHero = 200;
    constexpr uint32_t kMinimumTitle = 100;
    constexpr uint32_t kMinimumBadge = 20;

    const std::string frames = Root() + "/frames";
    const std::string output = RunGame(frames);
    EXPECT_NE(output.find("exit code 0"), std::string::npos) << output;
    for (const char* frame : kShown) {
        PngPicture eyes[2];
        for (const char* screen : kScreens) {
            const std::string name = std::string("SampleHeroScreens_") + frame + "_" + screen;
            PngPicture actual, golden, diff;
            const std::string shown = frames + "/frame_" + frame + "_" + screen + ".png";
            ASSERT_TRUE(actual.Read(shown)) << shown << "\n" << output;
            ASSERT_TRUE(golden.Read(GoldenPath(name))) << GoldenPath(name);
            ASSERT_EQ(actual.width, golden.width) << name;
            ASSERT_EQ(actual.height, golden.height) << name;
            const uint32_t differing = actual.Compare(golden, diff);
            if (differing > PngPicture::kMovingEdgePixels) {
                const std::string base = std::filesystem::absolute(name);
                actual.Write(base + ".actual.png");
                diff.Write(base + ".diff.png");
            }
            EXPECT_LE(differing, PngPicture::kMovingEdgePixels) << "see " << name << ".diff.png in the test folder";
            const std::string which = screen;
            if (which == "lower") {
                EXPECT_GT(Count(actual, kTitleBox, 0xFF, 0xE0, 0x40), kMinimumTitle) << name;
                EXPECT_GT(Count(actual, {240, 14, 304, 86}, 0xF0, 0xB0, 0x20), kMinimumBadge) << name;
                continue;
            }
            EXPECT_GT(Count(actual, kHeroBox, 0xD0, 0x30, 0x20), kMinimumHero) << name;
            EXPECT_GT(Count(actual, kBadgeBox, 0xF0, 0xB0, 0x20), kMinimumBadge) << name;
            eyes[which == "upper" ? 0 : 1] = actual;
        }
        // The badge's depth sets its two pictures apart.
        EXPECT_GT(Differing(eyes[0], eyes[1], kBadgeBox), 0u) << frame;
    }
}

} // namespace

} // namespace SampleHeroScreensTest_cpp
