/*
 * Checks the concept art gallery: moving along the strip, marking pictures as seen, the locked and
 * empty displays, and the hand-over to and from the extras menu. Make builds a gallery of a chosen
 * size, Open activates it in the name of the extras recorder, and Move pushes the stick and waits
 * for the strip to come to rest before anything is read. Which pictures are locked is decided by
 * the Unlock calls a test makes before Make. The last test replaces the recorder's part with the
 * real extras screen and follows the whole trip by the trace.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GalleryWorld.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/FrontScreen/HUD/HUDConceptArt_Mid.h"

namespace HUDConceptArt_MidTest_cpp {

using Art = HUDConceptArt_Mid;

constexpr uint32_t kLockedTitle = 0x10C4ED00u;
constexpr uint32_t kLockedPicture = 0x10C4ED01u;
// Pictures, titles and art ids have bases far apart, so a value taken from the wrong field of an
// item cannot pass for the right one: picture 2 is 0xA0000002, its title 0xA1000002 and its id 42.
constexpr uint32_t kPictureBase = 0xA0000000u;
constexpr uint32_t kTitleBase = 0xA1000000u;
constexpr uint32_t kArtBase = 40;

class ConceptArtTest : public GalleryWorld {
protected:
    void SetUp() override
    {
        GalleryWorld::SetUp();
        // The selection is static and would otherwise carry over from an earlier test.
        Art::smuiCurSelected = Kit::kNoSelection;
        for (uint32_t name : {Art::kPanelName, Art::kPreviewName, Art::kFullViewName, Art::kTitleName})
            Window(name);
        Strip(Art::kCarouselNames);
        mTrace.clear();
    }
    void TearDown() override
    {
        Art::smuiCurSelected = Kit::kNoSelection;
        GalleryWorld::TearDown();
    }

    // A gallery of count pictures: picture i has art id 40 + i.
    void Make(uint32_t count)
    {
        std::vector<std::vector<uint32_t>> items;
        for (uint32_t i = 0; i < count; ++i)
            items.push_back({kPictureBase + i, kArtBase + i, kTitleBase + i});
        // Six words come before the items, so three pictures give a list word of 0x0003000C: 12
        // bytes on from that word, three entries. With no pictures the count is 0 and the record
        // ends there.
        mArgs = Args({0, kLockedTitle, kLockedPicture}, items);
        mArt = FrontEndWorld::Make("HUDConceptArt_Mid", 0x1C6672ABu, &mArgs);
    }
    // Leaves the trace as it is, since some tests count what the gallery sends while opening.
    void Open()
    {
        SendFrom(mRecorders["extras"], mArt, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mArt, Art::STATE_ACTIVE));
    }
    void Move(float x)
    {
        StickX(x);
        Settle();
    }
    // The thumbnail in the selected item's place shows this texture.
    void ExpectSelectedShows(ResourceHandle texture)
    {
        // The selected place is 0.1 + 0.2 = 0.3. The slot is looked up by position because a move
        // can bring another window there; -1 means no visible thumbnail stands at that place.
        const int slot = SlotAt(Art::kCarouselNames, kFirstX + kSpacing);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(TextureOf(Art::kCarouselNames.mThumbnails[slot]), texture);
    }
    bool Arrow(uint32_t side) { return Visible(Art::kCarouselNames.mArrows[side]); }

    std::vector<uint32_t> mArgs;
    GOGameObj* mArt = nullptr;
};

// The strip stops at both ends, and the arrows show where it can go.
TEST_F(ConceptArtTest, NoWrapAndArrowsFollowThePosition)
{
    struct Case {
        uint32_t count;
        std::vector<float> moves;
        uint32_t selected;
        bool left;
        bool right;
        size_t sounds;
    };
    // The sound count tells real moves from refused ones: three pushes right over three pictures
    // end on 2 with two sounds. The next case expects three sounds for right, right, left, so a
    // reopened gallery has to start from picture 0 again and not from 2.
    for (const Case& c : {Case{3, {}, 0, false, true, 0}, Case{3, {-1.0f}, 0, false, true, 0},
                          Case{3, {1.0f}, 1, true, true, 1}, Case{3, {1.0f, 1.0f, 1.0f}, 2, true, false, 2},
                          Case{3, {1.0f, 1.0f, -1.0f}, 1, true, true, 3}, Case{1, {}, 0, false, false, 0},
                          Case{1, {1.0f, -1.0f}, 0, false, false, 0}, Case{0, {1.0f, -1.0f}, 0, false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.moves.size() << " moves");
        Make(c.count);
        Open();
        mTrace.clear();
        for (float x : c.moves)
            Move(x);
        EXPECT_EQ(Art::smuiCurSelected, c.selected);
        EXPECT_EQ(Arrow(0), c.left);
        EXPECT_EQ(Arrow(1), c.right);
        EXPECT_EQ(Lines("sound").size(), c.sounds);
        Press(Kit::kInputMenuBack);
        Settle();
    }
}

// At rest and after each move the selected picture sits in the strip's
// second place, with its neighbours beside it.
TEST_F(ConceptArtTest, SelectedThumbnailSitsInTheHighlightPlace)
{
    // With all five unlocked each thumbnail carries its own texture, which tells the pictures
    // apart.
    for (uint32_t i = 0; i < 5; ++i)
        UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_ART, kArtBase + i);
    Make(5);
    Open();
    Settle();
    ExpectSelectedShows(kPictureBase + 0);
    // Stops at 3, the last selection with a right neighbour: picture 4 at place 0.5.
    for (uint32_t expected : {1u, 2u, 3u}) {
        Move(1.0f);
        ExpectSelectedShows(kPictureBase + expected);
        const int next = SlotAt(Art::kCarouselNames, kFirstX + 2 * kSpacing);
        ASSERT_GE(next, 0);
        EXPECT_EQ(TextureOf(Art::kCarouselNames.mThumbnails[next]), kPictureBase + expected + 1);
    }
    Move(-1.0f);
    ExpectSelectedShows(kPictureBase + 2);
    const int previous = SlotAt(Art::kCarouselNames, kFirstX);
    ASSERT_GE(previous, 0);
    EXPECT_EQ(TextureOf(Art::kCarouselNames.mThumbnails[previous]), kPictureBase + 1);
    EXPECT_EQ(TextureOf(Art::kPreviewName), kPictureBase + 2);
    EXPECT_EQ(StringOf(Art::kTitleName), kTitleBase + 2);
}

// An unlocked picture seen for the first time is marked once and the menu
// told once; its neighbour's marker shows until it is selected; a locked
// picture shows the locked title and picture and is never reported.
TEST_F(ConceptArtTest, SeenMarkingAndLockedPictures)
{
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_ART, kArtBase + 0);
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_ART, kArtBase + 1);
    Make(3);
    Open();
    Settle();
    const std::string changed = "extras " + Hex(HUDExtras_Mid::kMsgDataChanged);
    // Opening selects picture 0, which already counts as seeing it.
    EXPECT_EQ(Count(changed), 1u);
    EXPECT_TRUE(UnlockablesManager::IsArtViewed(kArtBase + 0));
    const int next = SlotAt(Art::kCarouselNames, kFirstX + 2 * kSpacing);
    ASSERT_GE(next, 0);
    EXPECT_TRUE(Visible(Art::kCarouselNames.mMarkers[next]));
    Move(1.0f);
    EXPECT_EQ(Count(changed), 2u);
    const int selected = SlotAt(Art::kCarouselNames, kFirstX + kSpacing);
    ASSERT_GE(selected, 0);
    EXPECT_FALSE(Visible(Art::kCarouselNames.mMarkers[selected]));
    Move(1.0f);
    EXPECT_EQ(StringOf(Art::kTitleName), kLockedTitle);
    EXPECT_EQ(TextureOf(Art::kPreviewName), kLockedPicture);
    Move(-1.0f);
    Move(-1.0f);
    // Selecting the locked third picture and going back over the two seen ones adds no message.
    EXPECT_EQ(Count(changed), 2u);
    EXPECT_FALSE(UnlockablesManager::IsArtViewed(kArtBase + 2));
}

// An empty list from the data shows the locked state and goes nowhere.
TEST_F(ConceptArtTest, EmptyListShowsTheLockedState)
{
    Make(0);
    Open();
    // Pushes and a confirm with no item to act on have to leave the gallery active, without
    // markers or a message to the menu.
    Move(1.0f);
    Move(-1.0f);
    Press(Kit::kInputMenuSelect);
    EXPECT_EQ(StringOf(Art::kTitleName), kLockedTitle);
    EXPECT_EQ(TextureOf(Art::kPreviewName), kLockedPicture);
    for (uint32_t name : Art::kCarouselNames.mMarkers)
        EXPECT_FALSE(Visible(name));
    EXPECT_FALSE(Has("extras " + Hex(HUDExtras_Mid::kMsgDataChanged)));
    EXPECT_EQ(StateOf(mArt), Art::STATE_ACTIVE);
}

TEST_F(ConceptArtTest, OpeningAndClosingSwapTheBackdrop)
{
    Make(2);
    SendFrom(mRecorders["extras"], mArt, Kit::kMsgActivate);
    ASSERT_TRUE(RunTo(mArt, Art::STATE_ACTIVE));
    const std::vector<std::string> opening = {"control " + Hex(Kit::kMsgHideBackdrop), "stereo off",
                                              "material room 0 1"};
    // Keeps just the lines of the three backdrop steps, so other lines may fall between them while
    // their order is still checked.
    std::vector<std::string> seen;
    for (const std::string& line : mTrace)
        if (line.rfind("control", 0) == 0 || line.rfind("stereo", 0) == 0 || line.rfind("material", 0) == 0)
            seen.push_back(line);
    EXPECT_EQ(seen, opening);
    EXPECT_EQ(Lines("area").size(), 2u);
    // From here on the lines are checked for presence, not for order.
    mTrace.clear();
    Press(Kit::kInputMenuBack);
    Settle();
    EXPECT_TRUE(Has("sound back"));
    EXPECT_TRUE(Has("control " + Hex(Kit::kMsgShowBackdrop)));
    EXPECT_TRUE(Has("material room 0 0"));
    EXPECT_TRUE(Has("stereo on"));
    EXPECT_TRUE(Has("extras ACTIVATE"));
    EXPECT_FALSE(mArt->IsActive());
    EXPECT_FALSE(Visible(Art::kPanelName));
}

// Extras -> concept art -> extras -> main menu: the picture seen for the
// first time is saved once, on the way to the main menu.
TEST_F(ConceptArtTest, ExtrasRoundTripSavesOnce)
{
    using Extras = HUDExtras_Mid;
    SaveGameManager::smbAutoSave = true;
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_ART, kArtBase);
    for (uint32_t name : {Extras::kPanelName, Extras::kHighlightName})
        Window(name);
    for (uint32_t name : Extras::kChoiceNames)
        Window(name);
    for (uint32_t name : Extras::kBadgeNames)
        Window(name);
    for (uint32_t name : Extras::kAreaNames)
        Recorder("area " + Hex(name), name);
    GOGameObj* menu = Recorder("menu", Kit::kMainMenuName);
    Make(2);
    // Hand-overs run between two real screens here, while the main menu stays a recorder.
    GOGameObj* extras = FrontEndWorld::Make("HUDExtras_Mid", Kit::kExtrasName);
    SendFrom(menu, extras, Kit::kMsgActivate);
    ASSERT_TRUE(RunTo(extras, Extras::STATE_ACTIVE));
    // The badge shows while the unlocked picture is unseen and has to be gone after the visit.
    EXPECT_TRUE(Visible(Extras::kBadgeNames[Extras::BADGE_ART]));
    Press(Kit::kInputMenuSelect);
    ASSERT_TRUE(RunTo(mArt, Art::STATE_ACTIVE));
    Press(Kit::kInputMenuBack);
    ASSERT_TRUE(RunTo(extras, Extras::STATE_ACTIVE));
    EXPECT_FALSE(Visible(Extras::kBadgeNames[Extras::BADGE_ART]));
    Press(Kit::kInputMenuBack);
    Settle();
    // The test reports the save as done in the save recorder's name, and the return to the main
    // menu is checked after that.
    SendFrom(mRecorders["save"], extras, Kit::kMsgSaveDone);
    Settle();
    std::vector<std::string> handOvers;
    for (const std::string& line : mTrace)
        if (line.rfind("activate ", 0) == 0 || line == "menu ACTIVATE")
            handOvers.push_back(line);
    const std::vector<std::string> expected = {"activate HUDExtras_Mid", "activate HUDConceptArt_Mid",
                                               "activate HUDExtras_Mid", "menu ACTIVATE"};
    EXPECT_EQ(handOvers, expected);
    EXPECT_EQ(Count("save SAVE for HUDExtras_Mid"), 1u);
    // The save has to be asked for before the main menu takes over.
    EXPECT_LT(IndexOf("save SAVE for HUDExtras_Mid"), IndexOf("menu ACTIVATE"));
}

} // namespace HUDConceptArt_MidTest_cpp
