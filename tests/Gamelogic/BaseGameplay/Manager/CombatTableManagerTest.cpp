#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CombatManagersFixture.h"

namespace CombatTableManagerTest_cpp {

namespace {

using CTM = CombatTableManager;
using Names = std::vector<std::string>;

// Gives the manager four named listeners, with the hero among them, so Got() can tell who heard a
// notice and in which order.
class CombatTableManagerTest : public CombatManagersFixture {
protected:
    void SetUp() override
    {
        CombatManagersFixture::SetUp();
        // Without these sizes the log would hold empty payloads, and Bools() would return -1 for
        // each message.
        mPayloadSizes[CTM::kMsgHeroInCombat] = sizeof(bool);
        mPayloadSizes[CTM::kMsgHeroAlerted] = sizeof(bool);
        mPayloadSizes[CTM::kMsgUnregisterTarget] = sizeof(GameObjHandle);
        mpTable = Manager("CombatTableManager");
        Listen(mhHero, CTM::LISTENER_HERO);
        Listen(Recorder("slots"), CTM::LISTENER_COMBATSLOT);
        mhToken = Recorder("tokens");
        Listen(mhToken, CTM::LISTENER_TOKEN);
        mhSquad = Recorder("squads");
        Listen(mhSquad, CTM::LISTENER_SQUAD);
        // Drops whatever the setup sent, so tests count from a table with its listeners in place.
        mLog.clear();
    }

    void Listen(GameObjHandle listener, uint32_t slot)
    {
        CTM::Listener_MsgData data{listener, slot};
        Send(mpTable, CTM::kMsgAddListener, &data);
    }

    void Msg(uint32_t id, GameObjHandle enemy) { Send(mpTable, id, &enemy); }
    void Register(GameObjHandle enemy) { Msg(CTM::kMsgRegister, enemy); }

    // Serves both the targeting mask and the state bits, as the two messages share one record. The
    // bit is an index, or TARGETINGFLAG_ALL for the whole mask.
    void SetBit(uint32_t id, uint8_t bit, bool on, GameObjHandle enemy)
    {
        CTM::SetBit_MsgData data{bit, static_cast<uint8_t>(on ? 1 : 0), 0, enemy};
        Send(mpTable, id, &data);
    }

    CTM& Table() { return *As<CTM>(mpTable); }

    // Also checks that each entry comes back with the lowest weight, -FLT_MAX, so every list a
    // test converts is checked for it. A handle without a name makes at() throw.
    Names HandlesToNames(const BaseArray<CombatTargettingData>& list) const
    {
        Names names;
        for (const CombatTargettingData& entry : list) {
            names.push_back(mNames.at(entry.mhEnemy));
            EXPECT_EQ(entry.mfWeight, -FLT_MAX);
        }
        return names;
    }

