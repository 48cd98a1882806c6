/*
 * Checks how enemies join and leave squads, what can be asked of a list of squads, and who is told
 * when a squad loses members. SquadManager keeps its members, flags and listeners in static
 * tables, which the tests call into and also write directly to set up a state. Squads are named by
 * id lists that sit inside an argument record, so SquadList builds such a record in memory.
 * Messages are checked through the rig's log, which has to be emptied before the part being
 * counted. The last tests place a real manager or SquadDeathTrigger objects and drive them through
 * their life cycle.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Objects/SquadDeathTrigger.h"
#include "ManagerRig.h"

namespace SquadManagerTest_cpp {

namespace {

// A squad id list inside its own record.
class SquadList {
public:
    explicit SquadList(const std::vector<uint32_t>& ids)
    {
        // The list header holds the offset to the ids in its low half and their count in the high
        // half. The offset counts from the header itself, so 4 means right behind it. For the ids
        // {2, 4} the header is 0x00020004 and the record has 6 words, 24 bytes.
        mWords = {0, 0xE4E, 1, kFirstIdOffset | (static_cast<uint32_t>(ids.size()) << 16)};
        mWords.insert(mWords.end(), ids.begin(), ids.end());
        mWords[0] = static_cast<uint32_t>(mWords.size() * 4);
    }
    // Record and List point into mWords, so the SquadList must outlive the call they are passed
    // to.
    const BaseArgs& Record() const { return *reinterpret_cast<const BaseArgs*>(mWords.data()); }
    const GLArgArray<uint32_t>& List() const
    {
        return *reinterpret_cast<const GLArgArray<uint32_t>*>(mWords.data() + kListWord);
    }

private:
    static constexpr uint32_t kListWord = 3;
    // The ids follow the list header.
    static constexpr uint32_t kFirstIdOffset = 4;
    std::vector<uint32_t> mWords;
};

class SquadManagerTest : public ManagerRig {
protected:
    void SetUp() override
    {
        ManagerRig::SetUp();
        TestLogicClasses::Add("SquadManager", &GLInstanciateSquadManager);
        TestLogicClasses::Add("SquadDeathTrigger", &GLInstanciateSquadDeathTrigger);
        mpA = Built("a");
        mpB = Built("b");
        mpWatcher = Built("watcher");
        // Drops the messages logged during set-up, so that the tests count their own.
        TakeLogicLog();
    }

    static void Register(GOGameObj* enemy, const SquadList& squads, EnemyKnowledgeBank* bank = nullptr)
    {
        SquadManager::RegisterEnemyMultipleSquad(enemy->GetHandle(), squads.List(), squads.Record(), bank);
    }
    static void Unregister(GOGameObj* enemy, const SquadList& squads, bool countDeath)
    {
        SquadManager::UnregisterEnemyMultipleSquad(enemy->GetHandle(), squads.List(), squads.Record(), countDeath);
    }

    GOGameObj* mpA = nullptr;
    GOGameObj* mpB = nullptr;
    GOGameObj* mpWatcher = nullptr;
};

TEST_F(SquadManagerTest, QueriesOnAnEmptyList)
{
    const SquadList none({});
    // An empty list fails the "and" test too, although no squad in it lacks the flag.
    EXPECT_FALSE(SquadManager::TestFlagAnd(none.List(), none.Record(), SquadManager::SQUADFLAG_AWARE));
    EXPECT_FALSE(SquadManager::TestFlagOr(none.List(), none.Record(), SquadManager::SQUADFLAG_AWARE));
    EXPECT_TRUE(SquadManager::IsSquadsEmpty(none.List(), none.Record(), kNoGameObjHandle));
    EXPECT_TRUE(SquadManager::IsSquadsOutOfRange(none.List(), none.Record(), 100.0f));
    EXPECT_FALSE(SquadManager::IsEnemyCountDecreasing(none.List(), none.Record()));
    EXPECT_EQ(SquadManager::GetNumberOfEnemiesInSquads(none.List(), none.Record()), 0u);
}

TEST_F(SquadManagerTest, MembershipAndQueries)
{
    const SquadList both({2, 4});
    EnemyKnowledgeBank bank;
    bank.mfDistanceToHeroSq = 50.0f;
    Register(mpA, both, &bank);
    // Joining squad 2 a second time adds no second entry, as the count of 1 below shows.
    Register(mpA, SquadList({2}), &bank);
    Register(mpB, SquadList({4}));
    EXPECT_EQ(SquadManager::mSquadArray[2].mMembers.GetCount(), 1u);
    // Members are counted per squad: a once in squad 2 and once in squad 4, plus b in squad 4.
    EXPECT_EQ(SquadManager::GetNumberOfEnemiesInSquads(both.List(), both.Record()), 3u);
    EXPECT_FALSE(SquadManager::IsSquadsEmpty(both.List(), both.Record(), mpA->GetHandle()));
    const SquadList two({2});
    // The handle names an enemy to leave out. Squad 2 holds a alone, so it is empty without a, but
    // not without b.
    EXPECT_TRUE(SquadManager::IsSquadsEmpty(two.List(), two.Record(), mpA->GetHandle()));
    EXPECT_FALSE(SquadManager::IsSquadsEmpty(two.List(), two.Record(), mpB->GetHandle()));
    // b has no bank and is skipped.
    EXPECT_TRUE(SquadManager::IsSquadsOutOfRange(both.List(), both.Record(), 49.0f));
    // The range is compared with the squared distance as it is, so callers pass a square. The bank
    // holds 50: a range of 49 leaves a outside, while 50 counts as within.
    EXPECT_FALSE(SquadManager::IsSquadsOutOfRange(both.List(), both.Record(), 50.0f));

    // Squad 2 alone is aware, so the "or" test passes for the pair and the "and" test fails on
    // squad 4.
    SquadManager::mSquadArray[2].muiKnowledgeFlags = 1;
    EXPECT_TRUE(SquadManager::TestFlagOr(both.List(), both.Record(), SquadManager::SQUADFLAG_AWARE));
    EXPECT_FALSE(SquadManager::TestFlagAnd(both.List(), both.Record(), SquadManager::SQUADFLAG_AWARE));

    const SquadList four({4});
    EXPECT_FALSE(SquadManager::IsEnemyCountDecreasing(both.List(), both.Record()));
    SquadManager::SetEnemyCountDecreasing(four.List(), four.Record());
    // One decreasing squad in the list is enough; squad 2 was not marked.
    EXPECT_TRUE(SquadManager::IsEnemyCountDecreasing(both.List(), both.Record()));
}

TEST_F(SquadManagerTest, AJoinerOfAnAwareSquadIsToldAtOnce)
{
    SquadManager::mSquadArray[3].muiKnowledgeFlags = 1;
    Register(mpA, SquadList({1, 3}));
    // Squad 1 is not aware and squad 3 is, so a gets one message. Its membership of both does not
    // make squad 1 aware, which is why b hears nothing.
    EXPECT_EQ(Received("a", SquadManager::kMsgJoinedAwareSquad), 1u);
    Register(mpB, SquadList({1}));
    EXPECT_EQ(Received("b", SquadManager::kMsgJoinedAwareSquad), 0u);
}

TEST_F(SquadManagerTest, AFullSquadAbandonsTheRestOfTheList)
{
    std::vector<GOGameObj*> members;
    for (uint32_t i = 0; i < SquadManager::kMaxMembers; ++i) {
        members.push_back(Built("m"));
        Register(members.back(), SquadList({6}));
    }
    Register(mpA, SquadList({5, 6, 8}));
    // Registration goes through the list in order and stops at the full squad 6. Squad 5, joined
    // before that, is kept, and squad 8 is never reached.
    EXPECT_TRUE(InSquad(5, mpA->GetHandle()));
    EXPECT_FALSE(InSquad(6, mpA->GetHandle()));
    EXPECT_FALSE(InSquad(8, mpA->GetHandle()));
    // An id beyond the table stops the list as well.
    Register(mpB, SquadList({9, 32, 10}));
    EXPECT_TRUE(InSquad(9, mpB->GetHandle()));
    EXPECT_FALSE(InSquad(10, mpB->GetHandle()));
}

TEST_F(SquadManagerTest, TheLastMemberLeavingTellsTheListeners)
{
    // Without countDeath the members leave silently: no listener hears of it, but the flags of the
    // emptied squad are still cleared.
    const struct {
        bool countDeath;
        size_t lost;
        size_t wiped;
    } cases[] = {{true, 2, 1}, {false, 0, 0}};
    for (const auto& c : cases) {
        // The squad tables and the message log outlast a case, so both are reset before the next
        // one.
        ClearSquads();
        TakeLogicLog();
        const SquadList squad({11});
        Register(mpA, squad);
        Register(mpB, squad);
        SquadManager::mSquadArray[11].muiKnowledgeFlags = 1;
        SquadManager::mEnemyDeathListeners[11] = mpSpawner->GetHandle();
        SquadManager::mSquadDeathListeners.PushBack({mpWatcher->GetHandle(), 11});
        // The same watcher also listens for squad 12; if the squad id were ignored, it would be
        // told twice.
        SquadManager::mSquadDeathListeners.PushBack({mpWatcher->GetHandle(), 12});

        Unregister(mpA, squad, c.countDeath);
        EXPECT_EQ(Received("watcher", SquadManager::kMsgSquadWiped), 0u);
        // One member is left, so the squad keeps what it knows.
        EXPECT_EQ(SquadManager::mSquadArray[11].muiKnowledgeFlags, 1u);
        Unregister(mpB, squad, c.countDeath);
        // Not held any more: nobody hears of it.
        Unregister(mpB, squad, c.countDeath);
        EXPECT_EQ(Received("spawner", SquadManager::kMsgMemberLost), c.lost);
        EXPECT_EQ(Received("watcher", SquadManager::kMsgSquadWiped), c.wiped);
        EXPECT_EQ(SquadManager::mSquadArray[11].muiKnowledgeFlags, 0u);
    }
}

TEST_F(SquadManagerTest, BroadcastSkipsTheSender)
{
    const SquadList squads({1, 2});
    Register(mpA, squads);
    Register(mpB, SquadList({2}));
    constexpr uint32_t kMessage = 0x1234;
    SquadManager::BroadcastMessageMultipleSquad(kMessage, squads.List(), squads.Record(), mpA->GetHandle(), nullptr);
    EXPECT_EQ(Received("a", kMessage), 0u);
    // b shares squad 2 with the sender and gets the message once; squad 1 has no member but the
    // sender.
    EXPECT_EQ(Received("b", kMessage), 1u);
}

TEST_F(SquadManagerTest, MembersOfAnArchetypeAreCounted)
{
    constexpr uint32_t kArchetype = 3;
    for (GOGameObj* member : {mpA, mpB, mpWatcher}) {
        // b answers with archetype 4, the other two with 3, so the count is 2, and 1 when a is
        // left out.
        const uint32_t archetype = member == mpB ? kArchetype + 1 : kArchetype;
        Logic(member)->mOnMessage = [archetype](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // The manager learns the archetype by asking each member; the reply goes through the
            // data pointer.
            if (id == SquadManager::kMsgAskArchetype)
                *static_cast<uint32_t*>(data) = archetype;
            return 1;
        };
        Register(member, SquadList({1}));
    }
    const SquadList squad({1});
    EXPECT_EQ(
        SquadManager::GetNumberOfEnemiesOfTypeInSquads(squad.List(), squad.Record(), kArchetype, kNoGameObjHandle), 2u);
    EXPECT_EQ(
        SquadManager::GetNumberOfEnemiesOfTypeInSquads(squad.List(), squad.Record(), kArchetype, mpA->GetHandle()), 1u);
}

TEST_F(SquadManagerTest, RespawnAndCombatNoticeClearTheFlags)
{
    GOGameObj* manager = PlaceLogic("SquadManager");
    EXPECT_EQ(SquadManager::smhSquadManager, manager->GetHandle());
    SquadManager::mSquadArray[1].muiKnowledgeFlags = 0x3;
    SquadManager::mSquadArray[1].mbCountDecreasing = 1;
    AsLogic(manager, [&] { LogicOf<SquadManager>(manager)->HandleMessage(SquadManager::kMsgClearAware, nullptr); });
    // Clearing awareness takes away the lowest bit, 0x3 becoming 0x2, and leaves the decreasing
    // mark alone. The respawn below resets both.
    EXPECT_EQ(SquadManager::mSquadArray[1].muiKnowledgeFlags, 0x2u);
    EXPECT_EQ(SquadManager::mSquadArray[1].mbCountDecreasing, 1u);
    AsLogic(manager, [&] { LogicOf<SquadManager>(manager)->HandleMessage(SquadManager::kMsgLevelRespawn, nullptr); });
    EXPECT_EQ(SquadManager::mSquadArray[1].muiKnowledgeFlags, 0u);
    EXPECT_EQ(SquadManager::mSquadArray[1].mbCountDecreasing, 0u);
}

TEST_F(SquadManagerTest, ATriggerFiresItsActionsWhenItsSquadIsWiped)
{
    constexpr uint32_t kSquadId = 4;
    constexpr uint32_t kAction = 0xAC71;
    // Builds the trigger's arguments: the squad id, then a list with one action entry for the
    // listener, which carries the action's own small record.
    romwriter::ArgsRecordWriter w(kPlainType);
    w.U32(kSquadId);
    const uint32_t list = w.Pos();
    w.U16(0).U16(1);
    // Offsets count from the place they are stored at and are patched once the target's position
    // is known.
    w.PatchU16(list, static_cast<uint16_t>(w.Pos() - list));
    w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
    const uint32_t action = w.Pos();
    w.U16(0).U16(0);
    w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
    w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(kAction).U32(1);
    const Bytes record = w.Build();
    // PlaceLogic writes a header of its own, so the built one is cut off. The offsets are relative
    // to themselves and still hold after the move.
    std::vector<uint32_t> fields((record.size() - BaseArgs::kHeaderSize) / 4);
    std::memcpy(fields.data(), record.data() + BaseArgs::kHeaderSize, fields.size() * 4);
    GOGameObj* trigger = PlaceLogic("SquadDeathTrigger", fields);
    Instance(trigger)->Init();
    ASSERT_EQ(SquadManager::mSquadDeathListeners.GetCount(), 1u);

    const SquadList squad({kSquadId});
    Register(mpA, squad);
    // Clears the log, so that the comparison below sees nothing but the effect of the wipe.
    TakeLog();
    Unregister(mpA, squad, true);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"list " + Hex(kAction)});
    // The listener entry goes with the trigger.
    Instance(trigger)->Terminate();
    EXPECT_TRUE(SquadManager::mSquadDeathListeners.IsEmpty());
}

TEST_F(SquadManagerTest, ANinthTriggerIsNotListed)
{
    std::vector<GOGameObj*> triggers;
    // Runs one past the capacity. The extra trigger watches the squad whose id equals the
    // capacity, so the loop below can tell that it is the one left out.
    for (uint32_t i = 0; i <= SquadManager::kMaxSquadDeathListeners; ++i) {
        triggers.push_back(PlaceLogic("SquadDeathTrigger", {i}));
        EXPECT_FALSE(GLAPIGameObj::IsActive(triggers.back()->GetHandle(), nullptr));
        Instance(triggers.back())->Init();
    }
    ASSERT_EQ(SquadManager::mSquadDeathListeners.GetCount(), SquadManager::kMaxSquadDeathListeners);
    for (uint32_t i = 0; i < SquadManager::kMaxSquadDeathListeners; ++i)
        EXPECT_NE(SquadManager::mSquadDeathListeners[i].muiSquad, SquadManager::kMaxSquadDeathListeners);
    // An id beyond the table is never listed.
    SquadManager::mSquadDeathListeners.Clear();
    GOGameObj* beyond = PlaceLogic("SquadDeathTrigger", {SquadManager::kSquadCount});
    Instance(beyond)->Init();
    EXPECT_TRUE(SquadManager::mSquadDeathListeners.IsEmpty());
}

} // namespace

} // namespace SquadManagerTest_cpp
