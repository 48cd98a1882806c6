#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Objects/NumPad_MiniGame.h"
#include "MiniGameKindsWorld.h"

namespace NumPadMiniGameTest_cpp {

constexpr uint32_t kRootName = 0x9A180001u;
constexpr uint32_t kFrameName = 0x9A180002u;
constexpr uint32_t kDisplayName = 0x9A180003u;
constexpr uint32_t kInstructionName = 0x9A180004u;
constexpr uint32_t kKeyBase = 0x9A181000u;
constexpr uint32_t kGameName = 0x9A183000u;
constexpr uint32_t kInputMenuBack = 15;
// One flash and its gap: eight frames of 1/16 s.
constexpr float kFlashTime = 0.25f;
constexpr float kFlashGap = 0.25f;
constexpr int kFramesPerFlash = 8;
const std::string kBlankText(10, ' ');

class NumPadMiniGameTest : public MiniGameKindsWorld {
protected:
    void SetUp() override
    {
        MiniGameKindsWorld::SetUp();
        for (uint32_t name : {kRootName, kFrameName, kInstructionName})
            Window(name);
        Window(kDisplayName, WindowOf(kFrameName));
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < NumPad_MiniGame::kKeyCount; ++i) {
            keys.push_back(kKeyBase + i);
            Recorder("key" + std::to_string(i), kKeyBase + i);
        }
        MiniGameRecord params(44);
        params.Word(12, kRootName).Array(16, keys).Word(20, kDisplayName);
        params.Word(28, kInstructionName).Float(32, 0.5f).Float(36, 0.5f).Word(40, 0x9A184000u);
        Block(NumPad_MiniGame::kBlockName, 0, params.Done());
        ActionRecorders({"success", "reset", "quit", "prepare", "complete", "wrong"});
        mStarter = Recorder("starter", 0x9A185000u);
    }

    // A pad with the code, started and run to its first sequence.
    GOGameObj* MakePad(const std::vector<uint32_t>& code, float idleTimeout)
    {
        MiniGameRecord timing(40);
        timing.Float(12, kFlashTime).Float(16, 1.0f).Float(20, 0.5f).Float(24, 0.0f).Float(28, 1.0f);
        timing.Float(32, idleTimeout).Float(36, kFlashGap);
        Block(NumPad_MiniGame::kBlockName, 1, timing.Done());
        MiniGameRecord args(40);
        AllActions(args, NumPad_MiniGame::kArgOnSuccess, 6);
        args.Array(NumPad_MiniGame::kArgCode, code);
        mArgs = args.Done();
        GOGameObj* game = Make("NumPad_MiniGame", kGameName + static_cast<uint32_t>(mObjects.size()), &mArgs);
        Begin(game, mStarter);
        EXPECT_TRUE(RunToState(game, NumPad_MiniGame::STATE_SHOWSEQUENCE));
        mTrace.clear();
        return game;
    }
    // Frames until the pad waits for keys.
    void RunToKeys(GOGameObj* game) { ASSERT_TRUE(RunToState(game, MiniGame::STATE_ACTIVE)); }
    void Type(GOGameObj* game, const std::vector<unsigned int>& digits)
    {
        for (unsigned int digit : digits)
            TouchCode(game, digit);
    }
    // The keys flashed in each frame from now on, by frame number (the
    // first frame run is 1).
    std::map<int, std::string> FlashesOver(int frames)
    {
        std::map<int, std::string> flashes;
        for (int frame = 1; frame <= frames; ++frame) {
            const size_t before = mTrace.size();
            Step();
            for (size_t i = before; i < mTrace.size(); ++i)
                if (mTrace[i].find(Hex(NumPad_MiniGame::kMsgFlash)) != std::string::npos)
                    flashes[frame] += mTrace[i].substr(0, mTrace[i].find(' '));
        }
        return flashes;
    }
    BXVector4 FrameColour() { return ::HUD(kFrameName).GetColor(); }
    NumPad_MiniGame& Pad(GOGameObj* game) { return Get<NumPad_MiniGame>(game); }

    GOGameObj* mStarter = nullptr;
    std::vector<uint32_t> mArgs;
};

// The state began one frame ago: each key flashes one flash and gap after
// the last, and the keys open one step after the last flash.
TEST_F(NumPadMiniGameTest, SequenceFlashesThenTheRightCodeWins)
{
    GOGameObj* game = MakePad({3, 1, 4}, 0.0f);
    const std::map<int, std::string> expected = {
        {kFramesPerFlash - 1, "key3"}, {2 * kFramesPerFlash - 1, "key1"}, {3 * kFramesPerFlash - 1, "key4"}};
    EXPECT_EQ(FlashesOver(4 * kFramesPerFlash - 1), expected);
    // Red 1.0, green 0.5 (127.5 cut to 127), blue 0, alpha 1.0.
    EXPECT_EQ(Pad(game).GetFlashColour(), 0xFF007FFFu);
    // Keys are not taken while the sequence is shown.
    TouchCode(game, 3);
    EXPECT_EQ(Pad(game).GetTyped(), 0);
    Step();
    ASSERT_EQ(StateOf(game), MiniGame::STATE_ACTIVE);

    TouchCode(game, 3);
    EXPECT_EQ(TextOf(kDisplayName), "3");
    Type(game, {1, 4});
    EXPECT_EQ(TextOf(kDisplayName), "314");
    EXPECT_EQ(FrameColour(), RGBA(0, 128, 0, 255).ToVector4());
    EXPECT_EQ(Fired("complete"), 1u);
    Step();
    EXPECT_EQ(StateOf(game), MiniGame::STATE_SUCCESS);
    FireTimer(game, NumPad_MiniGame::kTimerSuccess);
    EXPECT_EQ(Fired("success"), 1u);
    EXPECT_EQ(TextOf(kDisplayName), kBlankText);
    Frames(60);
    EXPECT_EQ(Count("starter " + Hex(MiniGame::kMsgWon)), 1u);
    EXPECT_EQ(Count("key9 " + Hex(MiniGame::kMsgButtonsOff)), 1u);
}

