// The CatBurglar's arena run as the game runs it: the creature bosses' pit
// and the CatBurglar, followed frame by frame while the hero runs up the
// pit and punches it until its health is gone, its second and last phases
// starting as its health falls past their thresholds. A run's trace (one row
// every ten frames: the CatBurglar's place, phase, the module on its
// behaviour layer, its event, health and dodges, the hero's place, main
// module and health, the boss bar's value and the camera's slot) is
// compared with a golden file; a run that differs leaves its trace in
// SampleBossCatBurglar.actual.txt in the test's working folder.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BossesEnemy/CatBurglar/CatBurglar.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Sample/SampleBossArenaCatBurglarLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossCatBurglarTest_cpp {

namespace {

using namespace samplehero::catburglar;

// The arena fires the CatBurglar's own phase actions.
static_assert(CatBurglar::kActionPhaseSecond == kActionPhaseSecond && CatBurglar::kActionPhaseLast == kActionPhaseLast);

constexpr const char* kScript = "input/BossCatBurglar.txt";
constexpr const char* kGolden = "golden/SampleBossCatBurglar.txt";
constexpr unsigned int kFrames = 600;
constexpr int64_t kTraceEvery = 10;
constexpr float kNoBar = -1.0f;
constexpr float kFullBar = 1.0f;
constexpr float kFullPercent = 100.0f;

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    uint32_t phase = 0;
    // The phase its knowledge bank holds for the combat tree.
    int bankPhase = 0;
    const char* module = "none";
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    uint32_t evades = 0;
    BUVector3 at;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
    float bar = kNoBar;
    bool barShown = false;
};

const CatBurglar* Boss()
{
    const GOGameObj* object = fighttrace::Object(kCatBurglarName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const CatBurglar*>(object->logicInstances->GetLogic());
}

// The module on its behaviour layer: its combat, a dodge, a hurt, a
// synchronised blow, its death, or another of the enemy's.
const char* ModuleName(const CatBurglar& boss)
{
    const BaseObject* module = boss.GetCurrentModule(BaseEnemy::kLayerBehavior);
    if (module == nullptr)
        return "none";
    const std::pair<const BaseObject*, const char*> names[] = {{&boss.mCombat, "combat"},
                                                               {&boss.mEvade, "evade"},
                                                               {&boss.mHurt, "hurt"},
                                                               {&boss.mCombatSync, "sync"},
                                                               {&boss.mDeath, "death"}};
    for (const auto& [known, name] : names)
        if (module == known)
            return name;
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
    if (const GOGameObj* bar = fighttrace::Object(samplehero::hud::kBossBarName);
        bar != nullptr && bar->logicInstances != nullptr) {
        const auto* logic = static_cast<const HUDHealthBarDestroyer*>(bar->logicInstances->GetLogic());
        snapshot.bar = logic->GetHealth().mfTarget;
        snapshot.barShown = logic->IsShown();
    }
    const CatBurglar* boss = Boss();
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.at = fighttrace::Object(kCatBurglarName)->worldMatrix.GetRow(3);
    snapshot.phase = boss->GetPhase();
    snapshot.bankPhase = boss->mCombatBank.miCurrentPhase;
    snapshot.module = ModuleName(*boss);
    snapshot.event = boss->muiCurrentEvent;
    snapshot.health = boss->mHealth.muiCurrent;
    snapshot.maximum = boss->mHealth.muiMaximum;
    snapshot.evades = boss->muiEvadeCount;
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[320];
    std::snprintf(text, sizeof text,
                  "frame %lld boss %s %.2f %.2f phase %u module %s event %u health %u evades %u | hero %.2f %.2f "
                  "module %u health %u | bar %s %.2f",
                  static_cast<long long>(s.frame), s.found ? "in" : "gone", s.at.x, s.at.z, s.phase, s.module, s.event,
                  s.health, s.evades, s.hero.x, s.hero.z, s.heroModule, s.heroHealth, s.barShown ? "shown" : "hidden",
                  s.bar);
    return std::string(text) + " camera " + fighttrace::CameraSlot() + "\n";
}

class SampleBossCatBurglarTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_CATBURGLAR_DIR; }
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

