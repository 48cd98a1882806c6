// The game program run on the hero's courses with their input scripts as a
// player would: on every frame looked at, the hero's own colours (his red
// suit, or the magenta costume his fifth course dresses him in from frame
// 60 to 160) cover a good part of the upper screen, whatever way he faces the view and whichever
// of his modules holds the camera (his leap onto the pillar, his climb out
// of the pool). Only while he is under the pool's water is he out of sight.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "PngPicture.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleHeroInViewTest_cpp {

namespace {

// The hero's colours as drawn (much red, little green, blue only in the
// costume), and the pixels of them that show him.
constexpr uint8_t kRedAtLeast = 140;
constexpr uint8_t kGreenBelow = 40;
constexpr uint32_t kHeroPixels = 500;

struct Case {
    const char* name;
    const char* rom;
    const char* script;
    uint32_t frames;
    uint32_t every;
    // Frames [hiddenFrom, hiddenTo) are not looked at.
    uint32_t hiddenFrom;
    uint32_t hiddenTo;
};

// Course 4: he stands, then leaps from frame 90 and stays on the pillar.
// Course 5: he runs into the pool at 180, sinks under its water until
// about 212, and climbs out.
constexpr Case kCases[] = {
    {"leap", GAME_HERO_COURSE4_DIR, "HeroCourse4Leap.txt", 240, 10, 0, 0},
    {"pool", GAME_HERO_COURSE5_DIR, "HeroCourse5.txt", 250, 6, 200, 216},
};

std::string SourceDir()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return root ? root : ".";
}

uint32_t HeroPixels(const PngPicture& picture)
{
    uint32_t count = 0;
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += PngPicture::kChannels) {
        const uint8_t* c = &picture.rgb[p];
        count += c[0] >= kRedAtLeast && c[1] < kGreenBelow ? 1 : 0;
    }
    return count;
}

class SampleHeroInViewTest : public HostTest {};

TEST_F(SampleHeroInViewTest, TheCameraKeepsTheHeroInView)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string frames = Root() + "/" + c.name;
        const std::string command = std::string(GAME_BINARY) + " --rom " + c.rom + " --save " + Root() + "/" + c.name +
                                    "-save --system " + Root() + "/" + c.name + "-system --input " + SourceDir() +
                                    "/tests/Integration/input/" + c.script + " --frames " + std::to_string(c.frames) +
                                    " --clock virtual --dump-frames " + frames + " --dump-every " +
                                    std::to_string(c.every) + " 2>&1";
        const std::string output = CommandOutput(command);
        // The first frame is drawn before the level shows.
        for (uint32_t frame = c.every; frame < c.frames; frame += c.every) {
            if (frame >= c.hiddenFrom && frame < c.hiddenTo)
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%06u_upper.png", frame);
            PngPicture picture;
            ASSERT_TRUE(picture.Read(frames + name)) << frames + name << "\n" << output;
            EXPECT_GE(HeroPixels(picture), kHeroPixels) << "frame " << frame;
        }
    }
}

} // namespace

} // namespace SampleHeroInViewTest_cpp
