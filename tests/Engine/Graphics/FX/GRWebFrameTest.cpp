// A web line slung between the tops of two posts, drawn in whole frames
// by the camera's web pass and dumped as the player sees it, at three
// distances: near enough for the finest tube (32 sides, 20 samples a
// segment), at the middle level (8 sides, 10 samples) and far (3 sides, 2
// samples). The web and its posts keep the same share of the screen at
// each distance, so the pictures differ by the level of detail alone.
// Each is compared with its approved picture.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../FramePicture.h"
#include "../RenderPassFixture.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"

namespace GRWebFrameTest_cpp {

namespace {

constexpr uint32_t kClearColour = 0x182028;
constexpr float kFarClip = 200.0f;
constexpr float kStep = 1.0f / 30.0f;
constexpr uint8_t kWebColour[4] = {0xE8, 0xE8, 0xF0, 0xFF};
constexpr uint8_t kPostColour[4] = {0x90, 0x60, 0x30, 0xFF};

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

        const PngPicture actual =
            framepicture::Render(Root() + "/web" + std::to_string(int(d)), [] { gpWebMgrPtr->Update(kStep); });
        EXPECT_EQ(Issues(), std::vector<std::string>{}) << d;
        EXPECT_EQ(line->GetCurrentLOD(), c.level) << d;
        EXPECT_EQ(line->GetSamplesPerSegment(), c.samplesPerSegment) << d;
        RemoveAll();

        framepicture::ExpectApproved(actual, c.picture);
    }
}

} // namespace

} // namespace GRWebFrameTest_cpp
