// The fight course run as the game runs it: the yard, its walkable mesh,
// the managers and the two thugs, followed frame by frame while the hero
// runs up the yard towards them and each strikes him in turn. A run's trace (one row every ten frames:
// the hero's place, main module, combat flags and health, who holds the
// melee token among how many who want it, then each thug's place,
// knowledge flags, event, vision state, health and the state of his
// strike) is compared with a golden file:
// words exactly, numbers with a decimal point within a tolerance. A run
// that differs leaves its trace in SampleFightCourse.actual.txt in the
// test's working folder.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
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

// The course writes the thugs' argument records at the enemy's offsets.
static_assert(kThugArgPatrolGraph == BaseEnemy::kArgPatrolGraph &&
              kThugArgSecondPatrolGraph == BaseEnemy::kArgSecondPatrolGraph &&
              kThugArgAlertPatrolGraph == BaseEnemy::kArgAlertPatrolGraph &&
              kThugArgStartAttackActions == BaseEnemy::kArgStartAttackActions &&
              kThugArgInterludes == BaseEnemy::kArgInterludes && kThugArgRootParams == BaseEnemy::kArgRootParams &&
              kThugArgCombatZone == BaseEnemy::kArgCombatZone && kThugArgSide == BaseEnemy::kArgSide &&
              kThugArgsEnd > BaseEnemy::kArgVariationSeed);

constexpr const char* kScript = "input/FightCourse.txt";
constexpr const char* kGolden = "golden/SampleFightCourse.txt";
// He stops in front of the thugs at frame 56; they have come to him well
// before the run ends.
constexpr unsigned int kFrames = 240;
constexpr int64_t kTraceEvery = 10;
// The last frame before he moves.
constexpr int64_t kStillUntil = 30;
// Two runs' positions part by this much at most.
constexpr float kTolerance = 0.05f;
// A thug standing on the yard is within this of its height.
constexpr float kStanding = 0.1f;
// Where the thugs end: no nearer to him than their combat ring's inner
// radius allows, and within its outer radius plus the walk radius.
constexpr float kNearest = 1.0f;
constexpr float kFarthest = 4.0f;

// A thug as a frame leaves him.
struct ThugState {
    bool found = false;
    bool valid = false;
    uint32_t flags = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    uint32_t strike = 0;
    BUVector3 at;
};

struct Snapshot {
    int64_t frame = 0;
    BUVector3 hero;
    ThugState thugs[kThugCount];
};

const GOGameObj* Object(GameObjHandle handle)
{
    return handle == kNoGameObjHandle ? nullptr : GOGameObjMgrBC::ResolveHandle(handle, false);
}

const GOGameObj* Object(const char* name)
{
    return Object(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name)));
}

EnemyHumanBrawler* Thug(const GOGameObj* object)
{
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<EnemyHumanBrawler*>(object->logicInstances->GetLogic());
}

// The state of the thug's strike while it runs on his combat layer; none
// otherwise.
constexpr uint32_t kNoStrike = 0xFFFF;

uint32_t StrikeState(const EnemyHumanBrawler& thug)
{
    const BaseObject* strike = thug.GetAttackModule(Enums::ENEMYCOMBATMODULE_MELEE_ATTACK);
    if (strike == nullptr || thug.GetCurrentModule(BaseEnemy::kLayerBehavior) != &thug.mCombat ||
        thug.mCombat.GetCurrentModule(EnemyCombatModule::kLayerAttack) != strike)
        return kNoStrike;
    return strike->GetCurrentState(0);
}

