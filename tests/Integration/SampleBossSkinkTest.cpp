// The skink's arena run as the game runs it: the creature bosses' pit and
// the skink, followed frame by frame while the hero runs up the pit
// towards it and punches it until its health is gone. A run's trace (one
// row every ten frames: the skink's place, the module on its behaviour
// layer, its event, health, knowledge flags and strike, the hero's place,
// main module and health, the camera's slot) is compared with a golden
// file; a run that differs leaves its trace in SampleBossSkink.actual.txt
// in the test's working folder.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BossesEnemy/Skink/Skink.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Sample/SampleBossArenaSkinkLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossSkinkTest_cpp {

namespace {

using namespace samplehero::skink;

// The arena writes the skink's block at the skink's own offsets.
static_assert(Skink::kParamsType == kParamsType && Skink::kParamsFirstPoint == kParamsFirstPoint &&
              Skink::kParamsSecondPoint == kParamsSecondPoint && Skink::kParamsHalfSpacing == kParamsHalfSpacing &&
              Skink::kParamsEnemyBlast == kParamsEnemyBlast);

constexpr const char* kScript = "input/BossSkink.txt";
constexpr const char* kGolden = "golden/SampleBossSkink.txt";
constexpr unsigned int kFrames = 720;
constexpr int64_t kTraceEvery = 10;

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    const char* module = "none";
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    uint32_t keyPrimitive = BaseEnemy::kNoPrimitive;
    uint32_t flags = 0;
    uint32_t strike = fighttrace::kNoStrike;
    BUVector3 at;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
};

const Skink* Boss()
{
    const GOGameObj* object = fighttrace::Object(kSkinkName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Skink*>(object->logicInstances->GetLogic());
}

// The module on the skink's behaviour layer: its combat, its leap grab, its
// death, or another of the enemy's.
const char* ModuleName(const Skink& boss)
{
    const BaseObject* module = boss.GetCurrentModule(BaseEnemy::kLayerBehavior);
    if (module == nullptr)
        return "none";
    if (module == &boss.mCombat)
        return "combat";
    if (module == &boss.mLeapGrab)
        return "leapgrab";
    if (module == &boss.mDeath)
        return "death";
    return "other";
}

Snapshot TakeSnapshot(int64_t frame)
{
    Snapshot snapshot;
    snapshot.frame = frame;
    snapshot.heroHealth = HealthManager::smuiCurrentHealth;
    if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero)) {
        snapshot.hero = hero->worldMatrix.GetRow(3);
        if (hero->logicInstances != nullptr)
            snapshot.heroModule =
                static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    }
    if (const GOGameObj* object = fighttrace::Object(kSkinkName))
        snapshot.at = object->worldMatrix.GetRow(3);
    const Skink* boss = Boss();
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.module = ModuleName(*boss);
    snapshot.event = boss->muiCurrentEvent;
    snapshot.health = boss->mHealth.muiCurrent;
    snapshot.maximum = boss->mHealth.muiMaximum;
    snapshot.keyPrimitive = boss->muiKeyPrimitive;
    snapshot.flags = boss->mEnemyBank.muiStateFlags;
    snapshot.strike = fighttrace::StrikeState(*boss);
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame %lld boss %s %.2f %.2f module %s event %u health %u flags %05x strike %x | hero %.2f %.2f "
                  "module %u health %u",
                  static_cast<long long>(s.frame), s.found ? "in" : "gone", s.at.x, s.at.z, s.module, s.event, s.health,
                  s.flags, s.strike, s.hero.x, s.hero.z, s.heroModule, s.heroHealth);
    return std::string(text) + " camera " + fighttrace::CameraSlot() + "\n";
}

class SampleBossSkinkTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_SKINK_ARENA_DIR; }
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
        if (frame % kTraceEvery != 0)
            return;
        mSnapshots.push_back(TakeSnapshot(frame));
        mTrace += TraceRow(mSnapshots.back());
    }

    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
};

TEST_F(SampleBossSkinkTest, TheHeroPunchesTheSkinkUntilItIsDefeated)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossSkink.actual.txt", fighttrace::Matches);

    // The loader made the skink from the arena's data, at full health.
    const Snapshot& first = mSnapshots.front();
    ASSERT_TRUE(first.found) << mTrace;
    EXPECT_GT(first.maximum, 0u);
    EXPECT_EQ(first.health, first.maximum);
    // Its body's capsule, named by its bones block, is its key primitive:
    // the only one its reset leaves enabled.
    EXPECT_NE(first.keyPrimitive, BaseEnemy::kNoPrimitive);

    // Its blows land on the hero; his punches only ever take its health,
    // until it is gone and the skink dies.
    uint32_t heroLowest = first.heroHealth;
    for (size_t i = 1; i < mSnapshots.size(); ++i) {
        ASSERT_TRUE(mSnapshots[i].found) << "frame " << mSnapshots[i].frame;
        EXPECT_LE(mSnapshots[i].health, mSnapshots[i - 1].health) << "frame " << mSnapshots[i].frame;
        heroLowest = std::min(heroLowest, mSnapshots[i].heroHealth);
    }
    EXPECT_LT(heroLowest, first.heroHealth) << mTrace;
    EXPECT_GT(heroLowest, 0u) << mTrace;
    EXPECT_EQ(mSnapshots.back().health, 0u) << mTrace;
    EXPECT_EQ(mSnapshots.back().event, uint32_t(BaseEnemy::EVENT_DEATH)) << mTrace;
    EXPECT_STREQ(mSnapshots.back().module, "death") << mTrace;
}

} // namespace

} // namespace SampleBossSkinkTest_cpp