TEST_F(SampleBossCatBurglarTest, TheHeroFightsTheCatBurglarThroughItsPhasesToItsDefeat)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossCatBurglar.actual.txt", fighttrace::Matches);

    // The loader made the CatBurglar from the arena's data, at full health,
    // in its first phase.
    const Snapshot& first = mSnapshots.front();
    ASSERT_TRUE(first.found) << mTrace;
    EXPECT_GT(first.maximum, 0u);
    EXPECT_EQ(first.health, first.maximum);
    EXPECT_EQ(first.phase, CatBurglar::kPhaseFirst);

    // Its phases only ever move on, each in turn, and reach its knowledge
    // bank; its health only ever falls; its blows land on the hero, who
    // lives through it.
    std::vector<uint32_t> phases = {first.phase};
    uint32_t heroLowest = first.heroHealth;
    for (size_t i = 1; i < mSnapshots.size(); ++i) {
        const Snapshot& now = mSnapshots[i];
        ASSERT_TRUE(now.found) << "frame " << now.frame;
        EXPECT_LE(now.health, mSnapshots[i - 1].health) << "frame " << now.frame;
        EXPECT_GE(now.phase, mSnapshots[i - 1].phase) << "frame " << now.frame;
        EXPECT_EQ(now.bankPhase, int(now.phase)) << "frame " << now.frame;
        heroLowest = std::min(heroLowest, now.heroHealth);
        if (now.phase != phases.back())
            phases.push_back(now.phase);
    }
    EXPECT_LT(heroLowest, first.heroHealth) << mTrace;
    EXPECT_GT(heroLowest, 0u) << mTrace;
    const std::vector<uint32_t> expected = {CatBurglar::kPhaseFirst, CatBurglar::kPhaseSecond, CatBurglar::kPhaseLast};
    EXPECT_EQ(phases, expected) << mTrace;

    // A later phase starts with the hit that takes its health past the
    // phase's threshold, and the boss bar shows the phase while it lives.
    struct PhaseCase {
        uint32_t phase;
        float threshold;
        float bar;
    };
    constexpr PhaseCase kPhases[] = {{CatBurglar::kPhaseFirst, kFullPercent, kFullBar},
                                     {CatBurglar::kPhaseSecond, kPhaseSecondAtPercent, kBarAtSecond},
                                     {CatBurglar::kPhaseLast, kPhaseLastAtPercent, kBarAtLast}};
    const auto percent = [&first](const Snapshot& s) { return kFullPercent * float(s.health) / float(first.maximum); };
    for (const PhaseCase& c : kPhases) {
        const auto start =
            std::find_if(mSnapshots.begin(), mSnapshots.end(), [&c](const Snapshot& s) { return s.phase == c.phase; });
        ASSERT_NE(start, mSnapshots.end()) << "phase " << c.phase;
        EXPECT_LE(percent(*start), c.threshold) << "phase " << c.phase << "\n" << mTrace;
        if (start != mSnapshots.begin()) {
            EXPECT_GT(percent(*(start - 1)), c.threshold) << "phase " << c.phase << "\n" << mTrace;
        }
        for (auto s = start; s != mSnapshots.end() && s->phase == c.phase; ++s) {
            if (s->barShown && s->health > 0) {
                EXPECT_FLOAT_EQ(s->bar, c.bar) << "frame " << s->frame;
            }
        }
    }

    // It ends dead, its bar emptied.
    const Snapshot& end = mSnapshots.back();
    EXPECT_TRUE(end.barShown) << mTrace;
    EXPECT_FLOAT_EQ(end.bar, 0.0f) << mTrace;
    EXPECT_EQ(end.health, 0u) << mTrace;
    EXPECT_EQ(end.event, uint32_t(BaseEnemy::EVENT_DEATH)) << mTrace;
    EXPECT_STREQ(end.module, "death") << mTrace;
}

} // namespace

} // namespace SampleBossCatBurglarTest_cpp
