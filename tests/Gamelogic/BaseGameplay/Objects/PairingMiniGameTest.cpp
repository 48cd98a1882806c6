/*
 * Plays the two pairing mini games, the antenna board and the hostage picture, from touches to
 * their end, through the PairingMiniGame interface they share. SetUp puts up the windows, plugs,
 * button recorders and parameter blocks that the games look up by name, so it has to run before
 * MakeGame, which starts a game, steps it to its active state and empties the trace. The tests
 * then touch codes 1-8, fire the success or reset timer by hand, and compare the selection, the
 * connections, the plug positions and the recorded messages. Window positions and the random
 * generator are shared state that a game reads or changes.
 */
#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Objects/Antenna_MiniGame.h"
#include "Gamelogic/BaseGameplay/Objects/FreeHostage_MiniGame.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "MiniGameKindsWorld.h"

namespace PairingMiniGameTest_cpp {

constexpr uint32_t kRootName = 0x9A170001u;
constexpr uint32_t kBoardName = 0x9A170002u;
constexpr uint32_t kInstructionName = 0x9A170003u;
constexpr uint32_t kSpareName = 0x9A170004u;
constexpr uint32_t kPictureName = 0x9A170005u;
constexpr uint32_t kButtonBase = 0x9A171000u;
constexpr uint32_t kTexture = 0x9A172000u;
constexpr uint32_t kGameName = 0x9A173000u;
constexpr uint32_t kInputMenuBack = 15;

using PairList = std::vector<std::pair<uint32_t, uint32_t>>;

class PairingMiniGameTest : public MiniGameKindsWorld {
protected:
    void SetUp() override
    {
        MiniGameKindsWorld::SetUp();
        for (uint32_t name : {kRootName, kBoardName, kInstructionName, kSpareName, kPictureName,
                              Antenna_MiniGame::kSuccessWindowName, Antenna_MiniGame::kUpperWindowName,
                              Antenna_MiniGame::kBoardTextureWindowName, Antenna_MiniGame::kBlinkWindowName})
            Window(name);
        // Plugs 1-4 on the left, 5-8 on the right, each at its own height.
        for (uint32_t i = 0; i < Antenna_MiniGame::kPlugCount; ++i) {
            // For example plug 6 is i = 5, so it sits at x 0.8 and y 0.2, while plug 1 sits at
            // 0.1, 0.1. Plugs four apart share a height, so only pairs such as 1 and 6 show by
            // their height that a plug has moved.
            Window(Antenna_MiniGame::kPlugNames[i]);
            ::HUD(Antenna_MiniGame::kPlugNames[i]).SetPos(i < 4 ? 0.1f : 0.8f, 0.1f * static_cast<float>(i % 4 + 1));
        }
        // The recorders are numbered from 1 like the touch codes, the names from 0: "button8"
        // listens under kButtonBase + 7.
        std::vector<uint32_t> buttons;
        for (uint32_t i = 0; i < Antenna_MiniGame::kPlugCount; ++i) {
            buttons.push_back(kButtonBase + i);
            Recorder("button" + std::to_string(i + 1), kButtonBase + i);
        }
        // Both games read the same 44-byte layout. Only the word at +20 differs: the hostage block
        // gets the spare window there in place of the board.
        for (uint32_t block : {Antenna_MiniGame::kBlockName, FreeHostage_MiniGame::kBlockName}) {
            MiniGameRecord params(44);
            params.Word(12, kRootName).Array(16, buttons).Word(20, kBoardName).Word(24, kPictureName);
            if (block == FreeHostage_MiniGame::kBlockName)
                params.Word(20, kSpareName);
            params.Word(28, kInstructionName).Float(32, 0.5f).Float(36, 0.5f).Word(40, 0x9A174000u);
            Block(block, 0, params.Done());
        }
        // Six names for the six action lists that MakeGame fills from kArgOnSuccess on; Fired
        // counts by these names.
        ActionRecorders({"success", "reset", "quit", "prepare", "complete", "wrong"});
        mStarter = Recorder("starter", 0x9A175000u);
    }

    // Makes a game of the given class and returns it in its active state. The name grows with the
    // number of objects, so a test can make several games. The argument words are kept in mArgs
    // because Make takes their address and they must outlive this call.
    GOGameObj* MakeGame(const char* className, const PairList& pairs)
    {
        MiniGameRecord args(44);
        AllActions(args, PairingMiniGame::kArgOnSuccess, 6);
        args.Pairs(PairingMiniGame::kArgPairs, pairs).Word(PairingMiniGame::kArgTexture, kTexture);
        mArgs = args.Done();
        GOGameObj* game = Make(className, kGameName + static_cast<uint32_t>(mObjects.size()), &mArgs);
        Begin(game, mStarter);
        // EXPECT and not ASSERT, since a fatal assertion can only return from a void function.
        EXPECT_TRUE(RunToState(game, MiniGame::STATE_ACTIVE));
        // Drops what the start-up recorded, so that the counts in a test begin at zero for each
        // game.
        mTrace.clear();
        return game;
    }
    // Codes start at 1 and the name table at 0, so a code of 0 would read before the table.
    static BXVector2 PlugPos(uint32_t code) { return ::HUD(Antenna_MiniGame::kPlugNames[code - 1]).GetPos(); }
    static PairingMiniGame& Pairing(GOGameObj* game) { return Get<PairingMiniGame>(game); }

