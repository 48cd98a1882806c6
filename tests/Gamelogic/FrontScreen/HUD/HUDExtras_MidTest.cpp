/*
 * Checks the extras menu, which leads to five screens and back, by the messages its neighbours
 * get. The targets, the main menu and the control object are recorders, so tests send messages in
 * their name and look for the lines written on a handover. A change reported by a target stays
 * pending through further visits and is saved on the way back to the main menu, with the menu
 * waiting in its outro for an answer. Several tests reopen the menu, so what it remembers between
 * openings matters.
 */
#include <gtest/gtest.h>

#include "../FrontEndWorld.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"

namespace HUDExtras_MidTest_cpp {

using Extras = HUDExtras_Mid;

class ExtrasTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        Extras::smuiCurSelected = Kit::kNoSelection;
        for (uint32_t name : {Extras::kPanelName, Extras::kHighlightName})
            Window(name);
        for (uint32_t name : Extras::kChoiceNames)
            Window(name);
        for (uint32_t name : Extras::kBadgeNames)
            Window(name);
        for (uint32_t name : Extras::kAreaNames)
            Recorder("area " + Hex(name), name);
        for (uint32_t i = 0; i < Extras::kChoiceCount; ++i)
            mTargets[i] = Recorder("target" + std::to_string(i), Extras::kTargetNames[i]);
        mMainMenu = Recorder("menu", Kit::kMainMenuName);
        Recorder("control", Kit::kControlName);
        mExtras = Make("HUDExtras_Mid", Kit::kExtrasName);
        mTrace.clear();
    }
    void TearDown() override
    {
        Extras::smuiCurSelected = Kit::kNoSelection;
        FrontEndWorld::TearDown();
    }

    // The sender matters, as it decides the side the panel comes in from. The trace is cleared at
    // the end, so lines written during the entry are gone for the caller.
    void Open(GOGameObj* from)
    {
        SendFrom(from, mExtras, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mExtras, Extras::STATE_ACTIVE));
        mTrace.clear();
    }
    void Wait(int frames = 20)
    {
        for (int i = 0; i < frames; ++i)
            Step();
    }
    // Frames until the menu has left its outro (or the limit).
    void Finish()
    {
        // A menu waiting for a save answer does not get to kNoState, so the limit ends the loop.
        // Nothing is asserted here; callers check the state or the trace themselves.
        for (int i = 0; i < 100 && StateOf(mExtras) != BaseObject::kNoState; ++i)
            Step();
    }
    // Opens choice 0, which reports a change, and comes back.
    void VisitChangingGallery()
    {
        Press(Kit::kInputMenuSelect);
        Finish();
        ASSERT_TRUE(Has("target0 ACTIVATE"));
        // The change is reported while the menu is closed, before it is opened again from the same
        // gallery.
        SendFrom(mTargets[0], mExtras, Extras::kMsgDataChanged);
        Open(mTargets[0]);
    }

    GOGameObj* mTargets[Extras::kChoiceCount] = {};
    GOGameObj* mMainMenu = nullptr;
    GOGameObj* mExtras = nullptr;
};

TEST_F(ExtrasTest, AxisWrapsOverFiveChoices)
{
    // Start index, stick value and expected index. Positive values step to the next higher index,
    // so 4 goes to 0, and 0 with -1 goes to 4; 0.3 either way is too small a deflection to move
    // the choice.
    struct Case {
        uint32_t from;
        float axis;
        uint32_t to;
    };
    Open(mMainMenu);
    for (const Case& c : {Case{0, -1.0f, 4}, Case{4, 1.0f, 0}, Case{2, 1.0f, 3}, Case{3, -1.0f, 2}, Case{1, 0.3f, 1},
                          Case{1, -0.3f, 1}}) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.axis);
        Touch(mExtras, c.from);
        StickY(c.axis);
        EXPECT_EQ(Extras::smuiCurSelected, c.to);
        EXPECT_EQ(ParentOf(Extras::kHighlightName), WindowOf(Extras::kChoiceNames[c.to]));
        Wait();
    }
}