// One row of the trace.
std::string TraceRow(int64_t frame)
{
    char text[160];
    std::snprintf(text, sizeof text, "frame %lld", static_cast<long long>(frame));
    std::string row = text;
    if (const GOGameObj* hero = Object(PlayerData::smPlayerInfo.mhHero)) {
        const BUVector3 at = hero->worldMatrix.GetRow(3);
        const Vantor* logic =
            hero->logicInstances != nullptr ? static_cast<const Vantor*>(hero->logicInstances->GetLogic()) : nullptr;
        std::snprintf(text, sizeof text, " hero %.2f %.2f module %u combat %02x health %u", at.x, at.z,
                      logic != nullptr ? logic->GetCurrentMainModuleType() : herotrace::kNoModule,
                      PlayerData::smHeroCombatStateFlags, HealthManager::smuiCurrentHealth);
        row += text;
    }
    // Who holds the melee token (its holder's name, or none) among how
    // many who want it.
    if (const GOGameObj* manager = Object(kTokenManagerName); manager != nullptr && manager->logicInstances) {
        const auto* tokens = static_cast<const TokenManager*>(manager->logicInstances->GetLogic());
        const char* holder = "-";
        for (const char* name : kThugNames)
            if (GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name)) == tokens->GetMeleeHolder())
                holder = name;
        std::snprintf(text, sizeof text, " token %s of %u", holder, tokens->GetMeleeCandidates().GetCount());
        row += text;
    }
    for (const char* name : kThugNames) {
        const GOGameObj* object = Object(name);
        const EnemyHumanBrawler* thug = Thug(object);
        if (thug == nullptr) {
            row += " | gone";
            continue;
        }
        const BUVector3 at = object->worldMatrix.GetRow(3);
        std::snprintf(text, sizeof text, " | %.2f %.2f flags %05x event %u vision %u health %u strike %x", at.x,
                      at.z, thug->mEnemyBank.muiStateFlags, thug->muiCurrentEvent,
                      static_cast<uint32_t>(thug->mDetection.meCurrentVisionState), thug->mHealth.muiCurrent,
                      StrikeState(*thug));
        row += text;
    }
    return row + "\n";
}

// Word by word: numbers with a decimal point within the tolerance, every
// other word the same; the same number of words and lines.
bool Matches(const std::string& actual, const std::string& golden)
{
    std::istringstream a(actual), g(golden);
    std::string wordA, wordG;
    while (a >> wordA) {
        if (!(g >> wordG))
            return false;
        if (wordA.find('.') != std::string::npos && wordG.find('.') != std::string::npos) {
            if (std::fabs(std::strtof(wordA.c_str(), nullptr) - std::strtof(wordG.c_str(), nullptr)) > kTolerance)
                return false;
        } else if (wordA != wordG) {
            return false;
        }
    }
    return !(g >> wordG);
}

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
        if (health < muiHeroHealth)
            mBlows.push_back(muiHeroHealth - health);
        muiHeroHealth = health;
        if (frame == 0)
            muiHeroHealthAtStart = health;
        if (frame % kTraceEvery != 0)
            return;
        mTrace += TraceRow(frame);
        if (frame == kStillUntil)
            muiSpawnStatusStill = GameManager::smuiSpawnStatus;
        Snapshot snapshot;
        snapshot.frame = frame;
        if (const GOGameObj* hero = Object(PlayerData::smPlayerInfo.mhHero))
            snapshot.hero = hero->worldMatrix.GetRow(3);
        for (uint32_t i = 0; i < kThugCount; ++i) {
            ThugState& state = snapshot.thugs[i];
            const GOGameObj* object = Object(kThugNames[i]);
            const EnemyHumanBrawler* thug = Thug(object);
            state.found = thug != nullptr;
            if (!state.found)
                continue;
            state.valid = thug->GetParams().HasAllRequiredParams() &&
                          thug->GetNextState(BaseEnemy::kLayerBehavior) != BaseEnemy::STATE_INVALID_PARAMS;
            state.flags = thug->mEnemyBank.muiStateFlags;
            state.health = thug->mHealth.muiCurrent;
            state.maximum = thug->mHealth.muiMaximum;
            state.strike = StrikeState(*thug);
            state.at = object->worldMatrix.GetRow(3);
        }
        mSnapshots.push_back(snapshot);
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
    std::string mTrace;
    uint32_t muiHeroHealth = 0;
    uint32_t muiHeroHealthAtStart = 0;
    std::vector<uint32_t> mBlows;
    uint8_t muiSpawnStatusStill = GameManager::SPAWNSTATUS_INPLAY;
};

