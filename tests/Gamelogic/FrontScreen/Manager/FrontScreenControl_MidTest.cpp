#include <gtest/gtest.h>

#include "../FrontEndWorld.h"

namespace FrontScreenControl_MidTest_cpp {

class FrontScreenControlTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        mStart = Recorder("title", Kit::kStartScreenName);
        mMenu = Recorder("menu", Kit::kMainMenuName);
    }

    GOGameObj* mStart = nullptr;
    GOGameObj* mMenu = nullptr;
};

// The title opens until the player has passed it; from then on the main
// menu opens directly, in stereo.
TEST_F(FrontScreenControlTest, GameStateChoosesTheFirstScreenAndStereo)
{
    struct Case {
        uint32_t state;
        const char* screen;
        bool stereo;
    };
    // The stereo flag also tells which screen is expected: it is true just for state 2, so the
    // handle check below picks the menu there and the title for states 0 and 1.
    for (const Case& c : {Case{0, "title", false}, Case{1, "title", false}, Case{2, "menu", true}}) {
        SCOPED_TRACE(c.state);
        ResetStatics();
        MakeRecorders();
        mStart = Recorder("title", Kit::kStartScreenName);
        mMenu = Recorder("menu", Kit::kMainMenuName);
        muiGameState = c.state;
        mObjects.clear();
        GOGameObj* control = MakeControl();
        // Clearing after the control is made leaves only the lines of the following step, so the
        // count of one activation belongs to entering the active state.
        mTrace.clear();
        Step();
        EXPECT_EQ(Count(std::string(c.screen) + " ACTIVATE"), 1u);
        EXPECT_EQ(Has("stereo on"), c.stereo);
        EXPECT_EQ(Get<Control>(control).GetNextScreen(), c.stereo ? mMenu->GetHandle() : mStart->GetHandle());
    }
}

TEST_F(FrontScreenControlTest, EnterActiveRunsItsStepsInOrder)
{
    MakeControl();
    Step();
    // The whole trace is compared, so an extra, missing or swapped step fails. The game state is
    // asked for twice, once before the camera is set up and again after the title is activated.
    const std::vector<std::string> expected = {
        "post cheats cheats on",       "gamestate GETSTATE", "reset mem peak", "render camera",
        "hang camera on scene bone 7", "sound music",        "buttons clear",  "title ACTIVATE",
        "gamestate GETSTATE",          "gyro off",
    };
    EXPECT_EQ(mTrace, expected);
    EXPECT_FLOAT_EQ(mCameraValues["near"], 0.1f);
    EXPECT_FLOAT_EQ(mCameraValues["far"], 200.0f);
    // 0.785398 is pi / 4, a field of view of 45 degrees in radians.
    EXPECT_FLOAT_EQ(mCameraValues["fov"], 0.785398f);
    EXPECT_FLOAT_EQ(mCameraValues["mask"], 15.0f);
    EXPECT_TRUE(Visible(Control::kRootWindowName));
    EXPECT_TRUE(Visible(Control::kLowerBackdropWindowName));
    EXPECT_EQ(ParentOf(Control::kLowerBackdropWindowName), Kit::kLowerRoot);
    EXPECT_EQ(GameManager::smhMainLevelControl,
              GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, Control::kMainLevelControlName));
}

TEST_F(FrontScreenControlTest, ASecondActivationPushesNoSecondMask)
{
    GOGameObj* control = MakeControl();
    Step();
    const unsigned int key = Get<Control>(control).GetInputMaskKey();
    EXPECT_NE(key, Control::kNoMaskKey);
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 1u);
    Send(control, Kit::kMsgDeActivate, nullptr);
    Step();
    // The state is set by hand to enter active a second time on the same object. The key from the
    // first entry must survive the deactivation: a second push would raise the count to 2 and
    // change the key.
    Instance(control)->GetLogic()->SetNextState(Control::STATE_ACTIVE, 0);
    Step();
    EXPECT_EQ(Get<Control>(control).GetInputMaskKey(), key);
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 1u);
}

TEST_F(FrontScreenControlTest, DeactivateLeavesActive)
{
    GOGameObj* control = MakeControl();
    Step();
    mTrace.clear();
    Send(control, Kit::kMsgDeActivate, nullptr);
    Step();
    EXPECT_EQ(StateOf(control), BaseObject::kNoState);
    // Leaving undoes the first and the last step of the entry trace: cheats go off again and the
    // gyro comes back on.
    const std::vector<std::string> expected = {"post cheats cheats off", "gyro on"};
    EXPECT_EQ(mTrace, expected);
    EXPECT_FALSE(Visible(Control::kRootWindowName));
    EXPECT_FALSE(Visible(Control::kLowerBackdropWindowName));
}

TEST_F(FrontScreenControlTest, StartGameShowsTheTransitionAndSwapsLevels)
{
    GOGameObj* control = MakeControl();
    Step();
    mTrace.clear();
    uint32_t level = 12;
    Send(control, Control::kMsgStartGame, &level);
    // Between the request and the levels, the HUD manager asks entry 0 for its state and shows it.
    const size_t request = IndexOf("transition ADDTRANSITIONSCREEN hold 0.10 priority 4");
    const size_t shown = IndexOf("transition 3a28ebb0");
    EXPECT_LT(request, shown);
    EXPECT_LT(shown, IndexOf("load package 12"));
    EXPECT_LT(IndexOf("load package 12"), IndexOf("unload package 3"));
    // The chain of strict comparisons ends below the trace size, which proves that the four lines
    // are really in the trace and not just ordered by a not-found index.
    EXPECT_LT(IndexOf("unload package 3"), mTrace.size());
}

TEST_F(FrontScreenControlTest, DestructionRemovesTheMaskAndResetsPostEffects)
{
    GOGameObj* control = MakeControl();
    Step();
    ASSERT_EQ(GameStateManager::smInputMask.GetCount(), 1u);
    // Slot 0 is given the control's handle by hand, so that termination has an entry to clear.
    PostFXManager::smLenses[0].mhLense = control->GetHandle();
    Instance(control)->Terminate();
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 0u);
    EXPECT_EQ(PostFXManager::smLenses[0].mhLense, kNoGameObjHandle) << "every lens slot is freed";
}

TEST_F(FrontScreenControlTest, BackdropMessagesAndIgnoredOnesAreHandled)
{
    GOGameObj* control = MakeControl();
    Step();
    EXPECT_EQ(Send(control, Kit::kMsgHideBackdrop, nullptr), 1u);
    EXPECT_FALSE(Visible(Control::kRootWindowName));
    EXPECT_EQ(Send(control, Kit::kMsgShowBackdrop, nullptr), 1u);
    EXPECT_TRUE(Visible(Control::kRootWindowName));
    for (uint32_t id : Control::kIgnoredMessages)
        EXPECT_EQ(Send(control, id, nullptr), 1u);
    EXPECT_EQ(Action(control, Control::kActionConsumed), 1u);
}

TEST_F(FrontScreenControlTest, MissingMusicEventChangesNothingElse)
{
    // Without hooks the event goes to the audio layer, which finds no such event.
    AudioUtilStandIn::SetHooks(nullptr);
    MakeControl();
    Step();
    EXPECT_EQ(Count("title ACTIVATE"), 1u);
    EXPECT_TRUE(Has("gyro off"));
    // The hooks go back in because the fixture's other audio checks record through them. The
    // checks above are EXPECTs, which don't return early, so this line is reached even when one
    // fails.
    AudioUtilStandIn::SetHooks(this);
}

} // namespace FrontScreenControl_MidTest_cpp
