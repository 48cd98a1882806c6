// The sample game's effects as a player sees them: once the level shows,
// the smoke beside the machinery rises in soft grey puffs, the sparks on
// the other side of the hero's way glow warm over the dark street, and
// between them bursts of cold light come and go with the effect emitter's
// periods.
// The program runs on the default ROM with the sample game's script; the
// hero stands still until long after the dumped frames.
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

namespace SampleEffectsTest_cpp {

namespace {

constexpr const char* kScript = "/tests/Integration/input/SampleGame.txt";
// Frames in the level, before he moves, over more than one burst and
// pause: the smoke and the sparks show in the first and the last (other
// particles by then), a burst in some and none in others.
constexpr uint32_t kFirstFrame = kSampleFrontEndFrames + 140;
constexpr uint32_t kFrameStep = 5;
constexpr uint32_t kLastFrame = kFirstFrame + 100;
constexpr uint32_t kFrames = kLastFrame + 1;

// Where each effect stands on the upper screen in that view, in pixels.
struct Area {
    uint32_t minX, maxX, minY, maxY;
};
constexpr Area kSmokeArea = {235, 290, 50, 110};
constexpr Area kSparksArea = {115, 170, 70, 115};
constexpr Area kBurstArea = {172, 202, 60, 100};

// Smoke: light and grey, its channels close together (the street is
// darker, the suits coloured). Sparks: warm and bright, red well above blue.
constexpr uint8_t kSmokeAtLeast = 110;
constexpr uint8_t kSmokeSpread = 30;
constexpr uint8_t kSparkRedAtLeast = 150;
constexpr uint8_t kSparkWarmth = 25;
// Bursts: cold, blue and green well above red.
constexpr uint8_t kBurstBlueAtLeast = 120;
constexpr uint8_t kBurstGreenAtLeast = 90;
constexpr uint8_t kBurstCold = 30;
constexpr uint32_t kEffectPixels = 30;

std::string SourceDir()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return root ? root : ".";
}

bool IsSmoke(const uint8_t* c)
{
    const uint8_t low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    return low >= kSmokeAtLeast && high - low < kSmokeSpread;
}

bool IsSpark(const uint8_t* c) { return c[0] >= kSparkRedAtLeast && c[0] - c[2] >= kSparkWarmth; }

bool IsBurst(const uint8_t* c)
{
    return c[2] >= kBurstBlueAtLeast && c[1] >= kBurstGreenAtLeast && c[2] - c[0] >= kBurstCold;
}

template <typename Test>
uint32_t CountIn(const PngPicture& picture, const Area& area, Test test)
{
    uint32_t count = 0;
    for (uint32_t y = area.minY; y <= area.maxY && y < picture.height; ++y)
        for (uint32_t x = area.minX; x <= area.maxX && x < picture.width; ++x)
            count += test(&picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels]) ? 1 : 0;
    return count;
}

class SampleEffectsTest : public HostTest {};

TEST_F(SampleEffectsTest, SmokeAndSparksShowBesideTheHerosWayAndBurstsComeAndGo)
{
    const std::string frames = Root() + "/frames";
    const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_SAMPLE_ROM_DIR + " --save " + Root() +
                                "/save --system " + Root() + "/system --input " + SourceDir() + kScript +
                                " --frames " + std::to_string(kFrames) + " --clock virtual --dump-frames " + frames +
                                " --dump-from " + std::to_string(kFirstFrame) + " --dump-every " +
                                std::to_string(kFrameStep) + " 2>&1";
    const std::string output = CommandOutput(command);
    uint32_t withBurst = 0, withoutBurst = 0;
    for (uint32_t frame = kFirstFrame; frame <= kLastFrame; frame += kFrameStep) {
        char name[48];
        std::snprintf(name, sizeof name, "/frame_%06u_upper.png", frame);
        SCOPED_TRACE(name);
        PngPicture upper;
        ASSERT_TRUE(upper.Read(frames + name)) << frames + name << "\n" << output;
        const uint32_t burst = CountIn(upper, kBurstArea, IsBurst);
        withBurst += burst >= kEffectPixels ? 1 : 0;
        withoutBurst += burst == 0 ? 1 : 0;
        if (frame != kFirstFrame && frame != kLastFrame)
            continue;
        // Each effect shows in its own place; the smoke has no warm light
        // (the sparks' cores, added up, are white).
        EXPECT_GE(CountIn(upper, kSmokeArea, IsSmoke), kEffectPixels);
        EXPECT_GE(CountIn(upper, kSparksArea, IsSpark), kEffectPixels);
        EXPECT_EQ(CountIn(upper, kSmokeArea, IsSpark), 0u);
    }
    EXPECT_GT(withBurst, 0u);
    EXPECT_GT(withoutBurst, 0u);
}

} // namespace

} // namespace SampleEffectsTest_cpp
