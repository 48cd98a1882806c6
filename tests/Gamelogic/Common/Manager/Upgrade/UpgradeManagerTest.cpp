/*
 * Tests upgrades held as two 32-bit masks for each of three types, one for unlocked and one for
 * blocked, where a set bit n stands for upgrade n. The tests change the masks by message, action
 * or direct assignment, then read them back through the query functions, the static masks or the
 * save record. Unblocking one upgrade is what sends a notice, gathered in mNotices; the tests also
 * pin that changes in bulk stay silent.
 */
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"

#include <gtest/gtest.h>

#include "../ProgressionManagerFixture.h"

namespace UpgradeManagerTest_cpp {

namespace {

using UM = UpgradeManager;

class UpgradeManagerTest : public ProgressionManagerFixture {
protected:
    GOGameObj* Build() { return ProgressionManagerFixture::Build("UpgradeManager", UM::kMsgUpgradeAvailable); }

    // Wraps type and number in the payload that the single-upgrade messages expect. It hides the
    // fixture's Send, so messages without a payload must name UtilityObjFixture::Send in full.
    static void Send(GOGameObj* manager, uint32_t id, uint32_t type, uint32_t n)
    {
        UM::UpgradeData data{type, n};
        UtilityObjFixture::Send(manager, id, &data);
    }
};

} // namespace

TEST_F(UpgradeManagerTest, UnblockingTellsOnceWithTheKindOfTheUpgrade)
{
    struct Case {
        uint32_t type;
        uint32_t n;
        std::vector<uint32_t> notices;
    };
    // A new game blocks combat 12, web rush 2, 4, 6, 7 and web tech 1, 3, 5, 7.
    const Case cases[] = {
        {UM::UPGRADE_COMBAT, 12, {UM::kNoticeCombatOrWebRush}},
        {UM::UPGRADE_WEBRUSH, 7, {UM::kNoticeCombatOrWebRush}},
        {UM::UPGRADE_WEBTECH, 1, {UM::kNoticeWebTech}},
        {UM::UPGRADE_WEBTECH, 2, {}},
        {UM::UPGRADE_COMBAT, 40, {}},
        {4, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " upgrade " << c.n);
        GOGameObj* manager = Build();
        Send(manager, UM::kMsgUnblock, c.type, c.n);
        // The second message finds the bit already clear and must stay silent. Web tech 2 is
        // silent from the first, since a new game does not block it, yet it still counts as
        // unblocked.
        Send(manager, UM::kMsgUnblock, c.type, c.n);
        EXPECT_EQ(mNotices, c.notices);
        // Upgrades past the sets never count as unblocked.
        EXPECT_EQ(UM::IsUnblocked(c.type, c.n),
                  c.type >= UM::UPGRADE_COMBAT && c.type <= UM::UPGRADE_WEBTECH && c.n < UM::kUpgradeCount);
        mNotices.clear();
        // A fresh fixture restores the new-game blocks, which the next case relies on to get its
        // notice.
        TearDown();
        SetUp();
    }
}

TEST_F(UpgradeManagerTest, MessagesChangeTheSetsOfKnownTypesOnly)
{
    GOGameObj* manager = Build();
    UM::UnlockUpgrade(UM::UPGRADE_WEBRUSH, 3);
    EXPECT_TRUE(UM::IsWebRushUpgradeUnlocked(3));
    // Upgrade 31 is the top bit of the mask, the highest number that fits.
    Send(manager, UM::kMsgUnlock, UM::UPGRADE_WEBTECH, 31);
    Send(manager, UM::kMsgUnlock, 0, 1);
    Send(manager, UM::kMsgUnlock, UM::UPGRADE_COMBAT, 32);
    EXPECT_TRUE(UM::IsWebTechUpgradeUnlocked(31));
    // Type 0 and combat 32 must be dropped. A shift that wrapped 32 round to 0 would set bit 0 and
    // make this mask 1.
    EXPECT_EQ(UM::smuiCombatUpgradesUnlocked, 0u);
    Send(manager, UM::kMsgLock, UM::UPGRADE_WEBRUSH, 3);
    EXPECT_FALSE(UM::IsWebRushUpgradeUnlocked(3));

    UtilityObjFixture::Send(manager, UM::kMsgUnlockAll, nullptr);
    EXPECT_TRUE(UM::IsUnlocked(UM::UPGRADE_COMBAT, 31));
    // Every combat bit is set by now, so a false answer here comes from the range check and not
    // from the mask.
    EXPECT_FALSE(UM::IsUnlocked(UM::UPGRADE_COMBAT, 40));
    EXPECT_FALSE(UM::IsUnlocked(5, 0));
    UtilityObjFixture::Send(manager, UM::kMsgLockAll, nullptr);
    EXPECT_FALSE(UM::IsUnlocked(UM::UPGRADE_WEBTECH, 31));

    Send(manager, UM::kMsgBlock, UM::UPGRADE_COMBAT, 0);
    EXPECT_FALSE(UM::IsUnblocked(UM::UPGRADE_COMBAT, 0));
    UtilityObjFixture::Send(manager, UM::kMsgUnblockAll, nullptr);
    EXPECT_TRUE(UM::IsUnblocked(UM::UPGRADE_WEBTECH, 1));
    UtilityObjFixture::Send(manager, UM::kMsgBlockAll, nullptr);
    // Web rush 20 is free in a new game, so this shows that the message blocks the full set and
    // does not merely restore the starting blocks.
    EXPECT_FALSE(UM::IsUnblocked(UM::UPGRADE_WEBRUSH, 20));
    EXPECT_FALSE(UM::IsUnblocked(9, 20));
    // Unblocking everything did free upgrades such as web tech 1, but the bulk message sends no
    // notice.
    EXPECT_TRUE(mNotices.empty());
}

TEST_F(UpgradeManagerTest, ActionsBlockAndUnblockByType)
{
    GOGameObj* manager = Build();
    // Clears the starting blocks so that the checks below can compare whole masks.
    UtilityObjFixture::Send(manager, UM::kMsgUnblockAll, nullptr);
    EXPECT_EQ(Act<UM>(manager, UM::kActionBlockCombat, 2), 1u);
    EXPECT_EQ(Act<UM>(manager, UM::kActionBlockWebRush, 3), 1u);
    EXPECT_EQ(Act<UM>(manager, UM::kActionBlockWebTech, 4), 1u);
    // Number 33 is past the set and must change nothing; wrapped to bit 1 it would turn the
    // expected mask 16 into 18.
    EXPECT_EQ(Act<UM>(manager, UM::kActionBlockWebTech, 33), 1u);
    EXPECT_EQ(UM::smuiCombatUpgradesBlocked, 1u << 2);
    EXPECT_EQ(UM::smuiWebRushUpgradesBlocked, 1u << 3);
    EXPECT_EQ(UM::smuiWebTechUpgradesBlocked, 1u << 4);
    Act<UM>(manager, UM::kActionUnblockCombat, 2);
    Act<UM>(manager, UM::kActionUnblockWebRush, 3);
    Act<UM>(manager, UM::kActionUnblockWebTech, 4);
    EXPECT_EQ(mNotices,
              (std::vector<uint32_t>{UM::kNoticeCombatOrWebRush, UM::kNoticeCombatOrWebRush, UM::kNoticeWebTech}));
    EXPECT_EQ(UM::smuiWebTechUpgradesBlocked, 0u);
}

TEST_F(UpgradeManagerTest, TheSixSetsGoToTheRecordInOrder)
{
    Build();
    // Three different values, so that two sets swapped in the record would show.
    UM::smuiCombatUpgradesUnlocked = 1;
    UM::smuiWebRushUpgradesUnlocked = 2;
    UM::smuiWebTechUpgradesUnlocked = 3;
    UpgradeManagerSaveData record;
    UM::GetDataToSave(record);
    // The unlocked masks come first, then the blocked ones, both as combat, web rush, web tech.
    // The new-game blocks are 0x1000 for bit 12, 0xD4 for bits 2, 4, 6 and 7, and 0xAA for bits 1,
    // 3, 5 and 7.
    const uint32_t expected[] = {1, 2, 3, 0x1000, 0xD4, 0xAA};
    for (uint32_t i = 0; i < UpgradeManagerSaveData::kSetCount; ++i)
        EXPECT_EQ(record.muiSets[i], expected[i]) << i;
    record.muiSets[5] = 7;
    UM::SetLoadedData(record);
    EXPECT_EQ(UM::smuiWebTechUpgradesBlocked, 7u);
    // The web tech unlocked mask is 3, bits 0 and 1, so upgrade 1 must still be unlocked after the
    // load.
    EXPECT_TRUE(UM::IsUnlocked(UM::UPGRADE_WEBTECH, 1));
}

} // namespace UpgradeManagerTest_cpp
