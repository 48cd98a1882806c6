// The sample game's boss as a player meets it, in this process on a fresh
// save folder with its input script (input/SampleGameBoss.txt): past the
// front end into a new game, the hero walks to his lane, turns back and
// walks through the gate of the pit behind it, where the skink waits; it
// sees him, comes to him and fights him, and he punches it (Y) until its
// health is gone and it dies; then he walks on out of the pit. The level's
// first frames follow the real time its packages take to load, so the run
// is checked by what happens and in what order, not against a golden
// trace; its trace (one row every ten frames from the level's start) comes
// with a failure.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightTrace.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BossesEnemy/Skink/Skink.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleBossArenaSkinkLayout.h"
#include "Gamelogic/Sample/SampleGameBossLayout.h"
#include "SampleFrontEndFrames.h"
#include "SampleProgramTest.h"

namespace SampleGameBossTest_cpp {

namespace {

constexpr const char* kScript = "input/SampleGameBoss.txt";
// The level has long loaded when he starts walking (the script's first
// move); he has punched the skink to death well before the run's end, and
// walks on out of the pit after.
constexpr int64_t kStillUntil = kSampleFrontEndFrames + 250;
constexpr unsigned kFrames = 1760;
constexpr int64_t kTraceEvery = 10;
// No frames are looked at.
constexpr int64_t kNoDumps = 1 << 20;
// Standing where the level puts it: within this of its place.
constexpr float kStanding = 0.1f;

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    bool valid = false;
    const char* module = "none";
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    uint32_t flags = 0;
    uint32_t strike = fighttrace::kNoStrike;
    BUVector3 at;
    BUVector3 hero;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    // Whether either of the yard's thugs knows of him.
    bool thugsAware = false;
};

const Skink* Boss()
{
    const GOGameObj* object = fighttrace::Object(samplehero::skink::kSkinkName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Skink*>(object->logicInstances->GetLogic());
}

// The module on the skink's behaviour layer: its combat, its death, or
// another of the enemy's.
const char* ModuleName(const Skink& boss)
{
    const BaseObject* module = boss.GetCurrentModule(BaseEnemy::kLayerBehavior);
    if (module == nullptr)
        return "none";
    if (module == &boss.mCombat)
        return "combat";
    if (module == &boss.mDeath)
        return "death";
    return "other";
}

Snapshot TakeSnapshot(int64_t frame)
{
    Snapshot s;
    s.frame = frame;
    s.heroHealth = HealthManager::smuiCurrentHealth;
    if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero)) {
        s.hero = hero->worldMatrix.GetRow(3);
        if (hero->logicInstances != nullptr)
            s.heroModule = static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    }
    for (const char* name : samplehero::fight::kThugNames)
        if (const EnemyHumanBrawler* thug = fighttrace::Thug(fighttrace::Object(name)))
            s.thugsAware = s.thugsAware || (thug->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagsAware) != 0;
    if (const GOGameObj* object = fighttrace::Object(samplehero::skink::kSkinkName))
        s.at = object->worldMatrix.GetRow(3);
    const Skink* boss = Boss();
    s.found = boss != nullptr;
    if (boss == nullptr)
        return s;
    s.valid = boss->GetParams().HasAllRequiredParams() && boss->GetSkinkParams() != nullptr &&
              boss->GetNextState(BaseEnemy::kLayerBehavior) != BaseEnemy::STATE_INVALID_PARAMS;
    s.module = ModuleName(*boss);
    s.event = boss->muiCurrentEvent;
    s.health = boss->mHealth.muiCurrent;
    s.maximum = boss->mHealth.muiMaximum;
    s.flags = boss->mEnemyBank.muiStateFlags;
    s.strike = fighttrace::StrikeState(*boss);
    return s;
}

std::string TraceRow(const Snapshot& s)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame %lld skink %s %.2f %.2f module %s event %u health %u flags %05x strike %x | hero %.2f %.2f "
                  "module %u health %u thugs %s\n",
                  static_cast<long long>(s.frame), s.found ? "in" : "gone", s.at.x, s.at.z, s.module, s.event, s.health,
                  s.flags, s.strike, s.hero.x, s.hero.z, s.heroModule, s.heroHealth,
                  s.thugsAware ? "aware" : "unaware");
    return text;
}

bool InPit(const BUVector3& at)
{
    using namespace samplegame;
    return at.x > kSkinkPitMinX && at.x < kSkinkPitMaxX && at.z > kSkinkPitMinZ && at.z < kSkinkPitMaxZ;
}

bool Aware(const Snapshot& s)
{
    return (s.flags & EnemyKnowledgeBank::kFlagAwareOfHero) != 0;
}

// The first snapshot that passes the test, or none.
template <typename Test>
const Snapshot* First(const std::vector<Snapshot>& snapshots, Test test)
{
    for (const Snapshot& s : snapshots)
        if (test(s))
            return &s;
    return nullptr;
}

class SampleGameBossTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kNoDumps; }

    void TearDown() override
    {
        // His spawn marked him respawned; the next run starts as a fresh
        // process does.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
        SampleProgramTest::TearDown();
    }

    void OnEachFrame(int64_t frame) override
    {
        if (PlayerData::smPlayerInfo.mhHero == kNoGameObjHandle)
            return;
        if (mInLevelAt < 0)
            mInLevelAt = frame;
        if (frame == kStillUntil)
            mStill = TakeSnapshot(frame);
        if (frame % kTraceEvery != 0)
            return;
        mSnapshots.push_back(TakeSnapshot(frame));
        mTrace += TraceRow(mSnapshots.back());
    }

    int64_t mInLevelAt = -1;
    Snapshot mStill;
    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
};

TEST_F(SampleGameBossTest, TheSkinkSeesHimInItsPitFightsAndDiesUnderHisPunchesAndHePlaysOn)
{
    using namespace samplegame;
    PlayScript(kScript);
    ASSERT_GE(mInLevelAt, 0) << "never in the level";
    ASSERT_LT(mInLevelAt, kStillUntil);
    ASSERT_FALSE(mSnapshots.empty());

    // Before he moves: the level made the skink from its data, with its own
    // block, at full health, standing at the pit's far end, unaware of him.
    ASSERT_TRUE(mStill.found) << mTrace;
    EXPECT_TRUE(mStill.valid);
    EXPECT_GT(mStill.maximum, 0u);
    EXPECT_EQ(mStill.health, mStill.maximum);
    EXPECT_FALSE(Aware(mStill)) << mTrace;
    EXPECT_NEAR(mStill.at.x, kSkinkAt[0], kStanding);
    EXPECT_NEAR(mStill.at.y, kSkinkAt[1], kStanding);
    EXPECT_NEAR(mStill.at.z, kSkinkAt[2], kStanding);

    // It sees him only once he is in its pit, then fights: its combat runs
    // and its strike gets as far as a launched blow, which lands.
    const Snapshot* entered = First(mSnapshots, [](const Snapshot& s) { return InPit(s.hero); });
    const Snapshot* sees = First(mSnapshots, Aware);
    ASSERT_NE(entered, nullptr) << mTrace;
    ASSERT_NE(sees, nullptr) << mTrace;
    EXPECT_GE(sees->frame, entered->frame) << mTrace;
    const int64_t seenAt = sees->frame;
    const Snapshot* fights = First(
        mSnapshots, [seenAt](const Snapshot& s) { return s.frame >= seenAt && std::string(s.module) == "combat"; });
    const Snapshot* strikes = First(mSnapshots, [seenAt](const Snapshot& s) {
        return s.frame >= seenAt && s.strike == MeleeAttack::kStateLaunchedAttack;
    });
    ASSERT_NE(fights, nullptr) << mTrace;
    EXPECT_NE(strikes, nullptr) << mTrace;

    // Its health only falls, under his punches (his combat module plays),
    // until it is gone; the flinch of its last hit ends in its death, with
    // its death event, and it stays dead until its body is cleared away.
    const Snapshot* gone = First(mSnapshots, [](const Snapshot& s) { return s.found && s.health == 0; });
    const Snapshot* dead = First(mSnapshots, [](const Snapshot& s) { return std::string(s.module) == "death"; });
    ASSERT_NE(gone, nullptr) << mTrace;
    ASSERT_NE(dead, nullptr) << mTrace;
    EXPECT_GT(gone->frame, fights->frame);
    EXPECT_GE(dead->frame, gone->frame);
    bool punched = false, struck = false;
    uint32_t heroBefore = 0;
    for (size_t i = 1; i < mSnapshots.size(); ++i) {
        const Snapshot& s = mSnapshots[i];
        punched = punched || (s.frame >= fights->frame && s.heroModule == Vantor::VNMODULE_COMBAT);
        struck = struck || (s.frame >= fights->frame && heroBefore != 0 && s.heroHealth < heroBefore);
        heroBefore = s.heroHealth;
        if (s.frame < dead->frame) {
            ASSERT_TRUE(s.found) << "frame " << s.frame;
            EXPECT_LE(s.health, mSnapshots[i - 1].health) << "frame " << s.frame;
            continue;
        }
        // The level may clear its body away in time.
        if (!s.found)
            continue;
        EXPECT_EQ(s.health, 0u) << "frame " << s.frame;
        EXPECT_EQ(s.event, uint32_t(BaseEnemy::EVENT_DEATH)) << "frame " << s.frame << "\n" << mTrace;
        EXPECT_STREQ(s.module, "death") << "frame " << s.frame << "\n" << mTrace;
    }
    EXPECT_TRUE(punched) << mTrace;
    EXPECT_TRUE(struck) << mTrace;

    // He plays on: alive, out of his death module, and walking back out of
    // the pit through its gate.
    const Snapshot& last = mSnapshots.back();
    EXPECT_GT(last.heroHealth, 0u) << mTrace;
    EXPECT_NE(last.heroModule, uint32_t(Vantor::VNMODULE_DEATH)) << mTrace;
    EXPECT_GT(last.hero.z, kSkinkPitMaxZ) << mTrace;

    // The pit lies out of the yard's thugs' sight: none of them ever knew
    // of him on his way there and back.
    for (const Snapshot& s : mSnapshots)
        EXPECT_FALSE(s.thugsAware) << "frame " << s.frame << "\n" << mTrace;
}

} // namespace

} // namespace SampleGameBossTest_cpp
