// The fight course run as the game runs it: the yard, its walkable mesh,
// the managers and the two thugs, followed frame by frame while they walk
// their patrols and the hero runs up the yard towards them, they notice him
// and each strikes him in turn, then while he punches them back until their
// health is gone. A run's trace (one row every tenth of a second, then a row
// for every change of health, FightTrace.h) up to where he fights back is
// compared with a golden file; a run that differs leaves it in
// SampleFightCourse.actual.txt in the test's working folder.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightTrace.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanBrawler.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "HeroTraceTest.h"

namespace SampleFightCourseTest_cpp {

namespace {

using namespace samplehero;
using namespace samplehero::fight;
using namespace fighttrace;

// The course writes the thugs' argument records at the enemy's offsets.
static_assert(kThugArgPatrolGraph == BaseEnemy::kArgPatrolGraph &&
              kThugArgSecondPatrolGraph == BaseEnemy::kArgSecondPatrolGraph &&
              kThugArgAlertPatrolGraph == BaseEnemy::kArgAlertPatrolGraph &&
              kThugArgStartAttackActions == BaseEnemy::kArgStartAttackActions &&
              kThugArgInterludes == BaseEnemy::kArgInterludes && kThugArgRootParams == BaseEnemy::kArgRootParams &&
              kThugArgCombatZone == BaseEnemy::kArgCombatZone && kThugArgSide == BaseEnemy::kArgSide &&
              kThugArgsEnd > BaseEnemy::kArgVariationSeed);
static_assert(kThugDeathEvent == BaseEnemy::kAnimEventDeath);

constexpr const char* kScript = "input/FightCourse.txt";
constexpr const char* kGolden = "golden/SampleFightCourse.txt";
// He stops in front of the thugs at frame 56; they have come to him and
// struck him once each by frame 300. From frame 250 he punches back once a
// second; both are beaten down well before the run ends.
constexpr unsigned int kFrames = 720;
constexpr int64_t kStruckBy = 300;
constexpr int64_t kFightsBackFrom = 250;
// A row every tenth of a second (the game presents 30 frames a second).
constexpr int64_t kTraceEvery = 3;
// The last frame before he moves; by then each thug has walked this far (m)
// from where he started.
constexpr int64_t kStillUntil = 30;
constexpr float kWalkedBy = 0.3f;
// The yard lies where its own layout puts it.
constexpr std::array<float, 3> kCourseYard = {0.0f, 0.0f, 0.0f};

class SampleFightCourseTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_FIGHT_COURSE_DIR; }
    std::string Script() const override { return kScript; }

    void TearDown() override
    {
        // The spawn point marked him respawned; the next run starts as a
        // fresh process does.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
        HeroTraceTest::TearDown();
    }

    void OnFrame(int64_t frame) override
    {
        // Every blow the hero takes, as it lands.
        const uint32_t health = HealthManager::smuiCurrentHealth;
        if (health < muiHeroHealth && frame <= kStruckBy)
            mBlows.push_back(muiHeroHealth - health);
        muiHeroHealth = health;
        if (frame == 0)
            muiHeroHealthAtStart = health;
        const std::string hits = mHealth.Rows(frame);
        mHits += hits;
        if (frame < kFightsBackFrom)
            mGoldenHits += hits;
        if (frame % kTraceEvery != 0)
            return;
        const std::string row = TraceRow(frame);
        mTrace += row;
        if (frame < kFightsBackFrom)
            mGoldenRows += row;
        if (frame == kStillUntil)
            muiSpawnStatusStill = GameManager::smuiSpawnStatus;
        mSnapshots.push_back(TakeSnapshot(frame));
    }

    // The last snapshot taken at or before the frame.
    const Snapshot& At(int64_t frame) const
    {
        const Snapshot* found = &mSnapshots.front();
        for (const Snapshot& snapshot : mSnapshots)
            if (snapshot.frame <= frame)
                found = &snapshot;
        return *found;
    }

    std::vector<Snapshot> mSnapshots;
    HealthWatch mHealth;
    std::string mTrace;
    std::string mHits;
    // What the golden file holds: the run up to where he fights back (from
    // there the two thugs stand at much the same distance from him, and
    // which one his first punch picks may differ from run to run).
    std::string mGoldenRows;
    std::string mGoldenHits;
    uint32_t muiHeroHealth = 0;
    uint32_t muiHeroHealthAtStart = 0;
    std::vector<uint32_t> mBlows;
    uint8_t muiSpawnStatusStill = GameManager::SPAWNSTATUS_INPLAY;
};

TEST_F(SampleFightCourseTest, TheThugsSeeHimComeToHimAndStrikeHimInTurnThenHeBeatsThemDown)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mGoldenRows + mGoldenHits, kGolden, "SampleFightCourse.actual.txt", MatchesWithinARow);

    // The spawn point brought him in play as the level's respawn: what
    // waits for one (the thugs' sight) has started.
    EXPECT_EQ(muiSpawnStatusStill, GameManager::SPAWNSTATUS_RESPAWNED);
    const Snapshot& still = At(kStillUntil);
    ExpectPatrollingUnaware(still, kCourseYard, mTrace);
    for (uint32_t i = 0; i < kThugCount; ++i) {
        const float dx = still.thugs[i].at.x - kThugStart[i][0], dz = still.thugs[i].at.z - kThugStart[i][2];
        EXPECT_GT(std::sqrt(dx * dx + dz * dz), kWalkedBy) << kThugNames[i] << "\n" << mTrace;
    }
    ExpectPatrolThenFight(mSnapshots, mTrace);
    ExpectAroundHim(At(kStruckBy), kCourseYard, mTrace);
    ExpectInTurn(mSnapshots, mTrace);
    // Each strike lands: the hero starts at full health and takes one
    // blow's damage from each thug.
    EXPECT_EQ(muiHeroHealthAtStart, machinery::kMaxHealth);
    EXPECT_EQ(mBlows, std::vector<uint32_t>(kThugCount, kThugBlow)) << mTrace;
    // Then his punches land until both are down.
    ExpectBeatenDown(mSnapshots, kFightsBackFrom, mTrace + mHits);
}

} // namespace

} // namespace SampleFightCourseTest_cpp
