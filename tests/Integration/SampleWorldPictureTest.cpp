// The game program run on the sample street for 60 frames with the 3D slider
// up: the 60th presented frame of each screen (both eyes of the upper one)
// is compared with the approved picture in tests/Integration/golden. A
// pixel may differ by a few steps per channel, and a few pixels along the
// animated statue's edges by more; any larger difference fails the test
// and leaves, in the test's working folder (the build's tests
// folder), the picture drawn (SampleWorld_<screen>.actual.png) and a diff
// (SampleWorld_<screen>.diff.png: red where the pictures differ, the
// approved picture dimmed elsewhere). A renderer change that moves pixels
// is approved by copying the actual picture over the golden one, after
// looking at both.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PngPicture.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleWorldPictureTest_cpp {

namespace {

constexpr const char* kFrames = "60";
constexpr const char* kShownFrame = "59"; // frames count from 0: the 60th
constexpr const char* kScreens[] = {"upper", "upper_right", "lower"};

std::string GoldenPath(const std::string& screen)
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/Integration/golden/SampleWorld_" + screen + ".png";
}

class SampleWorldPictureTest : public HostTest {
protected:
    // Runs the program; its standard error, or empty when it cannot be run.
    std::string RunGame(const std::string& frames) const
    {
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_STREET_ROM_DIR + " --save " + Root() +
                                    "/save --system " + Root() + "/system --frames " + kFrames +
                                    " --clock virtual --slider 1 --dump-frames " + frames + " --dump-from " +
                                    kShownFrame + " 2>&1";
        return CommandOutput(command);
    }
};

TEST_F(SampleWorldPictureTest, TheSixtiethFrameShowsTheApprovedPictures)
{
    const std::string frames = Root() + "/frames";
    const std::string output = RunGame(frames);
    // Every part of the street's environment (octree, collision map, maps
    // for sound and paths) is accepted.
    EXPECT_EQ(output.find("is refused and left out"), std::string::npos) << output;
    unsigned long long drawn = 0, draws = 0, triangles = 0;
    const size_t line = output.rfind("game: ", output.find(" frames drawn, "));
    ASSERT_NE(line, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + line, "game: %llu frames drawn, %llu draws, %llu triangles", &drawn, &draws,
                          &triangles),
              3)
        << output;
    EXPECT_EQ(drawn, 60u);
    EXPECT_GT(draws, 0u);
    EXPECT_GE(triangles, draws);

    PngPicture eyes[2];
    for (const char* screen : kScreens) {
        PngPicture actual, golden, diff;
        const std::string shown = frames + "/frame_0000" + kShownFrame + "_" + screen + ".png";
        ASSERT_TRUE(actual.Read(shown)) << shown << "\n" << output;
        ASSERT_TRUE(golden.Read(GoldenPath(screen))) << GoldenPath(screen);
        ASSERT_EQ(actual.width, golden.width) << screen;
        ASSERT_EQ(actual.height, golden.height) << screen;
        const uint32_t differing = actual.Compare(golden, diff);
        if (differing > PngPicture::kMovingEdgePixels) {
            const std::string base = std::filesystem::absolute(std::string("SampleWorld_") + screen);
            actual.Write(base + ".actual.png");
            diff.Write(base + ".diff.png");
        }
        EXPECT_LE(differing, PngPicture::kMovingEdgePixels)
            << screen << ": see SampleWorld_" << screen << ".diff.png in the test folder";
        if (std::string(screen) != "lower")
            eyes[std::string(screen) == "upper" ? 0 : 1] = actual;
    }
    // The two eyes see the street from places the parallax sets apart.
    EXPECT_NE(eyes[0].rgb, eyes[1].rgb);
}

} // namespace

} // namespace SampleWorldPictureTest_cpp
