// The window components through the window manager: what each answer takes
// (pad, back, confirm, touch), the sounds played and on which object, the
// entries that cannot be reached, the texts and caption shown, and the
// owning dialog object deleting the components it was given.
#include <gtest/gtest.h>

#include "DialogWorld.h"

namespace WindowComponentTest_cpp {

namespace {

// Runs dialog components under the window manager with scripted input and checks what they report.
// Open queues a component and steps the manager to its loop state, Press and Touch feed one frame
// of input, and the outcome is read from mResults, mSoundLog and the HUD windows. Components are
// allocated with new and handed over by Queue, so a test does not delete one it has queued. A test
// that opens several lets the manager return to idle in between.
constexpr StringHandle kQuestion = 0x0000CAFEu;
constexpr StringHandle kTitle = 0x0000BEEFu;
constexpr StringHandle kChoiceA = 0x0000A001u;
constexpr StringHandle kChoiceB = 0x0000B002u;
constexpr StringHandle kChoiceC = 0x0000C003u;
// An entry holding this string cannot be picked by touch.
constexpr StringHandle kDefault = ChoiceWindowComponent::kDefaultChoiceName;

class WindowComponentTest : public DialogWorld {
protected:
    using C = BaseWindowComponent;

    // Queues the component and runs the manager until it runs it.
    void Open(BaseWindowComponent& component)
    {
        mId = Queue(component);
        RunTo(WM::STATE_LOOP);
        // Drops what was played while opening, so that the log holds the sounds of the answer
        // alone.
        mSoundLog.clear();
    }

    // One frame with these inputs down, the stick at (x, y) and the touch on hit.
    void Press(std::set<uint32_t> down, float x = 0.0f, float y = 0.0f, HUDWndHandle hit = HUD::kNoWindow)
    {
        mInput = Input{std::move(down), x, y, hit};
        // A touch is two things at once, the window under the finger and the touch input being
        // down, so the second is added here for the caller.
        if (hit != HUD::kNoWindow)
            mInput.down.insert(C::kInputTouch);
        Step();
        // Inputs last for one frame; later steps, such as those of RunTo, see nothing pressed.
        mInput = Input{};
    }
    void Touch(uint32_t name) { Press({}, 0.0f, 0.0f, Window(name)); }

    bool Answered() const { return !mResults.empty(); }
    std::string Sounds() const
    {
        std::string text;
        for (const std::string& sound : mSoundLog)
            text += (text.empty() ? "" : " ") + sound;
        return text;
    }

