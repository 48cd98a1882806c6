// The third destroyer's arena run as the game runs it: the boss is
// activated as the package is set up and, its saved stage empty, plays its
// intro: the first cutscene, the hero put at the vent, the second cutscene
// that leaves him on the boss's back. In phase 1 it walks its spline with
// the hero riding it and sets an enemy down in front of him each combat
// wave, which his punches fell; in the first wave a button mash holds him
// in front of the enemy while it fires a volley that hits him. The level's
// timers set off the first stage change, whose cutscene hands the stage to
// the fighter, then the second, whose cutscene starts the second combat
// wave, then the jump to phase 2. There the cutscenes and the three button
// mashes (won as their timers run out) follow each other to the boss's
// death, the hero holding the grips through the last. A run's trace (one
// row every ten frames: the boss's fight, stage, mash and ride states, its
// combat wave and enemies, its place, the health bar's value, the hero's
// place, main module and health, the camera director's state, the camera's
// slot) is compared with a golden file; a run that differs leaves its
// trace in SampleBossDestroyer3.actual.txt in the test's working folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"
#include "Gamelogic/Sample/SampleBossArenaDestroyer3Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossDestroyer3Test_cpp {

namespace {

using namespace samplehero::destroyer3;

constexpr const char* kScript = "input/BossDestroyer3.txt";
constexpr const char* kGolden = "golden/SampleBossDestroyer3.txt";
constexpr unsigned int kFrames = 2400;
constexpr int64_t kTraceEvery = 10;
constexpr uint32_t kNone = 0xFFFF;
// The bar's value is read to this.
constexpr float kBarTolerance = 0.01f;

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    uint32_t fight = kNone;
    uint32_t stage = kNone;
    uint32_t mash = kNone;
    uint32_t ride = kNone;
    uint32_t wave = 0;
    uint32_t enemies = 0;
    // Projectiles in flight; grips switched on and held by the hero.
    uint32_t projectiles = 0;
    uint32_t grips = 0;
    float bar = 0.0f;
    float barTarget = 0.0f;
    uint32_t director = kNone;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
    BUVector3 boss;
};

bool IsOn(const GOGameObj* object)
{
    return object != nullptr && (object->flags & GOGameObj::kFlagActive) != 0;
}

uint32_t HeldGrips()
{
    const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero);
    uint32_t held = 0;
    for (const uint32_t grip : {Destroyer03Data::kGripA, Destroyer03Data::kGripB}) {
        const GOGameObj* object = fighttrace::Object(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, grip));
        if (IsOn(object) && hero != nullptr && object->parent == hero)
            ++held;
    }
    return held;
}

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
    if (const GOGameObj* object = fighttrace::Object(kBossName))
        snapshot.boss = object->worldMatrix.GetRow(3);
    const Destroyer03* boss = LogicOf<Destroyer03>(kBossName);
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.fight = boss->GetCurrentState(Destroyer03::LAYER_FIGHT);
    snapshot.stage = boss->GetCurrentState(Destroyer03::LAYER_STAGE);
    snapshot.mash = boss->GetCurrentState(Destroyer03::LAYER_MASH);
    snapshot.ride = boss->GetCurrentState(Destroyer03::LAYER_RIDE);
    snapshot.wave = boss->GetCombatWave();
    snapshot.enemies = boss->GetEnemyCount();
    for (uint32_t i = 0; i < Destroyer03::kProjectileCount; ++i)
        snapshot.projectiles += IsOn(fighttrace::Object(boss->GetProjectile(i))) ? 1 : 0;
    snapshot.grips = HeldGrips();
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[320];
    std::snprintf(
        text, sizeof text,
        "frame %lld boss fight %u stage %u mash %u ride %u wave %u enemies %u at %.2f %.2f bar %.2f | hero %.2f %.2f "
        "module %u health %u | director %u",
        static_cast<long long>(s.frame), s.fight, s.stage, s.mash, s.ride, s.wave, s.enemies, s.boss.x, s.boss.z, s.bar,
        s.hero.x, s.hero.z, s.heroModule, s.heroHealth, s.director);
    return std::string(text) + " camera " + fighttrace::CameraSlot() + "\n";
}

class SampleBossDestroyer3Test : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_DESTROYER3_DIR; }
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
        mLowestHealth = std::min(mLowestHealth, HealthManager::smuiCurrentHealth);
        if (frame % kTraceEvery != 0)
            return;
        mSnapshots.push_back(TakeSnapshot(frame));
        mTrace += TraceRow(mSnapshots.back());
    }

    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
    uint32_t mLowestHealth = UINT32_MAX;
};