// A wrong digit does not stop the typing; the verdict comes with the last
// digit, and a second later the sequence is shown again.
TEST_F(NumPadMiniGameTest, WrongCodeTurnsRedAndShowsTheSequenceAgain)
{
    GOGameObj* game = MakePad({3, 1}, 0.0f);
    RunToKeys(game);
    TouchCode(game, 1);
    EXPECT_FALSE(Pad(game).IsCorrect());
    EXPECT_EQ(Fired("wrong"), 0u);
    TouchCode(game, 1);
    EXPECT_EQ(TextOf(kDisplayName), "11");
    EXPECT_EQ(FrameColour(), RGBA(255, 0, 0, 255).ToVector4());
    EXPECT_EQ(Fired("wrong"), 1u);
    Step();
    EXPECT_GE(StateOf(game), NumPad_MiniGame::NUMPAD_STATE_COUNT);
    TouchCode(game, 3);
    EXPECT_EQ(Pad(game).GetTyped(), 2);
    FireTimer(game, NumPad_MiniGame::kTimerWrong);
    EXPECT_EQ(Fired("reset"), 1u);
    EXPECT_EQ(TextOf(kDisplayName), kBlankText);
    EXPECT_EQ(FrameColour(), RGBA(0, 0, 0, 255).ToVector4());
    Step();
    EXPECT_EQ(StateOf(game), NumPad_MiniGame::STATE_SHOWSEQUENCE);
    // The frame that entered the state counted too.
    const std::map<int, std::string> again = {{kFramesPerFlash - 1, "key3"}, {2 * kFramesPerFlash - 1, "key1"}};
    EXPECT_EQ(FlashesOver(2 * kFramesPerFlash), again);
}

TEST_F(NumPadMiniGameTest, IdleTimeShowsTheSequenceAgainUnlessZero)
{
    // One second without a key; a key press restarts the wait.
    GOGameObj* game = MakePad({3, 1}, 1.0f);
    RunToKeys(game);
    Frames(12);
    TouchCode(game, 3);
    Frames(15);
    EXPECT_EQ(StateOf(game), MiniGame::STATE_ACTIVE);
    Frames(2);
    EXPECT_EQ(StateOf(game), NumPad_MiniGame::STATE_SHOWSEQUENCE);

    GOGameObj* patient = MakePad({3, 1}, 0.0f);
    RunToKeys(patient);
    Frames(200);
    EXPECT_EQ(StateOf(patient), MiniGame::STATE_ACTIVE);
}

// The display holds ten digits: a longer code is cut to ten, a code of
// none takes no keys, and a digit with no key flashes nothing and is never
// typed right.
TEST_F(NumPadMiniGameTest, CodesOfEveryLength)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> code;
        std::vector<unsigned int> typed;
        std::string text;
        bool won;
    };
    const Case cases[] = {
        {"ten digits", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0123456789", true},
        {"twelve digits", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1}, "9876543210", true},
        {"no digit", {}, {1, 2}, kBlankText, false},
        {"digit without a key", {12, 1}, {12, 1}, "11", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GOGameObj* game = MakePad(test.code, 0.0f);
        RunToKeys(game);
        Type(game, test.typed);
        EXPECT_EQ(TextOf(kDisplayName), test.text);
        EXPECT_LE(Pad(game).GetTyped(), NumPad_MiniGame::kMaxDigits);
        EXPECT_EQ(Fired("complete"), test.won ? 1u : 0u);
        EXPECT_EQ(Count("key1 " + Hex(NumPad_MiniGame::kMsgFlash)) + Count("key2 " + Hex(NumPad_MiniGame::kMsgFlash)) >
                      0,
                  !test.code.empty());
        mTrace.clear();
    }
}

TEST_F(NumPadMiniGameTest, MenuBackQuitsEvenWithoutACode)
{
    GOGameObj* game = MakePad({}, 0.0f);
    RunToKeys(game);
    Press(kInputMenuBack);
    EXPECT_EQ(Fired("quit"), 1u);
    Frames(5);
    EXPECT_EQ(Count("starter " + Hex(MiniGame::kMsgLost)), 1u);
}

} // namespace NumPadMiniGameTest_cpp
