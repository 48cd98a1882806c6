// The second destroyer's arena run as the game runs it: the boss is
// activated as the package is set up and starts its fight in the phase-2
// interlude, which a timer ends; in phase 1 the hero walks up into the
// strip that says the boss surfaced under him, and its pull-back leads to
// the phase-1 finale, the interlude again and phase 3. There he walks up
// to the boss and back three times, through the strips that pick a core,
// pull it out and deliver it to its pad, then up into the finale's and the
// death's strips. A run's trace (one row every ten frames: the boss's
// phase and sub-state, progress stage, laser hits, cores left, the health
// bar's value, the hero's place, main module and health, the camera
// director's state, the camera's slot) is compared with a golden file; a
// run that differs leaves its trace in SampleBossDestroyer.actual.txt in
// the test's working folder.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Mid.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"
#include "Gamelogic/Sample/SampleBossArenaDestroyerLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossDestroyerTest_cpp {

namespace {

using namespace samplehero::destroyer;

constexpr const char* kScript = "input/BossDestroyer.txt";
constexpr const char* kGolden = "golden/SampleBossDestroyer.txt";
constexpr unsigned int kFrames = 1320;
constexpr int64_t kTraceEvery = 10;
constexpr uint32_t kNone = 0xFFFF;
// The bar's value is read to this.
constexpr float kBarTolerance = 0.01f;

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    uint32_t phase = kNone;
    uint32_t sub = kNone;
    uint32_t stage = 0;
    uint32_t laserHits = 0;
    uint32_t cores = 0;
    float bar = 0.0f;
    float barTarget = 0.0f;
    uint32_t director = kNone;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
};

template <class T>
const T* LogicOf(const char* name)
{
    const GOGameObj* object = fighttrace::Object(name);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const T*>(object->logicInstances->GetLogic());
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
    if (const HUDHealthBarDestroyer* bar = LogicOf<HUDHealthBarDestroyer>(samplehero::hud::kBossBarName)) {
        snapshot.bar = bar->GetHealth().mfShown;
        snapshot.barTarget = bar->GetHealth().mfTarget;
    }
    if (const BossCameraDirector* director = LogicOf<BossCameraDirector>(kDirectorName))
        snapshot.director = director->GetCurrentState(0);
    const Destroyer02Mid* boss = LogicOf<Destroyer02Mid>(kBossName);
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.phase = boss->GetCurrentState(Destroyer02Mid::LAYER_PHASE);
    snapshot.sub = boss->GetCurrentState(Destroyer02Mid::LAYER_SUB);
    snapshot.stage = boss->GetProgressStage();
    snapshot.laserHits = boss->GetLaserHits();
    snapshot.cores = boss->GetCoresRemaining();
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame %lld boss phase %u sub %u stage %u laser %u cores %u bar %.2f | hero %.2f %.2f module %u "
                  "health %u | director %u",
                  static_cast<long long>(s.frame), s.phase, s.sub, s.stage, s.laserHits, s.cores, s.bar, s.hero.x,
                  s.hero.z, s.heroModule, s.heroHealth, s.director);
    return std::string(text) + " camera " + fighttrace::CameraSlot() + "\n";
}

class SampleBossDestroyerTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_DESTROYER_DIR; }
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

// The stages of the fight in the order they come, each a phase and the
// sub-state that shows it (kNone: any); each must be seen, in turn.
struct Stage {
    const char* name;
    uint32_t phase;
    uint32_t sub;
};
constexpr Stage kStages[] = {
    {"the interlude", Destroyer02Mid::STATE_PHASE2, kNone},
    {"the surfacing warning", Destroyer02Mid::STATE_PHASE1, Destroyer02Mid::STATE_P1_COME_OUT_WARNING},
    {"its surfacing", Destroyer02Mid::STATE_PHASE1, Destroyer02Mid::STATE_P1_COME_OUT_UNDER_VN},
    {"its pull-back", Destroyer02Mid::STATE_PHASE1, Destroyer02Mid::STATE_P1_PULL_BACK_IN},
    {"the interlude again", Destroyer02Mid::STATE_PHASE2, kNone},
    {"phase 3", Destroyer02Mid::STATE_PHASE3, Destroyer02Mid::STATE_P3_SENTINELS},
    {"the finale", Destroyer02Mid::STATE_PHASE3, Destroyer02Mid::STATE_P3_FINALE},
    {"its death", Destroyer02Mid::STATE_BOSS_DEATH, kNone},
};

TEST_F(SampleBossDestroyerTest, TheHeroTakesTheBossThroughItsPhasesToItsDeath)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossDestroyer.actual.txt", fighttrace::Matches);

    size_t next = 0;
    for (const Snapshot& snapshot : mSnapshots) {
        ASSERT_TRUE(snapshot.found) << "frame " << snapshot.frame;
        if (next < std::size(kStages) && snapshot.phase == kStages[next].phase &&
            (kStages[next].sub == kNone || snapshot.sub == kStages[next].sub))
            ++next;
    }
    EXPECT_EQ(next, std::size(kStages)) << "the fight stopped before "
                                        << kStages[std::min(next, std::size(kStages) - 1)].name << "\n"
                                        << mTrace;

    // The bar only ever falls, from full to empty; the boss ends with every
    // core taken, both laser hits scored and its last stage reached.
    EXPECT_NEAR(mSnapshots.front().barTarget, kBarFull, kBarTolerance);
    for (size_t i = 1; i < mSnapshots.size(); ++i)
        EXPECT_LE(mSnapshots[i].bar, mSnapshots[i - 1].bar + kBarTolerance) << "frame " << mSnapshots[i].frame;
    // The camera director works through the fight, from its start in the
    // interlude, and lets the hero's cameras go at the boss's death.
    for (const Snapshot& snapshot : mSnapshots) {
        const bool fighting =
            snapshot.phase == Destroyer02Mid::STATE_PHASE1 || snapshot.phase == Destroyer02Mid::STATE_PHASE3;
        if (fighting) {
            EXPECT_EQ(snapshot.director, uint32_t(BossCameraDirector::STATE_IN_BOSS_FIGHT))
                << "frame " << snapshot.frame;
        }
    }
    const Snapshot& last = mSnapshots.back();
    EXPECT_EQ(last.director, kNone);
    EXPECT_NEAR(last.bar, kBarAfterCore[kCoreCount - 1], kBarTolerance) << mTrace;
    EXPECT_EQ(last.cores, 0u);
    EXPECT_EQ(last.laserHits, kLaserHitLimit);
    EXPECT_EQ(last.stage, Destroyer02Mid::kStageAllCores);
}

} // namespace

} // namespace SampleBossDestroyerTest_cpp
