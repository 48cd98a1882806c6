// The hero level's pad: pad 0's stick (with its own signs), A, X, R and L become
// the logic inputs the hero reads, its +Control Pad the camera stick's; a frame
// without room for them or without a pad leaves the logic inputs as they are.
#include <array>

#include <gtest/gtest.h>

#include "Engine/Input/3ds/INInputMgrImp.h"
#include "Engine/Input/INInputMgrBase.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Sample/SampleHeroPad.h"

namespace SampleHeroPadTest_cpp {

namespace {

constexpr float kUntouched = -7.0f;

struct Frame {
    std::array<float, INInputMgrBase::kPadValueCount> pad{};
    std::array<float, SampleHeroPad::kInputCount> logic{};
    float* pads[1] = {pad.data()};
    INInputMsgData message;

    Frame()
    {
        logic.fill(kUntouched);
        pad[INInputMgrImp::kSlotStickX] = 0.25f;
        pad[INInputMgrImp::kSlotStickY] = -1.0f;
        pad[INInputMgrImp::kSlotA] = 1.0f;
        pad[INInputMgrImp::kSlotX] = 0.5f;
        pad[INInputMgrImp::kSlotR] = 0.75f;
        pad[INInputMgrImp::kSlotL] = 0.125f;
        pad[INInputMgrImp::kSlotDPadX] = -1.0f;
        pad[INInputMgrImp::kSlotDPadY] = 1.0f;
        pad[INInputMgrImp::kSlotB] = 0.375f;
        pad[INInputMgrImp::kSlotStart] = 1.0f;
        message.mppPadValues = pads;
        message.mpLogicInputs = logic.data();
        message.muiLogicInputCount = SampleHeroPad::kInputCount;
    }
};

TEST(SampleHeroPadTest, StickJumpInteractionSwingAndRushBecomeTheHerosLogicInputs)
{
    Frame frame;
    SampleHeroPad::FillLogicInputs(frame.message);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputMoveX], 0.25f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputMoveY], -1.0f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputJump], 1.0f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputInteract], 0.5f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputWebSwing], 0.75f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputWebRush], 0.125f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputCameraX], -1.0f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputCameraY], 1.0f);
}

// The pause screens read the menu inputs: the +Control Pad moves, A
// chooses, B goes back (and cancels), START pauses.
TEST(SampleHeroPadTest, PadButtonsBecomeTheMenuInputs)
{
    Frame frame;
    SampleHeroPad::FillLogicInputs(frame.message);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuX], -1.0f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuY], 1.0f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuSelect], 1.0f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuBack], 0.375f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuCancel], 0.375f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuStart], 1.0f);
}

TEST(SampleHeroPadTest, TooFewLogicInputsOrNoPadLeaveThemAlone)
{
    Frame few;
    few.message.muiLogicInputCount = SampleHeroPad::kInputCameraY;
    SampleHeroPad::FillLogicInputs(few.message);
    Frame none;
    none.pads[0] = nullptr;
    SampleHeroPad::FillLogicInputs(none.message);
    for (const Frame* frame : {&few, &none})
        for (const float value : frame->logic)
            EXPECT_EQ(value, kUntouched);
}

} // namespace

} // namespace SampleHeroPadTest_cpp
