// The game program run on the hero's machinery level with its input script
// (tests/Integration/input/HeroMachinery.txt) as a player would: the upper
// screen's 75th frame, where he walks towards the blast zone, over the hot
// strip across the lane, with the crate and the civilian beside it, the
// scripted event's figure
// playing its first part and the patroller on its way, is compared with the
// approved picture
// tests/Integration/golden/SampleHeroMachinery_upper.png. A pixel may differ
// by a few steps per channel, and a few pixels along moving edges by more;
// any larger difference fails the test and leaves, in the test's working
// folder, the picture drawn (SampleHeroMachinery_upper.actual.png) and a
// diff (.diff.png). A deliberate change is approved by copying the actual
// picture over the golden one, after looking at both.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PngPicture.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace {

constexpr const char* kScript = "/tests/Integration/input/HeroMachinery.txt";
constexpr const char* kFrames = "75";
// Dumped frames count from 0: the 75th.
constexpr const char* kShownFrame = "74";
constexpr const char* kScreen = "upper";

std::string SourceDir()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return root ? root : ".";
}

class SampleHeroMachineryPictureTest : public HostTest {
protected:
    std::string RunGame(const std::string& frames) const
    {
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_HERO_MACHINERY_DIR + " --save " +
                                    Root() + "/save --system " + Root() + "/system --input " + SourceDir() + kScript +
                                    " --frames " + kFrames + " --clock virtual --dump-frames " + frames +
                                    " --dump-from " + kShownFrame + " 2>&1";
        return CommandOutput(command);
    }
};

TEST_F(SampleHeroMachineryPictureTest, TheSeventyFifthFrameShowsTheApprovedPicture)
{
    const std::string frames = Root() + "/frames";
    const std::string output = RunGame(frames);
    PngPicture actual, golden, diff;
    const std::string shown = frames + "/frame_0000" + kShownFrame + "_" + kScreen + ".png";
    ASSERT_TRUE(actual.Read(shown)) << shown << "\n" << output;
    const std::string goldenPath = SourceDir() + "/tests/Integration/golden/SampleHeroMachinery_" + kScreen + ".png";
    const std::string base = std::filesystem::absolute(std::string("SampleHeroMachinery_") + kScreen);
    if (!golden.Read(goldenPath)) {
        actual.Write(base + ".actual.png");
        FAIL() << "no approved picture " << goldenPath << "; this run's is " << base << ".actual.png";
    }
    ASSERT_EQ(actual.width, golden.width);
    ASSERT_EQ(actual.height, golden.height);
    const uint32_t differing = actual.Compare(golden, diff);
    if (differing > PngPicture::kMovingEdgePixels) {
        actual.Write(base + ".actual.png");
        diff.Write(base + ".diff.png");
    }
    EXPECT_LE(differing, PngPicture::kMovingEdgePixels) << "see " << base << ".diff.png";
}

} // namespace
