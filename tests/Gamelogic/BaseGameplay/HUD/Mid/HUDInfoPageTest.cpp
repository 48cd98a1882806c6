/*
 * Takes three information pages from the opening message through the slide in, the back button and
 * the slide out, checking what they show and how control returns to the opener. The fixture
 * creates the windows and two recorders that answer for the objective tracker and the photo
 * manager out of members, so a test can change the answers between two visits. Two opener objects
 * send the activation, and the shared trace tells which of them was answered. Because the trace
 * keeps growing, a test clears it before it counts or rules out lines.
 */
#include <gtest/gtest.h>

#include "../../../FrontScreen/FrontEndWorld.h"
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDMoreInfo.h"
#include "Gamelogic/BaseGameplay/HUD/Mid/HUD_Mid_Objective.h"
#include "Gamelogic/BaseGameplay/HUD/Mid/HUD_Mid_Skype.h"
#include "Gamelogic/BaseGameplay/HUD/ObjectiveTracker.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"

namespace HUDInfoPageTest_cpp {

class HUDInfoPageTest : public FrontEndWorld {
protected:
    static constexpr uint32_t kObjectiveString = 0x0B1E0001u;
    // Expected as the photo text when the total is 0; kCountFormat is expected once the manager
    // reports photos.
    static constexpr uint32_t kNoPhotos = 0xEAAF2F4Eu;
    static constexpr uint32_t kCountFormat = 0xA3F58F0Du;

    void SetUp() override
    {
        FrontEndWorld::SetUp();
        // Windows are looked up by name, so they all have to exist before a test makes its page.
        for (uint32_t name :
             {HUD_Mid_Objective::kRootName, HUD_Mid_Objective::kObjectiveName, HUD_Mid_Objective::kPhotosName,
              HUDMoreInfo::kRootName, HUDMoreInfo::kPhotosName, HUD_Mid_Skype::kUpperName, HUD_Mid_Skype::kLowerName})
            Window(name);
        for (uint32_t name : HUD_Mid_Objective::kCollectibleNames)
            Window(name);
        for (uint32_t name : HUDMoreInfo::kCollectibleNames)
            Window(name);
        // The tracker hands out the address of mObjective, not a copy, so a test that changes the
        // record changes what the page reads next.
        Logic(Recorder("tracker", HUD_Mid_Objective::kTrackerName))->mOnMessage = [this](TestLogic&, uint32_t id,
                                                                                         void* data) -> uint32_t {
            if (id == ObjectiveTracker::kMsgGetSub && data != nullptr)
                *static_cast<ObjectiveTracker::ObjectiveRecord**>(data) = &mObjective;
            return 1;
        };
        GOGameObj* photos = Recorder("photos", 0x9407C000u);
        // Gives the photo recorder's handle to the manager's static, which TearDown clears again
        // along with the current level.
        PhotoChallengeManager::smhPhotoChallengeManager = photos->GetHandle();
        Logic(photos)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == PhotoChallengeManager::kMsgLevelCount && data != nullptr) {
                auto* count = static_cast<PhotoChallengeManager::LevelCount_MsgData*>(data);
                // Keeps the level the page asked about. The member starts at 0xFFFFFFFF, so a
                // query that never came cannot pass for one about level 6 or 9.
                mAskedLevel = count->muiLevel;
                count->muiCount = mPhotoTotal;
                count->muiCompleted = mPhotoDone;
            }
            return 1;
        };
        mObjective.stringHash = kObjectiveString;
        mFirst = Recorder("first opener", 0x0F1E0001u);
        mSecond = Recorder("second opener", 0x0F1E0002u);
    }
    void TearDown() override
    {
        PhotoChallengeManager::smhPhotoChallengeManager = kNoGameObjHandle;
        GameManager::smuiCurrentLevel = GameManager::kStartLevel;
        FrontEndWorld::TearDown();
    }

    // Opened by the opener, slid in, closed with back, slid out.
    void Visit(GOGameObj* page, GOGameObj* opener, void* payload = nullptr)
    {
        SendFrom(opener, page, HUDInfoPage::kMsgActivate, payload);
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(RunTo(page, HUDInfoPage::STATE_ACTIVE));
        Press(HUDInfoPage::kInputBack);
        Step();
        ASSERT_EQ(StateOf(page), HUDInfoPage::STATE_OUTRO);
        // The limit of 60 steps keeps a page stuck in its slide out from hanging the test. The
        // final state is left to the caller, as it differs between pages.
        for (int i = 0; i < 60 && StateOf(page) == HUDInfoPage::STATE_OUTRO; ++i)
            Step();
    }

    ObjectiveTracker::ObjectiveRecord mObjective;
    uint32_t mPhotoTotal = 0;
    uint32_t mPhotoDone = 0;
    uint32_t mAskedLevel = 0xFFFFFFFFu;
    GOGameObj* mFirst = nullptr;
    GOGameObj* mSecond = nullptr;
};

