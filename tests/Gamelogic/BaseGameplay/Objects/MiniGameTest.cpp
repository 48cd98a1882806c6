/*
 * Drives a minimal mini-game kind through its whole life in a simulated front-end world and checks
 * states, window alphas, messages, pause flags and input masks. The fixture builds the game,
 * windows and recorder objects, sends begin and touch messages, and advances time in fixed steps
 * of 1/16 s. What the recorders receive lands in mTrace; Run turns it, together with state
 * changes, into a time-stamped list. The game under test supplies only a waiting play state,
 * durations and window names, so fading, pausing and reporting come from the base class. A test
 * has to begin the game and step it to the play state before a touch has any effect.
 */
#include <gtest/gtest.h>

#include "../../FrontScreen/FrontEndWorld.h"
#include "Gamelogic/BaseGameplay/Objects/MiniGame.h"
#include "Gamelogic/Common/HUD/SubtitleManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"

namespace MiniGameTest_cpp {

// The simplest kind: its play state waits for a touch input, 1 wins and 2
// loses; a win shows the success panel first.
class TestMiniGame : public MiniGame {
public:
    static constexpr uint32_t kRootName = 0x3A6E0001u;
    static constexpr uint32_t kInstructionName = 0x3A6E0002u;
    static constexpr uint32_t kUpperName = 0x3A6E0003u;
    static constexpr uint32_t kSuccessName = 0x3A6E0004u;
    static constexpr StringHandle kInstructionText = 0x3A6E0005u;
    static constexpr unsigned int kWinCode = 1;
    static constexpr unsigned int kLoseCode = 2;
    static constexpr float kDisplayTime = 3.0f;
    static constexpr float kFadeoutTime = 1.0f;

    explicit TestMiniGame(const BaseArgs* args) : MiniGame(STATE_COUNT, args)
    {
        // With no handlers the play state does nothing by itself; the game stays there until
        // HandleInput asks for another state.
        SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   BaseObjectStateEntry::kNoParent);
    }

    void Init() override
    {
        MiniGame::Init();
        mRoot.Init(kRootName);
        mUpperWindow.Init(kUpperName);
        mSuccessWindow.Init(kSuccessName);
    }
    // Runs when the instructions are over, not when the begin message arrives. The play state is
    // only requested here and becomes current in the following frame, hence 4.5 s against 4.5625 s
    // in the timing test.
    void BeginMiniGame() override
    {
        MiniGame::BeginMiniGame();
        SetNextState(STATE_ACTIVE, kExecutingSlot);
    }
    void HandleInput(unsigned int code) override
    {
        // Touches that arrive during the fades, the instructions or the success panel are dropped,
        // so they can't change a result that is already decided.
        if (GetCurrentState(0) != STATE_ACTIVE)
            return;
        // Anything other than kWinCode counts as a loss, not just kLoseCode.
        mbSucceeded = code == kWinCode;
        // A win passes through the success panel, while a loss goes straight to the fade-out. That
        // is why tests of a lost game need only two frames after the touch.
        SetNextState(mbSucceeded ? STATE_SUCCESS : STATE_FADEOUT, kExecutingSlot);
    }
    float GetInstructionDisplayTime() override { return kDisplayTime; }
    float GetInstructionFadeoutTime() override { return kFadeoutTime; }
    float GetSuccessActiveTime() override { return kSuccessActiveTime; }
    HUDWndHandle GetInstructionHUD() override { return gpAPIHUD->FindHUDWndFromCRC(kInstructionName); }
    StringHandle GetInstructionText() override { return kInstructionText; }
};

// Owns one game and two possible starters, whose recorded messages show who got the result. Run,
// RunUntil and Play follow mGame only; a test that makes another game has to step it itself.
class MiniGameTest : public FrontEndWorld {
protected:
    static constexpr uint32_t kGameName = 0x3A6E0000u;
    // A step that adds up exactly.
    static constexpr float kStep = 1.0f / 16.0f;

