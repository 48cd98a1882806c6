/*
 * Tests unlocked and viewed items, kept as bit sets by type with eight items to a byte. A test
 * builds the manager object, changes the sets through static functions, messages or actions, then
 * compares three views: the query functions, the save slot's record and the notices gathered in
 * mNotices. The sets outlive a call and are shared by the static functions, so a test starts from
 * the new-game state that Build leaves.
 */
#include "Gamelogic/Common/Manager/UnlockablesManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "ProgressionManagerFixture.h"

namespace UnlockablesManagerTest_cpp {

namespace {

using UM = UnlockablesManager;

class UnlockablesManagerTest : public ProgressionManagerFixture {
protected:
    GOGameObj* Build() { return ProgressionManagerFixture::Build("UnlockablesManager", UM::kMsgUnlocked); }

    // Gives a reference to the slot's own record, so later unlocks show through it; copy the
    // result to keep an earlier state.
    static const UnlockablesManagerSaveData& Slot() { return *SaveDataManager::GetUnlockablesManagerSaveData(); }
};

} // namespace

TEST_F(UnlockablesManagerTest, UnlockingSetsTheLiveAndTheSlotBitAndTellsTheKindOnce)
{
    struct Case {
        uint32_t type;
        uint32_t n;
        std::vector<uint32_t> notices;
    };
    // Suit 0 is unlocked in a new game; out-of-range items are ignored.
    const Case cases[] = {
        {UM::UNLOCKABLE_ART, 5, {UM::kNoticeArt}},
        {UM::UNLOCKABLE_BIO, 99, {UM::kNoticeBio}},
        {UM::UNLOCKABLE_SUIT, 3, {UM::kNoticeSuit}},
        {UM::UNLOCKABLE_AUDIOEVIDENCE, 17, {UM::kNoticeAudioEvidence}},
        {7, 0, {UM::kNoticeOther}},
        {UM::UNLOCKABLE_SUIT, 0, {}},
        {UM::UNLOCKABLE_AUDIOEVIDENCE, 100, {}},
        {8, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " item " << c.n);
        Build();
        // A copy, not a reference, or the memcmp below would compare the record with itself.
        const UnlockablesManagerSaveData before = Slot();
        UM::Unlock(c.type, c.n);
        // The repeat must add no notice, as the expected lists hold one entry at most.
        UM::Unlock(c.type, c.n);
        EXPECT_EQ(mNotices, c.notices);
        // Being in range differs from being told: suit 0 is in range and unlocked, yet its notice
        // list is empty because nothing changed.
        const bool inRange = c.type < UM::kTypeCount && c.n < UM::kItemCount;
        EXPECT_EQ(UM::IsUnlocked(c.type, c.n), inRange);
        if (inRange) {
            // Item 99 lies in byte 99 / 8 = 12 at bit 99 % 8 = 3, mask 0x08.
            EXPECT_NE(Slot().maUnlocked[c.type][c.n / 8] & (1u << (c.n % 8)), 0u);
        }
        if (!inRange || c.notices.empty()) {
            EXPECT_EQ(std::memcmp(&before, &Slot(), sizeof(before)), 0);
        }
        mNotices.clear();
        // Gtest resets the fixture between tests, not between cases, so the loop does it by hand.
        // Ending on SetUp leaves a live fixture for gtest's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(UnlockablesManagerTest, NewItemsAreThoseUnlockedButNotViewed)
{
    Build();
    // Suit 0 is already unlocked here, so an item owned from the start must not count as new.
    EXPECT_FALSE(UM::IsThereNewUnlockable());
    UM::Unlock(UM::UNLOCKABLE_ART, 1);
    UM::Unlock(UM::UNLOCKABLE_ART, 40);
    EXPECT_TRUE(UM::IsThereNewArt());
    EXPECT_TRUE(UM::IsThereNewUnlockable());
    EXPECT_FALSE(UM::IsArtViewed(1));
    UM::ViewArt(1);
    EXPECT_TRUE(UM::IsArtViewed(1));
    // Art 40 is still unviewed, so viewing one item must not clear the whole type.
    EXPECT_TRUE(UM::IsThereNewArt());
    UM::ViewArt(40);
    EXPECT_FALSE(UM::IsThereNewArt());
    EXPECT_FALSE(UM::IsThereNewUnlockable());
    // Item 40 is byte 5, bit 0. The slot already holds it without a call to GetDataToSave.
    EXPECT_NE(Slot().maViewed[UM::UNLOCKABLE_ART][5] & 0x01, 0);
    UM::Unlock(UM::UNLOCKABLE_ART, 2);
    EXPECT_TRUE(UM::IsThereNewArt());
    // Viewing an item that is not unlocked does not make it viewed.
    UM::ViewBio(7);
    EXPECT_FALSE(UM::IsBioViewed(7));
}

TEST_F(UnlockablesManagerTest, MessagesAndActionsUnlockTheirType)
{
    GOGameObj* manager = Build();
    uint32_t n = 4;
    Send(manager, UM::kMsgUnlockSuit, &n);
    Send(manager, UM::kMsgUnlockArt, &n);
    Send(manager, UM::kMsgUnlockArt, nullptr);
    EXPECT_TRUE(UM::IsSuitUnlocked(4));
    EXPECT_TRUE(UM::IsArtUnlocked(4));
    EXPECT_EQ(Act<UM>(manager, UM::kActionUnlockBio, 9), 1u);
    EXPECT_EQ(Act<UM>(manager, UM::kActionUnlockAudioEvidence, 11), 1u);
    EXPECT_TRUE(UM::IsBioUnlocked(9));
    EXPECT_TRUE(UM::IsAudioEvidenceUnlocked(11));
    // One notice per unlock, in the order sent; the art message with a null payload adds none.
    EXPECT_EQ(mNotices,
              (std::vector<uint32_t>{UM::kNoticeSuit, UM::kNoticeArt, UM::kNoticeBio, UM::kNoticeAudioEvidence}));
}

TEST_F(UnlockablesManagerTest, SetsGoToTheSlotRecordAndComeBack)
{
    Build();
    UM::Unlock(UM::UNLOCKABLE_BIO, 98);
    UM::View(UM::UNLOCKABLE_BIO, 98);
    UM::Unlock(6, 13);
    UnlockablesManagerSaveData record;
    UM::GetDataToSave(record);
    // Item 98 is byte 12, bit 2, so 0x04; item 13 of type 6 is byte 1, bit 5, so 0x20.
    EXPECT_EQ(record.maUnlocked[UM::UNLOCKABLE_BIO][12], 0x04);
    EXPECT_EQ(record.maViewed[UM::UNLOCKABLE_BIO][12], 0x04);
    EXPECT_EQ(record.maUnlocked[6][1], 0x20);
    EXPECT_EQ(record.maUnlocked[UM::UNLOCKABLE_SUIT][0], 0x01);
    // Loading replaces the sets instead of merging into them, so an empty record must drop item
    // 98.
    UM::SetLoadedData(UnlockablesManagerSaveData{});
    EXPECT_FALSE(UM::IsBioUnlocked(98));
    UM::SetLoadedData(record);
    EXPECT_TRUE(UM::IsBioViewed(98));
    EXPECT_TRUE(UM::IsUnlocked(6, 13));
}

} // namespace UnlockablesManagerTest_cpp