    GOGameObj* mpTable = nullptr;
    GameObjHandle mhToken = kNoGameObjHandle;
    GameObjHandle mhSquad = kNoGameObjHandle;
};

TEST_F(CombatTableManagerTest, RegistrationAsksForTheBankKeepsOneEntryPerHandleAndStopsAt64)
{
    const GameObjHandle first = Enemy("first", BXVector3(1.0f, 0.0f, 0.0f));
    Register(first);
    // A second registration must neither add an entry nor ask for the bank again.
    Register(first);
    ASSERT_EQ(CTM::smEnemiesArray.GetCount(), 1u);
    EXPECT_EQ(Got(CTM::kMsgAskBank), Names{"first"});
    const CTM::CombatTableInfo& entry = CTM::smEnemiesArray[0];
    EXPECT_EQ(entry.mpBank, BankOf(first));
    EXPECT_EQ(entry.mhEnemy, first);
    EXPECT_EQ(entry.muiState, CTM::kStateTargetable);
    EXPECT_EQ(entry.muiMask, CTM::kFullMask);

    Register(Enemy("bankless", BXVector3(), false));
    EXPECT_EQ(CTM::smEnemiesArray[1].mpBank, nullptr);
    // The null handle is ignored, so the count stays at 2.
    Register(kNoGameObjHandle);
    EXPECT_EQ(CTM::smEnemiesArray.GetCount(), 2u);

    std::vector<GameObjHandle> more;
    // Makes 63 enemies, one more than the 62 free places left after the first two.
    for (uint32_t i = 2; i < CTM::kMaxEnemies + 1; ++i)
        more.push_back(Enemy(("e" + std::to_string(i)).c_str(), BXVector3(), false));
    for (GameObjHandle enemy : more)
        Register(enemy);
    ASSERT_EQ(CTM::smEnemiesArray.GetCount(), CTM::kMaxEnemies);
    // The last place goes to the second to last of the new enemies; the final one found the table
    // full.
    EXPECT_EQ(CTM::smEnemiesArray[CTM::kMaxEnemies - 1].mhEnemy, more[more.size() - 2]);
    EXPECT_EQ(Got(CTM::kMsgAskBank).size(), CTM::kMaxEnemies) << "the 65th is not even asked";
}

// A script of enemy events: R register, C enter combat, L leave combat,
// U unregister, each followed by the enemy's number.
struct CombatScript {
    const char* name;
    std::vector<const char*> steps;
    // What each listener heard, in order: S started, O over, E emptied.
    std::string notices;
    // The values sent to the hero in order; empty when combat never started for the player.
    std::vector<int> heroInCombat;
    // The enemies left in the table, in table order.
    std::vector<std::string> orderAfter;
};

class CombatScriptTest : public CombatTableManagerTest, public ::testing::WithParamInterface<CombatScript> {};

TEST_P(CombatScriptTest, ListenersAndHeroHearCombatStartAndEndOnce)
{
    const CombatScript& script = GetParam();
    std::vector<GameObjHandle> enemies;
    for (int i = 0; i < 3; ++i)
        enemies.push_back(Enemy(("e" + std::to_string(i)).c_str(), BXVector3(200.0f, 0.0f, 0.0f)));
    std::map<uint32_t, char> codes = {
        {CTM::kMsgNotifyCombatStarted, 'S'}, {CTM::kMsgCombatOver, 'O'}, {CTM::kMsgTableEmptied, 'E'}};
    for (const char* step : script.steps) {
        // The digit picks one of the three enemies made above, so a script may use 0 to 2 only.
        const GameObjHandle enemy = enemies[step[1] - '0'];
        switch (step[0]) {
        case 'R':
            Register(enemy);
            break;
        case 'C':
            Msg(CTM::kMsgEnterCombat, enemy);
            break;
        case 'L':
            Msg(CTM::kMsgLeaveCombat, enemy);
            break;
        default:
            Msg(CTM::kMsgUnregister, enemy);
            break;
        }
    }
    // Every listener hears the same notices.
    std::map<std::string, std::string> heard;
    // Messages to unnamed objects, and ids that are not among the three notices, are left out.
    for (const Message& m : mLog)
        if (codes.count(m.id) != 0 && mNames.count(m.target) != 0)
            heard[mNames[m.target]] += codes[m.id];
    for (const char* listener : {"hero", "slots", "tokens", "squads"})
        EXPECT_EQ(heard[listener], script.notices) << listener;
    EXPECT_EQ(Bools(mhHero, CTM::kMsgHeroInCombat), script.heroInCombat);
    // The player data has to agree with the last value sent to the hero, or be 0 when none was
    // sent.
    EXPECT_EQ(PlayerData::smPlayerInfo.mbInCombat, script.heroInCombat.empty() ? 0 : script.heroInCombat.back());
    Names order;
    for (const CTM::CombatTableInfo& entry : CTM::smEnemiesArray)
        order.push_back(mNames[entry.mhEnemy]);
    EXPECT_EQ(order, script.orderAfter);
}

// In TwoEnterBothLeave, C0 starts combat and C1 adds no second notice; L0 stays silent because e1
// still fights, and L1 ends it, giving SO. Removing the last entry reports E in place of O, as in
// LastFighterRemovedEmptiesTable. Removing one of several enemies while nobody fights still
// reports O, yet the hero gets no combat value. Events for an enemy that is not in the table
// change nothing.
INSTANTIATE_TEST_SUITE_P(
    Scripts, CombatScriptTest,
    ::testing::Values(CombatScript{"OnlyEnemyRemoved", {"R0", "U0"}, "E", {}, {}},
                      CombatScript{"OneOfSeveralNoneInCombat", {"R0", "R1", "R2", "U1"}, "O", {}, {"e0", "e2"}},
                      CombatScript{"AnotherStillInCombat", {"R0", "R1", "C0", "U1"}, "S", {1}, {"e0"}},
                      CombatScript{
                          "TwoEnterBothLeave", {"R0", "R1", "C0", "C1", "L0", "L1"}, "SO", {1, 0}, {"e0", "e1"}},
                      CombatScript{"LastFighterRemoved", {"R0", "R1", "C1", "U1"}, "SO", {1, 0}, {"e0"}},
                      CombatScript{"LastFighterRemovedEmptiesTable", {"R0", "C0", "U0"}, "SE", {1, 0}, {}},
                      CombatScript{"UnknownAndUnregisteredIgnored", {"R0", "C1", "L1", "U1"}, "", {}, {"e0"}},
                      CombatScript{"CombatAgainAfterItEnded", {"R0", "C0", "L0", "C0"}, "SOS", {1, 0, 1}, {"e0"}}),
    [](const ::testing::TestParamInfo<CombatScript>& info) { return std::string(info.param.name); });

TEST_F(CombatTableManagerTest, TableEndNoticesSkipEmptySlotsAndKilledListeners)
{
    const GameObjHandle enemy = Enemy("e", BXVector3());
    Register(enemy);
    // The squad listener is killed without being removed, so its handle is still in its slot when
    // the table empties.
    GLAPIGameObj::Kill(mhSquad, nullptr);
    Msg(CTM::kMsgUnregister, enemy);
    EXPECT_EQ(Got(CTM::kMsgTableEmptied), (Names{"hero", "slots", "tokens"}));
    for (const Message& m : mLog)
        EXPECT_NE(m.target, kNoGameObjHandle) << m.id;
}

TEST_F(CombatTableManagerTest, ListenerSlotIsEmptiedOnlyByItsOwnHandle)
{
    // The slot holds the token handle, so a request to empty it that carries the squad handle must
    // be refused.
    CTM::Listener_MsgData stranger{mhSquad, CTM::LISTENER_TOKEN};
    Send(mpTable, CTM::kMsgRemoveListener, &stranger);
    // kListenerCount is one past the last slot, and a request for it has to be ignored.
    CTM::Listener_MsgData outside{mhToken, CTM::kListenerCount};
    Send(mpTable, CTM::kMsgAddListener, &outside);
    Send(mpTable, CTM::kMsgToTokenListener, nullptr);
    EXPECT_EQ(Got(CTM::kMsgTokenNotice), Names{"tokens"});

    CTM::Listener_MsgData own{mhToken, CTM::LISTENER_TOKEN};
    Send(mpTable, CTM::kMsgRemoveListener, &own);
    Send(mpTable, CTM::kMsgToTokenListener, nullptr);
    // The log still holds the first notice, so an unchanged list shows that the second one reached
    // nobody.
    EXPECT_EQ(Got(CTM::kMsgTokenNotice), Names{"tokens"});
}

struct TargetingCase {
    // A bit index into each enemy's mask, or TARGETINGFLAG_ALL to list without looking at the
    // masks.
    uint8_t flag;
    Names expected;
};

// With the hero at x = 10, near is exactly 100 units away and is listed, while far at 100.5 is
// not. The fighter at 490 is listed regardless, because distance does not count for enemies in
// combat. An enemy set as not targetable is left out for every flag.
TEST_F(CombatTableManagerTest, TargetingListFollowsMasksTargetabilityAndHeroDistance)
{
    SetHeroPos(BXVector3(10.0f, 0.0f, 0.0f));
    const GameObjHandle fighter = Enemy("fighter", BXVector3(500.0f, 0.0f, 0.0f));
    const GameObjHandle near = Enemy("near", BXVector3(110.0f, 0.0f, 0.0f));
    const GameObjHandle far = Enemy("far", BXVector3(110.5f, 0.0f, 0.0f));
    const GameObjHandle hidden = Enemy("hidden", BXVector3(20.0f, 0.0f, 0.0f));
    const GameObjHandle untargetable = Enemy("untargetable", BXVector3(20.0f, 0.0f, 0.0f));
    const GameObjHandle noBit1 = Enemy("noBit1", BXVector3(20.0f, 0.0f, 0.0f));
    for (GameObjHandle enemy : {fighter, near, far, hidden, untargetable, noBit1})
        Register(enemy);
    Msg(CTM::kMsgEnterCombat, fighter);
    // Clears the whole mask, so hidden fails the test for each single bit and appears only when
    // the masks are not consulted.
    SetBit(CTM::kMsgSetMaskBit, CTM::TARGETINGFLAG_ALL, false, hidden);
    Msg(CTM::kMsgNotTargetable, untargetable);
    // Clears a single bit: noBit1 is missing for flag 1 but still listed for flags 0 and 2.
    SetBit(CTM::kMsgSetMaskBit, 1, false, noBit1);

    const TargetingCase cases[] = {
        {CTM::TARGETINGFLAG_ALL, {"fighter", "near", "hidden", "noBit1"}},
        {0, {"fighter", "near", "noBit1"}},
        {1, {"fighter", "near"}},
        {2, {"fighter", "near", "noBit1"}},
    };
    for (const TargetingCase& c : cases) {
        StaticArray<CombatTargettingData, CTM::kMaxEnemies> list;
        // A leftover entry that must be gone afterwards: the request replaces the contents of the
        // list instead of adding to them.
        list.PushBack({far, 1.0f});
        CTM::TargetingData_MsgData request{&list, c.flag};
        Send(mpTable, CTM::kMsgGetTargetingData, &request);
        EXPECT_EQ(HandlesToNames(list), c.expected) << int{c.flag};
    }

    // Back on: the whole mask, and the single bit; targetable again.
    SetBit(CTM::kMsgSetMaskBit, CTM::TARGETINGFLAG_ALL, true, hidden);
    SetBit(CTM::kMsgSetMaskBit, 1, true, noBit1);
    Msg(CTM::kMsgTargetable, untargetable);
    StaticArray<CombatTargettingData, CTM::kMaxEnemies> list;
    CTM::ProcessGetTargetingData(list, 1);
    // Both return at their old places, since the list follows registration order and not the order
    // in which they became available again.
    EXPECT_EQ(HandlesToNames(list), (Names{"fighter", "near", "hidden", "untargetable", "noBit1"}));
}

struct RangeCase {
    const char* name;
    float minRange;
    float maxRange;
    // Zero or a negative value means no limit.
    int32_t limit;
    // Goes up to one past the limit, which tells a caller that the limit is exceeded without
    // counting the rest.
    uint32_t found;
    Names listed;
};

// Measured from the centre at z = 50, a, b and c are 1, 3 and 5 units away, the fighter 40 and the
// untargetable one 2. The fighter ignores the maximum but not the minimum: it is found with a
// range of 0 to 1, and no longer with a minimum of 41. Both ends of the range are inclusive, as b
// is found with a maximum of 3 and c with a maximum of 5.
TEST_F(CombatTableManagerTest, RangeQueryCountsAtMostLimitPlusOneAndAlwaysTakesFighters)
{
    const BXVector3 centre(0.0f, 0.0f, 50.0f);
    Register(Enemy("a", BXVector3(0.0f, 0.0f, 51.0f)));
    Register(Enemy("b", BXVector3(0.0f, 0.0f, 53.0f)));
    Register(Enemy("c", BXVector3(0.0f, 0.0f, 55.0f)));
    const GameObjHandle fighter = Enemy("fighter", BXVector3(0.0f, 0.0f, 90.0f));
    Register(fighter);
    Msg(CTM::kMsgEnterCombat, fighter);
    const GameObjHandle off = Enemy("off", BXVector3(0.0f, 0.0f, 52.0f));
    Register(off);
    Msg(CTM::kMsgNotTargetable, off);

    const RangeCase cases[] = {
        {"limit 1 of three", 0.0f, 6.0f, 1, 2, {"a", "b"}},
        {"no limit", 0.0f, 6.0f, 0, 4, {"a", "b", "c", "fighter"}},
        {"negative limit", 0.0f, 6.0f, -3, 4, {"a", "b", "c", "fighter"}},
        {"minimum skips the nearest", 2.0f, 5.0f, 0, 3, {"b", "c", "fighter"}},
        {"maximum is inclusive", 0.0f, 3.0f, 0, 3, {"a", "b", "fighter"}},
        {"minimum applies to fighters", 0.0f, 1.0f, 0, 2, {"a", "fighter"}},
        {"minimum beyond the fighter", 41.0f, 100.0f, 0, 0, {}},
    };
    for (const RangeCase& c : cases) {
        StaticArray<CombatTargettingData, CTM::kMaxEnemies> list;
        // The count starts at 77 to show that the query sets it itself, including to 0 when
        // nothing matches.
        CTM::CombatTableSpecialiseTargetting query{&centre, c.maxRange, c.minRange, c.limit, &list, 77};
        Send(mpTable, CTM::kMsgGetTargetInRange, &query);
        EXPECT_EQ(query.muiFound, c.found) << c.name;
        EXPECT_EQ(HandlesToNames(list), c.listed) << c.name;
        // Without a list the query just counts, and must reach the same number.
        CTM::CombatTableSpecialiseTargetting countOnly{&centre, c.maxRange, c.minRange, c.limit, nullptr, 77};
        CTM::ProcessGetTargetInRange(countOnly);
        EXPECT_EQ(countOnly.muiFound, c.found) << c.name;
    }
    CTM::CombatTableSpecialiseTargetting outOfCombat{&centre, 6.0f, 0.0f, 0, nullptr, 0};
    // With false, the fighter no longer gets in regardless of distance; a, b and c remain.
    CTM::ProcessGetTargetInRange(outOfCombat, false);
    EXPECT_EQ(outOfCombat.muiFound, 3u);
}

TEST_F(CombatTableManagerTest, CountsAttackRightsBankListsAndForwardsToEnemies)
{
    const GameObjHandle a = Enemy("a", BXVector3());
    const GameObjHandle b = Enemy("b", BXVector3());
    const GameObjHandle bankless = Enemy("bankless", BXVector3(), false);
    for (GameObjHandle enemy : {a, b, bankless})
        Register(enemy);
    Msg(CTM::kMsgEnterCombat, a);
    Msg(CTM::kMsgEnterCombat, bankless);
    uint32_t count = 0;
    Send(mpTable, CTM::kMsgGetInCombatCount, &count);
    // The count takes in fighters without a bank, unlike the bank list below.
    EXPECT_EQ(count, 2u);

    EXPECT_TRUE(CTM::ProcessCanEnemyAttack());
    // The state-bit record of the synchronised attacks: bit 2 on, then off.
    SetBit(CTM::kMsgSetStateBit, 2, true, a);
    // Stays set when the bit of a is cleared, yet attacks are allowed again: the bit of an enemy
    // without a bank does not block them.
    SetBit(CTM::kMsgSetStateBit, 2, true, bankless);
    EXPECT_FALSE(CTM::ProcessCanEnemyAttack());
    SetBit(CTM::kMsgSetStateBit, 2, false, a);
    EXPECT_TRUE(CTM::ProcessCanEnemyAttack());

    AIBaseKnowledgeBank* items[4] = {};
    // Capacity, entries already used, and storage. Only a is added, since the other fighter has no
    // bank to list.
    CTM::BankList inCombat{4, 0, items};
    Send(mpTable, CTM::kMsgGetInCombatBanks, &inCombat);
    ASSERT_EQ(inCombat.muiCount, 1u);
    EXPECT_EQ(items[0], BankOf(a));
    // Two places are free and two banks exist, but the check is against the three table entries,
    // so nothing is added and the count stays 2.
    CTM::BankList tooSmall{4, 2, items};
    Send(mpTable, CTM::kMsgGetAllBanks, &tooSmall);
    EXPECT_EQ(tooSmall.muiCount, 2u) << "room for fewer than the table's entries";
    // Three free places are enough. Banks are added behind the entry already counted, at 1 and 2,
    // which makes the count 3.
    CTM::BankList all{4, 1, items};
    Send(mpTable, CTM::kMsgGetAllBanks, &all);
    ASSERT_EQ(all.muiCount, 3u);
    EXPECT_EQ(items[1], BankOf(a));
    EXPECT_EQ(items[2], BankOf(b));

    constexpr uint32_t kShout = 0x1234;
    // The payload is itself the id of the message to pass on to the enemies.
    uint32_t shout = kShout;
    Send(mpTable, CTM::kMsgToBankedEnemies, &shout);
    EXPECT_EQ(Got(kShout), (Names{"a", "b"}));
    Send(mpTable, CTM::kMsgToInCombatEnemies, &shout);
    // Just one more a: the other fighter has no bank and is skipped here too.
    EXPECT_EQ(Got(kShout), (Names{"a", "b", "a"}));

    Send(mpTable, CTM::kMsgHeroWebRushAway, nullptr);
    EXPECT_EQ(Got(CTM::kMsgEnemyWebRushAway), (Names{"a", "b"}));
    EXPECT_EQ(Got(CTM::kMsgSquadWebRushAway), Names{"squads"});

    Send(mpTable, CTM::kMsgClear, nullptr);
    EXPECT_TRUE(CTM::smEnemiesArray.IsEmpty());
}

TEST_F(CombatTableManagerTest, ReleasedTargetIsPostedToTheTokenManager)
{
    GameObjHandle target = Enemy("target", BXVector3());
    Send(mpTable, CTM::kMsgTargetReleased, &target);
    // The message is posted, so it waits in mPosts and does not show in mLog.
    ASSERT_EQ(mPosts.size(), 1u);
    EXPECT_EQ(mPosts[0].target, mhToken);
    EXPECT_EQ(mPosts[0].id, CTM::kMsgUnregisterTarget);
    GameObjHandle posted = kNoGameObjHandle;
    // The payload is a plain byte buffer, so the handle is copied out rather than read through a
    // cast pointer.
    std::memcpy(&posted, mPosts[0].payload.data(), sizeof(posted));
    EXPECT_EQ(posted, target);
}

TEST_F(CombatTableManagerTest, UnregisterEnemyDeactivatesAnActiveEnemyAndLeavesTheTable)
{
    const GameObjHandle enemy = Enemy("e", BXVector3());
    Register(enemy);
    // The enemy has to be active for this case, in which it is told to deactivate as well as being
    // removed.
    GLAPIGameObj::Activate(enemy, nullptr, 1);
    CTM::UnregisterEnemy(enemy);
    EXPECT_EQ(Got(CTM::kMsgDeactivateEnemy), Names{"e"});
    EXPECT_TRUE(CTM::smEnemiesArray.IsEmpty());
    // Removal through the static function gives the same notice as the unregister message.
    EXPECT_EQ(Got(CTM::kMsgTableEmptied), (Names{"hero", "slots", "tokens", "squads"}));
}

// Music steps run in order: the nearest enemy's distance, whether the hero
// fights, whether an alert is raised, and the state after one update.
struct MusicStep {
    float distance;
    // Goes into the player's combat-started flag; the enemy itself never enters combat in the
    // table.
    bool engaged;
    bool alert;
    uint8_t state;
};

TEST_F(CombatTableManagerTest, MusicFollowsDistanceThresholdsEngagementAndAlerts)
{
    const GameObjHandle enemy = Enemy("e", BXVector3(30.0f, 0.0f, 0.0f));
    Register(enemy);
    // Sits at the hero's position, so it would always be the closest enemy if entries without a
    // bank counted.
    Register(Enemy("bankless", BXVector3(), false));
    bool alert = false;
    GOGameObj* alertObject = Built("alert");
    Logic(alertObject)->mOnMessage = [&alert](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CTM::kMsgAskAlertRaised && data != nullptr)
            *static_cast<bool*>(data) = alert;
        return 1;
    };
    // The manager finds whom to ask about alerts through this slot, which TearDown() restores.
    Managers::smManagers[Managers::MANAGER_ALERT] = alertObject->GetHandle();

