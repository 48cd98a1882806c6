// A web line slung between the tops of two posts, drawn in whole frames
// by the camera's web pass and dumped as the player sees it, at three
// distances: near enough for the finest tube (32 sides, 20 samples a
// segment), at the middle level (8 sides, 10 samples) and far (3 sides, 2
// samples). The web and its posts keep the same share of the screen at
// each distance, so the pictures differ by the level of detail alone.
// Each is compared with its approved picture within a small tolerance; a
// picture that differs is kept beside the test output for review.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../RenderPassFixture.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Integration/PngPicture.h"

namespace GRWebFrameTest_cpp {

namespace {

constexpr uint32_t kClearColour = 0x182028;
constexpr float kFarClip = 200.0f;
// A frame's picture is shown two flips after it was recorded.
constexpr int kFrames = 3;
// Pixels along the tube's edges may round either way.
constexpr uint32_t kEdgePixels = 40;
constexpr uint8_t kWebColour[4] = {0xE8, 0xE8, 0xF0, 0xFF};
constexpr uint8_t kPostColour[4] = {0x90, 0x60, 0x30, 0xFF};

std::string ApprovedPath(const std::string& name)
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/Engine/Graphics/golden/" + name;
}

class GRWebFrameTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, kClearColour);
        AddCamera(SCREEN_TOP);
        GOCamera& camera = mCameras.back()->camera;
        camera.farClip = kFarClip;
        camera.RenderUpdate();
    }

    void TearDown() override
    {
        RemoveAll();
        RenderPassTest::TearDown();
    }

    // A web through the anchors at the finest level its distance allows.
    GRWebBC* Add(const std::vector<BUVector3>& anchors, float width, const uint8_t (&colour)[4])
    {
        const int slot = gpWebMgrPtr->AddWeb(int(anchors.size()), anchors.data(), width, kNoResourceHandle);
        EXPECT_NE(slot, GRWebMgrBC::kNoWeb);
        if (slot == GRWebMgrBC::kNoWeb)
            return nullptr;
        mSlots.push_back(slot);
        GRWebBC* web = gpWebMgrPtr->GetWeb(slot);
        web->SetLOD(GRWEBLOD_4);
        std::copy(std::begin(colour), std::end(colour), web->maColour);
        return web;
    }

    void RemoveAll()
    {
        for (const int slot : mSlots)
            gpWebMgrPtr->RemoveWeb(slot);
        mSlots.clear();
    }

    // Frames dumped into their own folder; the last one's picture.
    PngPicture RenderFrames(const std::string& folder)
    {
        const std::string dir = Root() + "/" + folder;
        std::filesystem::create_directories(dir);
        {
            host::SystemAllocationScope system;
            host::Config().dumpFramesDir = dir;
        }
        host::Config().dumpFrom = 0;
        host::Config().dumpEvery = 1;
        for (int frame = 0; frame < kFrames; ++frame) {
            gpWebMgrPtr->Update(1.0f / 30.0f);
            gpGraphicsMgrPtr->Render();
        }
        // The frames count on from the test's earlier renders: the last one
        // dumped is the newest name.
        std::string last;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().ends_with("_upper.png"))
                last = std::max(last, entry.path().string());
        PngPicture picture;
        EXPECT_TRUE(picture.Read(last)) << dir;
        return picture;
    }

    std::vector<int> mSlots;
};

TEST_F(GRWebFrameTest, AWebBetweenTwoPostsMatchesItsApprovedPictureAtEachLevel)
{
    const struct Case {
        float distance;
        uint8_t level;
        uint32_t samplesPerSegment;
        const char* picture;
    } cases[] = {
        {2.5f, GRWEBLOD_4, 20, "WebNear.png"},
        {25.0f, GRWEBLOD_2, 10, "WebMiddle.png"},
        {80.0f, GRWEBLOD_0, 2, "WebFar.png"},
    };
    for (const Case& c : cases) {
        // Two posts, thick straight lines of their own, and the web from
        // one's top to the other's with a sag the samples follow.
        const float d = c.distance;
        const std::vector<BUVector3> web = {
            {-0.8f * d, 0.2f * d, d}, {-0.4f * d, -0.2f * d, d}, {0.4f * d, -0.2f * d, d}, {0.8f * d, 0.25f * d, d}};
        const std::vector<BUVector3> left = {{-0.8f * d, -0.6f * d, d}, web.front()};
        const std::vector<BUVector3> right = {{0.8f * d, -0.6f * d, d}, web.back()};
        Add(left, 0.04f * d, kPostColour);
        Add(right, 0.04f * d, kPostColour);
        GRWebBC* line = Add(web, 0.012f * d, kWebColour);
        ASSERT_NE(line, nullptr);

        PngPicture actual = RenderFrames("web" + std::to_string(int(d)));
        EXPECT_EQ(Issues(), std::vector<std::string>{}) << d;
        EXPECT_EQ(line->GetCurrentLOD(), c.level) << d;
        EXPECT_EQ(line->GetSamplesPerSegment(), c.samplesPerSegment) << d;
        RemoveAll();

        if (std::getenv("GAME_UPDATE_GOLDEN") != nullptr)
            actual.Write(ApprovedPath(c.picture));
        PngPicture approved, diff;
        ASSERT_TRUE(approved.Read(ApprovedPath(c.picture))) << "no approved picture " << ApprovedPath(c.picture);
        ASSERT_EQ(actual.rgb.size(), approved.rgb.size()) << c.picture;
        const uint32_t differing = actual.Compare(approved, diff);
        if (differing > kEdgePixels) {
            actual.Write(std::string(c.picture) + ".actual.png");
            diff.Write(std::string(c.picture) + ".diff.png");
        }
        EXPECT_LE(differing, kEdgePixels) << c.picture << ": kept as " << c.picture << ".actual.png";
    }
}

} // namespace

} // namespace GRWebFrameTest_cpp