// Closing hands control back to exactly the page's last opener.
TEST_F(HUDInfoPageTest, ObjectivePageHandsBackToItsOpener)
{
    GOGameObj* page = Make("HUD_Mid_Objective", 0x0B1E0000u);
    Step();
    EXPECT_EQ(StateOf(page), HUDInfoPage::STATE_WAIT);
    EXPECT_EQ(ParentOf(HUD_Mid_Objective::kRootName), HUDWindowBC::kLowerRoot);
    // The first opener comes back after the second, so a page that kept its first opener, or
    // failed to replace the last one, would be caught.
    for (GOGameObj* opener : {mFirst, mSecond, mFirst}) {
        // Cleared for each visit, so the single post counted below belongs to this opener.
        mTrace.clear();
        Visit(page, opener);
        EXPECT_EQ(Lines("post ").size(), 1u);
        EXPECT_TRUE(Has("post " + Name(opener->GetHandle()) + " ACTIVATE"));
        EXPECT_EQ(StateOf(page), HUDInfoPage::STATE_WAIT);
        EXPECT_FALSE(Visible(HUD_Mid_Objective::kRootName));
    }
    EXPECT_TRUE(Has("buttons clear"));
}

// What the page shows: the sub-objective read at opening, "no challenges"
// without any, and empty texts for collectible types the level lacks.
TEST_F(HUDInfoPageTest, ObjectivePageShowsWhatItReadsAtOpening)
{
    GameManager::smuiCurrentLevel = 6;
    GOGameObj* page = Make("HUD_Mid_Objective", 0x0B1E0000u);
    // No step follows: the texts are already set when the message returns, before the page has
    // moved.
    SendFrom(mFirst, page, HUDInfoPage::kMsgActivate);
    EXPECT_EQ(StringOf(HUD_Mid_Objective::kObjectiveName), kObjectiveString);
    EXPECT_EQ(StringOf(HUD_Mid_Objective::kPhotosName), kNoPhotos);
    EXPECT_EQ(mAskedLevel, 6u);
    for (uint32_t name : HUD_Mid_Objective::kCollectibleNames)
        EXPECT_EQ(TextOf(name), "") << Hex(name);
    ASSERT_TRUE(RunTo(page, HUDInfoPage::STATE_ACTIVE));
    Press(HUDInfoPage::kInputBack);
    ASSERT_TRUE(RunTo(page, HUDInfoPage::STATE_WAIT));
    // The wait refreshes its copy without showing it.
    mObjective.stringHash = kObjectiveString + 1;
    // The refresh is not immediate, so the loop has to outlast its interval.
    for (int i = 0; i < 130; ++i)
        Step();
    // The getter already gives the new hash while the window still shows the old one; only the
    // next opening brings the two together.
    EXPECT_EQ(Get<HUD_Mid_Objective>(page).GetObjectiveString(), kObjectiveString + 1);
    EXPECT_EQ(StringOf(HUD_Mid_Objective::kObjectiveName), kObjectiveString);
    // With 1 of 4 photos done, the same window changes from the no-photos text to the count
    // format.
    mPhotoTotal = 4;
    mPhotoDone = 1;
    SendFrom(mFirst, page, HUDInfoPage::kMsgActivate);
    EXPECT_EQ(StringOf(HUD_Mid_Objective::kObjectiveName), kObjectiveString + 1);
    EXPECT_EQ(StringOf(HUD_Mid_Objective::kPhotosName), kCountFormat);
    // Starts as true, so the false below must have been written by the page: opening it has used
    // up the new objective.
    bool isNew = true;
    Send(page, HUD_Mid_Objective::kMsgHasNewObjective, &isNew);
    EXPECT_FALSE(isNew);
}

