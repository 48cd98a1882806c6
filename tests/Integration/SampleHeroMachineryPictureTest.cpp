// The game program run on the hero's machinery level with its input script
// (tests/Integration/input/HeroMachinery.txt) as a player would; two of the
// upper screen's frames are compared with approved pictures in
// tests/Integration/golden/:
// - the 75th (SampleHeroMachinery_upper.png), where he walks towards the
//   blast zone, over the hot strip across the lane, with the crate and the
//   civilian beside it, the scripted event's figure playing its first part
//   and the patroller on its way;
// - the 210th (SampleHeroMachinery_000209_upper.png), where he runs on
//   after setting the civilian down: the civilian and the patroller face
//   the view, and each figure is whole, every triangle of its mesh drawn.
// A pixel may differ by a few steps per channel, and a few pixels along
// moving edges by more; any larger difference fails the test and leaves, in
// the test's working folder, the picture drawn (<golden name>.actual.png)
// and a diff (.diff.png). A deliberate change is approved by copying the
// actual picture over the golden one, after looking at both.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PngPicture.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleHeroMachineryPictureTest_cpp {

namespace {

constexpr const char* kScript = "/tests/Integration/input/HeroMachinery.txt";
constexpr const char* kScreen = "upper";
// Dumped frames count from 0; the run ends after the last one shown.
constexpr uint32_t kFirstShown = 74;
constexpr uint32_t kLastShown = 209;
constexpr uint32_t kFrames = kLastShown + 1;

struct Shown {
    uint32_t frame;
    const char* golden;
};
constexpr Shown kShown[] = {{kFirstShown, "SampleHeroMachinery_upper"}, {kLastShown, "SampleHeroMachinery_000209_upper"}};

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
                                    " --frames " + std::to_string(kFrames) + " --clock virtual --dump-frames " + frames +
                                    " --dump-from " + std::to_string(kFirstShown) + " --dump-every " +
                                    std::to_string(kLastShown - kFirstShown) + " 2>&1";
        return CommandOutput(command);
    }
};

TEST_F(SampleHeroMachineryPictureTest, TheShownFramesMatchTheApprovedPictures)
{
    const std::string frames = Root() + "/frames";
    const std::string output = RunGame(frames);
    for (const Shown& shown : kShown) {
        SCOPED_TRACE(shown.golden);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u_%s.png", shown.frame, kScreen);
        PngPicture actual, golden, diff;
        const std::string drawn = frames + "/" + name;
        ASSERT_TRUE(actual.Read(drawn)) << drawn << "\n" << output;
        const std::string goldenPath = SourceDir() + "/tests/Integration/golden/" + shown.golden + ".png";
        const std::string base = std::filesystem::absolute(shown.golden);
        if (!golden.Read(goldenPath)) {
            actual.Write(base + ".actual.png");
            ADD_FAILURE() << "no approved picture " << goldenPath << "; this run's is " << base << ".actual.png";
            continue;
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
}

} // namespace

} // namespace SampleHeroMachineryPictureTest_cpp
