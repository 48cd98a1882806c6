// The hero on foot in his fixture level (the hero ROM written with the
// sample ROM): the input script tests/Integration/input/HeroOnFoot.txt makes
// him idle, walk, run up the ramp, walk off the ledge and land, jump onto
// the platform, turn, and run off it into the wall.
// - The game runs in this process on the virtual clock. Every 30 presented
//   frames (the script's own frame numbers), before that frame's physics
//   step, the hero's position, main module and ground animation state are
//   taken and compared with tests/Integration/golden/SampleHeroOnFoot.txt:
//   the module and the state exactly, positions within kTolerance. He
//   stands still until the script's first move, so the loading time (which
//   moves the frame he is switched on) does not change his path; runs have
//   repeated to the millimetre, and the tolerance leaves room for the
//   contact solve, not for a missed move. The script holds the jump past
//   its apex: a release can reach the game a frame apart from run to run,
//   and would move the rise.
//   A run that differs leaves its trace in SampleHeroOnFoot.actual.txt in
//   the test's working folder; to approve a deliberate change, check that
//   trace and copy it over the golden file.
// - Whatever the golden file says, the script's moves happen: he stands at
//   the spawn point, moves forward, is on the ledge, in the air after it,
//   on the platform, and ends beside the wall, standing.
// - The game program run on the same level and script shows him on the
//   upper screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "HeroTraceTest.h"
#include "PngPicture.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleHeroOnFootTest_cpp {

namespace {

using namespace samplehero;
using herotrace::SourcePath;

constexpr const char* kScript = "input/HeroOnFoot.txt";
constexpr const char* kGolden = "golden/SampleHeroOnFoot.txt";
// The script's last move ends at frame 300; he stands still after it.
constexpr unsigned int kFrames = 360;
constexpr int64_t kTraceEvery = 30;
constexpr uint32_t kTraceRows = kFrames / kTraceEvery - 1;
// Two runs' positions part by this much at most.
constexpr float kTolerance = 0.05f;
// A hero standing on a surface is within this of its height.
constexpr float kStanding = 0.1f;

class SampleHeroOnFootTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_HERO_ROM_DIR; }
    std::string Script() const override { return kScript; }

    void OnFrame(int64_t frame) override
    {
        herotrace::SampleRow(frame, kTraceEvery, kTraceRows, mRows, mTrace, [](Row& row) { Take(row); });
    }

    const Row& At(int64_t frame) const { return mRows[static_cast<size_t>(frame / kTraceEvery - 1)]; }

    std::vector<Row> mRows;
    std::string mTrace;
};

TEST_F(SampleHeroOnFootTest, TheScriptedRunFollowsTheGoldenTrace)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_EQ(mRows.size(), kTraceRows) << mTrace;
    ExpectGolden(mTrace, kGolden, "SampleHeroOnFoot.actual.txt", kTolerance);

    // Standing at the spawn point until the script's first move.
    const Row& idle = At(60);
    EXPECT_NEAR(idle.at.x, kSpawn[0], kTolerance);
    EXPECT_NEAR(idle.at.y, kSpawn[1], kStanding);
    EXPECT_NEAR(idle.at.z, kSpawn[2], kTolerance);
    EXPECT_EQ(idle.module, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_EQ(idle.anim, PlayerData::kAnimStateIdle);
    // Walked forward on the floor.
    EXPECT_GT(At(120).at.z, kSpawn[2] + 1.0f);
    EXPECT_NEAR(At(120).at.y, kFloorY, kStanding);
    // Ran up the ramp onto the ledge.
    const Row& ledge = At(180);
    EXPECT_GT(ledge.at.z, kLedge.minZ);
    EXPECT_LT(ledge.at.z, kLedge.maxZ);
    EXPECT_NEAR(ledge.at.y, kLedge.top, kStanding);
    // Off the ledge, landed, and jumping towards the platform.
    const Row& jump = At(210);
    EXPECT_EQ(jump.module, Vantor::VNMODULE_JUMP);
    EXPECT_GT(jump.at.y, kPlatform.top);
    // On the platform.
    const Row& platform = At(240);
    EXPECT_GT(platform.at.z, kPlatform.minZ);
    EXPECT_LT(platform.at.z, kPlatform.maxZ);
    EXPECT_NEAR(platform.at.y, kPlatform.top, kStanding);
    EXPECT_EQ(platform.module, Vantor::VNMODULE_GROUNDMOVE);
    // Turned right, ran off the platform's side and stopped at the wall.
    const Row& end = At(330);
    EXPECT_GT(end.at.x, kLaneMaxX);
    EXPECT_LT(end.at.x, kWallX);
    EXPECT_NEAR(end.at.y, kFloorY, kStanding);
    EXPECT_EQ(end.module, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_EQ(end.anim, PlayerData::kAnimStateIdle);
}

// The game program itself on the hero's level and script: on the frame he
// runs up the ramp the upper screen shows him, in his colour.
class SampleHeroPictureTest : public HostTest {
protected:
    std::string RunGame(const std::string& frames) const
    {
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_HERO_ROM_DIR + " --save " + Root() +
                                    "/save --system " + Root() + "/system --frames " + kPictureFrames +
                                    " --clock virtual --input " + SourcePath(kScript) + " --dump-frames " + frames +
                                    " --dump-from " + kShownFrame + " 2>&1";
        return CommandOutput(command);
    }

    static constexpr const char* kPictureFrames = "150";
    static constexpr const char* kShownFrame = "149";
};

// Pixels of the hero's strong red (0xD03020 in his material), which no
// piece of the level comes near: the wall is a darker brick, the ramp sand.
uint32_t HeroPixels(const PngPicture& picture)
{
    constexpr int kMinimumRed = 128;
    constexpr int kMaximumOther = 48;
    uint32_t count = 0;
    for (size_t at = 0; at + PngPicture::kChannels <= picture.rgb.size(); at += PngPicture::kChannels)
        if (picture.rgb[at] >= kMinimumRed && picture.rgb[at + 1] < kMaximumOther &&
            picture.rgb[at + 2] < kMaximumOther)
            ++count;
    return count;
}

TEST_F(SampleHeroPictureTest, TheUpperScreenShowsTheHeroOnTheRamp)
{
    // Well above a stray edge, well below the whole screen.
    constexpr uint32_t kMinimumPixels = 30;
    const std::string frames = Root() + "/frames";
    const std::string output = RunGame(frames);
    EXPECT_NE(output.find("exit code 0"), std::string::npos) << output;
    PngPicture upper;
    const std::string shown = frames + "/frame_000" + kShownFrame + "_upper.png";
    ASSERT_TRUE(upper.Read(shown)) << shown << "\n" << output;
    EXPECT_GT(HeroPixels(upper), kMinimumPixels);
}

} // namespace

} // namespace SampleHeroOnFootTest_cpp
