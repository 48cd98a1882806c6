// The Tusker: its traps (at most eight read from its list, sprung by
// action unless disabled, re-enabled by a reset), the charge attack's
// counters and flag, the hit rule that throws its taunt event, its
// heavier gravity and what a reset sets.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../Skink/CreatureBossRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/ChargeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/StingtailLeapSequence.h"
#include "Gamelogic/BossesEnemy/Tusker/Tusker.h"

namespace TuskerTest_cpp {

namespace {

using namespace creaturebossrig;

constexpr uint32_t kTrapResource = 0x7A900000;
constexpr uint32_t kTrapA = 0x7A9000A1;
constexpr uint32_t kTrapB = 0x7A9000B2;
constexpr uint32_t kTrapLate = 0x7A9000C3;

// Keeps three switched-off trap objects registered by name, so a trap is known to have sprung when
// it is found active. A case that wants a list calls AddTrapList before ReadyTusker, because
// ReadyTusker builds and resets the boss that refers to the list.
class TuskerTest : public CreatureBossRig {
protected:
    void SetUp() override
    {
        CreatureBossRig::SetUp();
        for (uint32_t name : {kTrapA, kTrapB, kTrapLate}) {
            GOGameObj* trap = Built("trap");
            // Binds the name to the built object, so a name held in a trap list or an action can
            // lead to this trap.
            gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, trap->GetHandle());
            // Each trap starts switched off; otherwise the first Sprung call would report traps
            // that nothing had sprung.
            GLAPIGameObj::Activate(trap->GetHandle(), nullptr, GLAPIGameObj::kActivateOffUnregister);
            mTraps[name] = trap;
        }
    }

    // The traps switched on since the last call, switched off again.
    std::vector<uint32_t> Sprung()
    {
        // The map is walked in ascending name order, so the result is sorted by name and not by
        // the order of springing. A trap shows up once however many list elements name it.
        std::vector<uint32_t> sprung;
        for (auto& [name, trap] : mTraps) {
            if (!GLAPIGameObj::IsActive(trap->GetHandle(), nullptr))
                continue;
            sprung.push_back(name);
            // Switching the trap off again uses up the report: a second call with nothing sprung
            // in between returns an empty vector.
            GLAPIGameObj::Activate(trap->GetHandle(), nullptr, GLAPIGameObj::kActivateOffUnregister);
        }
        return sprung;
    }

    // A trap list of the names, each element of 32 bytes naming its trap at 28.
    void AddTrapList(const std::vector<uint32_t>& names)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0);
        // The offset is counted from the array field itself, not from the start of the record, and
        // the element count goes in the two bytes after it. Both can be patched only once the two
        // zero halves have reserved their place.
        w.PatchU16(Tusker::kTrapListArray, static_cast<uint16_t>(w.Pos() - Tusker::kTrapListArray));
        w.PatchU16(Tusker::kTrapListArray + 2, static_cast<uint16_t>(names.size()));
        // Eight words of four bytes make the 32 that the first word states; seven words stand
        // before the name, which puts it at 7 * 4 = 28.
        for (uint32_t name : names)
            w.U32(32).U32(kPlainType).U32(1).U32(0).U32(0).U32(0).U32(0).U32(name);
        AddResource(kTrapResource, {w.Build()});
    }

    // The Tusker with its trap list named at argument word 26, reset.
    GOGameObj* ReadyTusker()
    {
        GOGameObj* object = ReadyBoss("Tusker", {}, {}, {kNone, kTrapResource});
        Run<Tusker>(object, [](Tusker& t) { t.Reset(); });
        // Building and resetting may already have posted messages, logged lines or switched traps.
        // Dropping all three here, with the result of Sprung ignored on purpose, leaves a test
        // only the effects of its own calls.
        FlushAll();
        TakeLogicLog();
        Sprung();
        return object;
    }

    static Tusker& T(GOGameObj* object) { return Boss<Tusker>(object); }

    // Hands the boss a spring action with the trap's name in the fourth word and returns the
    // answer of HandleAction. That answer is 1 even for a disabled or unknown trap, so only Sprung
    // tells whether something was switched on.
    static uint32_t Spring(GOGameObj* object, uint32_t name)
    {
        const std::vector<uint32_t> words{24, Tusker::kActionSpringTrap, 1, name};
        ActionContext context(kNoGameObjHandle, 0);
        // The context holds only a pointer into the vector, so the words must stay alive until
        // HandleAction has returned.
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        uint32_t answer = 0;
        Run<Tusker>(object, [&](Tusker& t) { answer = t.HandleAction(&context); });
        return answer;
    }

    std::map<uint32_t, GOGameObj*> mTraps;
};

