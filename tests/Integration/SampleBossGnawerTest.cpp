// The Gnawer's arena run as the game runs it: the creature bosses' pit and
// the Gnawer, followed frame by frame while the hero runs up the pit
// towards it and fights it until its health is gone. A run's trace (one row
// every ten frames: the Gnawer's place, the module on its behaviour layer,
// its event, health, whether it ignores hits and the last synchronised
// attack type it took; the hero's place, main module and health, the
// camera's slot and the boss bar's value) is compared with a golden file; a
// run that differs leaves its trace in SampleBossGnawer.actual.txt in the
// test's working folder.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BossArenaFrame.h"
#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BossesEnemy/Gnawer/Gnawer.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Sample/SampleBossArenaGnawerLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"
#include "support/HostTest.h"

namespace SampleBossGnawerTest_cpp {

namespace {

using namespace samplehero::gnawer;

constexpr const char* kScript = "input/BossGnawer.txt";
constexpr const char* kGolden = "golden/SampleBossGnawer.txt";
constexpr unsigned int kFrames = 600;
constexpr int64_t kTraceEvery = 10;

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    const char* module = "none";
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    bool ignoring = false;
    uint32_t lastSync = 0;
    BUVector3 at;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
    float bar = -1.0f;
    std::string camera;
};

const Gnawer* Boss()
{
    const GOGameObj* object = fighttrace::Object(kGnawerName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Gnawer*>(object->logicInstances->GetLogic());
}

// The module on the Gnawer's behaviour layer: its combat, its part in the
// hero's synchronised move, its evade, its death, or another of the
// enemy's.
const char* ModuleName(const Gnawer& boss)
{
    const BaseObject* module = boss.GetCurrentModule(BaseEnemy::kLayerBehavior);
    if (module == nullptr)
        return "none";
    if (module == &boss.mCombat)
        return "combat";
    if (module == &boss.mCombatSync)
        return "sync";
    if (module == &boss.mEvade)
        return "evade";
    if (module == &boss.mDeath)
        return "death";
    return "other";
}

Snapshot TakeSnapshot(int64_t frame)
{
    Snapshot snapshot;
    snapshot.frame = frame;
    snapshot.heroHealth = HealthManager::smuiCurrentHealth;
    snapshot.camera = fighttrace::CameraSlot();
    if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero)) {
        snapshot.hero = hero->worldMatrix.GetRow(3);
        if (hero->logicInstances != nullptr)
            snapshot.heroModule =
                static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    }
    if (const GOGameObj* bar = fighttrace::Object(samplehero::hud::kBossBarName);
        bar != nullptr && bar->logicInstances != nullptr)
        snapshot.bar = static_cast<const HUDHealthBarDestroyer*>(bar->logicInstances->GetLogic())->GetHealth().mfTarget;
    if (const GOGameObj* object = fighttrace::Object(kGnawerName))
        snapshot.at = object->worldMatrix.GetRow(3);
    const Gnawer* boss = Boss();
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.module = ModuleName(*boss);
    snapshot.event = boss->muiCurrentEvent;
    snapshot.health = boss->mHealth.muiCurrent;
    snapshot.maximum = boss->mHealth.muiMaximum;
    snapshot.ignoring = boss->mbIgnoringHits != 0;
    snapshot.lastSync = boss->GetLastSyncType();
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame %lld boss %s %.2f %.2f module %s event %u health %u %s sync %u | hero %.2f %.2f module %u "
                  "health %u bar %.2f",
                  static_cast<long long>(s.frame), s.found ? "in" : "gone", s.at.x, s.at.z, s.module, s.event, s.health,
                  s.ignoring ? "invulnerable" : "vulnerable", s.lastSync, s.hero.x, s.hero.z, s.heroModule,
                  s.heroHealth, s.bar);
    return std::string(text) + " camera " + s.camera + "\n";
}

class SampleBossGnawerTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_GNAWER_DIR; }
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
        if (const Gnawer* boss = Boss(); boss != nullptr && boss->mHealth.muiCurrent > 0 && boss->mbIgnoringHits != 0)
            ++muiInvulnerableFrames;
        if (frame % kTraceEvery != 0)
            return;
        mSnapshots.push_back(TakeSnapshot(frame));
        mTrace += TraceRow(mSnapshots.back());
    }

    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
    // Frames on which the Gnawer, alive, took no hits.
    uint32_t muiInvulnerableFrames = 0;
};

TEST_F(SampleBossGnawerTest, TheHeroFightsTheGnawerUntilItIsDefeated)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossGnawer.actual.txt", fighttrace::Matches);

    // The loader made the Gnawer from the arena's data, at full health.
    const Snapshot& first = mSnapshots.front();
    ASSERT_TRUE(first.found) << mTrace;
    EXPECT_GT(first.maximum, 0u);
    EXPECT_EQ(first.health, first.maximum);

    // After each blow that does not fell it, it ducks and takes no hits for
    // as long as its hurt plays: the punches he lands meanwhile take
    // nothing, and it comes up vulnerable again.
    EXPECT_GT(muiInvulnerableFrames, 0u) << mTrace;
    uint32_t stretches = 0;
    for (size_t i = 1; i < mSnapshots.size(); ++i) {
        const Snapshot& was = mSnapshots[i - 1];
        const Snapshot& now = mSnapshots[i];
        EXPECT_LE(now.health, was.health) << "frame " << now.frame;
        if (was.health == 0)
            continue;
        if (was.ignoring && now.ignoring) {
            EXPECT_EQ(now.health, was.health) << "frame " << now.frame << "\n" << mTrace;
        }
        if (was.ignoring && !now.ignoring)
            ++stretches;
    }
    EXPECT_GE(stretches, 2u) << mTrace;
    // His last blow fells it.
    const Snapshot& last = mSnapshots.back();
    EXPECT_EQ(last.health, 0u) << mTrace;
    EXPECT_EQ(last.event, uint32_t(BaseEnemy::EVENT_DEATH)) << mTrace;
    EXPECT_STREQ(last.module, "death") << mTrace;
}

// The upper screen as the player sees it once the hero stands before the
// Gnawer: its purple, the hero's red and the boss bar's green fill.
class SampleBossGnawerFramesTest : public HostTest {};

bool GnawerPurple(const uint8_t* c)
{
    constexpr uint8_t kBlueAtLeast = 70, kRedAtLeast = 50;
    return c[2] >= kBlueAtLeast && c[0] >= kRedAtLeast && c[1] < c[0] && c[1] < c[2];
}

TEST_F(SampleBossGnawerFramesTest, TheUpperScreenShowsTheGnawerTheHeroAndTheBossBar)
{
    using namespace bossarenaframe;
    // Just before his first punch.
    constexpr uint32_t kFrame = 240;
    constexpr uint32_t kGnawerPixels = 1000;
    PngPicture upper;
    std::string output;
    ASSERT_TRUE(UpperScreen(Root(), GAME_BOSS_ARENA_GNAWER_DIR, kScript, kFrame, upper, output)) << output;
    EXPECT_GE(Count(upper, GnawerPurple), kGnawerPixels);
    EXPECT_GE(Count(upper, HeroRed), kHeroPixels);
    EXPECT_GE(Count(upper, BarGreen), kBarPixels);
}

} // namespace

} // namespace SampleBossGnawerTest_cpp
