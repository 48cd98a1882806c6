/*
 * Drives a Circle_MiniGame through the shared mini-game world and checks where its windows are
 * put, how the circle grows and which touch wins. SetUp creates the windows, the two parameter
 * blocks and the argument record before the game itself is made from them. Each test then calls
 * Begin with the starter object and advances frame by frame. Results are read back from the
 * windows, the game's state and the recorders, which count the actions and messages that reach
 * them.
 */
#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Objects/Circle_MiniGame.h"
#include "MiniGameKindsWorld.h"

namespace CircleMiniGameTest_cpp {

constexpr uint32_t kRootName = 0x9A190001u;
constexpr uint32_t kFrameName = 0x9A190002u;
constexpr uint32_t kCircleName = 0x9A190003u;
constexpr uint32_t kInstructionName = 0x9A190004u;
constexpr uint32_t kPlacementName = 0x9A190005u;
constexpr uint32_t kHolderName = 0x9A190006u;
constexpr uint32_t kButtonName = 0x9A191000u;
constexpr uint32_t kGameName = 0x9A193000u;
constexpr float kGrowDuration = 1.0f;
constexpr float kGrowDelay = 0.5f;
// The circle needs 0.5 s of delay plus 1.0 s of growth before it is at full size. A quarter has an
// exact float value, so the tests can compare it with EXPECT_EQ.
constexpr float kStartSize = 0.25f;

class CircleMiniGameTest : public MiniGameKindsWorld {
protected:
    void SetUp() override
    {
        MiniGameKindsWorld::SetUp();
        for (uint32_t name : {kRootName, kFrameName, kCircleName, kInstructionName, kHolderName})
            Window(name);
        // The holder must already exist here, because the placement window is created as its
        // child; the frame is later expected under that same holder.
        Window(kPlacementName, WindowOf(kHolderName));
        ::HUD(kPlacementName).SetSizeAndPos(BURect(0.2f, 0.3f, 0.4f, 0.5f));
        Recorder("button", kButtonName);
        MiniGameRecord params(44);
        params.Word(12, kRootName).Array(16, {kButtonName});
        params.Word(28, kInstructionName).Float(32, 0.5f).Float(36, 0.5f).Word(40, 0x9A194000u);
        Block(Circle_MiniGame::kBlockName, 0, params.Done());
        Block(Circle_MiniGame::kBlockName, 1, MiniGameRecord(20).Word(12, kFrameName).Word(16, kCircleName).Done());
        // The four names follow the order of the four action lists that AllActions writes from
        // kArgOnSuccess on.
        ActionRecorders({"success", "timer1", "unused", "prepare"});
        mStarter = Recorder("starter", 0x9A195000u);
        MiniGameRecord args(56);
        AllActions(args, Circle_MiniGame::kArgOnSuccess, 4);
        args.Word(Circle_MiniGame::kArgPlacementWindow, kPlacementName)
            .Float(Circle_MiniGame::kArgGrowDuration, kGrowDuration)
            .Float(Circle_MiniGame::kArgStartSize, kStartSize)
            .Float(Circle_MiniGame::kArgGrowDelay, kGrowDelay);
        // Kept in a member because the game is made from a pointer to it.
        mArgs = args.Done();
        mGame = Make("Circle_MiniGame", kGameName, &mArgs);
    }

    BXVector2 CircleSize() { return ::HUD(kCircleName).GetSize(); }
    Circle_MiniGame& Game() { return Get<Circle_MiniGame>(mGame); }