TEST_F(TuskerTest, ASpringActionActivatesTheTrapUntilEveryElementOfItIsDisabled)
{
    AddTrapList({kTrapA, kTrapB, kTrapA});
    GOGameObj* object = ReadyTusker();
    // Elements are counted, not distinct names: A at 0 and 2 and B at 1 give 3.
    ASSERT_EQ(T(object).GetTrapCount(), 3u);

    EXPECT_EQ(Spring(object, kTrapB), 1u);
    EXPECT_EQ(Sprung(), std::vector<uint32_t>{kTrapB});

    // Disabling marks both elements of A; the action is still handled.
    Run<Tusker>(object, [](Tusker& t) { t.DisableTrap(kTrapA); });
    EXPECT_TRUE(T(object).IsTrapDisabled(0));
    EXPECT_FALSE(T(object).IsTrapDisabled(1));
    EXPECT_TRUE(T(object).IsTrapDisabled(2));
    EXPECT_EQ(Spring(object, kTrapA), 1u);
    EXPECT_TRUE(Sprung().empty());

    // A name the list does not hold springs nothing either.
    EXPECT_EQ(Spring(object, 0x1234), 1u);
    EXPECT_TRUE(Sprung().empty());

    // A reset enables every trap again.
    Run<Tusker>(object, [](Tusker& t) { t.Reset(); });
    EXPECT_FALSE(T(object).IsTrapDisabled(0));
    // Both elements of A are enabled again, yet the trap is one object and is reported once.
    Spring(object, kTrapA);
    EXPECT_EQ(Sprung(), std::vector<uint32_t>{kTrapA});
}

// Eight elements naming A fill the limit, so the two naming kTrapLate, at indexes 8 and 9, are
// dropped and the count is 8 rather than 10.
TEST_F(TuskerTest, OnlyTheFirstEightTrapsOfALongerListAreRead)
{
    std::vector<uint32_t> names(8, kTrapA);
    names.push_back(kTrapLate);
    names.push_back(kTrapLate);
    AddTrapList(names);
    GOGameObj* object = ReadyTusker();
    EXPECT_EQ(T(object).GetTrapCount(), Tusker::kMaxTraps);
    Run<Tusker>(object, [](Tusker& t) { t.DisableTrap(kTrapLate); });
    EXPECT_EQ(Spring(object, kTrapLate), 1u);
    EXPECT_TRUE(Sprung().empty());
}

// The boss still names kTrapResource, but no resource was added under it. That leaves a count of
// 0, and the spring action is still answered with 1.
TEST_F(TuskerTest, WithoutATrapListNothingIsSprung)
{
    GOGameObj* object = ReadyTusker();
    EXPECT_EQ(T(object).GetTrapCount(), 0u);
    EXPECT_EQ(Spring(object, kTrapA), 1u);
    EXPECT_TRUE(Sprung().empty());
}

TEST_F(TuskerTest, TheChargeAttackCountersAreKeptByMessage)
{
    GOGameObj* object = ReadyTusker();
    struct Case {
        uint32_t set;
        uint32_t get;
    } const cases[] = {{ChargeAttack::kMsgSetChargeCount, ChargeAttack::kMsgGetChargeCount},
                       {ChargeAttack::kMsgSetWebRushHits, ChargeAttack::kMsgGetWebRushHits}};
    // The counters get different values, 4 for the charges and 5 for the web rush hits, so a
    // message that reached the wrong counter would show.
    uint32_t value = 4;
    for (const Case& c : cases) {
        EXPECT_EQ(Send(object, c.set, &value), 1u);
        uint32_t answer = 0;
        // The payload works in both directions: the set message reads the number through the
        // pointer, and the get message writes its answer there.
        EXPECT_EQ(Send(object, c.get, &answer), 1u);
        EXPECT_EQ(answer, value);
        ++value;
    }
    EXPECT_EQ(T(object).GetChargeCount(), 4u);
    EXPECT_EQ(T(object).GetWebRushHitCount(), 5u);
    Run<Tusker>(object, [](Tusker& t) { t.Reset(); });
    EXPECT_EQ(T(object).GetChargeCount(), 0u);
    EXPECT_EQ(T(object).GetWebRushHitCount(), 0u);
}

