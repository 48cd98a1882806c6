// The controls and combined settings screens: camera inversion, the
// pass-by box question and its answers, the combined screen's subtitles
// switch, row colours and own save, the two roots and the touch actions.
#include <gtest/gtest.h>

#include "SettingsWorld.h"

namespace HUDSettingsControlsTest_cpp {

namespace {

// Feeds stick, button, touch and message input to the two screens and checks the outcome in three
// places: the static settings and selections, the windows' textures, parents and colours, and the
// lines recorded in mTrace. Settings are put in place before Open, because the screens show them
// as they open. The trace keeps the opening's own lines, so a test either clears it or counts them
// in. A stick push is normally followed by an idle Step, which lets the repeat timer run out
// before the next push.
class HUDSettingsControlsTest : public SettingsWorld {
protected:
    Controls& C() { return Get<Controls>(mControls); }
    Combined& D() { return Get<Combined>(mCombined); }

    // The result is a local passed by address, so it is valid only while Send runs; the tests
    // check its effects right after the call.
    void Answer(GOGameObj* screen, uint8_t kind, uint8_t answer)
    {
        BaseWindowComponentResult result{7, kind, answer};
        Send(screen, BaseWindowComponent::kMsgResult, &result);
    }
    // Kind and answer must both match: the same kYes sent as KIND_CHOICE is ignored by the box
    // question.
    void Yes(GOGameObj* screen) { Answer(screen, BaseWindowComponentResult::KIND_YESNO, YesNoWindowComponent::kYes); }
    // Opens the controls screen from the settings menu's entry 1.
    void OpenFromMenu()
    {
        Open(mMenu);
        StickY(1.0f);
        Press(Screen::kInputMenuSelect);
        // ASSERT in a helper returns from the helper alone, so after a failure here the calling
        // test still runs on.
        ASSERT_TRUE(RunTo(mControls, Screen::STATE_ACTIVE));
        // Drops the menu's own move and confirm sounds, so a test's later counts hold just what
        // the controls screen did.
        mTrace.clear();
    }
    // Selects by touch, always in column 0, which needs no stick pushes and so no idle frames for
    // the repeat timer.
    void Row(uint32_t row)
    {
        Touch(mControls, Screen::kActionSelect, row, 0);
        ASSERT_EQ(Controls::smuiCurSelectedRow, row);
    }
    // Compares exactly and includes alpha, so a red row that is partly faded does not count as
    // red. The index goes into the combined screen's rows, not those of the controls screen.
    bool IsRed(uint32_t row)
    {
        const BXVector4 colour = ColourOf(Combined::kRowNames[row]);
        return colour.x == 1.0f && colour.y == 0.0f && colour.z == 0.0f && colour.w == 1.0f;
    }
};

TEST_F(HUDSettingsControlsTest, ControlsOpenWithBothRootsTheirIconsAndTouchButtons)
{
    GameManager::smbCameraYAxisInverted = true;
    // A closed box counts as an existing one, so row 2 shows its icon on; with X left off and Y
    // inverted, the three icons must read off, on, on.
    StreetPassControl::smiBoxState = StreetPassControl::BOX_CLOSED;
    Open(mControls);
    EXPECT_TRUE(HUD(Controls::kLowerRootName).IsVisible());
    EXPECT_TRUE(HUD(Controls::kUpperRootName).IsVisible());
    EXPECT_EQ(ParentOf(Controls::kLowerRootName), HUDWindowBC::kLowerRoot);
    EXPECT_EQ(ParentOf(Controls::kUpperRootName), HUDWindowBC::kUpperRoot);
    EXPECT_EQ(TextureOf(Controls::kIconNames[0]), Controls::kIconOffTexture);
    EXPECT_EQ(TextureOf(Controls::kIconNames[1]), Controls::kIconOnTexture);
    EXPECT_EQ(TextureOf(Controls::kIconNames[2]), Controls::kIconOnTexture);
    // The cursor is placed by making it a child of the row's target, so its parent tells where it
    // is.
    EXPECT_EQ(ParentOf(Controls::kCursorName), WindowOf(Controls::kTargetNames[0]));
    EXPECT_EQ(TextureOf(Controls::kLabelNames[0]), Controls::kLabelHighlightedTexture);
    const std::vector<std::string> touches = Lines("touch");
    // ASSERT rather than EXPECT, since a shorter list would make the indexing below read past its
    // end.
    ASSERT_EQ(touches.size(), Controls::kButtonCount);
    EXPECT_EQ(touches[0], "touch 14219a96 Activate " + Hex(Controls::kTargetNames[0]));
    EXPECT_EQ(touches[5], "touch 1dbc508d Activate " + Hex(Controls::kLabelNames[2]));
}

TEST_F(HUDSettingsControlsTest, SelectOnACameraRowFlipsItAndTellsTheMenu)
{
    // Goes through the menu instead of opening the screen directly, because the menu must be the
    // one that hears of the change.
    OpenFromMenu();
    Press(Screen::kInputMenuSelect);
    EXPECT_TRUE(GameManager::smbCameraXAxisInverted);
    EXPECT_EQ(TextureOf(Controls::kIconNames[0]), Controls::kIconOnTexture);
    EXPECT_TRUE(Get<Menu>(mMenu).IsSettingsChanged());
    Step();
    Row(1);
    Press(Screen::kInputMenuSelect);
    EXPECT_TRUE(GameManager::smbCameraYAxisInverted);
    EXPECT_EQ(TextureOf(Controls::kIconNames[1]), Controls::kIconOnTexture);
    // One confirm for each of the two presses; selecting row 1 by touch adds none.
    EXPECT_EQ(Count("sound confirm"), 2u);
}

TEST_F(HUDSettingsControlsTest, ControlsNavigationClampsRowsAndColumns)
{
    Open(mControls);
    // One push more than the clamp needs: the row goes 0, 1, 2, 2, 2.
    for (int i = 0; i < 4; ++i) {
        StickY(1.0f);
        Step();
    }
    EXPECT_EQ(Controls::smuiCurSelectedRow, 2u);
    EXPECT_EQ(ParentOf(Controls::kCursorName), WindowOf(Controls::kTargetNames[2]));
    EXPECT_EQ(TextureOf(Controls::kLabelNames[2]), Controls::kLabelHighlightedTexture);
    EXPECT_EQ(TextureOf(Controls::kLabelNames[0]), Controls::kLabelNormalTexture);
    mTrace.clear();
    // The column goes 0, 1, 1, 0 over the three pushes. The middle one is stopped at the edge and
    // makes no sound, which gives the two move sounds counted below.
    StickX(1.0f);
    EXPECT_EQ(Controls::smuiCurSelectedCol, 1u);
    Step();
    StickX(1.0f);
    EXPECT_EQ(Controls::smuiCurSelectedCol, 1u);
    Step();
    StickX(-1.0f);
    EXPECT_EQ(Controls::smuiCurSelectedCol, 0u);
    // The column only moves the selection: the cursor stays on the row's target.
    EXPECT_EQ(ParentOf(Controls::kCursorName), WindowOf(Controls::kTargetNames[2]));
    EXPECT_EQ(Controls::smuiCurSelectedRow, 2u);
    EXPECT_EQ(Count("sound move"), 2u);
    // Moving over the cells must not flip a setting; that takes a select.
    EXPECT_FALSE(GameManager::smbCameraXAxisInverted);
}

TEST_F(HUDSettingsControlsTest, TheBoxQuestionAsksToDeleteAnExistingBox)
{
    StreetPassControl::smiBoxState = StreetPassControl::BOX_CLOSED;
    Open(mControls);
    Row(2);
    Press(Screen::kInputMenuSelect);
    // The direction of the question comes from the box state: an existing box can only be deleted,
    // so this is false.
    EXPECT_FALSE(C().IsCreateBox());
    EXPECT_EQ(C().GetDialog().mhQuestion, Screen::kDeleteBoxQuestion);
    EXPECT_EQ(C().GetDialog().GetCaption(), Screen::kDeleteBoxText);

    // No, or an answer of another kind, changes nothing.
    mTrace.clear();
    Answer(mControls, BaseWindowComponentResult::KIND_YESNO, YesNoWindowComponent::kNo);
    Answer(mControls, BaseWindowComponentResult::KIND_CHOICE, YesNoWindowComponent::kYes);
    EXPECT_TRUE(Lines("streetpass").empty());
    EXPECT_EQ(TextureOf(Controls::kIconNames[2]), Controls::kIconOnTexture);

    // The earlier No did not use up the question, so this Yes still counts. The icon turns off as
    // soon as the request goes out, while the box state is still BOX_CLOSED.
    Yes(mControls);
    EXPECT_EQ(Lines("streetpass"), (std::vector<std::string>{"streetpass delete"}));
    EXPECT_EQ(TextureOf(Controls::kIconNames[2]), Controls::kIconOffTexture);
    // The control reports the box still there: the icon follows it.
    Send(mControls, StreetPassControl::kMsgBoxChanged, nullptr);
    EXPECT_EQ(TextureOf(Controls::kIconNames[2]), Controls::kIconOnTexture);
}

TEST_F(HUDSettingsControlsTest, TheBoxQuestionAsksToCreateAMissingBox)
{
    // The box state is left as the fixture sets it up, which the screen takes as no box; hence the
    // create question.
    Open(mCombined);
    for (int i = 0; i < 3; ++i) {
        StickY(1.0f);
        Step();
    }
    // Stops the test here if the row is wrong, as the press below would then flip a camera or
    // subtitles setting instead of asking.
    ASSERT_EQ(Combined::smuiCurSelected, 3u);
    Press(Screen::kInputMenuSelect);
    EXPECT_TRUE(D().IsCreateBox());
    EXPECT_EQ(D().GetDialog().mhQuestion, Screen::kCreateBoxQuestion);
    EXPECT_EQ(D().GetDialog().GetCaption(), Screen::kCreateBoxText);
    Yes(mCombined);
    EXPECT_EQ(Lines("streetpass"), (std::vector<std::string>{"streetpass create"}));
    EXPECT_EQ(TextureOf(Combined::kRowNames[3]), Combined::kRowOnTexture);
    // The message carries no data, so the screen has to read the box state itself. No box has
    // appeared, and the row goes back to off.
    Send(mCombined, StreetPassControl::kMsgBoxChanged, nullptr);
    EXPECT_EQ(TextureOf(Combined::kRowNames[3]), Combined::kRowOffTexture);
    // Asking is no change of its own: nothing to save.
    EXPECT_FALSE(D().IsSettingsChanged());
}

TEST_F(HUDSettingsControlsTest, ControlsLeaveByBackWithoutSavingAndForgetTheCell)
{
    // With auto-save on, a missing save request can only come from the screen itself, not from
    // saving being switched off.
    SaveGameManager::smbAutoSave = true;
    Open(mControls);
    Row(2);
    // This only raises the question. It is never answered, and back must still leave the screen.
    Press(Screen::kInputMenuSelect);
    Step();
    // Removes the touch lines of the opening, so the count below covers only those written on
    // leaving.
    mTrace.clear();
    Press(Screen::kInputMenuBack);
    Finish(mControls);
    EXPECT_EQ(Count("opener Activate"), 1u);
    EXPECT_EQ(Lines("save save").size(), 0u);
    EXPECT_EQ(Lines("touch").size(), Controls::kButtonCount);
    // The selection is static and outlives the visit; without this reset the next one would open
    // on row 2.
    EXPECT_EQ(Controls::smuiCurSelectedRow, Controls::kNoSelection);
    EXPECT_FALSE(HUD(Controls::kLowerRootName).IsVisible());
    EXPECT_FALSE(HUD(Controls::kUpperRootName).IsVisible());
    // Only row 0's label is highlighted for the next visit.
    EXPECT_EQ(TextureOf(Controls::kLabelNames[2]), Controls::kLabelNormalTexture);
    EXPECT_EQ(TextureOf(Controls::kLabelNames[0]), Controls::kLabelHighlightedTexture);
}

TEST_F(HUDSettingsControlsTest, ControlsTouchActions)
{
    Open(mControls);
    EXPECT_EQ(Touch(mControls, Screen::kActionSelect, 1, 1), 1u);
    EXPECT_EQ(Controls::smuiCurSelectedRow, 1u);
    EXPECT_EQ(Controls::smuiCurSelectedCol, 1u);
    EXPECT_EQ(ParentOf(Controls::kCursorName), WindowOf(Controls::kTargetNames[1]));
    // Row 3 and column 2 lie outside the grid of three rows by two columns. The action still
    // returns 1, but the selection stays at row 1, column 1.
    EXPECT_EQ(Touch(mControls, Screen::kActionSelect, 3, 0), 1u);
    // Row 0 is valid here and column 2 is not: a bad column must reject the whole cell, not just
    // its own half.
    EXPECT_EQ(Touch(mControls, Screen::kActionSelect, 0, 2), 1u);
    EXPECT_EQ(Controls::smuiCurSelectedRow, 1u);
    EXPECT_EQ(Controls::smuiCurSelectedCol, 1u);
    // Here the camera actions return 1 and leave the flags alone, unlike on the combined screen.
    // Each is sent once, since a second touch could undo a flip and hide it.
    EXPECT_EQ(Touch(mControls, Controls::kActionCameraX), 1u);
    EXPECT_EQ(Touch(mControls, Controls::kActionCameraY), 1u);
    EXPECT_FALSE(GameManager::smbCameraXAxisInverted);
    EXPECT_FALSE(GameManager::smbCameraYAxisInverted);
}

TEST_F(HUDSettingsControlsTest, CombinedRowsFollowTheStickInColour)
{
    GameManager::smbSubtitles = true;
    Open(mCombined);
    EXPECT_EQ(Lines("buttons"), (std::vector<std::string>{"buttons clear", "buttons add 21@2"}));
    EXPECT_EQ(TextureOf(Combined::kRowNames[2]), Combined::kRowOnTexture);
    EXPECT_EQ(TextureOf(Combined::kRowNames[0]), Combined::kRowOffTexture);
    EXPECT_TRUE(IsRed(0));
    // This screen has rows only, so a sideways push does nothing. It must not start the repeat
    // timer either, because the downward push follows with no idle frame between.
    StickX(1.0f);
    EXPECT_EQ(Combined::smuiCurSelected, 0u);
    EXPECT_EQ(Count("sound move"), 0u);
    StickY(1.0f);
    EXPECT_EQ(Combined::smuiCurSelected, 1u);
    EXPECT_TRUE(IsRed(1));
    // A row that loses the selection has to get its former colour back, or red would pile up as
    // the stick moves.
    const BXVector4 back = ColourOf(Combined::kRowNames[0]);
    EXPECT_FLOAT_EQ(back.x, kRowColour.x);
    EXPECT_FLOAT_EQ(back.y, kRowColour.y);
    EXPECT_FLOAT_EQ(back.z, kRowColour.z);
    Step();
    StickY(-1.0f);
    Step();
    StickY(-1.0f);
    EXPECT_EQ(Combined::smuiCurSelected, 0u);
    // One sound for 0 to 1 and one for 1 to 0; the last push is clamped at row 0 and stays silent.
    EXPECT_EQ(Count("sound move"), 2u);
}

TEST_F(HUDSettingsControlsTest, CombinedTogglesByPadAndTouch)
{
    Open(mCombined);
    Press(Screen::kInputMenuSelect);
    EXPECT_TRUE(GameManager::smbCameraXAxisInverted);
    EXPECT_EQ(TextureOf(Combined::kRowNames[0]), Combined::kRowOnTexture);
    EXPECT_TRUE(D().IsSettingsChanged());
    // Points at the static setting itself, so the loop can compare its value before and after the
    // touch.
    struct Case {
        uint32_t action;
        bool* value;
        uint32_t row;
    };
    const Case cases[] = {{Combined::kActionCameraX, &GameManager::smbCameraXAxisInverted, 0},
                          {Combined::kActionCameraY, &GameManager::smbCameraYAxisInverted, 1},
                          {Combined::kActionSubtitles, &GameManager::smbSubtitles, 2}};
    // Each touch flips its own row although row 0 stays selected. Row 0 was turned on by the press
    // above and goes off here, while the other two go on, so both textures are covered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const bool before = *c.value;
        EXPECT_EQ(Touch(mCombined, c.action), 1u);
        EXPECT_NE(*c.value, before);
        EXPECT_EQ(TextureOf(Combined::kRowNames[c.row]), *c.value ? Combined::kRowOnTexture : Combined::kRowOffTexture);
    }
    EXPECT_EQ(Lines("subtitles"), (std::vector<std::string>{"subtitles subtitles on"}));
    EXPECT_EQ(Touch(mCombined, Combined::kActionStreetPass), 1u);
    EXPECT_TRUE(D().IsCreateBox());
}

TEST_F(HUDSettingsControlsTest, CombinedSubtitlesStayOffUnderTheDebugProperty)
{
    KeepSubtitlesOff();
    GameManager::smbSubtitles = true;
    Open(mCombined);
    for (int i = 0; i < 2; ++i) {
        StickY(1.0f);
        Step();
    }
    ASSERT_EQ(Combined::smuiCurSelected, 2u);
    // A plain toggle starting from on would give off, on, off. The second press is therefore the
    // one that shows the property holding the value down.
    for (int i = 0; i < 3; ++i) {
        Press(Screen::kInputMenuSelect);
        Step();
        EXPECT_FALSE(GameManager::smbSubtitles);
        EXPECT_EQ(TextureOf(Combined::kRowNames[2]), Combined::kRowOffTexture);
    }
    // The held value does not stop the request: each of the three presses is still passed on to
    // the subtitles.
    EXPECT_EQ(Lines("subtitles").size(), 3u);
    EXPECT_TRUE(D().IsSettingsChanged());
}

TEST_F(HUDSettingsControlsTest, CombinedBackAfterAChangeWaitsForItsSave)
{
    SaveGameManager::smbAutoSave = true;
    Open(mCombined);
    StickY(1.0f);
    Step();
    Press(Screen::kInputMenuSelect);
    EXPECT_TRUE(GameManager::smbCameraYAxisInverted);
    Step();
    Press(Screen::kInputMenuBack);
    EXPECT_EQ(Lines("save save").size(), 1u);
    EXPECT_EQ(SaveGameManager::smSaveGameData.mSlots[0].mData.mGameSaveData.mbCameraYAxisInverted, 1);
    // The trace was not cleared after opening, so it holds one line per button for turning on and
    // one for turning off.
    EXPECT_EQ(Lines("touch").size(), 2u * HUDSETTINGS3DS_COUNT);
    // Idle frames alone must not end the outro: until the save manager answers, the opener stays
    // inactive.
    for (int frame = 0; frame < 20; ++frame)
        Step();
    EXPECT_EQ(CurrentState(mCombined), Screen::STATE_OUTRO);
    EXPECT_EQ(Count("opener Activate"), 0u);
    SendFrom(mSaveManager, mCombined, Screen::kMsgSaveDone);
    Finish(mCombined);
    EXPECT_EQ(Count("opener Activate"), 1u);
    EXPECT_EQ(Combined::smuiCurSelected, Combined::kNoSelection);
    // Only row 0 is coloured for the next visit.
    EXPECT_TRUE(IsRed(0));
    EXPECT_FALSE(IsRed(1));
}

TEST_F(HUDSettingsControlsTest, CombinedBackWithoutAChangeLeavesAtOnce)
{
    SaveGameManager::smbAutoSave = true;
    Open(mCombined);
    Press(Screen::kInputMenuBack);
    // No save message is sent here, so Finish gets through only if the screen is not waiting for
    // one.
    Finish(mCombined);
    EXPECT_EQ(Lines("save save").size(), 0u);
    EXPECT_EQ(Count("opener Activate"), 1u);
}

} // namespace

} // namespace HUDSettingsControlsTest_cpp
