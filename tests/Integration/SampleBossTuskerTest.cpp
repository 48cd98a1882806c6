// The tusker's arena run as the game runs it: the creature bosses' pit and
// the tusker, followed frame by frame while the hero runs up the pit
// through the zone that springs its first trap and punches it. A run's trace (one row every ten frames: the tusker's
// place, the module on its behaviour layer and whether its webbed effect
// runs, its event, health, whether it ignores hits and charges, its traps
// up, the hero's place, main module and health, the boss bar and the
// camera's slot) is compared with a golden file; a run that differs leaves
// its trace in SampleBossTusker.actual.txt in the test's working folder.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BossArenaPicture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "FightTrace.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDeath.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BossesEnemy/Tusker/Tusker.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Sample/SampleBossArenaSaurianLayout.h"
#include "Gamelogic/Sample/SampleBossArenaTuskerLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossTuskerTest_cpp {

namespace {

using namespace samplehero::tusker;

// The arena writes the trap list, the springing action and the tusker's
// argument record at the tusker's own offsets.
static_assert(Tusker::kTrapListArray == kTrapListArray && Tusker::kTrapName == kTrapElementName &&
              Tusker::kActionSpringTrap == kActionSpringTrap);
static_assert(BaseMiniBoss::kArgTrapParams == samplehero::saurian::kMiniBossArgTrapParams &&
              BaseEnemy::kArgHitActions == samplehero::saurian::kMiniBossArgHitActions &&
              EnemyDeath::kArgDeathActions == samplehero::saurian::kMiniBossArgDeathActions);

constexpr const char* kScript = "input/BossTusker.txt";
constexpr const char* kGolden = "golden/SampleBossTusker.txt";
constexpr unsigned int kFrames = 600;
constexpr int64_t kTraceEvery = 10;
constexpr float kBarFull = 1.0f;
constexpr size_t kTrapCount = std::size(kTrapNames);

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    const char* module = "none";
    bool webbed = false;
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    bool ignoresHits = false;
    bool charging = false;
    bool traps[kTrapCount] = {};
    uint32_t trapCount = 0;
    uint32_t trapNames[kTrapCount] = {};
    BUVector3 at;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
    bool barShown = false;
    float bar = -1.0f;
};

const Tusker* Boss()
{
    const GOGameObj* object = fighttrace::Object(kTuskerName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Tusker*>(object->logicInstances->GetLogic());
}

const HUDHealthBarDestroyer* Bar()
{
    const GOGameObj* object = fighttrace::Object(samplehero::hud::kBossBarName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const HUDHealthBarDestroyer*>(object->logicInstances->GetLogic());
}

// The module on the tusker's behaviour layer: its combat, its death, or
// another of the enemy's.
const char* ModuleName(const Tusker& boss)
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
    Snapshot snapshot;
    snapshot.frame = frame;
    snapshot.heroHealth = HealthManager::smuiCurrentHealth;
    if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero)) {
        snapshot.hero = hero->worldMatrix.GetRow(3);
        if (hero->logicInstances != nullptr)
            snapshot.heroModule =
                static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    }
    if (const HUDHealthBarDestroyer* bar = Bar()) {
        snapshot.barShown = bar->IsShown();
        snapshot.bar = bar->GetHealth().mfTarget;
    }
    for (size_t i = 0; i < kTrapCount; ++i)
        snapshot.traps[i] = GLAPIGameObj::IsActive(
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(kTrapNames[i])), nullptr);
    if (const GOGameObj* object = fighttrace::Object(kTuskerName))
        snapshot.at = object->worldMatrix.GetRow(3);
    const Tusker* boss = Boss();
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.module = ModuleName(*boss);
    snapshot.webbed = boss->GetCurrentModule(Tusker::kSlotWebbedEffect) == &boss->mWebbedEffect;
    snapshot.event = boss->muiCurrentEvent;
    snapshot.health = boss->mHealth.muiCurrent;
    snapshot.maximum = boss->mHealth.muiMaximum;
    snapshot.ignoresHits = boss->mbIgnoringHits != 0;
    snapshot.charging = boss->IsCharging();
    snapshot.trapCount = boss->GetTrapCount();
    for (uint32_t i = 0; i < std::min<uint32_t>(snapshot.trapCount, kTrapCount); ++i)
        snapshot.trapNames[i] = boss->GetTrapName(i);
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[320];
    std::snprintf(text, sizeof text,
                  "frame %lld boss %s %.2f %.2f module %s webbed %d event %u health %u ignores %d charging %d traps "
                  "%d%d | hero %.2f %.2f module %u health %u | bar %s %.2f",
                  static_cast<long long>(s.frame), s.found ? "in" : "gone", s.at.x, s.at.z, s.module, s.webbed ? 1 : 0,
                  s.event, s.health, s.ignoresHits ? 1 : 0, s.charging ? 1 : 0, s.traps[0] ? 1 : 0, s.traps[1] ? 1 : 0,
                  s.hero.x, s.hero.z, s.heroModule, s.heroHealth, s.barShown ? "shown" : "hidden", s.bar);
    return std::string(text) + " camera " + fighttrace::CameraSlot() + "\n";
}

class SampleBossTuskerTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_TUSKER_DIR; }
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

// The tusker is beaten through its charge: a charge into a sprung trap
// holds it for the hero's web rush and its blows. Until then it ignores
// hits, so the hero's punches leave its health whole.
TEST_F(SampleBossTuskerTest, TheHeroSpringsATrapAndTheTuskerShrugsOffHisPunches)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossTusker.actual.txt", fighttrace::Matches);

    // The loader made the tusker from the arena's data, at full health, its
    // webbed effect running and its trap list read; no trap is up.
    const Snapshot& first = mSnapshots.front();
    ASSERT_TRUE(first.found) << mTrace;
    EXPECT_GT(first.maximum, 0u);
    EXPECT_EQ(first.health, first.maximum);
    ASSERT_EQ(first.trapCount, kTrapCount);
    for (uint32_t i = 0; i < kTrapCount; ++i) {
        EXPECT_EQ(first.trapNames[i], BUCRCGenerate(kTrapNames[i]));
        EXPECT_FALSE(first.traps[i]) << kTrapNames[i];
    }

    // It fights all along with its webbed effect running, ignoring hits and
    // at full health; the zone sprang the first trap only.
    for (const Snapshot& s : mSnapshots) {
        ASSERT_TRUE(s.found) << "frame " << s.frame;
        EXPECT_TRUE(s.webbed) << "frame " << s.frame;
        EXPECT_TRUE(s.ignoresHits) << "frame " << s.frame;
        EXPECT_EQ(s.health, first.maximum) << "frame " << s.frame;
    }
    const Snapshot& last = mSnapshots.back();
    EXPECT_STREQ(last.module, "combat") << mTrace;
    EXPECT_TRUE(last.traps[0]) << mTrace;
    EXPECT_FALSE(last.traps[1]) << mTrace;

    // Its blows land on the hero, who lives; the bar shows, full, from the
    // start.
    const auto lowest = std::min_element(mSnapshots.begin(), mSnapshots.end(),
                                         [](const auto& a, const auto& b) { return a.heroHealth < b.heroHealth; });
    EXPECT_LT(lowest->heroHealth, first.heroHealth) << mTrace;
    EXPECT_GT(lowest->heroHealth, 0u) << mTrace;
    EXPECT_TRUE(mSnapshots[1].barShown) << mTrace;
    EXPECT_TRUE(last.barShown) << mTrace;
    EXPECT_FLOAT_EQ(last.bar, kBarFull) << mTrace;
}

// The game program on the arena: as the fight goes on, the upper screen
// shows the tusker in its steel blue, the hero and the boss bar.
class SampleBossTuskerPictureTest : public bossarenapicture::BossArenaPictureTest {};

TEST_F(SampleBossTuskerPictureTest, TheUpperScreenShowsTheBossTheHeroAndTheBar)
{
    using namespace bossarenapicture;
    // The tusker as lit: its colour with a little of the light's.
    constexpr ColourRange kLitBoss = {0, 63, 24, 127, 64, 255};
    constexpr int64_t kShownFrame = 300;
    PngPicture upper;
    std::string output;
    ASSERT_TRUE(RunGame(GAME_BOSS_ARENA_TUSKER_DIR, kScript, kShownFrame, upper, output)) << output;
    EXPECT_NE(output.find("exit code 0"), std::string::npos) << output;
    EXPECT_GT(CountPixels(upper, kLitBoss), kMinimumPixels);
    EXPECT_GT(CountPixels(upper, kHeroRed), kMinimumPixels);
    EXPECT_GT(CountPixels(upper, kBarGreen), kMinimumPixels);
}

} // namespace

} // namespace SampleBossTuskerTest_cpp