TEST_F(HUDInfoPageTest, MoreInfoIgnoresAnOpeningWithoutLevelAndReportsItsEnd)
{
    GOGameObj* page = Make("HUDMoreInfo", HUDMoreInfo::kRootName);
    Step();
    EXPECT_EQ(StateOf(page), BaseObject::kNoState);
    // Without a payload there is no level to show, so the page stays without a state and this
    // opener is not remembered.
    SendFrom(mFirst, page, HUDInfoPage::kMsgActivate);
    Step();
    EXPECT_EQ(StateOf(page), BaseObject::kNoState);
    uint32_t level = 9;
    mTrace.clear();
    Visit(page, mSecond, &level);
    // The level comes from the payload; the game's current level is not set in this test.
    EXPECT_EQ(mAskedLevel, 9u);
    EXPECT_EQ(Get<HUDMoreInfo>(page).GetLevel(), 9u);
    // The end is reported to the second opener, whose activation was accepted, and not to the
    // first, whose activation was ignored.
    EXPECT_TRUE(Has("second opener " + Hex(HUDMoreInfo::kMsgExitMoreInfo)));
    EXPECT_FALSE(Has("first opener " + Hex(HUDMoreInfo::kMsgExitMoreInfo)));
    EXPECT_FALSE(page->IsActive());
}

TEST_F(HUDInfoPageTest, PagePairSlidesInAndHandsBackAtOnce)
{
    GOGameObj* page = Make("HUD_Mid_Skype", 0x5C7E0000u);
    EXPECT_EQ(ParentOf(HUD_Mid_Skype::kLowerName), HUDWindowBC::kLowerRoot);
    SendFrom(mFirst, page, HUDInfoPage::kMsgActivate);
    Step();
    EXPECT_TRUE(Visible(HUD_Mid_Skype::kUpperName));
    EXPECT_TRUE(Visible(HUD_Mid_Skype::kLowerName));
    // One step into the slide the upper window is still to the right of its home position, which
    // it must reach exactly once the page is active.
    EXPECT_GT(HUD(HUD_Mid_Skype::kUpperName).GetPosX(), kHomeX);
    ASSERT_TRUE(RunTo(page, HUDInfoPage::STATE_ACTIVE));
    EXPECT_FLOAT_EQ(HUD(HUD_Mid_Skype::kUpperName).GetPosX(), kHomeX);
    mTrace.clear();
    Press(HUDInfoPage::kInputBack);
    Step();
    for (int i = 0; i < 60 && StateOf(page) == HUDInfoPage::STATE_OUTRO; ++i)
        Step();
    // This page activates its opener with a direct message, traced without the post prefix,
    // whereas the objective page posts its own.
    EXPECT_TRUE(Has("first opener ACTIVATE"));
    EXPECT_FALSE(Has("post first opener ACTIVATE"));
    EXPECT_FALSE(Visible(HUD_Mid_Skype::kUpperName));
    EXPECT_FALSE(page->IsActive());
}

} // namespace HUDInfoPageTest_cpp