    GOGameObj* mStarter = nullptr;
    GOGameObj* mGame = nullptr;
    std::vector<uint32_t> mArgs;
};

TEST_F(CircleMiniGameTest, PrepareCentresTheCircleOnThePlacement)
{
    Begin(mGame, mStarter);
    EXPECT_EQ(Fired("prepare"), 1u);
    EXPECT_EQ(ParentOf(kFrameName), WindowOf(kHolderName));
    const BURect frame = ::HUD(kFrameName).GetSizeAndPos();
    EXPECT_EQ(frame.mX, 0.2f);
    EXPECT_EQ(frame.mY, 0.3f);
    EXPECT_EQ(frame.mWidth, 0.4f);
    EXPECT_EQ(frame.mHeight, 0.5f);
    EXPECT_EQ(ParentOf(kCircleName), WindowOf(kFrameName));
    const BURect circle = ::HUD(kCircleName).GetSizeAndPos();
    // Position and size are fractions of the parent frame, so centring a circle of 0.25 leaves (1
    // - 0.25) / 2 = 0.375 on either side.
    EXPECT_EQ(circle.mX, 0.375f);
    EXPECT_EQ(circle.mY, 0.375f);
    EXPECT_EQ(circle.mWidth, kStartSize);
}

// The circle waits its delay, grows for its duration, and only a touch at
// full size starts the second that wins; the success panel is skipped.
TEST_F(CircleMiniGameTest, TouchAtFullSizeWinsASecondLater)
{
    Begin(mGame, mStarter);
    ASSERT_TRUE(RunToState(mGame, MiniGame::STATE_ACTIVE));
    EXPECT_EQ(Count("button " + Hex(MiniGame::kMsgButtonsOn)), 1u);
    EXPECT_TRUE(Visible(kCircleName));
    // Lands between the end of the delay and full size, as the two bounds below confirm.
    Frames(12);
    const BXVector2 growing = CircleSize();
    EXPECT_GT(growing.x, kStartSize);
    EXPECT_LT(growing.x, 1.0f);
    // A touch while the circle still grows starts no timer, and the next frame shows that it does
    // not stop the growth either.
    TouchCode(mGame, 7);
    EXPECT_FALSE(Game().IsTimerRunning());
    Step();
    EXPECT_GT(CircleSize().x, growing.x);
    Frames(16);
    EXPECT_EQ(CircleSize().x, 1.0f);
    EXPECT_EQ(CircleSize().y, 1.0f);
    // The same centring at full size gives (1 - 1) / 2 = 0.
    EXPECT_EQ(::HUD(kCircleName).GetPos().x, 0.0f);
    // Any code counts.
    TouchCode(mGame, 123);
    EXPECT_TRUE(Game().IsTimerRunning());
    // Another touch while the timer runs must not add a second win; the success count below stays
    // at one.
    TouchCode(mGame, 1);
    FireTimer(mGame, Circle_MiniGame::kTimerSuccess);
    EXPECT_EQ(Fired("success"), 1u);
    EXPECT_FALSE(Game().IsTimerRunning());
    std::vector<uint32_t> states;
    // The state is sampled after each frame, since a success state that lasted a single frame
    // would be missed by one check at the end.
    for (int i = 0; i < 5; ++i) {
        Step();
        states.push_back(StateOf(mGame));
    }
    EXPECT_EQ(std::count(states.begin(), states.end(), MiniGame::STATE_SUCCESS), 0);
    EXPECT_EQ(Count("starter " + Hex(MiniGame::kMsgWon)), 1u);
    EXPECT_FALSE(Visible(kCircleName));
    EXPECT_EQ(Count("button " + Hex(MiniGame::kMsgButtonsOff)), 1u);
}

// A timer message with no timer running changes nothing.
TEST_F(CircleMiniGameTest, TimerMessagesWithoutATimerAreIgnored)
{
    Begin(mGame, mStarter);
    ASSERT_TRUE(RunToState(mGame, MiniGame::STATE_ACTIVE));
    FireTimer(mGame, Circle_MiniGame::kTimerSuccess);
    FireTimer(mGame, Circle_MiniGame::kTimerOne);
    EXPECT_EQ(Fired("success") + Fired("timer1"), 0u);
    // One more frame would expose a state change that the ignored messages had left pending.
    Step();
    EXPECT_EQ(StateOf(mGame), MiniGame::STATE_ACTIVE);
}

} // namespace CircleMiniGameTest_cpp
