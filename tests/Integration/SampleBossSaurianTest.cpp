// The saurian's arena run as the game runs it: the pit, its walkable mesh,
// the managers and the saurian, followed frame by frame while the hero
// runs up the pit towards it and punches it until it turns weak, pins it
// down with the scripted web rush, rushes onto it and searches it, walks
// along its back to the second phase's goal and is carried with it to the
// third phase's checkpoint, then walks onto a platform, fights it hand to
// hand there and makes it dodge twice, which plays the closing sequence
// and switches the saurian off. A run's trace (one row every ten frames: the
// saurian's fight state and the module on its behaviour layer (the evade
// module by its state), whether its object is in play, its health,
// the hero's main module and health, the camera's slot) is compared with a
// golden file; a run that differs leaves its trace in
// SampleBossSaurian.actual.txt in the test's working folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightTrace.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySelfDestruct.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianEvadePhase3.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_SaurianWalk.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Sample/SampleBossArenaSaurianLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossSaurianTest_cpp {

namespace {

using namespace samplehero::saurian;

// The arena writes the saurian's data at the saurian's own offsets and names.
static_assert(Saurian::BLOCK_COUNT == kPhaseBlockCount &&
              Saurian::kBlockKinds[Saurian::BLOCK_PHASE1].muiType == kPhase1Type &&
              Saurian::kBlockKinds[Saurian::BLOCK_PHASE2].muiType == kPhase2Type &&
              Saurian::kBlockKinds[Saurian::BLOCK_PHASE3].muiType == kPhase3Type &&
              Saurian::kBlockKinds[Saurian::BLOCK_PHASE1].muiSize == kPhase1End &&
              Saurian::kBlockKinds[Saurian::BLOCK_PHASE2].muiSize == kPhase2End &&
              Saurian::kBlockKinds[Saurian::BLOCK_PHASE3].muiSize == kPhase3End);
static_assert(Saurian::kP1FleeSpline == kP1FleeSpline && Saurian::kP1FocusObject == kP1FocusObject &&
              Saurian::kP1Damage == kP1Damage && Saurian::kP1WeakTime == kP1WeakTime &&
              Saurian::kP1SecondObject == kP1SecondObject && Saurian::kP1PinnedTime == kP1PinnedTime &&
              Saurian::kP1MashButton == kP1MashButton && Saurian::kP1RightButton == kP1RightButton &&
              Saurian::kP1PressCount == kP1PressCount && Saurian::kP1MashProp == kP1MashProp &&
              Saurian::kP1ArenaCentre == kP1ArenaCentre && Saurian::kP2Goal == kP2Goal &&
              Saurian::kP2Props[0] == kP2FirstProp && Saurian::kP3Checkpoint == kP3Checkpoint &&
              Saurian::kP3Platforms == kP3Platforms && Saurian::kP3StagedFallZone == kP3StagedFallZone &&
              BaseMiniBoss::kActionNothing == kActionNothing && Saurian::kPhase3Checkpoint == kPhase3CheckpointId &&
              Saurian::kPlatformEntrySize == kPlatformEntrySize && SaurianEvadePhase3::kP3BoneA == kP3BoneA &&
              SaurianEvadePhase3::kP3BoneB == kP3BoneB && SaurianEvadePhase3::kP3LeapMarker == kP3LeapMarker &&
              SaurianEvadePhase3::kP3Cutscene == kP3Cutscene);
static_assert(Saurian::kAnimTableResource == kAnimTableResource && Saurian::kAnimTableBlock == kAnimTableBlock &&
              Saurian::kAnimTableCount == kAnimTableCount && Saurian::kPoiResource == kPoiResource &&
              Saurian::kPoiCheckpointResource == kPoiCheckpointResource &&
              BaseMiniBoss::kArgTeleportGraph + sizeof(uint32_t) == kMiniBossArgsEnd &&
              BaseMiniBoss::kAnimEventDieWhenDead == kAnimEventDieWhenDead &&
              EnemyCombatModule::kAnimKindCombat == kAnimKindCombat && EnemySelfDestruct::kAdditiveCue == kAdditiveCue);

constexpr const char* kScript = "input/BossSaurian.txt";
constexpr const char* kGolden = "golden/SampleBossSaurian.txt";
constexpr const char* kResumeGolden = "golden/SampleBossSaurianResume.txt";
constexpr unsigned int kFrames = 1600;
constexpr int64_t kTraceEvery = 10;
// The seed both random generators restart from as the third phase starts.
constexpr unsigned int kPhase3Seed = 1;
// No fight state, module or camera.
constexpr uint32_t kNone = 0xFFFFu;

// What a frame leaves of the fight.
struct Snapshot {
    int64_t frame = 0;
    bool found = false;
    // The saurian's object still takes part in the level.
    bool active = false;
    uint32_t state = kNone;
    const char* module = "none";
    uint32_t health = 0;
    uint32_t maximum = 0;
    uint32_t flags = 0;
    uint32_t strike = fighttrace::kNoStrike;
    BUVector3 at;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    BUVector3 hero;
    std::string camera;
    // The boss bar's value (where its fill goes); -1 without the bar.
    float bar = -1.0f;
};

Saurian* Boss()
{
    const GOGameObj* object = fighttrace::Object(kSaurianName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<Saurian*>(object->logicInstances->GetLogic());
}

// The evade module by the state it runs: the leap, the big leap, the close
// combat and its two throws, the closing sequence.
const char* EvadeStateName(uint32_t state)
{
    using E = SaurianEvadePhase3;
    const std::pair<uint32_t, const char*> known[] = {{E::STATE_EVADE, "evade"},
                                                      {E::STATE_BIG_PLATFORM_ATTACK, "evade.bigleap"},
                                                      {E::STATE_CLOSE_COMBAT, "evade.close"},
                                                      {E::STATE_BLOCK_THROW, "evade.blockthrow"},
                                                      {E::STATE_SIDE_THROW, "evade.sidethrow"},
                                                      {E::STATE_MASH_IN_PART1, "evade.closing"},
                                                      {BaseObject::kNoState, "evade.ended"}};
    for (const auto& [id, name] : known)
        if (id == state)
            return name;
    return "evade.other";
}

// The module on the saurian's behaviour layer, by what it plays.
const char* ModuleName(const Saurian& boss)
{
    const BaseObject* module = boss.GetCurrentModule(BaseEnemy::kLayerBehavior);
    if (module == nullptr)
        return "none";
    if (module == &boss.mEvadePhase3)
        return EvadeStateName(boss.mEvadePhase3.GetCurrentState(SaurianEvadePhase3::kMainLayer));
    const std::pair<const BaseObject*, const char*> known[] = {{&boss.mCombat, "combat"},
                                                               {&boss.mLeapGrab, "leapgrab"},
                                                               {&boss.mWeak, "weak"},
                                                               {&boss.mImmobilized, "immobilized"},
                                                               {&boss.mEvadePhase3, "evade"}};
    for (const auto& [candidate, name] : known)
        if (candidate == module)
            return name;
    return "other";
}

// The state of the saurian's strike while it runs on its combat layer; none
// otherwise.

// Standing on one of the third phase's platforms.
bool OnPlatform(const BUVector3& at)
{
    return std::any_of(std::begin(kPlatformX), std::end(kPlatformX), [&at](float x) {
        return std::fabs(at.x - x) <= kPlatformSize[0] && std::fabs(at.z - kCheckpointZ) <= kPlatformSize[2];
    });
}

Snapshot TakeSnapshot(int64_t frame)
{
    Snapshot snapshot;
    snapshot.frame = frame;
    snapshot.heroHealth = HealthManager::smuiCurrentHealth;
    snapshot.camera = fighttrace::CameraSlot();
    if (const GOGameObj* bar = fighttrace::Object(samplehero::hud::kBossBarName);
        bar != nullptr && bar->logicInstances != nullptr)
        snapshot.bar = static_cast<const HUDHealthBarDestroyer*>(bar->logicInstances->GetLogic())->GetHealth().mfTarget;
    if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero)) {
        snapshot.hero = hero->worldMatrix.GetRow(3);
        if (hero->logicInstances != nullptr)
            snapshot.heroModule =
                static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    }
    if (const GOGameObj* object = fighttrace::Object(kSaurianName)) {
        snapshot.at = object->worldMatrix.GetRow(3);
        snapshot.active = object->IsActive();
    }
    const Saurian* boss = Boss();
    snapshot.found = boss != nullptr;
    if (boss == nullptr)
        return snapshot;
    snapshot.state = boss->GetCurrentState(Saurian::kLayerFight);
    snapshot.module = ModuleName(*boss);
    snapshot.health = boss->mHealth.muiCurrent;
    snapshot.maximum = boss->mHealth.muiMaximum;
    snapshot.flags = boss->mEnemyBank.muiStateFlags;
    snapshot.strike = fighttrace::StrikeState(*boss);
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame %lld boss %s %.2f %.2f state %u module %s health %u flags %05x strike %x | hero %.2f %.2f "
                  "module %u health %u bar %.2f",
                  static_cast<long long>(s.frame), !s.found ? "gone" : (s.active ? "in" : "off"), s.at.x, s.at.z,
                  s.state, s.module, s.health, s.flags, s.strike, s.hero.x, s.hero.z, s.heroModule, s.heroHealth,
                  s.bar);
    return std::string(text) + " camera " + s.camera + "\n";
}

