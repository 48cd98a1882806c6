// The game program run on the default ROM, the sample game, with its input
// script (tests/Integration/input/SampleGame.txt) as a player would: past
// the logo movies and the front screen into a new game, the hero, walking
// ahead, is seen from behind (his shoulders wide), and once he has turned
// right, from the side (narrow), each time with hundreds of pixels of his
// red suit on the upper screen; the lower screen shows the HUD's panel.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "PngPicture.h"
#include "SampleFrontEndFrames.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleGameTest_cpp {

namespace {

constexpr const char* kScript = "/tests/Integration/input/SampleGame.txt";
// His suit as drawn: much red, little green.
constexpr uint8_t kRedAtLeast = 140;
constexpr uint8_t kGreenBelow = 40;
constexpr uint32_t kHeroPixels = 500;
// The lower screen's pixels that are not black: its panel.
constexpr uint32_t kLowerPixels = 10000;

// A frame dumped, and the width of his outline over its height there.
struct Seen {
    const char* side;
    uint32_t frame;
    float minAspect;
    float maxAspect;
};
constexpr Seen kSeen[] = {{"behind", 290 + kSampleFrontEndFrames, 0.45f, 0.9f},
                          {"side", 314 + kSampleFrontEndFrames, 0.1f, 0.35f}};
constexpr uint32_t kFrames = 320 + kSampleFrontEndFrames;

std::string SourceDir()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return root ? root : ".";
}

// His pixels and the box around them.
struct Outline {
    uint32_t pixels = 0;
    uint32_t minX = UINT32_MAX, maxX = 0, minY = UINT32_MAX, maxY = 0;

    float Aspect() const { return pixels == 0 ? 0.0f : float(maxX - minX + 1) / float(maxY - minY + 1); }
};

Outline HeroOutline(const PngPicture& picture)
{
    Outline outline;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* c = &picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels];
            if (c[0] < kRedAtLeast || c[1] >= kGreenBelow)
                continue;
            ++outline.pixels;
            outline.minX = std::min(outline.minX, x);
            outline.maxX = std::max(outline.maxX, x);
            outline.minY = std::min(outline.minY, y);
            outline.maxY = std::max(outline.maxY, y);
        }
    }
    return outline;
}

uint32_t LitPixels(const PngPicture& picture)
{
    uint32_t count = 0;
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += PngPicture::kChannels)
        count += picture.rgb[p] != 0 || picture.rgb[p + 1] != 0 || picture.rgb[p + 2] != 0 ? 1 : 0;
    return count;
}

class SampleGameTest : public HostTest {};

TEST_F(SampleGameTest, TheHeroIsSeenWholeFromBehindAndFromTheSideAndTheLowerScreenShowsTheHud)
{
    const std::string frames = Root() + "/frames";
    const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_SAMPLE_ROM_DIR + " --save " + Root() +
                                "/save --system " + Root() + "/system --input " + SourceDir() + kScript +
                                " --frames " + std::to_string(kFrames) + " --clock virtual --dump-frames " + frames +
                                " --dump-from " + std::to_string(kSeen[0].frame) + " --dump-every " +
                                std::to_string(kSeen[1].frame - kSeen[0].frame) + " 2>&1";
    const std::string output = CommandOutput(command);
    for (const Seen& seen : kSeen) {
        SCOPED_TRACE(seen.side);
        char name[48];
        std::snprintf(name, sizeof name, "/frame_%06u_upper.png", seen.frame);
        PngPicture upper, lower;
        ASSERT_TRUE(upper.Read(frames + name)) << frames + name << "\n" << output;
        const Outline outline = HeroOutline(upper);
        EXPECT_GE(outline.pixels, kHeroPixels);
        EXPECT_GE(outline.Aspect(), seen.minAspect);
        EXPECT_LE(outline.Aspect(), seen.maxAspect);
        std::snprintf(name, sizeof name, "/frame_%06u_lower.png", seen.frame);
        ASSERT_TRUE(lower.Read(frames + name)) << frames + name;
        EXPECT_GE(LitPixels(lower), kLowerPixels);
    }
}

} // namespace

} // namespace SampleGameTest_cpp
