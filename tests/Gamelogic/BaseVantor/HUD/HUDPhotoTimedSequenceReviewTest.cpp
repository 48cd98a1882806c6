/*
 * These tests run a photo review screen through its messages: a shot count, a request to show, the
 * pictures and a close. SetUp names the windows, writes the screen's argument block word by word
 * and builds the screen from it. The tests then check which slot each shot takes, how pictures
 * replace slot textures and are given back, and how the menu stick moves the choice between saving
 * and discarding. Tests that show the screen run a frame before they check its state or selection.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Gamelogic/BaseVantor/HUD/HUDPhotoTimedSequenceReview.h"
#include "PhotoScreenWorld.h"
#include "support/TestLogicClasses.h"

namespace HUDPhotoTimedSequenceReviewTest_cpp {

namespace {

using Review = HUDPhotoTimedSequenceReview;

constexpr uint32_t kMain = 0x5D000001;
constexpr uint32_t kBase = 0x5D000002;
constexpr uint32_t kSlotName = 0x5D000010;    // + slot
constexpr uint32_t kSlotTexture = 0x5D000020; // + slot
constexpr uint32_t kNameSize = 16;

class HUDPhotoTimedSequenceReviewTest : public PhotoScreenWorld {
protected:
    // The windows get their names before Build runs the screen's constructor, Init and PostInit,
    // so a look-up by name made there can find them.
    void SetUp() override
    {
        PhotoScreenWorld::SetUp();
        TestLogicClasses::Add("HUDPhotoTimedSequenceReview", &GLInstanciateHUDPhotoTimedSequenceReview);
        Window(kMain);
        Window(kBase);
        for (uint32_t slot = 0; slot < Review::kMaxSlots; ++slot)
            Window(kSlotName + slot);
        Window(Review::kSaveOptionWindow);
        Window(Review::kDiscardOptionWindow);
        // Two arrays of five names: offsets count from the field.
        const uint32_t namesAt = 28;
        // The seven header words take 28 bytes, so the names start at 28, and the textures follow
        // at 28 + 5 x 16 = 108.
        const uint32_t texturesAt = namesAt + Review::kMaxSlots * kNameSize;
        // The last two words each pack an offset in the low 16 bits and a count in the high 16.
        // The fields lie at bytes 20 and 24, which gives offsets 28 - 20 = 8 and 108 - 24 = 84,
        // each with count 5.
        mArgs = {0, 0x1E000002, 1, kMain, kBase, (namesAt - 20) | (5u << 16), (texturesAt - 24) | (5u << 16)};
        for (uint32_t base : {kSlotName, kSlotTexture})
            for (uint32_t slot = 0; slot < Review::kMaxSlots; ++slot)
                for (uint32_t word : {kNameSize, 0u, 1u, base + slot})
                    mArgs.push_back(word);
        // The total size can only be filled in once all entries are appended: 7 + 20 + 20 = 47
        // words, or 188 bytes.
        mArgs[0] = static_cast<uint32_t>(mArgs.size() * 4);
        Build("HUDPhotoTimedSequenceReview");
    }

    Review& R() { return *As<Review>(mScreen); }

    void SetShots(uint32_t count) { Send(mScreen, PhotoScreenMsg::kSetShotCount, &count); }
};

TEST_F(HUDPhotoTimedSequenceReviewTest, ShotsSitInFixedSlotsByTheirCount)
{
    constexpr uint32_t N = Review::kNone;
    // The row is the shot count and the column the shot. With one shot every index answers slot 1;
    // with two, shot 1 goes to slot 3 and the later indices have no slot.
    const uint32_t expected[][Review::kMaxSlots] = {
        {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}, {0, 3, N, N, N}, {1, 3, 4, N, N},
        {0, 1, 3, 4, N}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4},
    };
    for (uint32_t count = 0; count < 7; ++count) {
        SetShots(count);
        for (uint32_t shot = 0; shot < Review::kMaxSlots; ++shot)
            EXPECT_EQ(R().GetDisplaySlotIndex(shot), expected[count][shot]) << count << " shots, shot " << shot;
        // The index just past the last slot must give kNone for every count.
        EXPECT_EQ(R().GetDisplaySlotIndex(Review::kMaxSlots), N);
    }
}

TEST_F(HUDPhotoTimedSequenceReviewTest, TwoShotsShowInSlotsZeroAndThreeAndAreGivenBack)
{
    SetShots(2);
    Send(mScreen, PhotoScreenMsg::kShowReview, nullptr);
    RunFrame();
    EXPECT_EQ(ActiveState(), Review::kStateActive);
    EXPECT_TRUE(HUD(kMain).IsVisible());
    Review::Pictures pictures;
    pictures.PushBack(41);
    pictures.PushBack(42);
    Send(mScreen, PhotoScreenMsg::kSetPictures, &pictures);
    // Picture 42 is the second of two shots and therefore lands in slot 3, so it is paired with
    // the texture named kSlotTexture + 3.
    const std::vector<std::pair<uint32_t, uint32_t>> replaced = {{41, kSlotTexture + 0}, {42, kSlotTexture + 3}};
    EXPECT_EQ(mReplaced, replaced);
    for (uint32_t slot = 0; slot < Review::kMaxSlots; ++slot)
        EXPECT_EQ(R().GetSlot(slot).IsVisible(), slot == 0 || slot == 3) << slot;

    Send(mScreen, PhotoScreenMsg::kClose, nullptr);
    // Closing gives back the same pairs in the same order, and does so before another frame has
    // run.
    EXPECT_EQ(mRestored, replaced);
    EXPECT_EQ(R().GetSlotPicture(0), Review::kNone);
    EXPECT_FALSE(R().GetSlot(3).IsVisible());
    EXPECT_FALSE(HUD(kMain).IsVisible());
    EXPECT_EQ(miClosedNotices, 1);
    RunFrame();
    EXPECT_EQ(ActiveState(), Review::kNoState);
}

TEST_F(HUDPhotoTimedSequenceReviewTest, MenuStickBeyondThresholdMovesTheChoice)
{
    Send(mScreen, PhotoScreenMsg::kShowReview, nullptr);
    RunFrame();
    const auto saveSelected = [this] {
        uint8_t answer = 0xEE;
        EXPECT_EQ(Send(mScreen, PhotoScreenMsg::kIsSaveSelected, &answer), 1u);
        return answer != 0;
    };
    EXPECT_TRUE(saveSelected());
    const struct {
        float stick;
        // The steps build on each other. A push of exactly 0.3 either way changes nothing, 0.31
        // moves the choice to 1, a further push stays at 1, and -0.5 returns it to 0.
        uint32_t selection;
    } steps[] = {{0.3f, 0}, {-0.31f, 0}, {0.31f, 1}, {1.0f, 1}, {-0.3f, 1}, {-0.5f, 0}};
    for (const auto& s : steps) {
        mInputs[Review::kInputMenuY] = s.stick;
        RunFrame();
        EXPECT_EQ(R().GetSelection(), s.selection) << s.stick;
    }
}

TEST_F(HUDPhotoTimedSequenceReviewTest, WithoutSavingOnlyDiscardIsOfferedAndTheStickIsIgnored)
{
    // This has to come before the show message, because SetUp turned auto save on.
    SaveGameManager::smbAutoSave = false;
    Send(mScreen, PhotoScreenMsg::kShowReview, nullptr);
    RunFrame();
    EXPECT_EQ(R().GetSelection(), Review::kOptionDiscard);
    EXPECT_FALSE(HUD(Review::kSaveOptionWindow).IsVisible());
    // With saving available, a push in this direction moves the choice back to 0; here it must
    // have no effect.
    mInputs[Review::kInputMenuY] = -1.0f;
    RunFrame();
    EXPECT_EQ(R().GetSelection(), Review::kOptionDiscard);
}

} // namespace

} // namespace HUDPhotoTimedSequenceReviewTest_cpp