// The trace's rows before a frame, without the places (the boss's and the
// hero's two coordinates).
std::string WithoutPlaces(const std::string& trace, int64_t before)
{
    static const std::regex kPlace(R"(( in| hero) -?[0-9]+\.[0-9]+ -?[0-9]+\.[0-9]+)");
    std::istringstream rows(trace);
    std::string kept;
    for (std::string row; std::getline(rows, row);) {
        long long frame = 0;
        if (std::sscanf(row.c_str(), "frame %lld", &frame) == 1 && frame < before)
            kept += std::regex_replace(row, kPlace, "$1") + "\n";
    }
    return kept;
}

class SampleBossSaurianTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_SAURIAN_ARENA_DIR; }
    std::string Script() const override { return kScript; }

    void TearDown() override
    {
        // The spawn point marked him respawned; the next run starts as a
        // fresh process does.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
        GameManager::smuiCheckpointIndex = 0;
        HeroTraceTest::TearDown();
    }

    void OnFrame(int64_t frame) override
    {
        // Hero-side modules the saurian hands over may last only a frame.
        const Saurian* boss = Boss();
        if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero);
            boss != nullptr && hero != nullptr && hero->logicInstances != nullptr &&
            static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetMainModule() == &boss->mStagedFall) {
            if (muiStagedFallFrames++ == 0)
                miFirstStagedFallFrame = frame;
        }
        if (boss != nullptr && boss->GetCurrentState(Saurian::kLayerFight) == Saurian::STATE_PHASE3)
            mbOnPlatform = mbOnPlatform || OnPlatform(fighttrace::Object(kSaurianName)->worldMatrix.GetRow(3));
        if (boss != nullptr && boss->GetCurrentModule(BaseEnemy::kLayerBehavior) == &boss->mEvadePhase3) {
            // The third phase's draws start from fixed seeds: both generators
            // are also drawn from in real time (worker threads seed their
            // records from the process-wide one; the game's own one is drawn
            // as often as frames passed while the level loaded), and the
            // close combat's course follows every draw.
            if (!mbDrawsPinned) {
                mbDrawsPinned = true;
                std::srand(kPhase3Seed);
                MathUtil::smRandGen.SetSeed(kPhase3Seed);
            }
            const uint32_t state = boss->mEvadePhase3.GetCurrentState(SaurianEvadePhase3::kMainLayer);
            mbCloseCombat = mbCloseCombat || state == SaurianEvadePhase3::STATE_CLOSE_COMBAT;
            mbClosing = mbClosing || state == SaurianEvadePhase3::STATE_MASH_IN_PART1;
            muiDodgeSequences = boss->mEvadePhase3.GetCompletedDodges();
        }
        if (frame % kTraceEvery != 0)
            return;
        mSnapshots.push_back(TakeSnapshot(frame));
        mTrace += TraceRow(mSnapshots.back());
        mCheckpointAtEnd = GameManager::smuiCheckpointIndex;
    }

    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
    uint32_t muiStagedFallFrames = 0;
    int64_t miFirstStagedFallFrame = 0;
    bool mbOnPlatform = false;
    bool mbCloseCombat = false;
    bool mbDrawsPinned = false;
    bool mbClosing = false;
    uint32_t muiDodgeSequences = 0;
    uint32_t mCheckpointAtEnd = 0;
};