    void SetUp() override
    {
        FrontEndWorld::SetUp();
        // The class has to be registered before Make can build it by name below.
        TestLogicClasses::Add("TestMiniGame", &GLInstanciate<TestMiniGame>);
        for (uint32_t name : {TestMiniGame::kRootName, TestMiniGame::kInstructionName, TestMiniGame::kUpperName,
                              TestMiniGame::kSuccessName})
            Window(name);
        mStarter = Recorder("starter", 0x57A27E00u);
        mOther = Recorder("other", 0x57A27E01u);
        // Takes the subtitle manager's name, so that what the game sends to the manager shows up
        // in the trace as "subtitles" lines.
        Recorder("subtitles", MiniGame::kSubtitleManagerName);
        mfDelta = kStep;
        mGame = Make("TestMiniGame", kGameName);
        GameManager::smbSubtitles = true;
        // Drops whatever was recorded while the world was built, since some tests count lines or
        // compare the whole trace.
        mTrace.clear();
    }
    void TearDown() override
    {
        // The option is static and would otherwise carry over into the next test.
        GameManager::smbSubtitles = false;
        FrontEndWorld::TearDown();
    }

    TestMiniGame& Game() { return Get<TestMiniGame>(mGame); }
    // With a starter the payload names who gets the result; without one the sender does.
    uint32_t Begin(GOGameObj* from, GameObjHandle* starter = nullptr)
    {
        return SendFrom(from, mGame, MiniGame::kMsgBeginMiniGame, starter);
    }
    // The payload points at the parameter, which lives only as long as this call, so the message
    // has to be handled before SendFrom returns.
    void Touch(unsigned int code) { SendFrom(nullptr, mGame, MiniGame::kMsgInput, &code); }

    static std::string StateName(uint32_t state)
    {
        // Indexed by state number, so the order must match the state enumeration. kNoState lies
        // outside the range and gives "none".
        static const char* const names[] = {"FadeIn", "Instructions", "Success", "FadeOut", "Play"};
        return state < MiniGame::STATE_COUNT ? names[state] : "none";
    }
    // Runs the frames, noting at which time each state is entered and each
    // result is sent.
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Remembers where this step's lines begin, so messages sent between two runs are not
            // stamped as results of a frame.
            const size_t traced = mTrace.size();
            Step();
            // 1/16 is a power of two, so the sum carries no rounding error: 73 steps give exactly
            // 4.5625, and the stamps can be compared as text.
            mfTime += kStep;
            // Sampled once, after the step. A state entered and left within the same step is not
            // noted, which is why the won game's timeline has no "FadeOut" entry.
            const uint32_t state = StateOf(mGame);
            if (state != muiLastState)
                mTimeline.push_back(Stamp() + StateName(state));
            muiLastState = state;
            for (size_t line = traced; line < mTrace.size(); ++line)
                if (mTrace[line].rfind("starter", 0) == 0)
                    mTimeline.push_back(Stamp() + mTrace[line]);
        }
    }
    // Frames until the state is current (at most the limit).
    void RunUntil(uint32_t state, int limit = 200)
    {
        for (int i = 0; i < limit && StateOf(mGame) != state; ++i)
            Run(1);
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_EQ(StateOf(mGame), state);
    }
    std::string Stamp() const
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%.4f ", mfTime);
        return text;
    }
    static unsigned int PauseFlags() { return GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MINIGAME); }
    // Played to the end: won by touch code 1, lost by 2.
    void Play(unsigned int code)
    {
        RunUntil(MiniGame::STATE_ACTIVE);
        Touch(code);
        // 60 frames are 3.75 s, enough for the 2 s success panel and the fade-out after it.
        Run(60);
    }

    GOGameObj* mGame = nullptr;
    GOGameObj* mStarter = nullptr;
    GOGameObj* mOther = nullptr;
    float mfTime = 0.0f;
    uint32_t muiLastState = BaseObject::kNoState;
    std::vector<std::string> mTimeline;
};