    uint32_t mId = 0;
};

using YN = YesNoWindowComponent;
using CH = ChoiceWindowComponent;
using TC = ThreeChoiceWindowComponent;

TEST_F(WindowComponentTest, YesNoAnswers)
{
    struct Case {
        const char* what;
        std::vector<std::set<uint32_t>> presses;
        float x;
        uint32_t touched;
        uint8_t answer;
        const char* sounds;
    };
    const uint32_t noTouch = 0;
    // The selection starts on No, so confirming straight away answers No. A press at x = -0.8
    // moves to Yes. In the last case both axis presses have x at -3.0: the first moves to Yes, the
    // second finds no further entry, so it changes nothing and plays nothing. Yes sounds the same
    // by pad and by touch.
    const Case cases[] = {
        {"touch yes", {}, 0.0f, YN::kYesWindowName, YN::kYes, "touch-confirm@sound"},
        {"touch no", {}, 0.0f, YN::kNoWindowName, YN::kNo, "back"},
        {"back", {{C::kInputMenuBack}}, 0.0f, noTouch, YN::kNo, "back"},
        {"confirm at first", {{C::kInputMenuSelect}}, 0.0f, noTouch, YN::kNo, "back"},
        {"left, confirm",
         {{C::kInputMenuX}, {C::kInputMenuSelect}},
         -0.8f,
         noTouch,
         YN::kYes,
         "previous touch-confirm@sound"},
        {"left, right past the end, confirm",
         {{C::kInputMenuX}, {C::kInputMenuX}, {C::kInputMenuSelect}},
         -3.0f,
         noTouch,
         YN::kYes,
         "previous touch-confirm@sound"},
    };
    for (const Case& test : cases) {
        mResults.clear();
        auto* question = new YesNoWindowComponent;
        question->Initialize(false);
        Open(*question);
        // The same x applies to each press of a case, the confirm included.
        for (const std::set<uint32_t>& down : test.presses)
            Press(down, test.x);
        if (test.touched != noTouch)
            Touch(test.touched);
        ASSERT_EQ(mResults.size(), 1u) << test.what;
        EXPECT_EQ(mResults[0].muiDialogId, mId) << test.what;
        EXPECT_EQ(mResults[0].mucKind, BaseWindowComponentResult::KIND_YESNO) << test.what;
        EXPECT_EQ(mResults[0].mucAnswer, test.answer) << test.what;
        EXPECT_EQ(Sounds(), test.sounds) << test.what;
        // Lets the manager finish with this component before the next case queues another.
        RunTo(WM::STATE_IDLE);
    }
}

TEST_F(WindowComponentTest, YesNoHighlightsItsSelectionAndTouchInsideAnEntryCounts)
{
    auto* question = new YesNoWindowComponent;
    question->Initialize(false);
    // Initialize alone sets the styles; the manager has not run yet.
    EXPECT_EQ(StyleOf(YN::kNoWindowName), C::kStyleHighlighted);
    EXPECT_EQ(StyleOf(YN::kYesWindowName), C::kStyleNormal);
    EXPECT_EQ(question->mucFlags, C::kFlagPause | C::kFlagInputMask | C::kFlagBusy);
    question->mhQuestion = kQuestion;
    question->mahCaptions[0] = kTitle;
    Open(*question);
    EXPECT_EQ(TextOf(YN::kQuestionWindowName), Hex(kQuestion));
    // The caption is in capitals, while a text window shows the same handle's formatted text as
    // "text #0000beef".
    EXPECT_EQ(TextOf(WM::kCaptionName), "TEXT #0000BEEF");
    EXPECT_TRUE(Visible(YN::kExtraWindowName));
    Press({C::kInputMenuX}, -1.0f);
    EXPECT_EQ(StyleOf(YN::kYesWindowName), C::kStyleHighlighted);
    EXPECT_EQ(StyleOf(YN::kNoWindowName), C::kStyleNormal);
    // A new child of the No window takes the touch, and it counts as a touch on No itself.
    const HUDWndHandle label = mHudWorld->API().CreateWnd(Window(YN::kNoWindowName), 0);
    Press({}, 0.0f, 0.0f, label);
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].mucAnswer, YN::kNo);
    RunTo(WM::STATE_IDLE);
    EXPECT_FALSE(Visible(YN::kExtraWindowName));
    EXPECT_FALSE(Visible(YN::kMainWindowName));
}

TEST_F(WindowComponentTest, WithoutMenuSoundsConfirmFinishesSilently)
{
    mbMenuSounds = false;
    auto* question = new YesNoWindowComponent;
    question->Initialize(false);
    Open(*question);
    Press({C::kInputMenuX}, -1.0f);
    // With menu sounds on, the same two presses log "previous touch-confirm@sound".
    Press({C::kInputMenuSelect});
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].mucAnswer, YN::kYes);
    EXPECT_TRUE(mSoundLog.empty());
}

TEST_F(WindowComponentTest, ButtonsAreIgnoredWithoutTheInputFlagButTouchWorks)
{
    auto* question = new YesNoWindowComponent;
    question->Initialize(false);
    // Cleared after Initialize, so that nothing set there can bring the buttons back.
    question->muiInputFlags = 0;
    Open(*question);
    Press({C::kInputMenuBack});
    Press({C::kInputMenuSelect});
    EXPECT_FALSE(Answered());
    // Yes rather than No, so that the answer cannot come from the ignored back or confirm, which
    // would both give No.
    Touch(YN::kYesWindowName);
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].mucAnswer, YN::kYes);
}