    GOGameObj* mStarter = nullptr;
    std::vector<uint32_t> mArgs;
};

TEST_F(PairingMiniGameTest, ConnectingEveryAntennaPairWins)
{
    // Read before the game exists, because connecting moves the plugs.
    const BXVector2 home1 = PlugPos(1);
    const BXVector2 home2 = PlugPos(2);
    // Antenna pairs count 1-4 on both sides, and the second number becomes a code by adding 4: {1,
    // 2} joins codes 1 and 6, {2, 1} joins 2 and 5.
    GOGameObj* game = MakeGame("Antenna_MiniGame", {{1, 2}, {2, 1}, {3, 3}, {4, 4}});
    PairingMiniGame& antenna = Pairing(game);
    ASSERT_EQ(antenna.GetPairCount(), 4u);

    // Touching a plug twice deselects it without a wrong touch.
    TouchCode(game, 3);
    EXPECT_EQ(antenna.GetSelected(), 3);
    EXPECT_EQ(antenna.GetPending(), 7);
    TouchCode(game, 3);
    EXPECT_EQ(antenna.GetSelected(), PairingMiniGame::kNoCode);
    EXPECT_FALSE(antenna.IsTimerRunning());
    EXPECT_EQ(Fired("wrong"), 0u);

    // From either end: the first plug snaps onto its partner.
    TouchCode(game, 6);
    EXPECT_EQ(antenna.GetSelected(), 6);
    // Code 6 is the second end of the first pair, so the partner waited for is its first end, 1.
    EXPECT_EQ(antenna.GetPending(), 1);
    TouchCode(game, 1);
    EXPECT_TRUE(antenna.IsConnected(0));
    EXPECT_EQ(PlugPos(1).x, PlugPos(6).x);
    EXPECT_EQ(PlugPos(1).y, PlugPos(6).y);
    TouchCode(game, 2);
    TouchCode(game, 5);
    EXPECT_EQ(PlugPos(2).y, PlugPos(5).y);
    EXPECT_EQ(antenna.GetConnectedCount(), 2);
    TouchCode(game, 7);
    TouchCode(game, 3);
    TouchCode(game, 4);
    TouchCode(game, 8);
    EXPECT_EQ(antenna.GetConnectedCount(), 4);
    // The last connection fires "complete" at once and starts the timer; "success" follows only
    // when that timer fires.
    EXPECT_EQ(Fired("complete"), 1u);
    EXPECT_TRUE(antenna.IsTimerRunning());
    Step();
    EXPECT_EQ(StateOf(game), MiniGame::STATE_SUCCESS);
    // Inputs wait for the timer.
    TouchCode(game, 1);
    // Plug 1 is connected, and touching a connected plug normally counts as wrong, so a count of
    // zero shows that the touch was ignored.
    EXPECT_EQ(Fired("wrong"), 0u);
    EXPECT_EQ(Fired("success"), 0u);
    FireTimer(game, PairingMiniGame::kTimerSuccess);
    EXPECT_EQ(Fired("success"), 1u);
    Frames(60);
    EXPECT_EQ(Count("starter " + Hex(MiniGame::kMsgWon)), 1u);
    // The plugs go home at the end.
    EXPECT_EQ(PlugPos(1).y, home1.y);
    EXPECT_EQ(PlugPos(2).y, home2.y);
    EXPECT_EQ(Count("button8 " + Hex(MiniGame::kMsgButtonsOff)), 1u);
}

TEST_F(PairingMiniGameTest, WrongTouchBlinksThreeTimesAndResetsTheBoard)
{
    const BXVector2 home1 = PlugPos(1);
    GOGameObj* game = MakeGame("Antenna_MiniGame", {{1, 2}, {2, 1}});
    PairingMiniGame& antenna = Pairing(game);
    // The blinking belongs to the antenna game alone; the cast holds because the game was made
    // from that class name.
    auto& blinker = static_cast<Antenna_MiniGame&>(antenna);
    TouchCode(game, 1);
    TouchCode(game, 6);
    ASSERT_TRUE(antenna.IsConnected(0));
    // The connected pair is no longer a start.
    TouchCode(game, 6);
    EXPECT_EQ(Fired("wrong"), 1u);
    EXPECT_TRUE(antenna.IsTimerRunning());
    EXPECT_TRUE(blinker.IsBlinking());
    EXPECT_TRUE(Visible(Antenna_MiniGame::kBlinkWindowName));
    // Touches wait for the reset.
    TouchCode(game, 2);
    EXPECT_EQ(antenna.GetSelected(), PairingMiniGame::kNoCode);

    // Three times in and out, then hidden.
    int rises = 0;
    // Sampled before the first step, so that the first fade-in is counted as a rise too.
    float last = AlphaOf(Antenna_MiniGame::kBlinkWindowName);
    bool rising = false;
    // The limit of 60 steps ends the loop even if the blinking never stops; the checks after it
    // would then fail.
    for (int i = 0; i < 60 && blinker.IsBlinking(); ++i) {
        Step();
        const float alpha = AlphaOf(Antenna_MiniGame::kBlinkWindowName);
        // Counts only the turn from not rising to rising: alphas of 0, 0.5, 1, 0.5, 0 make one
        // rise, not two.
        if (alpha > last && !rising)
            ++rises;
        rising = alpha > last;
        last = alpha;
    }
    EXPECT_EQ(rises, 3);
    EXPECT_FALSE(blinker.IsBlinking());
    EXPECT_FALSE(Visible(Antenna_MiniGame::kBlinkWindowName));

    FireTimer(game, PairingMiniGame::kTimerReset);
    EXPECT_EQ(Fired("reset"), 1u);
    EXPECT_FALSE(antenna.IsTimerRunning());
    EXPECT_FALSE(antenna.IsConnected(0));
    EXPECT_EQ(antenna.GetConnectedCount(), 0);
    EXPECT_EQ(PlugPos(1).y, home1.y);
    EXPECT_EQ(Count("button1 " + Hex(PairingMiniGame::kMsgButtonsReset)), 1u);
    // The plug just connected starts a new pair.
    TouchCode(game, 6);
    EXPECT_EQ(antenna.GetSelected(), 6);
    EXPECT_EQ(antenna.GetPending(), 1);
}

// The board has four pairs of plugs 1-4 a side: more pairs, or numbers off
// the board, are left out instead of writing past the board.
TEST_F(PairingMiniGameTest, PairsOffTheBoardAreLeftOut)
{
    struct Case {
        const char* className;
        PairList pairs;
        PairList kept; // as input codes
    };
    // In the antenna list {0, 2}, {5, 1} and {2, 9} have a number outside 1-4, and {1, 3} is valid
    // but comes after four kept pairs. Hostage pairs are codes already, so 1-8 are allowed on
    // either end: {9, 2} and {0, 3} fall out, and {1, 2} is the fifth.
    const Case cases[] = {
        {"Antenna_MiniGame",
         {{1, 1}, {0, 2}, {5, 1}, {2, 9}, {2, 2}, {3, 3}, {4, 4}, {1, 3}},
         {{1, 5}, {2, 6}, {3, 7}, {4, 8}}},
        {"FreeHostage_MiniGame",
         {{1, 8}, {9, 2}, {0, 3}, {2, 7}, {3, 6}, {4, 5}, {1, 2}},
         {{1, 8}, {2, 7}, {3, 6}, {4, 5}}},
    };
    for (const Case& test : cases) {
        GOGameObj* game = MakeGame(test.className, test.pairs);
        PairingMiniGame& pairing = Pairing(game);
        ASSERT_EQ(pairing.GetPairCount(), test.kept.size()) << test.className;
        for (uint32_t i = 0; i < pairing.GetPairCount(); ++i) {
            EXPECT_EQ(pairing.GetPair(i).mucFirst, test.kept[i].first) << test.className;
            EXPECT_EQ(pairing.GetPair(i).mucSecond, test.kept[i].second) << test.className;
        }
    }
}

// A plug the data lists in two pairs: joining it from the second pair's
// other end connects that pair, not the first one listing the plug.
TEST_F(PairingMiniGameTest, APlugInTwoPairsJoinsThePairTouched)
{
    // As codes the first two pairs are 1-6 and 2-6, so 6 is the shared plug. Searching for 6 alone
    // would find the first pair; the plug touched before it, 2, has to decide.
    GOGameObj* game = MakeGame("Antenna_MiniGame", {{1, 2}, {2, 2}, {3, 3}, {4, 4}});
    PairingMiniGame& antenna = Pairing(game);
    ASSERT_EQ(antenna.GetPairCount(), 4u);
    ASSERT_EQ(antenna.GetPair(0).mucSecond, antenna.GetPair(1).mucSecond);
    const uint8_t shared = antenna.GetPair(1).mucSecond;

    TouchCode(game, antenna.GetPair(1).mucFirst);
    TouchCode(game, shared);
    EXPECT_TRUE(antenna.IsConnected(1));
    EXPECT_FALSE(antenna.IsConnected(0));
    EXPECT_EQ(PlugPos(antenna.GetPair(1).mucFirst).y, PlugPos(shared).y);
    EXPECT_EQ(antenna.GetConnectedCount(), 1);
}

TEST_F(PairingMiniGameTest, MenuBackQuitsOnlyWithoutATimer)
{
    GOGameObj* game = MakeGame("Antenna_MiniGame", {{1, 1}});
    TouchCode(game, 5);
    // Plug 5 waits for 1, so touching 6 is wrong and starts the reset timer, which holds back the
    // menu's back input until it fires.
    TouchCode(game, 6);
    ASSERT_TRUE(Pairing(game).IsTimerRunning());
    Press(kInputMenuBack);
    Step();
    EXPECT_EQ(Fired("quit"), 0u);
    EXPECT_EQ(StateOf(game), MiniGame::STATE_ACTIVE);
    FireTimer(game, PairingMiniGame::kTimerReset);
    Press(kInputMenuBack);
    EXPECT_EQ(Fired("quit"), 1u);
    Frames(5);
    EXPECT_EQ(Count("starter " + Hex(MiniGame::kMsgLost)), 1u);
    EXPECT_FALSE(Get<MiniGame>(game).IsWon());
}

TEST_F(PairingMiniGameTest, HostageCodesFollowTheMirroredPicture)
{
    // Flipping in x swaps the sides, 1 with 5. Flipping in y reverses each side, 1 with 4 and 5
    // with 8. Both together give 9 minus the code, so 6 becomes 3.
    const unsigned int none[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned int flipX[] = {5, 6, 7, 8, 1, 2, 3, 4};
    const unsigned int flipY[] = {4, 3, 2, 1, 8, 7, 6, 5};
    const unsigned int both[] = {8, 7, 6, 5, 4, 3, 2, 1};
    for (unsigned int code = 1; code <= 8; ++code) {
        EXPECT_EQ(FreeHostage_MiniGame::Mirror(code, false, false), none[code - 1]);
        EXPECT_EQ(FreeHostage_MiniGame::Mirror(code, true, false), flipX[code - 1]);
        EXPECT_EQ(FreeHostage_MiniGame::Mirror(code, false, true), flipY[code - 1]);
        EXPECT_EQ(FreeHostage_MiniGame::Mirror(code, true, true), both[code - 1]);
    }
}

// Each start mirrors the picture by the parity of two draws; the player
// touches the pairs as the picture shows them and wins in every case.
TEST_F(PairingMiniGameTest, HostageWinsUnderEveryMirroring)
{
    const HUDWndHandle picture = WindowOf(kPictureName);
    bool seen[2][2] = {};
    for (uint32_t seed = 1; seed < 64; ++seed) {
        // A second generator with the same seed foretells the game's draws: the first decides x,
        // the second y, so the order of these two lines matters.
        RandGen draws(seed);
        const bool x = (draws.Rand() & 1u) != 0;
        const bool y = (draws.Rand() & 1u) != 0;
        if (seen[x][y])
            continue;
        seen[x][y] = true;
        // Seeded right before the game is made, since any other draw in between would shift the
        // two that the game takes.
        MathUtil::smRandGen.SetSeed(seed);
        GOGameObj* game = MakeGame("FreeHostage_MiniGame", {{1, 6}, {3, 8}});
        auto& hostage = Get<FreeHostage_MiniGame>(game);
        EXPECT_EQ(hostage.IsFlippedX(), x) << seed;
        EXPECT_EQ(hostage.IsFlippedY(), y) << seed;
        EXPECT_EQ(mPictures[picture].ucFlipH, x ? 1 : 0) << seed;
        EXPECT_EQ(mPictures[picture].ucFlipV, y ? 1 : 0) << seed;
        EXPECT_EQ(mTextures[picture], kTexture);
        // The second pair is touched from its far end. Flipped in x, the touches 1, 6, 8, 3 become
        // 5, 2, 4, 7.
        for (unsigned int code : {1u, 6u, 8u, 3u})
            TouchCode(game, FreeHostage_MiniGame::Mirror(code, x, y));
        EXPECT_EQ(Fired("wrong"), 0u) << seed;
        EXPECT_TRUE(hostage.IsTimerRunning()) << seed;
        Step();
        EXPECT_EQ(StateOf(game), MiniGame::STATE_SUCCESS) << seed;
        // A wrong touch here would have blinked nothing: the hostage has no warning window.
        EXPECT_FALSE(Visible(Antenna_MiniGame::kBlinkWindowName));
    }
    // Seeds whose mirroring was already played are skipped, so this makes sure that the 63 seeds
    // did reach all four cases.
    EXPECT_TRUE(seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1]);
}

} // namespace PairingMiniGameTest_cpp