TEST_F(SampleFightCourseTest, TheThugsSeeHimComeToHimAndStrikeHimInTurn)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleFightCourse.actual.txt", Matches);

    // The spawn point brought him in play as the level's respawn: what
    // waits for one (the thugs' sight) has started.
    EXPECT_EQ(muiSpawnStatusStill, GameManager::SPAWNSTATUS_RESPAWNED);
    // Before he moves: both thugs loaded with all their parameters, at full
    // health, standing where the yard puts them, unaware of him.
    const Snapshot& still = At(kStillUntil);
    for (uint32_t i = 0; i < kThugCount; ++i) {
        SCOPED_TRACE(kThugNames[i]);
        const ThugState& thug = still.thugs[i];
        ASSERT_TRUE(thug.found) << mTrace;
        EXPECT_TRUE(thug.valid);
        EXPECT_EQ(thug.maximum, uint32_t(kThugHealth));
        EXPECT_EQ(thug.health, uint32_t(kThugHealth));
        EXPECT_EQ(thug.flags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u) << mTrace;
        EXPECT_NEAR(thug.at.x, kThugStart[i][0], kStanding);
        EXPECT_NEAR(thug.at.y, kFloorY, kStanding);
        EXPECT_NEAR(thug.at.z, kThugStart[i][2], kStanding);
    }
    // Once he has run up to them: both have seen him, hold a combat slot
    // round him and have walked over the mesh to it, still on the yard.
    const Snapshot& last = mSnapshots.back();
    for (uint32_t i = 0; i < kThugCount; ++i) {
        SCOPED_TRACE(kThugNames[i]);
        const ThugState& thug = last.thugs[i];
        ASSERT_TRUE(thug.found) << mTrace;
        EXPECT_NE(thug.flags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u) << mTrace;
        EXPECT_NE(thug.flags & EnemyKnowledgeBank::kFlagHasSlot, 0u) << mTrace;
        EXPECT_NEAR(thug.at.y, kFloorY, kStanding);
        const float dx = thug.at.x - last.hero.x, dz = thug.at.z - last.hero.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(distance, kNearest) << mTrace;
        EXPECT_LE(distance, kFarthest) << mTrace;
        const float startDx = kThugStart[i][0] - last.hero.x, startDz = kThugStart[i][2] - last.hero.z;
        EXPECT_LT(distance, std::sqrt(startDx * startDx + startDz * startDz)) << mTrace;
    }
    // They fight in turn: a thug walks in or winds up only while he holds
    // the melee token, and never both at once; each gets as far as the
    // strike (the first gives the token back once his ends).
    bool launched[kThugCount] = {};
    for (const Snapshot& snapshot : mSnapshots) {
        uint32_t attacking = 0;
        for (uint32_t i = 0; i < kThugCount; ++i) {
            const ThugState& thug = snapshot.thugs[i];
            const bool closing = thug.strike == MeleeAttack::kStateGetCloser ||
                                 thug.strike == MeleeAttack::kStateAttackBuildUp ||
                                 thug.strike == MeleeAttack::kStateLaunchedAttack;
            if (!closing)
                continue;
            ++attacking;
            EXPECT_NE(thug.flags & EnemyKnowledgeBank::kFlagHasToken, 0u) << "frame " << snapshot.frame;
            launched[i] = launched[i] || thug.strike == MeleeAttack::kStateLaunchedAttack;
        }
        EXPECT_LE(attacking, 1u) << "frame " << snapshot.frame;
    }
    for (uint32_t i = 0; i < kThugCount; ++i)
        EXPECT_TRUE(launched[i]) << kThugNames[i] << "\n" << mTrace;
    // Each strike lands: the hero starts at full health and takes one
    // blow's damage from each thug.
    EXPECT_EQ(muiHeroHealthAtStart, machinery::kMaxHealth);
    EXPECT_EQ(mBlows, std::vector<uint32_t>(kThugCount, kThugBlow)) << mTrace;
}

} // namespace

} // namespace SampleFightCourseTest_cpp