// The stages of the fight in the order they come, each a fight state and
// the layer state that shows it (kNone: any); each must be seen, in turn.
struct Stage {
    const char* name;
    uint32_t fight;
    uint32_t layerState;
    uint32_t Snapshot::*layer;
};
constexpr Stage kStages[] = {
    {"the intro", Destroyer03::STATE_INTRO, kNone, nullptr},
    {"the ride in phase 1", Destroyer03::STATE_PHASE1, Destroyer03::STATE_INSTANCES_ACTIVE, &Snapshot::ride},
    {"the fighter's stage", Destroyer03::STATE_PHASE1, Destroyer03::STATE_P1_DORRIK, &Snapshot::stage},
    {"the second combat wave", Destroyer03::STATE_PHASE1, 1, &Snapshot::wave},
    {"phase 2", Destroyer03::STATE_PHASE2, kNone, nullptr},
    {"the second mash", Destroyer03::STATE_PHASE2, Destroyer03::STATE_MASHING, &Snapshot::mash},
    {"the dodge warning", Destroyer03::STATE_PHASE2, Destroyer03::STATE_DODGE_WARNING, &Snapshot::mash},
    {"its death", Destroyer03::STATE_BOSS_DEATH, kNone, nullptr},
};

bool Reached(const Snapshot& snapshot, const Stage& stage)
{
    return snapshot.fight == stage.fight && (stage.layer == nullptr || snapshot.*stage.layer == stage.layerState);
}

TEST_F(SampleBossDestroyer3Test, TheHeroRidesTheBossThroughItsPhasesToItsDeath)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossDestroyer3.actual.txt", fighttrace::Matches);

    size_t next = 0;
    for (const Snapshot& snapshot : mSnapshots) {
        ASSERT_TRUE(snapshot.found) << "frame " << snapshot.frame;
        if (next < std::size(kStages) && Reached(snapshot, kStages[next]))
            ++next;
    }
    EXPECT_EQ(next, std::size(kStages)) << "the fight stopped before "
                                        << kStages[std::min(next, std::size(kStages) - 1)].name << "\n"
                                        << mTrace;

    // The bar only ever falls once shown, from full to empty; the camera
    // director works through the fight and lets the hero's cameras go at
    // the boss's death; the ride ends with phase 1.
    const auto shown = std::find_if(mSnapshots.begin(), mSnapshots.end(),
                                    [](const Snapshot& s) { return s.barTarget > kBarTolerance; });
    ASSERT_NE(shown, mSnapshots.end());
    EXPECT_NEAR(shown->barTarget, kBarFull, kBarTolerance);
    for (auto it = std::next(shown); it != mSnapshots.end(); ++it)
        EXPECT_LE(it->bar, std::prev(it)->bar + kBarTolerance) << "frame " << it->frame;
    for (const Snapshot& snapshot : mSnapshots) {
        if (snapshot.fight == Destroyer03::STATE_PHASE2) {
            EXPECT_EQ(snapshot.ride, kNone) << "frame " << snapshot.frame;
        }
    }
    // Each combat wave sets one enemy down on the boss's back, and his
    // punches fell it while the ride goes on: the wave ends with no enemy
    // left, still in phase 1.
    for (const uint32_t wave : {0u, 1u}) {
        const auto ridden = std::find_if(mSnapshots.begin(), mSnapshots.end(), [wave](const Snapshot& s) {
            return s.stage == Destroyer03::STATE_P1_COMBAT && s.wave == wave && s.enemies == 1;
        });
        ASSERT_NE(ridden, mSnapshots.end()) << "wave " << wave;
        const bool felled = std::any_of(ridden, mSnapshots.end(), [wave](const Snapshot& s) {
            return s.fight == Destroyer03::STATE_PHASE1 && s.wave == wave && s.enemies == 0 &&
                   s.stage != Destroyer03::STATE_P1_COMBAT;
        });
        EXPECT_TRUE(felled) << "wave " << wave << "\n" << mTrace;
    }
    // The first wave's volley: the enemy fires while the hero mashes in
    // front of it, and the volley hits him once, when its last projectile
    // has passed him; none is left in flight after phase 1.
    const bool volley = std::any_of(mSnapshots.begin(), mSnapshots.end(), [](const Snapshot& s) {
        return s.stage == Destroyer03::STATE_P1_COMBAT && s.wave == 0 && s.heroModule == Vantor::VNMODULE_BUTTONMASH &&
               s.projectiles > 0;
    });
    EXPECT_TRUE(volley) << mTrace;
    EXPECT_EQ(mLowestHealth, mSnapshots.front().heroHealth - kVolleyDamage);
    for (const Snapshot& snapshot : mSnapshots) {
        if (snapshot.fight != Destroyer03::STATE_PHASE1) {
            EXPECT_EQ(snapshot.projectiles, 0u) << "frame " << snapshot.frame;
        }
    }
    // He holds both grips through the last mash; its win lets them go.
    const bool gripped = std::any_of(mSnapshots.begin(), mSnapshots.end(), [](const Snapshot& s) {
        return s.fight == Destroyer03::STATE_PHASE2 && s.grips == 2;
    });
    EXPECT_TRUE(gripped);
    const Snapshot& last = mSnapshots.back();
    EXPECT_EQ(last.grips, 0u);
    EXPECT_EQ(last.director, kNone);
    EXPECT_NEAR(last.bar, kBarDead, kBarTolerance) << mTrace;
    EXPECT_EQ(last.wave, 1u);
}

} // namespace

} // namespace SampleBossDestroyer3Test_cpp