TEST_F(TuskerTest, TheChargeFlagLastsFromItsEventToTheAnimationEnd)
{
    GOGameObj* object = ReadyTusker();
    AnimEvent_MsgData charging = Event(Tusker::kAnimEventCharging);
    AnimEvent_MsgData ignored = Event(Tusker::kAnimEventIgnored);
    Run<Tusker>(object, [&](Tusker& t) {
        // The ignored event is sent first, while the flag is still down. It too is answered with
        // true, so the return value does not tell whether charging began.
        EXPECT_TRUE(t.HandleAnimEvent(&ignored));
        EXPECT_FALSE(t.IsCharging());
        EXPECT_TRUE(t.HandleAnimEvent(&charging));
    });
    EXPECT_TRUE(T(object).IsCharging());
    Send(object, Tusker::kMsgAnimationEnd, nullptr);
    EXPECT_FALSE(T(object).IsCharging());
}

// The four cases amount to this rule: the event is thrown when the boss is charging or no still
// attack is next. Charging outweighs the still attack, so true with true throws and only false
// with true stays silent.
TEST_F(TuskerTest, AHitThrowsTheTauntEventUnlessAStillAttackIsNextAndItIsNotCharging)
{
    StingtailLeapSequence still(Enums::ENEMYCOMBATMODULE_STINGTAIL_LEAP_SEQUENCE);
    struct Case {
        bool charging;
        bool stillNext;
        bool thrown;
    } const cases[] = {{false, false, true}, {true, false, true}, {true, true, true}, {false, true, false}};
    for (const Case& c : cases) {
        // A new boss for each case keeps the charge flag raised in one case out of the next.
        GOGameObj* object = ReadyTusker();
        Tusker& t = T(object);
        if (c.charging) {
            AnimEvent_MsgData charging = Event(Tusker::kAnimEventCharging);
            Run<Tusker>(object, [&](Tusker& boss) { boss.HandleAnimEvent(&charging); });
        }
        if (c.stillNext)
            t.mCombat.SetNextModule(&still, EnemyCombatModule::kLayerAttack);
        HitData hit = Hit(Hero(), 0, 0, 1, 0);
        Run<Tusker>(object, [&](Tusker& boss) { boss.HandleHit(&hit); });
        // The posted events are read before the flush at the end of the loop, which clears the
        // queue so that the next case counts only its own.
        const auto events = PostedWith(BaseEnemy::kMsgThrowEvent);
        EXPECT_EQ(events.size(), c.thrown ? 1u : 0u) << c.charging << c.stillNext;
        if (!events.empty()) {
            EXPECT_EQ(*static_cast<const uint8_t*>(events[0]->mpPayload), BaseEnemy::EVENT_MINIBOSS_TAUNT);
        }
        // Takes the local module out of the boss's combat layer, so no pointer to it remains when
        // the test ends and the module is destroyed.
        t.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack);
        FlushAll();
    }
}

TEST_F(TuskerTest, ResetMakesItInvulnerableInItsGroupAndResetPhysicGivesHeavierGravity)
{
    GOGameObj* object = ReadyTusker();
    Tusker& t = T(object);
    // The bosses of the taunt cases come from ReadyTusker too, so a hit can throw the taunt
    // although this flag is set.
    EXPECT_EQ(t.mbIgnoringHits, 1);
    EXPECT_EQ(t.mbSyncHold, 0);
    EXPECT_NE(GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & Tusker::kGroupMask, 0u);
    sPhysicParams.gravity = BUVector3(0.0f, -10.0f, 0.0f);
    sPhysicParams.friction = 0.4f;
    Run<Tusker>(object, [](Tusker& boss) { boss.ResetPhysic(); });
    // The gravity put in was -10, so it comes out three times as strong, while x stays at 0.
    EXPECT_EQ(sPhysicParams.gravity.y, -30.0f);
    EXPECT_EQ(sPhysicParams.gravity.x, 0.0f);
    // The enemy's reset gives the body back the friction it had at Init.
    EXPECT_EQ(sPhysicParams.friction, PSPhysicParams().friction);
    EXPECT_EQ(t.mPathfinding.mfPathRadius, Tusker::kfPathRadius);
    // The webbed effect may already be running in its slot or still be waiting as the next module;
    // both count as started.
    EXPECT_EQ(t.GetCurrentModule(Tusker::kSlotWebbedEffect) == &t.mWebbedEffect ||
                  t.GetNextModule(Tusker::kSlotWebbedEffect) == &t.mWebbedEffect,
              true);
}

} // namespace

} // namespace TuskerTest_cpp
