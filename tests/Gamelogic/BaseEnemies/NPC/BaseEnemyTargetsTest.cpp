/*
 * Checks how an enemy tells others about its targets: the squad-aware broadcast, squad
 * registration, the enter-combat message and the watch kept on a target that is not the hero. A
 * test readies an enemy through the fixture, acts on it inside AsEnemy, then reads the enemy's
 * bank flags, the static squad table or the messages the rig recorded. Some checks read the queue
 * of posted messages and others what has been delivered, so the place of FlushAll in a test
 * matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EnemyFightRig.h"

namespace BaseEnemyTargetsTest_cpp {

namespace {

class BaseEnemyTargetsTest : public EnemyFightRig {
protected:
    // A squad list of the ids, right after the record's fields.
    GOGameObj* ReadyInSquads(const std::vector<uint32_t>& squads, uint32_t side = kNone)
    {
        // The low half is the distance from the kArgSquads field to the ids, the high half their
        // count: two ids add 2 << 16.
        const uint32_t list = (kArgsEnd - BaseEnemy::kArgSquads) | (static_cast<uint32_t>(squads.size()) << 16);
        return Ready({{BaseEnemy::kArgSquads, list}, {BaseEnemy::kArgSide, side}}, squads);
    }
};

TEST_F(BaseEnemyTargetsTest, AwarenessIsBroadcastOnceWhileTheSquadsStayAware)
{
    AddEnemyPackage();
    GOGameObj* object = ReadyInSquads({3, 5});
    FixtureEnemy& enemy = *Enemy(object);
    // The spawner joins squad 5 so that it can receive the broadcast.
    SquadManager::mSquadArray[5].mMembers.PushBack({mpSpawner->GetHandle(), nullptr});
    TakeLogicLog();
    AsEnemy(object, [](FixtureEnemy& e) {
        e.FlagAwareOfHero();
        e.FlagAwareOfHero();
    });
    // 0xC200 is three bits, 0x8000, 0x4000 and 0x0200, and all three must be set.
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & 0xC200u, 0xC200u);
    EXPECT_EQ(Received("spawner", BaseEnemy::kMsgSquadAware), 1u);
    EXPECT_NE(SquadManager::mSquadArray[3].muiKnowledgeFlags & 1u, 0u);

    // A squad that forgets brings the broadcast back.
    SquadManager::mSquadArray[5].muiKnowledgeFlags = 0;
    // Squad 3 still has its bit, so one forgetful squad out of two is enough. The count runs on
    // from the first broadcast, hence 2.
    AsEnemy(object, [](FixtureEnemy& e) { e.FlagAwareOfHero(); });
    EXPECT_EQ(Received("spawner", BaseEnemy::kMsgSquadAware), 2u);
}

TEST_F(BaseEnemyTargetsTest, ASquadIdAboveTheTableStopsTheEnemysRegistration)
{
    AddEnemyPackage();
    // The ids are taken in order: 3 is registered before 40 ends the walk, and 5 is not reached.
    GOGameObj* object = ReadyInSquads({3, 40, 5});
    EXPECT_TRUE(InSquad(3, object->GetHandle()));
    EXPECT_FALSE(InSquad(5, object->GetHandle()));
}

TEST_F(BaseEnemyTargetsTest, EnteringCombatIsToldOnce)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [](FixtureEnemy& e) {
        e.FlagInCombat();
        e.FlagInCombat();
    });
    FlushAll();
    EXPECT_EQ(Received("table", CombatTableManager::kMsgEnterCombat), 1u);
}

TEST_F(BaseEnemyTargetsTest, ANonHeroTargetIsWatchedBySensorUntilTheHeroComesBack)
{
    const struct {
        uint32_t side;
        bool told;
        uint32_t onHero;
    } cases[] = {{0, true, 1}, {1, true, 0}, {kNone, false, 0}, {2, false, 0}};
    AddEnemyPackage();
    for (const auto& c : cases) {
        GOGameObj* object = Ready({{BaseEnemy::kArgSide, c.side}});
        FixtureEnemy& enemy = *Enemy(object);
        // Nothing to undo without a sensor.
        AsEnemy(object, [](FixtureEnemy& e) { e.AssignTarget(kNoGameObjHandle); });
        EXPECT_EQ(enemy.mpTargetSensor, nullptr);
        EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagNonHeroTarget, 0u);

        GOGameObj* rival = Built("rival");
        // Set before the rival is assigned, because the sensor takes the current target as its
        // default.
        enemy.mAIBank.mhTarget = Hero();
        AsEnemy(object, [rival](FixtureEnemy& e) { e.AssignTarget(rival->GetHandle()); });
        ASSERT_NE(enemy.mpTargetSensor, nullptr);
        EXPECT_EQ(enemy.mpTargetSensor->GetThreatTarget(), rival->GetHandle());
        EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagNonHeroTarget,
                  EnemyKnowledgeBank::kFlagNonHeroTarget);
        EXPECT_EQ(Received("rival", MultiTargetManager::kMsgDescribeTarget), 1u);
        // The enemy falls back on its current target when the threat is away.
        EXPECT_EQ(enemy.mpTargetSensor->GetDefaultTarget(), Hero());

        AsEnemy(object, [this](FixtureEnemy& e) { e.AssignTarget(Hero()); });
        EXPECT_EQ(enemy.mpTargetSensor, nullptr);
        // 99 is a side no case expects, so a payload that was not copied would show.
        ThreeWayFightManager::Fighter_MsgData told{kNoGameObjHandle, 99};
        bool found = false;
        for (GLPostedMessage* message : Posted()) {
            if (message->muiId == ThreeWayFightManager::kMsgTargetRequest) {
                found = true;
                std::memcpy(&told, message->mpPayload, sizeof told);
            }
        }
        EXPECT_EQ(found, c.told) << c.side;
        if (c.told) {
            EXPECT_EQ(told.mhEnemy, object->GetHandle());
            EXPECT_EQ(told.muiSide, c.onHero);
        }
        // Empties the queue, or the next case would find this one's request.
        FlushAll();
    }
}

} // namespace

} // namespace BaseEnemyTargetsTest_cpp