// A touch index past the five choices is refused, as are the other menus'.
TEST_F(ExtrasTest, TouchChoosesInRangeOnly)
{
    Open(mMainMenu);
    Touch(mExtras, 3);
    EXPECT_EQ(Extras::smuiCurSelected, 3u);
    // 5 is the first index past the choices. The highlight has to stay on 3 as well as the stored
    // choice.
    for (uint32_t value : {5u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        Touch(mExtras, value);
        EXPECT_EQ(Extras::smuiCurSelected, 3u);
        EXPECT_EQ(ParentOf(Extras::kHighlightName), WindowOf(Extras::kChoiceNames[3]));
    }
}

TEST_F(ExtrasTest, ConfirmOpensTheChosenScreen)
{
    for (uint32_t choice = 0; choice < Extras::kChoiceCount; ++choice) {
        SCOPED_TRACE(choice);
        Open(mMainMenu);
        Touch(mExtras, choice);
        Press(Kit::kInputMenuSelect);
        EXPECT_EQ(Count("sound confirm"), 1u);
        Finish();
        // One line in all for the five recorders rules out a second target being opened as well.
        EXPECT_EQ(Lines("target").size(), 1u);
        EXPECT_TRUE(Has("target" + std::to_string(choice) + " ACTIVATE"));
        EXPECT_FALSE(Has("save SAVE for HUDExtras_Mid"));
        EXPECT_FALSE(mExtras->IsActive());
    }
}

// A gallery's change is saved once, on the way back to the main menu, and
// the main menu opens only when the save has answered.
TEST_F(ExtrasTest, ChangedDataIsSavedOnceOnTheWayToTheMainMenu)
{
    SaveGameManager::smbAutoSave = true;
    Open(mMainMenu);
    VisitChangingGallery();
    Press(Kit::kInputMenuBack);
    // No answer has been sent, so Finish runs to its limit of 100 frames and the menu is still in
    // its outro afterwards.
    Finish();
    EXPECT_EQ(Count("save SAVE for HUDExtras_Mid"), 1u);
    EXPECT_FALSE(Has("menu ACTIVATE"));
    EXPECT_EQ(StateOf(mExtras), Extras::STATE_OUTRO);
    SendFrom(mRecorders["save"], mExtras, Kit::kMsgSaveDone);
    Step();
    EXPECT_TRUE(Has("menu ACTIVATE"));
    Finish();
    EXPECT_EQ(StateOf(mExtras), BaseObject::kNoState);
    EXPECT_EQ(Extras::smuiCurSelected, Kit::kNoSelection);

    mTrace.clear();
    // A second round with no change reported must not save again: the first save has used up the
    // pending change.
    Open(mMainMenu);
    Press(Kit::kInputMenuBack);
    Finish();
    EXPECT_FALSE(Has("save SAVE for HUDExtras_Mid"));
    EXPECT_TRUE(Has("menu ACTIVATE"));
}

// A trip from one gallery to another keeps the change pending; the save of
// a failed device answers with the no-auto-save notice, which also counts.
TEST_F(ExtrasTest, ChangeSurvivesAnotherGalleryAndAnyAnswerEndsTheWait)
{
    SaveGameManager::smbAutoSave = true;
    Open(mMainMenu);
    VisitChangingGallery();
    Touch(mExtras, 1);
    Press(Kit::kInputMenuSelect);
    Finish();
    EXPECT_TRUE(Has("target1 ACTIVATE"));
    EXPECT_FALSE(Has("save SAVE for HUDExtras_Mid"));
    // Gallery 1 reports nothing, so the save that follows can only come from the change of gallery
    // 0.
    Open(mTargets[1]);
    Press(Kit::kInputMenuBack);
    Finish();
    EXPECT_EQ(Count("save SAVE for HUDExtras_Mid"), 1u);
    SendFrom(mRecorders["save"], mExtras, Kit::kMsgDoneNoAutoSave);
    Step();
    EXPECT_TRUE(Has("menu ACTIVATE"));
}

TEST_F(ExtrasTest, NoSaveWithAutoSaveOffOrDisabledByACheat)
{
    for (bool cheat : {false, true}) {
        SCOPED_TRACE(cheat);
        // Each pass blocks the save by one switch alone: the first has auto-save off and no cheat,
        // the second has auto-save on with the cheat flag set. No answer is sent, so the menu has
        // to leave without one.
        SaveGameManager::smbAutoSave = cheat;
        SaveGameManager::smbSaveDisabledByCheat = cheat;
        Open(mMainMenu);
        VisitChangingGallery();
        Press(Kit::kInputMenuBack);
        Finish();
        EXPECT_FALSE(Has("save SAVE for HUDExtras_Mid"));
        EXPECT_TRUE(Has("menu ACTIVATE"));
    }
}

TEST_F(ExtrasTest, OpenNowHandsOverOnceAndForgetsTheTarget)
{
    Open(mMainMenu);
    Touch(mExtras, 2);
    Press(Kit::kInputMenuSelect);
    // The action opens the target at once, before the menu has finished leaving. The count is
    // still 1 after Finish, so the end of the outro does not open it a second time.
    EXPECT_EQ(Action(mExtras, Extras::kActionOpenNow), 1u);
    EXPECT_EQ(Count("target2 ACTIVATE"), 1u);
    Finish();
    EXPECT_EQ(Count("target2 ACTIVATE"), 1u);
    EXPECT_EQ(StateOf(mExtras), BaseObject::kNoState);
}

TEST_F(ExtrasTest, CreditsHideAndRestoreTheBackdrop)
{
    Open(mMainMenu);
    Touch(mExtras, 4);
    Press(Kit::kInputMenuSelect);
    Finish();
    ASSERT_TRUE(Has("target4 ACTIVATE"));
    mTrace.clear();
    SendFrom(mTargets[4], mExtras, Extras::kMsgCreditsStarted);
    EXPECT_EQ(Lines("control"), std::vector<std::string>{"control " + Hex(Kit::kMsgHideBackdrop)});
    EXPECT_FALSE(mExtras->IsActive());
    // The menu is inactive at this point, yet this message has to reach it and make it active
    // again.
    SendFrom(mTargets[4], mExtras, Extras::kMsgCreditsEnded);
    EXPECT_TRUE(Has("control " + Hex(Kit::kMsgShowBackdrop)));
    EXPECT_TRUE(mExtras->IsActive());
    Step();
    // Back from the credits the panel comes in from the left.
    EXPECT_LT(HUD(Extras::kPanelName).GetPosX(), kHomeX);
    EXPECT_TRUE(RunTo(mExtras, Extras::STATE_ACTIVE));
    EXPECT_EQ(Extras::smuiCurSelected, 4u);
}

TEST_F(ExtrasTest, BadgesFollowNewContentAtEachEntry)
{
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_AUDIOEVIDENCE, 3);
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_ART, 9);
    Open(mMainMenu);
    EXPECT_FALSE(Visible(Extras::kBadgeNames[Extras::BADGE_SUIT]));
    EXPECT_TRUE(Visible(Extras::kBadgeNames[Extras::BADGE_AUDIOEVIDENCE]));
    EXPECT_FALSE(Visible(Extras::kBadgeNames[Extras::BADGE_BIO]));
    EXPECT_TRUE(Visible(Extras::kBadgeNames[Extras::BADGE_ART]));
    Press(Kit::kInputMenuSelect);
    Finish();
    // The item is viewed while the menu is closed; the art badge is gone on the next entry, while
    // the audio evidence, not viewed, keeps its badge.
    UnlockablesManager::ViewArt(9);
    Open(mTargets[0]);
    EXPECT_TRUE(Visible(Extras::kBadgeNames[Extras::BADGE_AUDIOEVIDENCE]));
    EXPECT_FALSE(Visible(Extras::kBadgeNames[Extras::BADGE_ART]));
}

TEST_F(ExtrasTest, EntrySideBySender)
{
    for (bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu);
        SendFrom(fromMenu ? mMainMenu : mTargets[1], mExtras, Kit::kMsgActivate);
        Step();
        // After one step the panel is still on its way in: right of its home place when the main
        // menu sent the message, and not right of it when a gallery did.
        EXPECT_EQ(HUD(Extras::kPanelName).GetPosX() > kHomeX, fromMenu);
        ASSERT_TRUE(RunTo(mExtras, Extras::STATE_ACTIVE));
    }
}

} // namespace HUDExtras_MidTest_cpp
