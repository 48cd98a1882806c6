/*
 * Checks how fights, tasks, photos, pickups and city events become experience (XP) and tech points
 * (TP), and how those are shown and paid. Messages either add to running fight totals or put a
 * reward in a queue of ten; ending a fight turns the totals into one queued summary on a later
 * frame. Frames then take rewards from the queue, send text lines to a recorder standing in for
 * the display, and pay the player data and the save slot. Some rewards are posted by the manager
 * to itself, so those tests must flush before the queue shows them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Gamelogic/Common/Base/ActionContext.h"
#include "RewardManagersFixture.h"

namespace CurrencyManagerTest_cpp {

namespace {

using CM = CurrencyManager;

// Field indices run from 0 to 85, the highest one used by the tests being the combo band in field
// 85.
constexpr uint32_t kFieldCount = 86;
constexpr uint32_t kDisplay = CM::kRewardDisplayName;

// Field i of the test's arguments pays 100 + i unless the test says otherwise.
uint32_t F(uint32_t index)
{
    // Every field gets a different amount, so a reward paid from the wrong field shows up as a
    // wrong number. Field 28, for example, pays 128.
    return 100 + index;
}

// Builds the expected display text, such as "7:104 x2". A count of 0 leaves the suffix out,
// matching lines that show no count.
std::string Line(uint32_t text, uint32_t value, uint32_t count = 0)
{
    std::string line = std::to_string(text) + ":" + std::to_string(value);
    return count != 0 ? line + " x" + std::to_string(count) : line;
}

class CurrencyManagerTest : public RewardManagersFixture {
protected:
    void SetUp() override
    {
        RewardManagersFixture::SetUp();
        // The recorder takes the object name the manager sends its lines to, so what would be
        // displayed is captured for Lines().
        Recorder(kDisplay, "display");
    }

    GOGameObj* Currency(const std::map<uint32_t, uint32_t>& overrides = {})
    {
        std::vector<uint32_t> fields(kFieldCount);
        for (uint32_t i = 0; i < kFieldCount; ++i)
            fields[i] = F(i);
        // Overrides are applied after the defaults. The tests use them to set a field to 0, which
        // turns that reward off.
        for (const auto& [index, value] : overrides)
            fields[index] = value;
        mpCurrency = Manager("CurrencyManager", fields);
        return mpCurrency;
    }

    CM& Logic() const { return *As<CM>(mpCurrency); }

    void Msg(uint32_t id, uint32_t value) { Send(mpCurrency, id, &value); }

    void Kill(uint32_t type, const BUVector3& at = BUVector3(0.0f, 0.0f, 0.0f))
    {
        // Each enemy gets its own name, counted up from 0x7000, so several kills in one test refer
        // to separate objects.
        CM::EnemyDeathData death{Recorder(0x7000 + muiEnemies, "enemy"), type};
        ++muiEnemies;
        // The position must be set before the death message, because the manager takes the last
        // enemy position from the object while handling it.
        GLAPIGameObj::SetPos(death.mhEnemy, nullptr, nullptr, nullptr, &at);
        Send(mpCurrency, CM::kMsgEnemyDeath, &death);
    }

    // Frames until the queue is empty and the reward layer idles again.
    void PlayAll()
    {
        // A reward needs more than one frame to be taken and shown; 40 frames are enough for a
        // full queue of ten.
        for (int frame = 0; frame < 40; ++frame)
            Frame(mpCurrency, 1.0f / 60.0f);
    }

    // The lines the reward display got, as "+<text>" for XP and "-<text>"
    // for TP, each checked against the length it came with.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Got& got : GotBy("display")) {
            // The second message word carries the text length, which must agree with the text
            // itself.
            EXPECT_EQ(got.words.at(1), got.text.size());
            lines.push_back((got.id == CM::kMsgAddXP ? "+" : "-") + got.text);
        }
        return lines;
    }

    GOGameObj* mpCurrency = nullptr;
    uint32_t muiEnemies = 0;
};

TEST_F(CurrencyManagerTest, TakesTheCurrencySlotAndGivesItBack)
{
    GOGameObj* first = Currency();
    EXPECT_EQ(CM::smhMyHandle, first->GetHandle());
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CURRENCY], first->GetHandle());
    EXPECT_NE(GLAPIGameObj::GetGroupMask(first->GetHandle(), nullptr) & CM::kGroupPostRespawn, 0u);
    EXPECT_EQ(CurrentState(first), static_cast<uint32_t>(CM::STATE_FIGHT));
    EXPECT_EQ(Instance(first)->GetLogic()->GetCurrentState(CM::kLayerReward),
              static_cast<uint32_t>(CM::STATE_REWARDIDLE));

    // A second manager takes the handle but not the table's slot.
    GOGameObj* second = Currency();
    EXPECT_EQ(CM::smhMyHandle, second->GetHandle());
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CURRENCY], first->GetHandle());
    // The first manager gives back the slot it owns, but the static handle now belongs to the
    // second and must be left alone.
    Instance(first)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_CURRENCY], kNoGameObjHandle);
    EXPECT_EQ(CM::smhMyHandle, second->GetHandle());
}

// A fight with kills, combos and the three counters ends in one combat
// reward: its summary, then its six lines in order, paid into the player
// data and the slot.
TEST_F(CurrencyManagerTest, ScriptedFightEndsInOneCombatRewardWithSixLines)
{
    Currency();
    PlayerData::smPlayerInfo.muiExperiencePoints = 1000;
    PlayerData::smPlayerInfo.muiTechPoints = 50;
    // Together with the kill below these make five kills worth 2 * 104 + 111 = 319 XP and 171 TP.
    // Type 16 adds only to the count.
    for (uint32_t type : {2u, 2u, 12u, 16u})
        Kill(type);
    Kill(40, BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(Logic().GetLastEnemyPos().y, 2.0f);
    EXPECT_FLOAT_EQ(Logic().GetLastEnemyPos().z, 3.0f);
    // 4 hits pay nothing; 9, 10, 50 and 12 pay 128 + 180 + 185 + 180 = 673 XP. The largest combo
    // is not the last one, so 50 must survive the 12 that follows.
    for (uint32_t hits : {4u, 9u, 10u, 50u, 12u})
        Msg(CM::kMsgCombo, hits);
    Msg(CM::kMsgCounterA, 2);
    Msg(CM::kMsgCounterB, 1);
    Msg(CM::kMsgCounterC, 3);
    EXPECT_EQ(Logic().GetFightTotals().muiKills, 5u);
    // A frame during the fight must queue nothing: the totals wait for the end of the fight.
    Frame(mpCurrency, 0.1f);
    EXPECT_TRUE(Logic().GetQueue().IsEmpty());

    // The message only raises the flag. The next frame builds the summary, clears the totals and
    // posts it, and FlushAll delivers it into the queue.
    Send(mpCurrency, CM::kMsgFightOver, nullptr);
    EXPECT_TRUE(CM::smbCombatOver);
    Frame(mpCurrency, 0.1f);
    // The summary went to the manager itself; the accumulators are clear.
    EXPECT_FALSE(CM::smbCombatOver);
    EXPECT_EQ(Logic().GetFightTotals().muiKills, 0u);
    EXPECT_EQ(Logic().GetFightTotals().muiKillXP, 0u);
    EXPECT_EQ(Logic().GetFightTotals().muiLargestCombo, 0u);
    FlushAll();

    ASSERT_EQ(Logic().GetQueue().GetCount(), 1u);
    // These references point into the queue, so everything read through them is checked before
    // PlayAll empties it.
    const CM::RewardRecord& reward = Logic().GetQueue()[0];
    ASSERT_EQ(reward.muiKind, CM::REWARD_COMBAT);
    const CM::CombatSummary& summary = reward.mCombat;
    const uint32_t killXP = 2 * F(4) + F(11);
    const uint32_t comboXP = F(28) + F(80) + F(85) + F(80);
    EXPECT_EQ(summary.muiKillXP, killXP);
    EXPECT_EQ(summary.muiKillTP, F(71));
    EXPECT_EQ(summary.muiKills, 5u);
    EXPECT_EQ(summary.muiComboXP, comboXP);
    EXPECT_EQ(summary.muiLargestCombo, 50u);
    // The summary holds the counter's XP, 2 * 129 = 258, and next to it the count, 2, that the
    // display line shows.
    EXPECT_EQ(summary.muiCounterA, 2 * F(29));
    EXPECT_EQ(summary.muiCountA, 2u);
    EXPECT_EQ(summary.muiCounterB, F(30));
    EXPECT_EQ(summary.muiCountB, 1u);
    EXPECT_EQ(summary.muiCounterC, 3 * F(32));
    EXPECT_EQ(summary.muiCountC, 3u);
    for (uint32_t i = 0; i < CM::kSummaryTextCount; ++i)
        EXPECT_EQ(summary.mahTexts[i], CM::kSummaryTexts[i]);

    PlayAll();
    const uint32_t* texts = CM::kSummaryTexts;
    // The kill line shows the number of kills and the combo line the largest combo, not the number
    // of combos. The TP line has no count.
    const std::vector<std::string> expected = {
        "+" + Line(texts[0], killXP, 5),    "-" + Line(texts[1], F(71)),    "+" + Line(texts[2], comboXP, 50),
        "+" + Line(texts[3], 2 * F(29), 2), "+" + Line(texts[4], F(30), 1), "+" + Line(texts[5], 3 * F(32), 3),
    };
    EXPECT_EQ(Lines(), expected);
    // 319 + 673 + 258 + 130 + 396 = 1776 XP, so the player ends at 2776, with 50 + 171 = 221 TP.
    const uint32_t xp = killXP + comboXP + 2 * F(29) + F(30) + 3 * F(32);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiExperiencePoints, 1000 + xp);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, 50 + F(71));
    const PlayerDataSaveData* saved = SaveDataManager::GetPlayerDataSaveData();
    // The save slot must end with the same totals as the live player data.
    EXPECT_EQ(saved->muiExperience, 1000 + xp);
    EXPECT_EQ(saved->muiTechPoints, 50 + F(71));
    EXPECT_TRUE(Logic().GetQueue().IsEmpty());
}

TEST_F(CurrencyManagerTest, ComboPaysTheXPOfItsBandAndKeepsTheLargest)
{
    struct Case {
        uint32_t hits;
        uint32_t xp;
    };
    // Both sides of the band limits are covered: 9 hits still pay 128 and 10 pay 180, 49 pay 184
    // and 50 pay 185. The top band has no upper end.
    const Case cases[] = {{4, 0},      {5, F(28)},  {9, F(28)},  {10, F(80)}, {14, F(80)}, {15, F(81)},
                          {20, F(82)}, {30, F(83)}, {40, F(84)}, {49, F(84)}, {50, F(85)}, {200, F(85)}};
    Currency();
    for (const Case& c : cases) {
        // The totals grow over all cases, so each case is judged by its difference. This has to be
        // a copy, because the getter refers to the live totals.
        const CM::CombatSummary before = Logic().GetFightTotals();
        Msg(CM::kMsgCombo, c.hits);
        EXPECT_EQ(Logic().GetFightTotals().muiComboXP - before.muiComboXP, c.xp) << c.hits << " hits";
    }
    EXPECT_EQ(Logic().GetFightTotals().muiLargestCombo, 200u);
}

// Enemy types pay the XP and TP of their fields; a type without an entry
// still counts as a kill.
TEST_F(CurrencyManagerTest, EnemyTypesPayTheirFields)
{
    struct Case {
        uint32_t type;
        uint32_t xp;
        uint32_t tp;
    };
    // Types 0, 16 and 33 pay nothing. Type 28 takes both amounts from field 22, so it pays 122 XP
    // and 122 TP, while type 14 pays 100 XP and 168 TP from two fields.
    const Case cases[] = {{0, 0, 0},      {3, F(13), 0},      {11, F(5), 0},      {14, F(0), F(68)},  {16, 0, 0},
                          {23, F(78), 0}, {27, F(79), F(72)}, {28, F(22), F(22)}, {32, F(26), F(77)}, {33, 0, 0}};
    Currency();
    for (const Case& c : cases) {
        const CM::CombatSummary before = Logic().GetFightTotals();
        Kill(c.type);
        // A reference is enough here, since it is read after the kill and before the next case
        // changes the totals.
        const CM::CombatSummary& after = Logic().GetFightTotals();
        EXPECT_EQ(after.muiKillXP - before.muiKillXP, c.xp) << "type " << c.type;
        EXPECT_EQ(after.muiKillTP - before.muiKillTP, c.tp) << "type " << c.type;
        EXPECT_EQ(after.muiKills - before.muiKills, 1u) << "type " << c.type;
    }
}

// A counter whose field is 0 pays nothing and shows a count of 0 instead of
// dividing by zero.
TEST_F(CurrencyManagerTest, CounterWithAZeroFieldCountsNothing)
{
    Currency({{29, 0}});
    Msg(CM::kMsgCounterA, 4);
    Send(mpCurrency, CM::kMsgFightOver, nullptr);
    Frame(mpCurrency, 0.1f);
    FlushAll();
    ASSERT_EQ(Logic().GetQueue().GetCount(), 1u);
    EXPECT_EQ(Logic().GetQueue()[0].mCombat.muiCounterA, 0u);
    EXPECT_EQ(Logic().GetQueue()[0].mCombat.muiCountA, 0u);
    PlayAll();
    // The summary is queued even though it is worth nothing, but a part worth 0 produces no line.
    EXPECT_TRUE(Lines().empty());
}

// A completed task posts two dungeon rewards to the manager.
TEST_F(CurrencyManagerTest, TaskCompletePostsTwoDungeonRewards)
{
    Currency();
    Msg(CM::kMsgTaskComplete, 3);
    // The rewards are posted rather than queued directly, so the queue stays empty until the
    // flush.
    EXPECT_TRUE(Logic().GetQueue().IsEmpty());
    FlushAll();
    ASSERT_EQ(Logic().GetQueue().GetCount(), 2u);
    for (const CM::RewardRecord& reward : Logic().GetQueue()) {
        EXPECT_EQ(reward.muiKind, CM::REWARD_DUNGEON);
        EXPECT_EQ(reward.mAward.muiXP, F(39));
        EXPECT_EQ(reward.mAward.mhText, 0x1A0A53BFu);
    }
    PlayAll();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"+" + Line(0x1A0A53BF, F(39)), "+" + Line(0x1A0A53BF, F(39))}));
}

TEST_F(CurrencyManagerTest, DungeonAndCityRewardsByIdQueueOnlyNonZeroXP)
{
    struct Case {
        uint32_t message;
        uint32_t id;
        uint32_t xp; // 0: nothing queued
        uint32_t text;
    };
    // An id with no reward and an id whose field is 0 end the same way, with nothing queued.
    // Several ids share one text and differ only in the XP, so both are checked.
    const Case cases[] = {
        {CM::kMsgDungeon, 0, 0, 0},
        {CM::kMsgDungeon, 5, F(42), 0x1A0A53BF},
        {CM::kMsgDungeon, 11, F(41), 0x1A0A53BF},
        {CM::kMsgDungeon, 12, F(43), 0x1A0A53BF},
        {CM::kMsgDungeon, 16, F(66), 0x24017213},
        {CM::kMsgDungeon, 17, 0, 0},
        {CM::kMsgDungeon, 1, 0, 0}, // field 37 is 0
        {CM::kMsgCity, 0, F(56), 0x50808F13},
        {CM::kMsgCity, 3, F(54), 0xFA4C989F},
        {CM::kMsgCity, 11, 0, 0},
        {CM::kMsgCity, 17, F(52), 0x2281923D},
        {CM::kMsgCity, 18, 0, 0},
    };
    // Only field 37 is cleared, which makes dungeon id 1 the case of a known id that pays 0.
    Currency({{37, 0}});
    for (const Case& c : cases) {
        Msg(c.message, c.id);
        if (c.xp == 0) {
            EXPECT_TRUE(Logic().GetQueue().IsEmpty()) << c.id;
            continue;
        }
        ASSERT_EQ(Logic().GetQueue().GetCount(), 1u) << c.id;
        // Copied because PlayAll below removes the record from the queue.
        const CM::RewardRecord reward = Logic().GetQueue()[0];
        EXPECT_EQ(reward.muiKind, c.message == CM::kMsgDungeon ? CM::REWARD_DUNGEON : CM::REWARD_CITY);
        EXPECT_EQ(reward.mAward.muiXP, c.xp) << c.id;
        EXPECT_EQ(reward.mAward.mhText, c.text) << c.id;
        // Emptying the queue here lets the next case expect either no entry or exactly one.
        PlayAll();
    }
}

TEST_F(CurrencyManagerTest, PhotoRewardsByKindWithTheExtraLine)
{
    // With field 50 at 0, the four photos below leave only two rewards in the queue.
    Currency({{50, 0}});
    CM::PhotoReward_MsgData photo{0, 2, 0xFFFFFFFF, 1};
    Send(mpCurrency, CM::kMsgPhoto, &photo);
    photo = {0, 5, 0xFFFFFFFF, 1};
    Send(mpCurrency, CM::kMsgPhoto, &photo);
    photo = {0, 3, 0xFFFFFFFF, 0};
    Send(mpCurrency, CM::kMsgPhoto, &photo);
    photo = {0, 4, 0xFFFFFFFF, 0};
    Send(mpCurrency, CM::kMsgPhoto, &photo);
    ASSERT_EQ(Logic().GetQueue().GetCount(), 2u);
    PlayAll();
    // Three lines come from two rewards: the extra line adds 149 XP to the 136 of its photo, and
    // it is shown before the next reward starts.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"+" + Line(0x2D8F2A97, F(36)), "+" + Line(CM::kTextPhotoExtra, F(49)),
                                                 "+" + Line(0x6FABFAAA, F(51))}));
}

// Rewards play one per idle update in the order they came; an eleventh
// waiting reward is refused.
TEST_F(CurrencyManagerTest, RewardsPlayInArrivalOrderAndTheQueueHoldsTen)
{
    Currency();
    uint8_t magazine = 1;
    Send(mpCurrency, CM::kMsgMagazine, &magazine);
    Send(mpCurrency, CM::kMsgTechPiece, nullptr);
    CM::StealthTakedown_MsgData stealth{0, 0, 3};
    Send(mpCurrency, CM::kMsgStealth, &stealth);
    magazine = 3;
    Send(mpCurrency, CM::kMsgMagazine, &magazine);
    // Four rewards are already waiting, and ids 4 to 10 fill the other six places, one of them
    // queuing nothing. City id 11 pays nothing and could not test a full queue, so 12 is sent
    // instead and becomes the eleventh.
    for (uint32_t id = 4; id < 12; ++id)
        Msg(CM::kMsgCity, id == 11 ? 12 : id);
    EXPECT_EQ(Logic().GetQueue().GetCount(), CM::kQueueCapacity);
    // The last place still holds id 10, so the refused reward neither replaced it nor pushed an
    // older one out.
    EXPECT_EQ(Logic().GetQueue()[CM::kQueueCapacity - 1].mAward.muiRewardId, 10u);

    // One reward per idle update: the first frame takes it, the next shows it.
    Frame(mpCurrency, 0.1f);
    EXPECT_EQ(Logic().GetQueue().GetCount(), CM::kQueueCapacity - 1);
    EXPECT_TRUE(Lines().empty());
    Frame(mpCurrency, 0.1f);
    EXPECT_EQ(Lines().size(), 1u);

    PlayAll();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), CM::kQueueCapacity);
    EXPECT_EQ(lines[0], "+" + Line(0x1121E462, F(34)));
    EXPECT_EQ(lines[1], "-" + Line(CM::kTextTechPiece, F(67)));
    // The stealth reward is multiplied by the count in its message: 3 * 131 = 393 XP, shown with
    // x3.
    EXPECT_EQ(lines[2], "+" + Line(CM::kTextStealth, 3 * F(31), 3));
    EXPECT_EQ(lines[3], "+" + Line(0x4DFC0190, F(61)));
    EXPECT_EQ(lines[9], "+" + Line(0x5F677AE0, F(62)));
}

TEST_F(CurrencyManagerTest, VigilanteRewardIsPaidOnce)
{
    Currency();
    AllGameSaveData* slot = SaveGameManager::GetCurSlotData();
    slot->mVigilanteSaveData.muiAreaRewardPoints = 40;
    slot->mPlayerDataSaveData.muiExperience = 7;
    // The first message moves the 40 points into the slot's experience, 7 + 40 = 47, and clears
    // them. The second finds 0 and must neither pay nor queue again.
    Send(mpCurrency, CM::kMsgPostRespawn, nullptr);
    Send(mpCurrency, CM::kMsgPostRespawn, nullptr);
    EXPECT_EQ(slot->mVigilanteSaveData.muiAreaRewardPoints, 0u);
    // The slot is already paid when the message returns, before the queued reward has been played.
    EXPECT_EQ(slot->mPlayerDataSaveData.muiExperience, 47u);
    ASSERT_EQ(Logic().GetQueue().GetCount(), 1u);
    EXPECT_EQ(Logic().GetQueue()[0].muiKind, CM::REWARD_VIGILANTE);
    PlayAll();
    EXPECT_EQ(Lines(), std::vector<std::string>{"+" + Line(CM::kTextVigilante, 40)});
}

// The city action queues its XP with its text; a line longer than 62
// characters is not shown but still paid.
TEST_F(CurrencyManagerTest, ActionRewardAndOverlongLines)
{
    Currency();
    // Gives the two text ids resolved strings of 62 and 63 characters, one on each side of the
    // limit.
    mLongTexts = {{0x600D, 62}, {0xBAD, 63}};
    for (uint32_t text : {0x600Du, 0xBADu}) {
        // The action is passed as raw words, with 25 XP followed by the text id. The array lives
        // only for this pass of the loop, so the reward must hold its own values by the time it is
        // played.
        const uint32_t words[] = {20, CM::kActionCityReward, 1, 25, text};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        Send(mpCurrency, BaseLogic::kMsgDoAction, &context);
    }
    ASSERT_EQ(Logic().GetQueue().GetCount(), 2u);
    PlayAll();
    EXPECT_EQ(Lines(), std::vector<std::string>{"+" + std::string(62, 'x')});
    // Both rewards are paid, 2 * 25 = 50, although only the one with the shorter text produced a
    // line.
    EXPECT_EQ(PlayerData::smPlayerInfo.muiExperiencePoints, 50u);
}

// Without a save slot the rewards still reach the player data.
TEST_F(CurrencyManagerTest, RewardsWithoutASlotPayThePlayerDataOnly)
{
    Currency();
    // A slot index equal to the slot count is one past the last slot, so no slot is current.
    SaveGameManager::smuiCurrentSaveSlot = SaveGameData::kSlotCount;
    Send(mpCurrency, CM::kMsgTechPiece, nullptr);
    // The vigilante points live in the slot, so without one this message must queue nothing. The
    // single line checked below is the tech piece's.
    Send(mpCurrency, CM::kMsgPostRespawn, nullptr);
    PlayAll();
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, F(67));
    EXPECT_EQ(Lines().size(), 1u);
}

} // namespace

} // namespace CurrencyManagerTest_cpp
