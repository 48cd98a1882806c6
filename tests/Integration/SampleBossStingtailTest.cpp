// The stingtail's arena run as the game runs it: the creature bosses' pit
// and the stingtail, followed frame by frame while the hero runs up the pit
// towards it, punches it, web-rushes to the target hung beside it (the
// rush's end hurts it) and punches it until its health is gone. A run's
// trace (one row every ten frames: the stingtail's place, its melee or
// hiding phase, the module on its behaviour layer, its event, health, the
// attacks its thresholds opened, the hero's place, main module and health,
// the boss bar and the camera's slot) is compared with a golden file; a run
// that differs leaves its trace in SampleBossStingtail.actual.txt in the
// test's working folder.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BossArenaPicture.h"
#include "FightTrace.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDeath.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BossesEnemy/Stingtail/Stingtail.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Sample/SampleBossArenaSaurianLayout.h"
#include "Gamelogic/Sample/SampleBossArenaStingtailLayout.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossStingtailTest_cpp {

namespace {

using namespace samplehero::stingtail;

// The arena writes the stingtail's block, its hiding zone's block and its
// argument record at the stingtail's own offsets.
static_assert(Stingtail::kParamsHidingRecheckTime == kParamsHidingRecheckTime &&
              Stingtail::kParamsWebRushDamage == kParamsWebRushDamage && Stingtail::kParamsBlast == kParamsBlast &&
              Stingtail::kZoneBlockName == kZoneBlockName);
static_assert(Stingtail::kActionWebRushStart == kActionWebRushStart &&
              Stingtail::kActionWebRushEnd == kActionWebRushEnd && Stingtail::kTapPriority == kWebRushGhostPriority);
static_assert(BaseEnemy::kArgHitActions == samplehero::saurian::kMiniBossArgHitActions &&
              EnemyDeath::kArgDeathActions == samplehero::saurian::kMiniBossArgDeathActions &&
              BaseEnemy::kArgCombatZone == samplehero::fight::kThugArgCombatZone);

constexpr const char* kScript = "input/BossStingtail.txt";
constexpr const char* kGolden = "golden/SampleBossStingtail.txt";
constexpr unsigned int kFrames = 720;
constexpr int64_t kTraceEvery = 10;
constexpr float kBarFull = 1.0f;
constexpr float kBarEmpty = 0.0f;
constexpr float kPercent = 100.0f;

struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    const char* phase = "none";
    const char* module = "none";
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    bool special = false;
    bool grenade = false;
    bool webRushObject = false;
    bool hidingZone = false;
    BUVector3 at;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
    bool barShown = false;
    float bar = -1.0f;
};

const Stingtail* Boss()
{
    const GOGameObj* object = fighttrace::Object(kStingtailName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Stingtail*>(object->logicInstances->GetLogic());
}

const HUDHealthBarDestroyer* Bar()
{
    const GOGameObj* object = fighttrace::Object(samplehero::hud::kBossBarName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const HUDHealthBarDestroyer*>(object->logicInstances->GetLogic());
}

const char* PhaseName(const Stingtail& boss)
{
    switch (boss.GetCurrentState(Stingtail::kSlotPhase)) {
    case Stingtail::STATE_MELEE:
        return "melee";
    case Stingtail::STATE_HIDING:
        return "hiding";
    default:
        return "other";
    }
}

// The module on the stingtail's behaviour layer: its combat, its death, or
// another of the enemy's.
const char* ModuleName(const Stingtail& boss)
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
    if (const GOGameObj* object = fighttrace::Object(kStingtailName))
        snapshot.at = object->worldMatrix.GetRow(3);
    const Stingtail* boss = Boss();
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.phase = PhaseName(*boss);
    snapshot.module = ModuleName(*boss);
    snapshot.event = boss->muiCurrentEvent;
    snapshot.health = boss->mHealth.muiCurrent;
    snapshot.maximum = boss->mHealth.muiMaximum;
    snapshot.special = boss->mCombatBank.mbCanUseSpecial != 0;
    snapshot.grenade = boss->mCombatBank.mbCanUseStunGrenade != 0;
    snapshot.webRushObject = boss->GetWebRushObject() != kNoGameObjHandle;
    snapshot.hidingZone = boss->GetHidingZone() != kNoGameObjHandle;
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[320];
    std::snprintf(text, sizeof text,
                  "frame %lld boss %s %.2f %.2f phase %s module %s event %u health %u special %d grenade %d | hero "
                  "%.2f %.2f module %u health %u | bar %s %.2f",
                  static_cast<long long>(s.frame), s.found ? "in" : "gone", s.at.x, s.at.z, s.phase, s.module, s.event,
                  s.health, s.special ? 1 : 0, s.grenade ? 1 : 0, s.hero.x, s.hero.z, s.heroModule, s.heroHealth,
                  s.barShown ? "shown" : "hidden", s.bar);
    return std::string(text) + " camera " + fighttrace::CameraSlot() + "\n";
}

float LifePercent(const Snapshot& s)
{
    return s.maximum == 0 ? 0.0f : kPercent * float(s.health) / float(s.maximum);
}

class SampleBossStingtailTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_STINGTAIL_DIR; }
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