// Fade in over 0.5 s, instructions for 3 s then fading for 1 s, play, the
// success panel for 2 s, then the fade-out, which ends in its first frame.
// Each time is the end of the frame that entered the state.
TEST_F(MiniGameTest, TimingOfAWonGame)
{
    Begin(mStarter);
    Run(8);
    EXPECT_EQ(AlphaOf(TestMiniGame::kRootName), 1.0f);
    EXPECT_NEAR(AlphaOf(TestMiniGame::kUpperName), 1.0f, 1e-6f);
    RunUntil(MiniGame::STATE_ACTIVE);
    Touch(TestMiniGame::kWinCode);
    // The game ends in the 33rd of these frames (4.5625 + 33/16 = 6.6250); the rest would reveal a
    // second result or a late state change.
    Run(40);
    const std::vector<std::string> expected = {
        "0.0625 FadeIn",
        // The alpha reached 1 at 0.5 s, in the eighth frame.
        "0.5625 Instructions",
        // BeginMiniGame at 4.5 s, 4 s after the fade-in ended.
        "4.5625 Play",
        "4.6250 Success",
        // 2 s later the fade-out is entered; it ends in its first frame.
        "6.6250 none",
        "6.6250 starter won",
    };
    std::vector<std::string> timeline;
    for (std::string line : mTimeline) {
        const size_t at = line.find(Hex(MiniGame::kMsgWon));
        // The eight characters are the hex digits of the message id, swapped for a word to keep
        // the expected list readable.
        if (at != std::string::npos)
            line.replace(at, 8, "won");
        timeline.push_back(line);
    }
    EXPECT_EQ(timeline, expected);
    EXPECT_FALSE(Visible(TestMiniGame::kRootName));
    EXPECT_FALSE(Visible(TestMiniGame::kInstructionName));
    EXPECT_TRUE(Game().IsWon());
    EXPECT_EQ(PauseFlags(), 0u);
}

TEST_F(MiniGameTest, FadeInStepsTheWindowsAndTheBackdrop)
{
    Begin(mStarter);
    Run(1);
    EXPECT_EQ(PauseFlags(), 1u);
    EXPECT_TRUE(Visible(TestMiniGame::kRootName));
    EXPECT_EQ(ParentOf(TestMiniGame::kInstructionName), WindowOf(TestMiniGame::kRootName));
    EXPECT_EQ(StringOf(TestMiniGame::kInstructionName), TestMiniGame::kInstructionText);
    // Four frames in all, counting the one that entered the state: 0.25 s of the 0.5 s fade give
    // alpha 0.5.
    Run(3);
    EXPECT_FLOAT_EQ(AlphaOf(TestMiniGame::kRootName), 0.5f);
    EXPECT_FLOAT_EQ(AlphaOf(TestMiniGame::kUpperName), 0.5f);
    EXPECT_EQ(ParentOf(TestMiniGame::kUpperName), HUD::kUpperRoot);
    // The instructions fade out only after their display time.
    RunUntil(MiniGame::STATE_INSTRUCTIONS);
    // The entering frame counts here too, so 47 more make 48 frames, exactly the 3 s display time.
    // The next 8 are half of the 1 s fade-out.
    Run(47);
    EXPECT_FLOAT_EQ(AlphaOf(TestMiniGame::kInstructionName), 1.0f);
    Run(8);
    EXPECT_FLOAT_EQ(AlphaOf(TestMiniGame::kInstructionName), 0.5f);
}

TEST_F(MiniGameTest, PlayHoldsTheMenuInputsAndHidesTheSubtitles)
{
    // Taken before the start, so the check at the end shows that the game removed its own mask and
    // nothing else.
    const uint32_t masks = GameStateManager::smInputMask.GetCount();
    Begin(mStarter);
    RunUntil(MiniGame::STATE_ACTIVE);
    const GameStateManager::InputMask& stack = GameStateManager::smInputMask;
    EXPECT_EQ(stack.GetValue(stack.GetTopKey(), 0), MiniGame::kInputMask);
    const std::vector<std::string> expected = {"buttons clear", "buttons add 21", "subtitles 2c592774"};
    // The total rules out extra lines, since the loop below only proves that the expected ones are
    // present.
    EXPECT_EQ(Lines("buttons").size() + Lines("subtitles").size(), expected.size());
    for (const std::string& line : expected)
        EXPECT_TRUE(Has(line)) << line;
    // The same subtitle line is expected again at the end, so the first one must go or it would
    // satisfy the later check.
    mTrace.clear();
    Touch(TestMiniGame::kLoseCode);
    Run(2);
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), masks);
    EXPECT_TRUE(Has("starter " + Hex(MiniGame::kMsgLost)));
    EXPECT_TRUE(Has("subtitles 2c592774"));
}