TEST_F(WindowComponentTest, ChoiceWithTheSecondAtTheDefaultStringCannotReachIt)
{
    auto* choice = new ChoiceWindowComponent;
    choice->Initialize(false);
    EXPECT_EQ(choice->mahChoices[0], kDefault);
    // By default entry 1 is both the selected one and the cancel answer.
    EXPECT_EQ(choice->mucSelected, 1);
    EXPECT_EQ(choice->mucCancelAnswer, 1);
    choice->SetChoice1String(kChoiceA);
    choice->SetChoice2String(BaseWindowComponent::kNoString);
    choice->SetSelectedChoice(0);
    // kNoString is shown as the default string, and an entry with that string is out of reach
    // below for axis and touch alike.
    EXPECT_EQ(TextOf(CH::kChoice2WindowName), Hex(kDefault));
    Open(*choice);
    Press({C::kInputMenuY}, 0.0f, 1.0f);
    EXPECT_EQ(choice->mucSelected, 0);
    Touch(CH::kChoice2WindowName);
    EXPECT_FALSE(Answered());
    EXPECT_TRUE(mSoundLog.empty());
    Press({C::kInputMenuSelect});
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].mucKind, BaseWindowComponentResult::KIND_CHOICE);
    EXPECT_EQ(mResults[0].mucAnswer, 0);
    EXPECT_EQ(Sounds(), "confirm");
}

TEST_F(WindowComponentTest, ChoiceAnswers)
{
    struct Case {
        const char* what;
        uint8_t cancel;
        std::vector<std::pair<std::set<uint32_t>, float>> presses;
        uint32_t touched;
        bool answered;
        uint8_t answer;
        const char* sounds;
    };
    // By pad, confirming entry 0 plays "confirm" and entry 1 plays "back"; a touch plays
    // "touch-confirm@sound" for either. Going down moves from 0 to 1 with "next", going up returns
    // with "previous". With kNoCancel the back button gives no answer and no sound.
    const Case cases[] = {
        {"down, confirm", 1, {{{C::kInputMenuY}, 1.0f}, {{C::kInputMenuSelect}, 0.0f}}, 0, true, 1, "next back"},
        {"down, up, confirm",
         1,
         {{{C::kInputMenuY}, 1.0f}, {{C::kInputMenuY}, -1.0f}, {{C::kInputMenuSelect}, 0.0f}},
         0,
         true,
         0,
         "next previous confirm"},
        {"back answers the cancel answer", 1, {{{C::kInputMenuBack}, 0.0f}}, 0, true, 1, "back"},
        {"back with cancelling off", CH::kNoCancel, {{{C::kInputMenuBack}, 0.0f}}, 0, false, 0, ""},
        {"touch the second", 1, {}, CH::kChoice2WindowName, true, 1, "touch-confirm@sound"},
        {"touch the first", 1, {}, CH::kChoice1WindowName, true, 0, "touch-confirm@sound"},
    };
    for (const Case& test : cases) {
        mResults.clear();
        auto* choice = new ChoiceWindowComponent;
        choice->Initialize(false);
        choice->SetChoice1String(kChoiceA);
        choice->SetChoice2String(kChoiceB);
        choice->SetSelectedChoice(0);
        // Set after Initialize, which leaves 1 here.
        choice->mucCancelAnswer = test.cancel;
        Open(*choice);
        for (const auto& [down, y] : test.presses)
            Press(down, 0.0f, y);
        if (test.touched != 0)
            Touch(test.touched);
        EXPECT_EQ(Answered(), test.answered) << test.what;
        EXPECT_EQ(Sounds(), test.sounds) << test.what;
        if (!test.answered) {
            // The dialog is still open in this case, so a confirm closes it; otherwise RunTo would
            // look for an idle state that does not come. The missing answer and the sounds were
            // checked before this press.
            Press({C::kInputMenuSelect});
            ASSERT_TRUE(Answered()) << test.what;
        } else {
            EXPECT_EQ(mResults[0].mucAnswer, test.answer) << test.what;
        }
        RunTo(WM::STATE_IDLE);
    }
}