TEST_F(SampleBossStingtailTest, TheHeroPunchesTheStingtailThroughItsPhasesUntilItIsDefeated)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossStingtail.actual.txt", fighttrace::Matches);

    // The loader made the stingtail from the arena's data, at full health,
    // in melee with neither new attack open; its web rush's object and its
    // hiding zone were found by name.
    const Snapshot& first = mSnapshots.front();
    ASSERT_TRUE(first.found) << mTrace;
    EXPECT_GT(first.maximum, 0u);
    EXPECT_EQ(first.health, first.maximum);
    EXPECT_STREQ(first.phase, "melee");
    EXPECT_FALSE(first.special);
    EXPECT_FALSE(first.grenade);
    EXPECT_TRUE(first.webRushObject);
    EXPECT_TRUE(first.hidingZone);

    // Its health only ever falls; the special attack opens once the life is
    // at the first threshold, the stun grenade at the second (never before,
    // and by the next row: its knowledge takes the life a frame late), and
    // it hides only below the second.
    bool hid = false;
    for (size_t i = 1; i < mSnapshots.size(); ++i) {
        const Snapshot& s = mSnapshots[i];
        const float before = LifePercent(mSnapshots[i - 1]);
        ASSERT_TRUE(s.found) << "frame " << s.frame;
        EXPECT_LE(s.health, mSnapshots[i - 1].health) << "frame " << s.frame;
        EXPECT_TRUE(!s.special || LifePercent(s) <= kFirstThreshold) << "frame " << s.frame << "\n" << mTrace;
        EXPECT_TRUE(s.special || before > kFirstThreshold) << "frame " << s.frame << "\n" << mTrace;
        EXPECT_TRUE(!s.grenade || LifePercent(s) <= kSecondThreshold) << "frame " << s.frame << "\n" << mTrace;
        EXPECT_TRUE(s.grenade || before > kSecondThreshold) << "frame " << s.frame << "\n" << mTrace;
        if (std::string(s.phase) == "hiding") {
            hid = true;
            EXPECT_LE(LifePercent(s), kSecondThreshold) << "frame " << s.frame;
        }
    }
    EXPECT_TRUE(hid) << mTrace;

    // The hero web-rushed to the target hung beside it: the rush's end took
    // its health, as no punch can while he rushes.
    const auto rush = std::find_if(mSnapshots.begin(), mSnapshots.end(),
                                   [](const Snapshot& s) { return s.heroModule == Vantor::VNMODULE_WEBRUSH; });
    ASSERT_NE(rush, mSnapshots.end()) << mTrace;
    const auto landed = std::find_if(rush, mSnapshots.end(),
                                     [](const Snapshot& s) { return s.heroModule != Vantor::VNMODULE_WEBRUSH; });
    ASSERT_NE(landed, mSnapshots.end()) << mTrace;
    EXPECT_LT(landed->health, rush->health) << mTrace;

    // The bar shows over the whole fight, full at first and empty at the
    // end; the hero took blows but lives, and the stingtail died.
    const auto lowest = std::min_element(mSnapshots.begin(), mSnapshots.end(),
                                         [](const auto& a, const auto& b) { return a.heroHealth < b.heroHealth; });
    EXPECT_LT(lowest->heroHealth, first.heroHealth) << mTrace;
    EXPECT_GT(lowest->heroHealth, 0u) << mTrace;
    const Snapshot& last = mSnapshots.back();
    EXPECT_TRUE(mSnapshots[1].barShown) << mTrace;
    EXPECT_FLOAT_EQ(mSnapshots[1].bar, kBarFull) << mTrace;
    EXPECT_TRUE(last.barShown) << mTrace;
    EXPECT_FLOAT_EQ(last.bar, kBarEmpty) << mTrace;
    EXPECT_EQ(last.health, 0u) << mTrace;
    EXPECT_EQ(last.event, uint32_t(BaseEnemy::EVENT_DEATH)) << mTrace;
    EXPECT_STREQ(last.module, "death") << mTrace;
}

// The game program on the arena: as the fight goes on, the upper screen
// shows the stingtail in its purple, the hero and the boss bar.
class SampleBossStingtailPictureTest : public bossarenapicture::BossArenaPictureTest {};

TEST_F(SampleBossStingtailPictureTest, TheUpperScreenShowsTheBossTheHeroAndTheBar)
{
    using namespace bossarenapicture;
    // The stingtail as lit: its colour with a little of the light's.
    constexpr ColourRange kLitBoss = {32, 127, 0, 23, 48, 191};
    constexpr int64_t kShownFrame = 300;
    PngPicture upper;
    std::string output;
    ASSERT_TRUE(RunGame(GAME_BOSS_ARENA_STINGTAIL_DIR, kScript, kShownFrame, upper, output)) << output;
    EXPECT_NE(output.find("exit code 0"), std::string::npos) << output;
    EXPECT_GT(CountPixels(upper, kLitBoss), kMinimumPixels);
    EXPECT_GT(CountPixels(upper, kHeroRed), kMinimumPixels);
    EXPECT_GT(CountPixels(upper, kBarGreen), kMinimumPixels);
}

} // namespace

} // namespace SampleBossStingtailTest_cpp