TEST_F(SampleBossSaurianTest, TheHeroTakesTheSaurianThroughItsThreePhasesToItsDefeat)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossSaurian.actual.txt", fighttrace::Matches);

    // The loader made the saurian from the arena's data: its first phase
    // runs with the phase's damage and the margin over it as its health.
    const Snapshot& first = mSnapshots.front();
    ASSERT_TRUE(first.found) << mTrace;
    EXPECT_EQ(first.state, uint32_t(Saurian::STATE_PHASE1));
    EXPECT_EQ(first.maximum, kPhase1Damage + Saurian::kPhase1HealthMargin);
    EXPECT_EQ(first.health, first.maximum);

    // The fight layer only moves on: phase 1, phase 2, the transition,
    // phase 3, each of them reached. Its blows land on the hero and never
    // take his last point.
    std::vector<uint32_t> states;
    uint32_t heroLowest = first.heroHealth;
    for (const Snapshot& snapshot : mSnapshots) {
        if (states.empty() || states.back() != snapshot.state)
            states.push_back(snapshot.state);
        heroLowest = std::min(heroLowest, snapshot.heroHealth);
    }
    EXPECT_EQ(states, std::vector<uint32_t>({Saurian::STATE_PHASE1, Saurian::STATE_PHASE2, Saurian::STATE_PHASE2TO3,
                                             Saurian::STATE_PHASE3}))
        << mTrace;
    EXPECT_LT(heroLowest, first.heroHealth) << mTrace;
    EXPECT_GT(heroLowest, 0u) << mTrace;

    // His punches take its health; once it has taken more than the phase's
    // damage it turns weak and takes nothing while weak. The scripted rush
    // pins it down; otherwise it comes back to its combat at full health.
    const uint32_t weakBelow = first.maximum - kPhase1Damage;
    uint32_t spells = 0;
    uint32_t pinned = 0;
    for (size_t i = 1; i < mSnapshots.size(); ++i) {
        const Snapshot& was = mSnapshots[i - 1];
        const Snapshot& now = mSnapshots[i];
        if (now.state != uint32_t(Saurian::STATE_PHASE1))
            break;
        const std::string wasModule = was.module, isModule = now.module;
        if (isModule == "weak" && wasModule != "weak") {
            ++spells;
            EXPECT_LT(now.health, weakBelow) << "frame " << now.frame;
        }
        if (isModule == "weak" && wasModule == "weak") {
            EXPECT_EQ(now.health, was.health) << "frame " << now.frame;
        }
        if (wasModule == "weak" && isModule == "immobilized")
            ++pinned;
        if (wasModule == "weak" && isModule != "weak" && isModule != "immobilized") {
            EXPECT_STREQ(now.module, "combat") << "frame " << now.frame;
            EXPECT_EQ(now.health, now.maximum) << "frame " << now.frame;
        }
    }
    EXPECT_GE(spells, 1u) << mTrace;
    EXPECT_EQ(pinned, 1u) << mTrace;

    // The closing scene of the first phase ends it with full health and the
    // hero on its back, walking to the second phase's goal; the transition
    // reaches the third phase's checkpoint.
    const auto phase2 = std::find_if(mSnapshots.begin(), mSnapshots.end(),
                                     [](const Snapshot& s) { return s.state == uint32_t(Saurian::STATE_PHASE2); });
    ASSERT_NE(phase2, mSnapshots.end()) << mTrace;
    EXPECT_EQ(phase2->health, phase2->maximum);
    EXPECT_EQ(phase2->heroModule, Vantor_SaurianWalk::kModuleType);
    EXPECT_EQ(mCheckpointAtEnd, Saurian::kPhase3Checkpoint);
    // In the third phase it leaps onto the arena's platforms.
    EXPECT_TRUE(mbOnPlatform) << mTrace;
    // The staged fall belongs to the third phase only.
    const auto phase3 = std::find_if(mSnapshots.begin(), mSnapshots.end(),
                                     [](const Snapshot& s) { return s.state == uint32_t(Saurian::STATE_PHASE3); });
    ASSERT_NE(phase3, mSnapshots.end()) << mTrace;
    if (muiStagedFallFrames > 0) {
        EXPECT_GT(miFirstStagedFallFrame, phase3->frame - kTraceEvery) << mTrace;
    }

    // On a platform it fights him hand to hand, holding him, until it has
    // dodged him twice; the closing sequence then switches it off and gives
    // him back his feet, alive, and the camera comes back to him.
    EXPECT_TRUE(mbCloseCombat) << mTrace;
    EXPECT_TRUE(std::any_of(mSnapshots.begin(), mSnapshots.end(), [](const Snapshot& s) {
        return std::string(s.module) == "evade.close" && s.heroModule == Vantor::VNMODULE_BOSSFIGHT;
    })) << mTrace;
    // While it holds him the fight's camera is on screen.
    for (const Snapshot& snapshot : mSnapshots) {
        if (snapshot.heroModule == Vantor::VNMODULE_BOSSFIGHT && std::string(snapshot.module).rfind("evade.", 0) == 0) {
            EXPECT_NE(snapshot.camera, "none") << "frame " << snapshot.frame;
        }
    }
    EXPECT_EQ(muiDodgeSequences, SaurianEvadePhase3::kCompletedDodgesToEnd);
    EXPECT_TRUE(mbClosing) << mTrace;
    const Snapshot& last = mSnapshots.back();
    EXPECT_TRUE(last.found && !last.active) << mTrace;
    EXPECT_EQ(last.heroModule, Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_GT(last.heroHealth, 0u);
    EXPECT_NE(last.camera, "none");

    // The boss bar tells the fight's progress: full at the start, lower
    // once it is pinned and again in the third phase, never rising, empty
    // at the defeat.
    EXPECT_EQ(first.bar, 1.0f);
    std::vector<float> bars;
    for (const Snapshot& snapshot : mSnapshots) {
        if (bars.empty() || bars.back() != snapshot.bar)
            bars.push_back(snapshot.bar);
    }
    EXPECT_EQ(bars, std::vector<float>({1.0f, kBarAfterPin, kBarAtPhase3, 0.0f})) << mTrace;
}