TEST_F(WindowComponentTest, ChoiceHighlightsTheSelectedEntry)
{
    auto* choice = new ChoiceWindowComponent;
    choice->Initialize(false);
    choice->SetChoice1String(kChoiceA);
    choice->SetChoice2String(kChoiceB);
    choice->SetSelectedChoice(0);
    EXPECT_EQ(StyleOf(CH::kChoice1WindowName), C::kStyleHighlighted);
    EXPECT_EQ(StyleOf(CH::kChoice2WindowName), C::kStyleNormal);
    choice->SetSelectedChoice(1);
    EXPECT_EQ(StyleOf(CH::kChoice1WindowName), C::kStyleNormal);
    EXPECT_EQ(StyleOf(CH::kChoice2WindowName), C::kStyleHighlighted);
    EXPECT_EQ(TextOf(CH::kChoice2WindowName), Hex(kChoiceB));
    // Not queued, so no dialog owns it and the test has to delete it.
    delete choice;
}

class ThreeChoiceTest : public WindowComponentTest {
protected:
    ThreeChoiceWindowComponent* Make3(StringHandle third = kChoiceC)
    {
        auto* three = new ThreeChoiceWindowComponent;
        three->Initialize(false, false);
        // The test binds the windows and strings itself after Initialize; the entries' names come
        // from HUDPopupManager in the same order as the answers 0 to 2.
        three->mMainWindow.Init(HUDPopupManager::kThreeChoiceMainName);
        for (uint32_t i = 0; i < TC::kChoices; ++i)
            three->maChoiceWindows[i].Init(HUDPopupManager::kThreeChoiceEntryNames[i]);
        three->mahChoices[0] = kChoiceA;
        three->mahChoices[1] = kChoiceB;
        three->mahChoices[2] = third;
        return three;
    }
    void TouchEntry(uint32_t entry) { Touch(HUDPopupManager::kThreeChoiceEntryNames[entry]); }
};

TEST_F(ThreeChoiceTest, TouchingTheSelectedEntryDoesNotFinish)
{
    Open(*Make3());
    TouchEntry(0);
    // Entry 0 is selected from the start. Touching it gives no answer and no sound, which the
    // single sound at the end confirms.
    EXPECT_FALSE(Answered());
    TouchEntry(2);
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].mucKind, BaseWindowComponentResult::KIND_CHOICE);
    EXPECT_EQ(mResults[0].mucAnswer, 2);
    EXPECT_EQ(Sounds(), "touch-confirm@sound");
}

TEST_F(ThreeChoiceTest, AnUnavailableEntryCannotBeTouchedButTheAxisReachesIt)
{
    Open(*Make3(kDefault));
    TouchEntry(2);
    EXPECT_FALSE(Answered());
    // The selection goes from 0 to 1 to 2; the third press finds the end and is silent; the last
    // goes back to 1. The log accordingly has two "next" and one "previous" before the confirm's
    // "back".
    Press({C::kInputMenuY}, 0.0f, 1.0f);
    Press({C::kInputMenuY}, 0.0f, 1.0f);
    Press({C::kInputMenuY}, 0.0f, 1.0f);
    Press({C::kInputMenuY}, 0.0f, -1.0f);
    Press({C::kInputMenuBack});
    EXPECT_FALSE(Answered()) << "cancelling is off";
    Press({C::kInputMenuSelect});
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].mucAnswer, 1);
    EXPECT_EQ(Sounds(), "next next previous back");
}

