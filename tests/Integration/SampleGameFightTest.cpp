// The sample game's fight as a player meets it, in this process on a fresh
// save folder with its input script (input/SampleGameFight.txt): past the
// front end into a new game, the hero turns round, walks back through the
// gate behind the start into the yard and stops (the camera swings round
// to look at the yard); the two thugs walking their patrols there see him,
// come to him over the yard's mesh and strike him in turn; then he fights back
// with the attack button (Y, which also sets a carried civilian down, but
// he carries none) until both are dead; the health bar on the upper screen
// follows his health down at each blow. The level's first frames follow
// the real time its packages take to load, which moves the moment a thug
// wakes by a frame or so from run to run: the run is checked by what
// happens, not against a golden trace; its trace (one row every ten frames
// from the level's start, FightTrace.h) comes with a failure.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "HeroVitalsPicture.h"
#include "SampleProgramTest.h"

namespace SampleGameFightTest_cpp {

namespace {

using namespace fighttrace;
using samplehero::fight::kThugBlow;

constexpr const char* kScript = "input/SampleGameFight.txt";
// The level has long loaded when he moves at frame 820; each thug has
// struck him (the first at about frame 950, the second at about 1080)
// before he punches back, once a second from frame 1100 on; both are dead
// by about frame 1370.
constexpr unsigned kFrames = 1460;
constexpr int64_t kStillUntil = 819;
constexpr int64_t kFightsBackFrom = 1100;
constexpr int64_t kTraceEvery = 10;
// The upper screen is looked at as often as the trace is written; where
// his health has held this many frames, the health bar has slid to it.
constexpr int64_t kDumpEvery = kTraceEvery;
constexpr int64_t kHealthSteadyFrames = 30;
// His crown swings at least this far (m) along his facing while he punches.
constexpr float kPunchSwing = 0.3f;
// A dead thug's crown ends lower than this share of its standing height.
constexpr float kLyingShare = 0.5f;

class SampleGameFightTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }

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
        // His health as the health manager first gives it (loading may set
        // it a frame or two into the level), then every blow as it lands.
        const uint32_t health = HealthManager::smuiCurrentHealth;
        if (muiHeroHealthAtStart == 0)
            muiHeroHealthAtStart = health;
        else if (health < muiHeroHealth)
            mBlows.push_back(muiHeroHealth - health);
        muiHeroHealth = health;
        mHealthByFrame.push_back({frame, health});
        // Whether the level's music has turned to combat, and what it plays
        // last.
        mbCombatMusic = mbCombatMusic || MusicManager::smuiCurrentStateCRC == BUCRCGenerate(samplesound::kCombatState);
        muiLastMusic = MusicManager::smuiCurrentStateCRC;
        // How far his crown swings while he fights back: his punches lean
        // him back and into the blow.
        if (frame >= kFightsBackFrom && HeroModule() == VantorCombat::kModuleType) {
            const float lean = CrownPose(PlayerData::smPlayerInfo.mhHero).forward;
            mfLeanLeast = std::min(mfLeanLeast, lean);
            mfLeanMost = std::max(mfLeanMost, lean);
        }
        if (frame == kStillUntil) {
            muiSpawnStatusStill = GameManager::smuiSpawnStatus;
            mStill = TakeSnapshot(frame);
            mCameraStill = CameraSlot();
            for (uint32_t i = 0; i < kThugCount; ++i)
                mafStandingCrown[i] = ThugCrown(i).up;
        }
        CheckNothingOfTheFightHolds();
        mCameraLast = CameraSlot();
        for (uint32_t i = 0; i < kThugCount; ++i)
            mafLastCrown[i] = ThugCrown(i).up;
        if (frame % kTraceEvery != 0)
            return;
        mTrace += TraceRow(frame);
        mSnapshots.push_back(TakeSnapshot(frame));
        if (frame < kFightsBackFrom)
            mBeforeHeFightsBack = mSnapshots.back();
    }

    static uint32_t HeroModule()
    {
        const GOGameObj* hero = Object(PlayerData::smPlayerInfo.mhHero);
        if (hero == nullptr || hero->logicInstances == nullptr)
            return herotrace::kNoModule;
        return static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    }

    // Back on foot after a frame of his ground move, no layer of his own
    // tree holds his last punch or his last flinch: they play inside the
    // trees his combat and his hurt play on his main layer.
    void CheckNothingOfTheFightHolds()
    {
        const uint32_t module = HeroModule();
        const bool onFoot = module == VantorGroundMove::kModuleType && muiLastModule == module;
        mbWasHurt = mbWasHurt || module == VantorHurt::kModuleType;
        mbFought = mbFought || module == VantorCombat::kModuleType;
        muiLastModule = module;
        if (!onFoot)
            return;
        ++muiOnFootFrames;
        AnimTreeHelper tree(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
        for (const uint32_t layer : {VantorCombat::kCombatSectionCue, VantorHurt::kHurtCue})
            if (tree.GetPlaying(layer) != kNoResourceHandle)
                ++muiFightHeldFrames;
    }

    static Pose ThugCrown(uint32_t thug)
    {
        return CrownPose(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(kThugNames[thug])));
    }

    // Where his health held for a while, the health bar's fill ends where
    // that health puts it: counts of such frames, at full health and hurt,
    // and the ones whose fill ends elsewhere (with what they showed).
    struct BarFrames {
        uint32_t full = 0, hurt = 0, wrong = 0;
        std::string shown;
    };
    BarFrames CheckHealthBar() const
    {
        constexpr double kSlack = 2.0;
        BarFrames bars;
        for (size_t i = 0; i < mHealthByFrame.size(); ++i) {
            const auto [frame, health] = mHealthByFrame[i];
            if (frame % kDumpEvery != 0 || i < size_t(kHealthSteadyFrames))
                continue;
            bool steady = true;
            for (size_t back = i - size_t(kHealthSteadyFrames); back < i; ++back)
                steady = steady && mHealthByFrame[back].second == health;
            if (!steady || health == 0)
                continue;
            const uint32_t maximum = samplehero::machinery::kMaxHealth;
            const herovitals::Reach fill = herovitals::FillReach(Dump(frame, "upper"));
            const double expected = herovitals::FillEnd(health, maximum);
            const bool right = fill.end >= expected - kSlack && fill.end <= expected + kSlack;
            bars.wrong += right ? 0 : 1;
            (health == maximum ? bars.full : bars.hurt) += right ? 1 : 0;
            bars.shown += "frame " + std::to_string(frame) + " health " + std::to_string(health) + ": fill ends at " +
                          std::to_string(fill.end) + " for " + std::to_string(expected) + "\n";
        }
        return bars;
    }

    int64_t mInLevelAt = -1;
    Snapshot mStill;
    Snapshot mBeforeHeFightsBack;
    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
    uint32_t muiHeroHealth = 0;
    uint32_t muiHeroHealthAtStart = 0;
    std::vector<uint32_t> mBlows;
    std::vector<std::pair<int64_t, uint32_t>> mHealthByFrame;
    bool mbCombatMusic = false;
    uint32_t muiLastMusic = 0;
    float mfLeanLeast = FLT_MAX;
    float mfLeanMost = -FLT_MAX;
    std::string mCameraStill;
    std::string mCameraLast;
    float mafStandingCrown[kThugCount] = {};
    float mafLastCrown[kThugCount] = {};
    uint8_t muiSpawnStatusStill = GameManager::SPAWNSTATUS_INPLAY;
    uint32_t muiLastModule = herotrace::kNoModule;
    bool mbWasHurt = false;
    bool mbFought = false;
    uint32_t muiOnFootFrames = 0;
    uint32_t muiFightHeldFrames = 0;
};

