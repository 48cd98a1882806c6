// The chooser's view of the four combat inputs: per-frame states, the
// remembered (mnemonic) word, hold and release times, taps, and a move's
// input requirement.
#include "CombatRig.h"

namespace CombatHelperInputTest_cpp {

namespace {

using H = CombatHelper;

class CombatHelperInputTest : public CombatRig {
protected:
    void SetUp() override
    {
        CombatRig::SetUp();
        // Every input state of every input is relevant.
        Helper().SetRelevantInputMask(0xFFFFFFFFu);
    }

    uint32_t AttackBits() const { return (mHelper->GetCurrentInputState() >> (3 * H::kInputAttack)) & 7u; }
    uint32_t RememberedAttackBits() const { return (mHelper->GetRememberedInputState() >> (3 * H::kInputAttack)) & 7u; }
    void Step(std::set<uint32_t> down, std::set<uint32_t> up, std::map<uint32_t, float> values)
    {
        Frame(std::move(down), std::move(up), std::move(values));
        mHelper->CheckCombatInput();
    }
};

// A scripted ten-frame stream on the attack input: press, hold, release,
// idle, a press with no hold, a stray up edge without a press.
TEST_F(CombatHelperInputTest, StreamGivesPressHeldReleaseFlagsAndRemembersThem)
{
    struct Row {
        bool down;
        bool up;
        float value;
        uint32_t bits;
        uint32_t remembered;
    };
    const Row rows[] = {
        {false, false, 0.0f, 0, 0},               // idle
        {true, false, 1.0f, H::kFlagPressed, 1},  // pressed
        {false, false, 1.0f, H::kFlagHeld, 3},    // held
        {false, false, 1.0f, H::kFlagHeld, 3},    // still held
        {false, true, 0.0f, H::kFlagReleased, 7}, // released
        {false, false, 0.0f, 0, 7},               // idle, remembered stays
        {false, true, 0.0f, 0, 7},                // up edge without a press: nothing
        {false, false, 1.0f, 0, 7},               // value without a press: nothing
        {true, false, 1.0f, H::kFlagPressed, 7},
        {false, true, 0.0f, H::kFlagReleased, 7},
    };
    int frame = 0;
    for (const Row& row : rows) {
        std::set<uint32_t> down, up;
        if (row.down)
            down.insert(kAttack);
        if (row.up)
            up.insert(kAttack);
        Step(down, up, {{kAttack, row.value}});
        EXPECT_EQ(AttackBits(), row.bits) << "frame " << frame;
        EXPECT_EQ(RememberedAttackBits(), row.remembered) << "frame " << frame;
        ++frame;
    }
    // Other inputs untouched.
    EXPECT_EQ(mHelper->GetCurrentInputState() & ~(7u << 3), 0u);
}

TEST_F(CombatHelperInputTest, InputStateIsComputedOncePerFrame)
{
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    // The same frame again: the press stays a press, not a hold.
    mHelper->CheckCombatInput();
    EXPECT_EQ(AttackBits(), H::kFlagPressed);
    EXPECT_FLOAT_EQ(mHelper->GetHoldTime(H::kInputAttack), 0.0f);
}

TEST_F(CombatHelperInputTest, TwoQuickReleasesMakeATapOfTwo)
{
    mfDelta = 0.05f;
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    Step({}, {kAttack}, {});
    EXPECT_EQ(mHelper->GetTapCount(H::kInputAttack), 1);
    EXPECT_FALSE(mHelper->CheckCurrentOrMnemonicInputState(H::kInputAttack, H::kStateTapped));
    Step({}, {}, {});
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    Step({}, {kAttack}, {});
    EXPECT_EQ(mHelper->GetTapCount(H::kInputAttack), 2);
    EXPECT_TRUE(mHelper->CheckCurrentOrMnemonicInputState(H::kInputAttack, H::kStateTapped));
}

TEST_F(CombatHelperInputTest, HoldingLongerThanATapResetsTheCounter)
{
    mfDelta = 0.1f;
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    Step({}, {kAttack}, {});
    ASSERT_EQ(mHelper->GetTapCount(H::kInputAttack), 1);
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    for (int i = 0; i < 4; ++i)
        Step({}, {}, {{kAttack, 1.0f}});
    EXPECT_NEAR(mHelper->GetHoldTime(H::kInputAttack), 0.4f, 1e-5f);
    EXPECT_EQ(mHelper->GetTapCount(H::kInputAttack), 0);
    // A long press released is no tap either.
    Step({}, {kAttack}, {});
    EXPECT_EQ(mHelper->GetTapCount(H::kInputAttack), 0);
}

TEST_F(CombatHelperInputTest, TapCounterSaturatesAt255)
{
    mfDelta = 0.0f;
    for (int i = 0; i < 300; ++i) {
        Step({kAttack}, {}, {{kAttack, 1.0f}});
        Step({}, {kAttack}, {});
    }
    EXPECT_EQ(mHelper->GetTapCount(H::kInputAttack), 255);
}

TEST_F(CombatHelperInputTest, ClearMnemonicsForgetsARememberedPress)
{
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    Step({}, {kAttack}, {});
    Step({}, {}, {});
    EXPECT_TRUE(mHelper->CheckCurrentOrMnemonicInputState(H::kInputAttack, H::kStatePressed));
    mHelper->ClearMnemonics();
    EXPECT_FALSE(mHelper->CheckCurrentOrMnemonicInputState(H::kInputAttack, H::kStatePressed));
    EXPECT_EQ(mHelper->GetInputStateSinceFailure(), 0xFFFFFFFFu);
    EXPECT_EQ(mHelper->GetTapCount(H::kInputAttack), 0);
    // No requirement and "any" always hold; input none never does.
    EXPECT_TRUE(mHelper->CheckCurrentOrMnemonicInputState(H::kInputAttack, H::kStateNone));
    EXPECT_TRUE(mHelper->CheckCurrentOrMnemonicInputState(H::kInputAttack, H::kStateAny));
    EXPECT_FALSE(mHelper->CheckCurrentOrMnemonicInputState(H::kInputNone, H::kStateAny));
}

TEST_F(CombatHelperInputTest, RememberedInputWakesTheChooserOnlyUntilASearchFails)
{
    // A stand-alone list whose only move needs a hero state the hero lacks.
    CombatMoveDesc move;
    move.mHeroStates = {0x1};
    AddBlock(kListNameBase + 19, CombatMoveListBuilder::Build({move}));
    mHelper = std::make_unique<CombatHelper>();
    LoadLists();
    // Only the attack press is relevant.
    EXPECT_EQ(mHelper->GetRelevantInputMask(), H::kFlagPressed << 3);
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    EXPECT_TRUE(mHelper->CheckCombatInput());
    Step({}, {kAttack}, {});
    EXPECT_TRUE(mHelper->CheckCombatInput());
    // A failed search: the remembered press no longer counts.
    CombatHelperData record;
    CombatData data;
    EXPECT_FALSE(mHelper->CheckCombatMove(data, record, false));
    Step({}, {}, {});
    EXPECT_FALSE(mHelper->CheckCombatInput());
    Step({kAttack}, {}, {{kAttack, 1.0f}});
    EXPECT_TRUE(mHelper->CheckCombatInput());
}

// A move's input requirement against the input state after a scripted
// frame: attack pressed this frame (held 0.2 s before), web held.
TEST_F(CombatHelperInputTest, InputRequirementTable)
{
    mfDelta = 0.1f;
    Step({kWeb}, {}, {{kWeb, 1.0f}});
    Step({}, {}, {{kWeb, 1.0f}});
    Step({}, {}, {{kWeb, 1.0f}});
    Step({kAttack}, {}, {{kAttack, 1.0f}, {kWeb, 1.0f}});
    ASSERT_NEAR(mHelper->GetHoldTime(H::kInputWeb), 0.3f, 1e-5f);
    struct Case {
        const char* name;
        uint32_t state;
        uint32_t a;
        uint32_t b;
        float minHold;
        float maxHold;
        bool expected;
    };
    const Case cases[] = {
        {"pressed attack", H::kStatePressed, H::kInputAttack, 0, 0.0f, 0.0f, true},
        {"pressed dodge", H::kStatePressed, H::kInputDodge, 0, 0.0f, 0.0f, false},
        {"held web", H::kStateHeld, H::kInputWeb, 0, 0.0f, 0.0f, true},
        {"input none", H::kStateNone, H::kInputNone, 0, 0.0f, 0.0f, false},
        {"pressed attack with web held", H::kStatePressed, H::kInputAttack, H::kInputWeb, 0.0f, 0.0f, true},
        {"pressed web with attack", H::kStatePressed, H::kInputWeb, H::kInputAttack, 0.0f, 0.0f, true},
        {"pressed attack with dodge idle", H::kStatePressed, H::kInputAttack, H::kInputDodge, 0.0f, 0.0f, false},
        {"min hold met", H::kStateHeld, H::kInputWeb, 0, 0.25f, 0.0f, true},
        {"min hold not met", H::kStateHeld, H::kInputWeb, 0, 0.35f, 0.0f, false},
        {"max hold ignored when held", H::kStateHeld, H::kInputWeb, 0, 0.0f, 0.1f, true},
        {"max hold exceeded", H::kStateAny, H::kInputWeb, 0, 0.0f, 0.2f, false},
        {"max hold met", H::kStateAny, H::kInputWeb, 0, 0.0f, 0.5f, true},
    };
    for (const Case& c : cases) {
        CombatMoveDesc move;
        move.muiInputState = c.state;
        move.muiInput = c.a;
        move.muiSecondInput = c.b;
        move.mfMinHold = c.minHold;
        move.mfMaxHold = c.maxHold;
        const std::vector<uint8_t> record = CombatMoveListBuilder::BuildRecord(move);
        const auto* args = reinterpret_cast<const BaseArgs*>(record.data());
        EXPECT_EQ(mHelper->CheckInputRequirements(CombatRecordView::OfBlock(args)), c.expected) << c.name;
    }
}

TEST_F(CombatHelperInputTest, TapRequirementNeedsTheMoveTapCount)
{
    mfDelta = 0.0f;
    for (int i = 0; i < 3; ++i) {
        Step({kJump}, {}, {{kJump, 1.0f}});
        Step({}, {kJump}, {});
    }
    ASSERT_EQ(mHelper->GetTapCount(H::kInputJump), 3);
    for (const auto& [taps, expected] : {std::pair{3, true}, std::pair{4, false}}) {
        CombatMoveDesc move;
        move.muiInputState = H::kStateTapped;
        move.muiInput = H::kInputJump;
        move.miTaps = taps;
        const std::vector<uint8_t> record = CombatMoveListBuilder::BuildRecord(move);
        EXPECT_EQ(mHelper->CheckInputRequirements(
                      CombatRecordView::OfBlock(reinterpret_cast<const BaseArgs*>(record.data()))),
                  expected)
            << taps;
    }
}

class CombatHelperRelevantInputTest : public CombatRig {};

// Only the flags loaded moves ask for wake the chooser; moves whose node is
// in the invalid-array set do not count; the web-attack grab list adds its
// flags to the mask.
TEST_F(CombatHelperRelevantInputTest, MaskComesFromTheLoadedMoves)
{
    std::vector<CombatMoveDesc> moves(3);
    moves[0].muiNode = 1; // invalid-array node: ignored
    moves[0].muiInput = H::kInputDodge;
    moves[1].muiNode = 230;
    moves[1].muiInputState = H::kStateHeld;
    moves[2].muiNode = 231;
    moves[2].muiInputState = H::kStateReleased;
    moves[2].muiInput = H::kInputWeb;
    moves[2].muiSecondInput = H::kInputJump;
    AddBlock(kListNameBase + 22, CombatMoveListBuilder::Build(moves));
    const uint32_t loaded = (H::kFlagHeld << 3) | (H::kFlagReleased << 9) | (H::kFlagReleased << 12);
    EXPECT_EQ(Helper().GetRelevantInputMask(), loaded);

    std::vector<CombatMoveDesc> grab(1);
    grab[0].muiNode = 433;
    grab[0].muiInput = H::kInputDodge;
    AddBlock(H::kWebAttackGrabListName, CombatMoveListBuilder::Build(grab));
    Helper().EnableWebAttackGrab(true);
    EXPECT_EQ(Helper().GetRelevantInputMask(), loaded | (H::kFlagPressed << 6));
}

} // namespace

} // namespace CombatHelperInputTest_cpp