    Frame(mpTable, 0.1f);
    EXPECT_EQ(Table().GetMusicState(), CTM::MUSIC_NONE) << "silent until the level respawn";
    Send(mpTable, CTM::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(Table().GetMusicState(), CTM::MUSIC_CALM);

    // The order is part of the test, as thresholds differ between entering and leaving a state.
    // Alerted begins below 15 units and ends beyond 20: 14.9 squared is 222.01, under 225, while
    // 20.1 squared is 404.01, over 400. Close begins below 3 and ends beyond 6, so 6.0 stays close
    // although it would be a plain fight when coming from farther away.
    const MusicStep steps[] = {
        {15.0f, false, false, CTM::MUSIC_CALM},    // d2 225: calm
        {14.9f, false, false, CTM::MUSIC_ALERTED}, // below 225
        {20.0f, false, false, CTM::MUSIC_ALERTED}, // 400 is not beyond
        {20.1f, false, true, CTM::MUSIC_ALERTED},  // beyond, but alerted
        {20.1f, false, false, CTM::MUSIC_CALM},    // beyond 400
        {30.0f, false, true, CTM::MUSIC_ALERTED},  // an alert alone
        {30.0f, true, false, CTM::MUSIC_FIGHT},    // engaged
        {3.0f, true, false, CTM::MUSIC_FIGHT},     // 9 is not close
        {2.9f, true, false, CTM::MUSIC_CLOSE},     // below 9
        {6.0f, true, false, CTM::MUSIC_CLOSE},     // within 6 units
        {6.1f, true, false, CTM::MUSIC_FIGHT},     // beyond 6 units
        {2.0f, true, false, CTM::MUSIC_CLOSE},     // fight to close
        {10.0f, false, false, CTM::MUSIC_ALERTED}, // close, not calm
        {2.0f, true, false, CTM::MUSIC_CLOSE},     // alerted to close
        {16.0f, false, false, CTM::MUSIC_CALM},    // close to calm
        {16.0f, true, false, CTM::MUSIC_FIGHT},    // calm to fight
        {16.0f, false, false, CTM::MUSIC_CALM},    // fight to calm
    };
    int index = 0;
    for (const MusicStep& step : steps) {
        // Changes the bank the table already points to, so no new registration is needed.
        BankOf(enemy)->mvPosition = BXVector3(step.distance, 0.0f, 0.0f);
        PlayerData::smPlayerInfo.mbCombatStarted = step.engaged ? 1 : 0;
        alert = step.alert;
        Frame(mpTable, 0.1f);
        EXPECT_EQ(Table().GetMusicState(), step.state) << "step " << index;
        ++index;
    }
    // The hero hears of every entry into and exit from the alerted state.
    EXPECT_EQ(Bools(mhHero, CTM::kMsgHeroAlerted), (std::vector<int>{1, 0, 1, 0, 1, 0}));
}

TEST_F(CombatTableManagerTest, EachMusicStateFiresItsActionList)
{
    constexpr uint32_t kCalmInContext = 0xA12, kAlerted = 0xA16, kFight = 0xA20, kClose = 0xA24, kCalm = 0xA28;
    // The order of the ids fixes which state each list belongs to; the calm state has two, the
    // first and the last.
    GOGameObj* music = Manager("CombatTableManager", ListFields({kCalmInContext, kAlerted, kFight, kClose, kCalm}));
    // The second manager empties the table and takes it over.
    GameObjHandle enemy = Enemy("e", BXVector3(10.0f, 0.0f, 0.0f));
    Send(music, CTM::kMsgRegister, &enemy);

    // The respawn enters calm both times, and the player context chooses the list: 0 fires the
    // general one, 2 the one for the context.
    PlayerData::smPlayerInfo.muiPlayerContext = 0;
    Send(music, CTM::kMsgLevelRespawn, nullptr);
    PlayerData::smPlayerInfo.muiPlayerContext = 2;
    Send(music, CTM::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(mActions, (std::vector<uint32_t>{kCalm, kCalmInContext}));
    mActions.clear();
    // The enemy is 10 units away, so its squared distance of 100 is below 225 and calm becomes
    // alerted.
    Frame(music, 0.1f);
    PlayerData::smPlayerInfo.mbCombatStarted = 1;
    Frame(music, 0.1f);
    // One unit is below the close threshold of 3, which turns the fight into close.
    BankOf(enemy)->mvPosition = BXVector3(1.0f, 0.0f, 0.0f);
    Frame(music, 0.1f);
    EXPECT_EQ(mActions, (std::vector<uint32_t>{kAlerted, kFight, kClose}));
    EXPECT_EQ(Bools(mhHero, CTM::kMsgHeroAlerted), (std::vector<int>{1, 0}));
}

TEST_F(CombatTableManagerTest, ClosestEnemyOnlyCountsEnemiesWithBanks)
{
    SetHeroPos(BXVector3(1.0f, 1.0f, 1.0f));
    // FLT_MAX stands for no enemy, so comparisons with any threshold treat it as far away.
    EXPECT_EQ(CTM::GetSqrDistOfClosestEnemy(), FLT_MAX);
    Register(Enemy("bankless", BXVector3(1.0f, 1.0f, 1.0f), false));
    EXPECT_EQ(CTM::GetSqrDistOfClosestEnemy(), FLT_MAX);
    Register(Enemy("a", BXVector3(1.0f, 4.0f, 1.0f)));
    Register(Enemy("b", BXVector3(3.0f, 1.0f, 1.0f)));
    // The result is a squared distance: a is 3 units away and gives 9, b is 2 away and gives 4.
    EXPECT_FLOAT_EQ(CTM::GetSqrDistOfClosestEnemy(), 4.0f);
}

TEST_F(CombatTableManagerTest, DestructionForgetsTheManagerAndItsListeners)
{
    EXPECT_EQ(CTM::smhCombatTableManager, mpTable->GetHandle());
    Instance(mpTable)->Terminate();
    // Keeps TearDown() from terminating the same manager a second time.
    mManagers.clear();
    EXPECT_EQ(CTM::smhCombatTableManager, kNoGameObjHandle);
}

} // namespace

} // namespace CombatTableManagerTest_cpp