TEST_F(ThreeChoiceTest, BackAnswersTheCancelAnswer)
{
    ThreeChoiceWindowComponent* three = Make3();
    three->mucCancelAnswer = 2;
    Open(*three);
    Press({C::kInputMenuBack});
    ASSERT_EQ(mResults.size(), 1u);
    // Entry 2 was neither selected nor touched, so the answer comes from mucCancelAnswer.
    EXPECT_EQ(mResults[0].mucAnswer, 2);
}

TEST_F(WindowComponentTest, TextWithAButtonConfirmsAndPutsTheReverbBack)
{
    auto* text = new TextWindowComponent;
    text->Initialize(false, TEXTWINDOWCOMPONENT_BUTTON);
    EXPECT_EQ(text->mucFlags, C::kFlagPause | C::kFlagBusy | C::kFlagInputMask);
    text->mhText = kQuestion;
    text->muiSound = kSounds[0];
    Open(*text);
    EXPECT_EQ(TextOf(TextWindowComponent::kTextWindowName), Hex(kQuestion));
    EXPECT_TRUE(Visible(TextWindowComponent::kIconWindowName));
    Press({C::kInputMenuSelect});
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mResults[0].mucKind, BaseWindowComponentResult::KIND_TEXT);
    EXPECT_EQ(mResults[0].mucAnswer, 1);
    // The component's own sound, played at showing, is not in the log because Open cleared it.
    EXPECT_EQ(Sounds(), "confirm");
    // The log holds a single entry, so the level was set once, to 1.0.
    EXPECT_EQ(mReverb, std::vector<float>{1.0f});
}

TEST_F(WindowComponentTest, TextShowsItsFormattedTextAndPlaysItsSoundWhenShown)
{
    auto* text = new TextWindowComponent;
    text->Initialize(false, TEXTWINDOWCOMPONENT_NOBUTTON);
    EXPECT_EQ(text->mucFlags, C::kFlagPause | C::kFlagBusy);
    EXPECT_FALSE(Visible(TextWindowComponent::kIconWindowName));
    EXPECT_EQ(mHudWorld->API().GetParent(Window(TextWindowComponent::kIconWindowName)), HUDWindowBC::kLowerRoot);
    text->mhText = kQuestion;
    // Takes the place of mhText in the window: kTitle's text appears, not kQuestion.
    text->SetFormattedText(kTitle, 5);
    text->muiSound = kSounds[2];
    // Queued by hand, because Open would clear the log in which the "back" sound is checked.
    mId = Queue(*text);
    RunTo(WM::STATE_LOOP);
    EXPECT_EQ(TextOf(TextWindowComponent::kTextWindowName), "text #0000beef");
    EXPECT_EQ(Sounds(), "back");
    for (int i = 0; i < 20; ++i)
        Press({C::kInputMenuSelect});
    EXPECT_FALSE(Answered()) << "a text without a button never finishes";
}

TEST_F(WindowComponentTest, CaptionIsClearedWithoutOneAndPicksTheCaptionIndex)
{
    auto* text = new TextWindowComponent;
    text->Initialize(false, TEXTWINDOWCOMPONENT_BUTTON);
    text->mahCaptions[2] = kTitle;
    text->muiCaptionIndex = 2;
    Open(*text);
    EXPECT_EQ(TextOf(WM::kCaptionName), "TEXT #0000BEEF");
    Press({C::kInputMenuSelect});
    RunTo(WM::STATE_IDLE);
    auto* plain = new TextWindowComponent;
    plain->Initialize(false, TEXTWINDOWCOMPONENT_BUTTON);
    Open(*plain);
    // The first dialog's caption is gone: opening without one empties the window instead of
    // leaving the old text.
    EXPECT_EQ(TextOf(WM::kCaptionName), "");
}

} // namespace

} // namespace WindowComponentTest_cpp