// Resumed at the third phase's checkpoint the saurian starts its evade move
// at once and keeps it while the hero stands at the pit's near end; the
// move ends by itself and the fight goes on. The zone in the hero's way
// hands him the staged fall (on the pit's floor he lands at once).
TEST_F(SampleBossSaurianTest, ResumedAtTheThirdPhaseCheckpointItEvadesTheHero)
{
    // The script walks him up the pit from here on.
    constexpr int64_t kStandsUntil = 700;
    GameManager::smuiCheckpointIndex = Saurian::kPhase3Checkpoint;
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    // After a resume the frame the evade starts on follows the loading, so
    // places and the second evade's timing vary from run to run: the golden
    // holds what the saurian and the hero do while he stands.
    goldentext::Expect(WithoutPlaces(mTrace, kStandsUntil), kResumeGolden, "SampleBossSaurianResume.actual.txt",
                       fighttrace::Matches);
    const Snapshot& first = mSnapshots.front();
    ASSERT_TRUE(first.found) << mTrace;
    EXPECT_EQ(first.state, uint32_t(Saurian::STATE_PHASE3));
    bool ended = false;
    for (size_t i = 0; i < mSnapshots.size(); ++i) {
        const Snapshot& snapshot = mSnapshots[i];
        EXPECT_EQ(snapshot.state, uint32_t(Saurian::STATE_PHASE3)) << "frame " << snapshot.frame;
        if (snapshot.frame > 0 && snapshot.frame < kStandsUntil) {
            EXPECT_STREQ(snapshot.module, "evade") << "frame " << snapshot.frame;
        }
        if (i > 0 && std::string(mSnapshots[i - 1].module) == "evade" && std::string(snapshot.module) != "evade")
            ended = true;
    }
    EXPECT_TRUE(ended) << mTrace;
    EXPECT_GT(muiStagedFallFrames, 0u) << mTrace;
}

} // namespace

} // namespace SampleBossSaurianTest_cpp
