// The sample street's statue animated by its logic: the sway loops on the
// statue's blend tree and, from the first second on, the bow is played once
// and faded in on top of it and out again.
// - The game runs in this process on the virtual clock; at a few frames the
//   world matrices of the statue's three bones are taken and compared with
//   tests/Integration/golden/SampleStatueBones.txt within a tolerance.
//   A run that differs leaves its numbers in SampleStatueBones.actual.txt
//   in the test's working folder.
// - The game program runs on the sample street and the upper screen at the
//   height of the bow is compared with the approved picture
//   SampleStatue_upper.png, as the sample world's pictures are; the frame
//   before the bow, with the sway alone, must differ from it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "GoldenText.h"
#include "SampleRomTraceTest.h"
#include "PngPicture.h"
#include "host/host.h"
#include "support/CommandOutput.h"

namespace SampleStatueAnimationTest_cpp {

namespace {

// Frames counted from 1 as they are drawn, 30 a second: the sway alone,
// the bow fading in, at its full share, fading out, and the sway alone
// again.
constexpr unsigned int kCheckedFrames[] = {20, 34, 45, 54, 70};
constexpr unsigned int kFrames = 70;
constexpr const char* kBones[] = {"Root", "Tip", "Crown"};
// The animation's time at a frame varies by a few milliseconds between
// runs (the loader thread's work decides when the first frame starts).
constexpr float kTolerance = 0.02f;
constexpr const char* kRenderCall = "GRGraphicsMgr::Render";

// The pictures: the sway-only frame and the bow frame, as the host numbers
// dumped frames (from 0).
constexpr unsigned int kSwayFrame = 19;
constexpr unsigned int kBowFrame = 45;

std::string SourcePath(const std::string& file)
{
    return goldentext::SourcePath("golden/" + file);
}

// The words of a line and its numbers, apart.
struct Line {
    std::string label;
    std::vector<float> numbers;
};

std::vector<Line> Parse(const std::string& text)
{
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        std::istringstream words(row);
        Line line;
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            const float value = std::strtof(word.c_str(), &end);
            if (end != word.c_str() && *end == '\0')
                line.numbers.push_back(value);
            else
                line.label += word + " ";
        }
        lines.push_back(line);
    }
    return lines;
}

// Same labels and counts, and every number within the tolerance.
bool Matches(const std::string& actual, const std::string& golden)
{
    const std::vector<Line> a = Parse(actual), g = Parse(golden);
    if (a.size() != g.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].label != g[i].label || a[i].numbers.size() != g[i].numbers.size())
            return false;
        for (size_t k = 0; k < a[i].numbers.size(); ++k)
            if (!(std::fabs(a[i].numbers[k] - g[i].numbers[k]) <= kTolerance))
                return false;
    }
    return true;
}

class SampleStatueBonesTest : public SampleRomTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }

    const char* TracedCall() const override { return kRenderCall; }
    void OnTracedCall() override { OnFrame(); }

    void OnFrame()
    {
        ++muiFrame;
        if (std::find(std::begin(kCheckedFrames), std::end(kCheckedFrames), muiFrame) == std::end(kCheckedFrames))
            return;
        host::SystemAllocationScope system;
        const GameObjHandle statue = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_3DOBJ, BUCRCGenerate("Statue"), false);
        for (const char* name : kBones) {
            const unsigned int bone = GLAPI3dObj::FindBoneIndexFromCRC(statue, nullptr, BUCRCGenerate(name));
            BUVector3 rows[4];
            GLAPI3dObj::BoneGetWorldPos(statue, nullptr, bone, &rows[0], &rows[1], &rows[2], &rows[3]);
            char text[256];
            int at = std::snprintf(text, sizeof text, "frame %u %s", muiFrame, name);
            for (const BUVector3& row : rows)
                at += std::snprintf(text + at, sizeof text - size_t(at), " %.4f %.4f %.4f", row.x, row.y, row.z);
            mBones += std::string(text) + "\n";
        }
    }

    unsigned int muiFrame = 0;
    std::string mBones;
};

TEST_F(SampleStatueBonesTest, TheBonesWorldMatricesFollowTheGoldenFileAtTheCheckedFrames)
{
    ASSERT_TRUE(RunEngine());
    goldentext::Expect(mBones, "golden/SampleStatueBones.txt", "SampleStatueBones.actual.txt", Matches);
}

class SampleStatuePictureTest : public HostTest {
protected:
    // Runs the program up to the bow frame, dumping the sway frame and the
    // bow frame; its output.
    std::string RunGame(const std::string& frames) const
    {
        const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_STREET_ROM_DIR + " --save " + Root() +
                                    "/save --system " + Root() + "/system --frames " + std::to_string(kBowFrame + 1) +
                                    " --clock virtual --slider 1 --dump-frames " + frames + " --dump-from " +
                                    std::to_string(kSwayFrame) + " --dump-every " +
                                    std::to_string(kBowFrame - kSwayFrame) + " 2>&1";
        return CommandOutput(command);
    }

    static std::string Shown(const std::string& frames, unsigned int frame)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06u_upper.png", frame);
        return frames + name;
    }
};

TEST_F(SampleStatuePictureTest, TheBowShowsTheApprovedPictureAndTheStatueMoves)
{
    const std::string frames = Root() + "/frames";
    const std::string output = RunGame(frames);
    PngPicture sway, bow, golden, diff;
    ASSERT_TRUE(sway.Read(Shown(frames, kSwayFrame))) << output;
    ASSERT_TRUE(bow.Read(Shown(frames, kBowFrame))) << output;
    ASSERT_TRUE(golden.Read(SourcePath("SampleStatue_upper.png")));
    ASSERT_EQ(bow.width, golden.width);
    ASSERT_EQ(bow.height, golden.height);
    const uint32_t differing = bow.Compare(golden, diff);
    if (differing > PngPicture::kMovingEdgePixels) {
        bow.Write(std::filesystem::absolute("SampleStatue_upper.actual.png"));
        diff.Write(std::filesystem::absolute("SampleStatue_upper.diff.png"));
    }
    EXPECT_LE(differing, PngPicture::kMovingEdgePixels) << "see SampleStatue_upper.diff.png in the test folder";
    PngPicture unused;
    EXPECT_GT(sway.Compare(bow, unused), PngPicture::kMovingEdgePixels)
        << "the statue stands still between the two frames";
}

} // namespace

} // namespace SampleStatueAnimationTest_cpp
