/*
 * Checks the yes/no dialog that the save select opens: its highlight, its answers and the order of
 * its messages when it closes. Open activates it from the recorded save select and runs it to
 * STATE_ACTIVE, Finish steps it until it has no state, and Walk joins the two around a list of
 * presses and returns the trace. The dialog must have closed before it is opened again, which is
 * why Walk ends with Finish.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../FrontEndWorld.h"

namespace HUDValidation_MidTest_cpp {

class ValidationTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        mSaves = Recorder("saves", Kit::kSaveSelectName);
        mDialog = MakeValidation();
        mTrace.clear();
    }

    void Open()
    {
        SendFrom(mSaves, mDialog, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mDialog, Validation::STATE_ACTIVE));
    }
    void Finish()
    {
        for (int i = 0; i < 100 && StateOf(mDialog) != BaseObject::kNoState; ++i)
            Step();
    }
    // The trace from opening to the hand-back, without the highlight's moves.
    std::vector<std::string> Walk(const std::vector<uint32_t>& presses)
    {
        mTrace.clear();
        Open();
        for (uint32_t input : presses) {
            Press(input);
            for (int i = 0; i < 20; ++i)
                Step();
        }
        Finish();
        // Returned as a copy, so a second Walk can clear mTrace without touching the first result.
        return mTrace;
    }

    GOGameObj* mSaves = nullptr;
    GOGameObj* mDialog = nullptr;
};

TEST_F(ValidationTest, OpensOnNoWithItsQuestion)
{
    Open();
    EXPECT_EQ(Get<Validation>(mDialog).GetHighlight(), Validation::HIGHLIGHT_NO);
    // The highlight is one window that is hung under the chosen answer, so its parent tells which
    // answer is selected.
    EXPECT_EQ(ParentOf(Validation::kHighlightName), WindowOf(Validation::kAnswerNames[Validation::HIGHLIGHT_NO]));
    EXPECT_EQ(StringOf(Validation::kQuestionName), kQuestionString);
    EXPECT_TRUE(Has("buttons add 22"));
}

// A hasty confirm cancels, exactly as back does.
TEST_F(ValidationTest, ConfirmOnNoEqualsBack)
{
    const std::vector<std::string> confirmed = Walk({Kit::kInputMenuSelect});
    const std::vector<std::string> backed = Walk({Kit::kInputMenuBack});
    EXPECT_EQ(confirmed, backed);
    // Equal traces could both lack the cancel, so its single occurrence is checked separately.
    EXPECT_EQ(std::count(confirmed.begin(), confirmed.end(), "saves cancelled"), 1);
    EXPECT_EQ(std::count(confirmed.begin(), confirmed.end(), "sound back"), 1);
    EXPECT_EQ(confirmed.back(), "saves ACTIVATE");
}

TEST_F(ValidationTest, YesConfirms)
{
    Open();
    StickX(-1.0f);
    EXPECT_EQ(Get<Validation>(mDialog).GetHighlight(), Validation::HIGHLIGHT_YES);
    for (int i = 0; i < 20; ++i)
        Step();
    Press(Kit::kInputMenuSelect);
    Finish();
    EXPECT_LT(IndexOf("sound confirm"), IndexOf("saves confirmed"));
    EXPECT_LT(IndexOf("saves confirmed"), IndexOf("saves ACTIVATE"));
    // The two lines above place this activation last, so finding it inside the trace means that
    // all three lines are there.
    EXPECT_LT(IndexOf("saves ACTIVATE"), mTrace.size());
}

// Only the low byte of the touch value counts, and only 0 and 1 are answers.
TEST_F(ValidationTest, TouchValuesOutsideTheAnswersAreIgnored)
{
    Open();
    struct Case {
        uint32_t value;
        Validation::HUDValidationHighlight_e highlight;
    };
    // The cases share one dialog and depend on their order. 0 selects yes, 2 is ignored and leaves
    // yes, 0x101 has low byte 1 and selects no, 0xFF is ignored and leaves no, and 0x200 has low
    // byte 0 and selects yes again.
    for (const Case& c :
         {Case{0, Validation::HIGHLIGHT_YES}, Case{2, Validation::HIGHLIGHT_YES}, Case{0x101, Validation::HIGHLIGHT_NO},
          Case{0xFF, Validation::HIGHLIGHT_NO}, Case{0x200, Validation::HIGHLIGHT_YES}}) {
        SCOPED_TRACE(c.value);
        // An ignored touch is still answered with 1, so the return value does not tell whether the
        // highlight moved.
        EXPECT_EQ(Touch(mDialog, c.value), 1u);
        EXPECT_EQ(Get<Validation>(mDialog).GetHighlight(), c.highlight);
    }
}

} // namespace HUDValidation_MidTest_cpp
