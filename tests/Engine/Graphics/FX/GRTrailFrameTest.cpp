// A game-logic trail fed a point swung round in a circle for a second,
// drawn in whole frames by the camera's trail pass and dumped as the
// player sees it: a ribbon that narrows and fades from its newest frame to
// its oldest along its three sections. Compared with its approved picture.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../FramePicture.h"
#include "../RenderPassFixture.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Resources/RZModelTestFixture.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "support/writer/MotionTrailWriter.h"

namespace GRTrailFrameTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kClearColour = 0x182028;
constexpr uint32_t kTrailName = 0x7A1F;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSwingFrames = 60;
// Four fifths of a turn in the second the trail lives.
constexpr float kTurnShare = 0.8f;
constexpr float kTau = 6.2831853f;
constexpr float kRadius = 1.5f;
constexpr float kDepth = 5.0f;

// Warm and opaque at the newest frame, dark and clear at the oldest;
// wide to narrow.
MotionTrailFields Look()
{
    MotionTrailFields look;
    look.frameLife = 1.0f;
    // A frame for each point fed, one a step: the ring holds the second.
    look.sampleFrequency = 60;
    look.sectionEnds = {0.25f, 0.6f, 1.0f};
    look.curves[RZMotionTrail::kCurveColour] = {
        {{1.0f, 0.7f, 0.3f, 1.0f}, {1.0f, 0.45f, 0.15f, 0.85f}, {0.7f, 0.2f, 0.1f, 0.5f}, {0.4f, 0.1f, 0.1f, 0.0f}}};
    const float widths[RZMotionTrail::kKeys] = {0.3f, 0.24f, 0.14f, 0.04f};
    for (uint32_t key = 0; key < RZMotionTrail::kKeys; ++key)
        look.curves[RZMotionTrail::kCurveWidth][key][0] = widths[key];
    return look;
}

class GRTrailFrameTest : public RZModelTestT<RenderPassTest> {
protected:
    void SetUp() override
    {
        RZModelTestT<RenderPassTest>::SetUp();
        gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, kClearColour);
        AddCamera(SCREEN_TOP);
    }

    void TearDown() override
    {
        if (mSlot >= 0)
            gpMotionTrailMgrPtr->DestroyGLTrail(mSlot);
        RZModelTestT<RenderPassTest>::TearDown();
    }

    int mSlot = -1;
};

TEST_F(GRTrailFrameTest, ASwingingPointLeavesTheApprovedRibbon)
{
    ASSERT_TRUE(LoadLibrary(kChunkMotionTrailLibrary, {MotionTrailRecord(kTrailName, Look())}));
    RZMotionTrail* type = Find<RZMotionTrail>(CM_RESOURCE_MOTION_TRAIL, kTrailName);
    ASSERT_NE(type, nullptr);
    mSlot = gpMotionTrailMgrPtr->CreateNewGLTrail(type->GetHandle(), 0.0f);
    ASSERT_GE(mSlot, 0);
    GRMotionTrail* trail = gpMotionTrailMgrPtr->GetGLTrail(mSlot);
    ASSERT_NE(trail, nullptr);
    // Swung round the middle of the view, starting at the top.
    for (int frame = 0; frame < kSwingFrames; ++frame) {
        const float angle = kTau * kTurnShare * float(frame) / float(kSwingFrames);
        trail->AddGLPosition(BUVector3(kRadius * std::sin(angle), kRadius * std::cos(angle), kDepth));
        gpMotionTrailMgrPtr->Update(kStep);
    }
    ASSERT_GE(trail->GetSystem().GetFrames().GetLiveCount(), 2u);

    const PngPicture actual = framepicture::Render(Root() + "/frames");
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    framepicture::ExpectApproved(actual, "TrailSwingFrame.png");
}

} // namespace

} // namespace GRTrailFrameTest_cpp