TEST_F(MiniGameTest, PauseFlagIsGivenBackOnEveryEnd)
{
    struct Case {
        const char* name;
        unsigned int code; // 0: destroyed while playing
        bool won;
    };
    const uint32_t masks = GameStateManager::smInputMask.GetCount();
    for (const Case& test : {Case{"won", TestMiniGame::kWinCode, true}, Case{"lost", TestMiniGame::kLoseCode, false},
                             Case{"destroyed", 0, false}}) {
        // Each case gets a fresh game under its own name, because a game that was won answers
        // later starts without running.
        GOGameObj* game = Make("TestMiniGame", kGameName + 1 + test.code);
        SendFrom(mStarter, game, MiniGame::kMsgBeginMiniGame);
        for (int i = 0; i < 100 && StateOf(game) != MiniGame::STATE_ACTIVE; ++i)
            Step();
        ASSERT_EQ(StateOf(game), MiniGame::STATE_ACTIVE) << test.name;
        EXPECT_EQ(PauseFlags(), 1u) << test.name;
        if (test.code != 0) {
            SendFrom(nullptr, game, MiniGame::kMsgInput, const_cast<unsigned int*>(&test.code));
            for (int i = 0; i < 60; ++i)
                Step();
            EXPECT_EQ(Get<TestMiniGame>(game).IsWon(), test.won) << test.name;
        } else {
            // Taken out of the list first, so that the fixture keeps no pointer to an object that
            // is about to be destroyed.
            mObjects.erase(std::find(mObjects.begin(), mObjects.end(), game));
            game->Kill();
            // Carries out the kill now; the checks below follow without another frame.
            mGameObjMgr->ProcessKillRequests(false);
        }
        EXPECT_EQ(PauseFlags(), 0u) << test.name;
        EXPECT_EQ(GameStateManager::smInputMask.GetCount(), masks) << test.name;
    }
}

// Won once, every later start answers at once, to whoever asked this time.
TEST_F(MiniGameTest, WonGameAnswersTheNewStarterAtOnce)
{
    Begin(mStarter);
    Play(TestMiniGame::kWinCode);
    ASSERT_TRUE(Game().IsWon());
    mTrace.clear();
    Begin(mOther);
    const std::vector<std::string> toOther = {"TestMiniGame " + Hex(MiniGame::kMsgBeginMiniGame),
                                              "other " + Hex(MiniGame::kMsgWon)};
    // Compares the whole trace without a step in between: the answer is sent while the begin
    // message is being handled, and nothing else is recorded.
    EXPECT_EQ(mTrace, toOther);
    GameObjHandle starter = mStarter->GetHandle();
    mTrace.clear();
    Begin(mOther, &starter);
    const std::vector<std::string> toStarter = {"TestMiniGame " + Hex(MiniGame::kMsgBeginMiniGame),
                                                "starter " + Hex(MiniGame::kMsgWon)};
    EXPECT_EQ(mTrace, toStarter);
    // One more frame would bring up a state requested by the two starts; none may appear.
    Run(1);
    EXPECT_EQ(StateOf(mGame), BaseObject::kNoState);
    EXPECT_EQ(PauseFlags(), 0u);
}

// A second start while the game runs is ignored: one pause flag, and the
// result goes to the first starter.
TEST_F(MiniGameTest, StartWhileRunningIsIgnored)
{
    Begin(mStarter);
    // The first frame enters the fade-in, so the second start meets a game that is already
    // running.
    Run(3);
    Begin(mOther);
    Run(1);
    EXPECT_EQ(PauseFlags(), 1u);
    EXPECT_EQ(Game().GetStarter(), mStarter->GetHandle());
    Play(TestMiniGame::kLoseCode);
    EXPECT_TRUE(Has("starter " + Hex(MiniGame::kMsgLost)));
    EXPECT_FALSE(Has("other " + Hex(MiniGame::kMsgLost)));
    EXPECT_EQ(PauseFlags(), 0u);
}

// Without a payload the sender is the starter; with one, the payload is.
TEST_F(MiniGameTest, ResultGoesToTheStarter)
{
    GameObjHandle other = mOther->GetHandle();
    Begin(mStarter, &other);
    Play(TestMiniGame::kLoseCode);
    EXPECT_TRUE(Has("other " + Hex(MiniGame::kMsgLost)));
    EXPECT_FALSE(Has("starter " + Hex(MiniGame::kMsgLost)));
}

TEST_F(MiniGameTest, SubtitlesStayHiddenWhenTheOptionIsOff)
{
    GameManager::smbSubtitles = false;
    Begin(mStarter);
    RunUntil(MiniGame::STATE_ACTIVE);
    // Cleared after play has begun, so the last check covers only what is sent when the game ends.
    mTrace.clear();
    Touch(TestMiniGame::kLoseCode);
    Run(2);
    EXPECT_TRUE(Has("starter " + Hex(MiniGame::kMsgLost)));
    EXPECT_TRUE(Lines("subtitles").empty());
}

} // namespace MiniGameTest_cpp