TEST_F(SampleGameFightTest, TheYardsThugsSeeHimComeToHimAndStrikeHimInTurnThenHeBeatsThemDown)
{
    PlayScript(kScript);
    ASSERT_GE(mInLevelAt, 0) << "never in the level";
    ASSERT_LT(mInLevelAt, kStillUntil);
    ASSERT_FALSE(mSnapshots.empty());

    // His spawn brought him in play as the level's respawn: the thugs'
    // sight has started, yet they have not seen him at the start, and walk
    // their patrols until they do.
    EXPECT_EQ(muiSpawnStatusStill, GameManager::SPAWNSTATUS_RESPAWNED);
    ExpectPatrollingUnaware(mStill, samplegame::kFightYardOffset, mTrace);
    ExpectPatrolThenFight(mSnapshots, mTrace);
    // He went through the gate into the yard, and they came round him
    // and struck him in turn before he fought back.
    EXPECT_LT(mSnapshots.back().hero.z, samplegame::kYardGateZ) << mTrace;
    EXPECT_EQ(mBeforeHeFightsBack.frame, kFightsBackFrom - kTraceEvery);
    ExpectAroundHim(mBeforeHeFightsBack, samplegame::kFightYardOffset, mTrace);
    ExpectInTurn(mSnapshots, mTrace);
    // His attack button starts his combat, and his punches kill both.
    ExpectBeatenDown(mSnapshots, kFightsBackFrom, mTrace);
    // His punches show: his crown swings through more than his guard.
    EXPECT_GT(mfLeanMost - mfLeanLeast, kPunchSwing) << mfLeanLeast << " " << mfLeanMost;
    // The dead lie down: each crown ends well below where it stood.
    for (uint32_t i = 0; i < kThugCount; ++i)
        EXPECT_LT(mafLastCrown[i], mafStandingCrown[i] * kLyingShare) << kThugNames[i];
    // The music turned to combat for the fight, and back to exploring once
    // both lie dead; the camera is the one he walked in with.
    EXPECT_TRUE(mbCombatMusic);
    EXPECT_EQ(muiLastMusic, BUCRCGenerate(samplesound::kExploreState)) << mTrace;
    EXPECT_EQ(mCameraLast, mCameraStill) << mTrace;
    // Their strikes land: he starts at full health and takes a blow's
    // damage from each, nothing else.
    EXPECT_EQ(muiHeroHealthAtStart, samplehero::machinery::kMaxHealth);
    EXPECT_GE(mBlows.size(), size_t(kThugCount)) << mTrace;
    for (const uint32_t blow : mBlows)
        EXPECT_EQ(blow, kThugBlow) << mTrace;
    // The upper screen's health bar shows it: full before the blows, shorter
    // after each, and wherever his health held, just as long as it.
    const BarFrames bars = CheckHealthBar();
    EXPECT_GE(bars.full, 1u) << bars.shown;
    EXPECT_GE(bars.hurt, 1u) << bars.shown;
    EXPECT_EQ(bars.wrong, 0u) << bars.shown;
    // He was flinched and he fought, and back on foot no layer beside his
    // main layer held either.
    EXPECT_TRUE(mbWasHurt);
    EXPECT_TRUE(mbFought);
    EXPECT_GT(muiOnFootFrames, 0u);
    EXPECT_EQ(muiFightHeldFrames, 0u) << mTrace;
}

} // namespace

} // namespace SampleGameFightTest_cpp
