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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerDataStandIn.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "PngPicture.h"
#include "SampleRomTraceTest.h"
#include "host/applet.h"
#include "host/host.h"
#include "host/input_script.h"
#include "nn/hid.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace {

using namespace samplehero;

constexpr const char* kPhysicsCall = "PSPhysicMgr::Update";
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
constexpr uint32_t kNoModule = 0xFFFFFFFFu;

std::string SourcePath(const std::string& file)
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/Integration/" + file;
}

struct Row {
    int64_t frame = 0;
    BUVector3 at;
    uint32_t module = kNoModule;
    uint32_t anim = 0;
};

std::string Text(const Row& row)
{
    char text[160];
    std::snprintf(text, sizeof text, "frame %lld at %.3f %.3f %.3f module %u anim %u\n",
                  static_cast<long long>(row.frame), row.at.x, row.at.y, row.at.z, row.module, row.anim);
    return text;
}

bool Parse(const std::string& line, Row& row)
{
    long long frame = 0;
    const int read = std::sscanf(line.c_str(), "frame %lld at %f %f %f module %u anim %u", &frame, &row.at.x, &row.at.y,
                                 &row.at.z, &row.module, &row.anim);
    row.frame = frame;
    return read == 6;
}

// Same frames, modules and states; positions within the tolerance.
bool Matches(const std::string& actual, const std::string& golden)
{
    std::istringstream a(actual), g(golden);
    std::string lineA, lineG;
    while (std::getline(a, lineA)) {
        Row rowA, rowG;
        if (!std::getline(g, lineG) || !Parse(lineA, rowA) || !Parse(lineG, rowG))
            return false;
        if (rowA.frame != rowG.frame || rowA.module != rowG.module || rowA.anim != rowG.anim)
            return false;
        const float d[3] = {rowA.at.x - rowG.at.x, rowA.at.y - rowG.at.y, rowA.at.z - rowG.at.z};
        for (const float each : d)
            if (!(std::fabs(each) <= kTolerance))
                return false;
    }
    return !std::getline(g, lineG);
}

class SampleHeroOnFootTest : public SampleRomTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    const char* TracedCall() const override { return kPhysicsCall; }
    void OnTracedCall() override { OnPhysicsUpdate(); }
    std::string RomDir() const override { return GAME_HERO_ROM_DIR; }
    std::vector<const char*> Packages() const override { return {"Data/Main.pak"}; }

    void SetUp() override
    {
        SampleRomTraceTest::SetUp();
        host::SystemAllocationScope system;
        std::string error;
        ASSERT_TRUE(host::LoadInputScript(SourcePath(kScript), error)) << error;
        // The pad reads the script once the program's start-up has brought
        // the pad up.
        nn::hid::Initialize();
    }

    void TearDown() override
    {
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
        SampleRomTraceTest::TearDown();
    }

    void OnPhysicsUpdate()
    {
        const int64_t frame = host::PresentedFrames();
        if (mRows.size() == kTraceRows || frame < static_cast<int64_t>(mRows.size() + 1) * kTraceEvery)
            return;
        host::SystemAllocationScope system;
        Row row;
        row.frame = static_cast<int64_t>(mRows.size() + 1) * kTraceEvery;
        Take(row);
        mRows.push_back(row);
        mTrace += Text(row);
    }

    // The hero's object, and his logic when it runs.
    static void Take(Row& row)
    {
        const GameObjHandle handle = PlayerDataStandIn::smPlayerInfo.mhHero;
        const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(handle, false);
        if (object == nullptr)
            return;
        row.at = object->worldMatrix.GetRow(3);
        row.anim = PlayerDataStandIn::muiAnimState;
        const GLLogicInstance* instance = object->logicInstances;
        if (instance != nullptr && instance->GetLogic() != nullptr)
            row.module = static_cast<const Vantor*>(instance->GetLogic())->GetCurrentMainModuleType();
    }

    const Row& At(int64_t frame) const { return mRows[static_cast<size_t>(frame / kTraceEvery - 1)]; }

    std::vector<Row> mRows;
    std::string mTrace;
};

TEST_F(SampleHeroOnFootTest, TheScriptedRunFollowsTheGoldenTrace)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_EQ(mRows.size(), kTraceRows) << mTrace;
    std::ifstream file(SourcePath(kGolden));
    std::stringstream golden;
    golden << file.rdbuf();
    const std::filesystem::path actualPath = std::filesystem::absolute("SampleHeroOnFoot.actual.txt");
    if (file.good() && Matches(mTrace, golden.str())) {
        std::filesystem::remove(actualPath);
    } else {
        std::ofstream(actualPath) << mTrace;
        ADD_FAILURE() << "the trace differs from " << SourcePath(kGolden) << "; this run's is in "
                      << actualPath.string();
        EXPECT_EQ(mTrace, golden.str());
    }

    // Standing at the spawn point until the script's first move.
    const Row& idle = At(60);
    EXPECT_NEAR(idle.at.x, kSpawn[0], kTolerance);
    EXPECT_NEAR(idle.at.y, kSpawn[1], kStanding);
    EXPECT_NEAR(idle.at.z, kSpawn[2], kTolerance);
    EXPECT_EQ(idle.module, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_EQ(idle.anim, PlayerDataStandIn::kAnimStateIdle);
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
    EXPECT_EQ(end.anim, PlayerDataStandIn::kAnimStateIdle);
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
