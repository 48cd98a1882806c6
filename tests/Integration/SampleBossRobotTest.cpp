// The walking robot's arena run as the game runs it: the robot wakes as the
// package is set up, starts its fight from above its home, drops in its
// first phase onto the floor, stands on the legs that found a foothold and
// walks out from its home, each foot set down where its ground ray met the
// floor and the leg bent onto it; the floor's height map is published by
// the level's terrain object. The hero waits in front of it, where its
// laser hurts him, then walks through the strips that stand for his
// breaking its weak spots, its two groups of eyes and its turbines, and
// later through the one that blows it up: the robot goes through its
// phases, collapses and explodes, its health bar falling to empty. A run's
// trace (one row every ten frames: the boss's phase and action states, its
// weak spots, eyes and turbines left, the bar, the hero's module and
// health and the live camera's slot) is
// compared with a golden file; a run that differs leaves its trace in
// SampleBossRobot.actual.txt in the test's working folder. Every grounded
// foot is measured against its foothold and the floor on every frame it
// stands.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleBossArenaRobotLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"

namespace SampleBossRobotTest_cpp {

namespace {

using namespace samplehero::robot;

constexpr const char* kScript = "input/BossRobot.txt";
constexpr const char* kGolden = "golden/SampleBossRobot.txt";
constexpr unsigned int kFrames = 2600;
constexpr int64_t kTraceEvery = 10;
// A grounded foot's IK end lies this close to its foothold, and a foot set
// down by a step this close to the floor: the leg chain's sampled poses
// reach a target within it.
constexpr float kFootTolerance = 0.05f;
// After its drop the robot walks at least this far over the floor in its
// first phase.
constexpr float kLeastWalk = 4.0f;

// The phase layer once the explosion has ended the fight.
constexpr uint32_t kNoPhase = 0xFFFF;
// The phases the fight goes through, in order, to its end.
constexpr uint32_t kPhaseOrder[] = {ProtoBoss::STATE_PHASE1,
                                    ProtoBoss::STATE_PHASE2,
                                    ProtoBoss::STATE_PHASE3,
                                    ProtoBoss::STATE_PHASE4,
                                    ProtoBoss::STATE_PHASE5,
                                    ProtoBoss::STATE_EXPLODE,
                                    kNoPhase};
// The third and fourth phases are fights of their own: each lasts at least
// this many traced rows, until the hero breaks its eyes or its turbines.
constexpr size_t kLeastRowsOfPhase = 10;
// The hero's health as he comes in.
constexpr uint32_t kFullHealth = 100;
// The bar full, and empty at the end.
constexpr float kBarFull = 1.0f;
constexpr float kBarEmpty = 0.0f;

const HUDHealthBarDestroyer* Bar()
{
    const GOGameObj* object = fighttrace::Object(samplehero::hud::kBossBarName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const HUDHealthBarDestroyer*>(object->logicInstances->GetLogic());
}

ProtoBoss* Boss()
{
    const GOGameObj* object = fighttrace::Object(kBossName);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<ProtoBoss*>(object->logicInstances->GetLogic());
}

// What the checks read of a frame.
struct Snapshot {
    int64_t frame = 0;
    uint32_t phase = 0;
    uint32_t action = 0;
    uint32_t weakspots = 0;
    uint32_t turbines = 0;
    uint32_t left = 0;
    uint32_t eyesLeft = 0;
    uint32_t turbinesLeft = 0;
    float bar = -1.0f;
    uint32_t health = 0;
};

class SampleBossRobotTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_ROBOT_DIR; }
    std::string Script() const override { return kScript; }

    void OnFrame(int64_t frame) override
    {
        MeasureFeet();
        if (frame % kTraceEvery != 0)
            return;
        char text[256];
        std::snprintf(text, sizeof text, "frame %lld", static_cast<long long>(frame));
        std::string row = text;
        Snapshot snapshot;
        snapshot.frame = frame;
        if (ProtoBoss* boss = Boss()) {
            snapshot.phase = boss->GetCurrentState(ProtoBoss::LAYER_PHASE);
            snapshot.action = boss->GetCurrentState(ProtoBoss::LAYER_ACTION);
            snapshot.weakspots = boss->GetWeakspotCount();
            snapshot.turbines = boss->GetTurbineCount();
            // Which feet stand and where the body is are left out: a step
            // lands a frame sooner or later from run to run, and the walk
            // with it; the feet and the walk are measured apart.
            const ProtoBossKnowledgeBank& knowledge = boss->GetKnowledge();
            snapshot.left = knowledge.muiWeakspotsLeft;
            snapshot.eyesLeft = knowledge.muiEyesLeft;
            snapshot.turbinesLeft = knowledge.muiTurbinesLeft;
            std::snprintf(text, sizeof text, " boss phase %d action %d weakspots %u eyes %u turbines %u",
                          static_cast<int>(snapshot.phase), static_cast<int>(snapshot.action), snapshot.left,
                          snapshot.eyesLeft, snapshot.turbinesLeft);
            row += text;
        }
        if (const HUDHealthBarDestroyer* bar = Bar()) {
            snapshot.bar = bar->GetHealth().mfTarget;
            std::snprintf(text, sizeof text, " bar %.2f", snapshot.bar);
            row += text;
        }
        if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero)) {
            const BUVector3 at = hero->worldMatrix.GetRow(3);
            const Vantor* logic = hero->logicInstances != nullptr
                                      ? static_cast<const Vantor*>(hero->logicInstances->GetLogic())
                                      : nullptr;
            std::snprintf(text, sizeof text, " hero %.2f %.2f module %u health %u", at.x, at.z,
                          logic != nullptr ? logic->GetCurrentMainModuleType() : herotrace::kNoModule,
                          HealthManager::smuiCurrentHealth);
            row += text;
            snapshot.health = HealthManager::smuiCurrentHealth;
        }
        row += " camera " + fighttrace::CameraSlot() + "\n";
        mTrace += row;
        mSnapshots.push_back(snapshot);
    }

    // The worst gap of a grounded foot's IK end from its foothold and, for
    // a foot a step set down, of its foothold from the floor; and the
    // landings counted.
    void MeasureFeet()
    {
        ProtoBoss* boss = Boss();
        if (boss == nullptr || boss->GetRobot().GetMode() != PhysicRobot::MODE_PHYSICS)
            return;
        PhysicRobot& robot = boss->GetRobot();
        mbTerrain = mbTerrain || PlayerData::smpHeightMapHelper != nullptr;
        const uint32_t grounded = robot.GetGroundedMask();
        // Where it stood when a foot first landed on the floor after the
        // drop, and how far it has walked from there in its first phase.
        const BXVector3 body = robot.GetPhysicsFrame().GetTranslation();
        if (!mbLanded && grounded != 0 && mLandings > 0) {
            mbLanded = true;
            mLandedAt = body;
        }
        if (mbLanded && boss->GetCurrentState(ProtoBoss::LAYER_PHASE) == ProtoBoss::STATE_PHASE1)
            mfWalked = std::fmax(mfWalked, std::hypot(body.x - mLandedAt.x, body.z - mLandedAt.z));
        if (mbWalking) {
            mLandings += __builtin_popcount(grounded & ~mGrounded);
            mStepped |= grounded & ~mGrounded;
        }
        mbWalking = true;
        mGrounded = grounded;
        for (uint32_t i = 0; i < robot.GetLegCount(); ++i) {
            const PhysicRobotLeg& leg = robot.GetLeg(i);
            if ((grounded & (1u << i)) == 0 || !leg.GetContact().HasGround())
                continue;
            const BXVector3 end = leg.GetIK().GetEnd();
            mWorstFoot = std::fmax(mWorstFoot, (end - leg.GetFoot()).Length());
            if ((mStepped & (1u << i)) != 0)
                mWorstFloor = std::fmax(mWorstFloor, std::fabs(end.y - samplehero::kFloorY));
        }
    }

    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
    bool mbWalking = false;
    uint32_t mGrounded = 0;
    uint32_t mStepped = 0;
    int mLandings = 0;
    float mWorstFoot = 0.0f;
    float mWorstFloor = 0.0f;
    bool mbTerrain = false;
    bool mbLanded = false;
    BXVector3 mLandedAt;
    float mfWalked = 0.0f;
};

TEST_F(SampleBossRobotTest, TheRobotWalksInItsArenaAndGoesThroughItsPhasesToItsExplosion)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossRobot.actual.txt",
                       [](const std::string& a, const std::string& g) { return fighttrace::Matches(a, g); });
    // Made from the package's data, woken by the level, with its weak spots
    // and turbines built; its feet came down on the floor and in its first
    // phase it walked on them over the terrain the level publishes.
    EXPECT_EQ(mSnapshots.back().weakspots, kWeakspotCount);
    EXPECT_EQ(mSnapshots.back().turbines, kTurbineCount);
    EXPECT_GT(mLandings, 0) << mTrace;
    EXPECT_LE(mWorstFoot, kFootTolerance);
    EXPECT_LE(mWorstFloor, kFootTolerance);
    EXPECT_TRUE(mbTerrain);
    EXPECT_GE(mfWalked, kLeastWalk) << mTrace;
    // Its phases in order to the end of its explosion, its weak spots only
    // ever fewer, its bar shown full and only ever lower, empty at the end.
    size_t next = 0;
    uint32_t left = kWeakspotCount;
    float bar = kBarFull;
    bool started = false;
    for (const Snapshot& snapshot : mSnapshots) {
        // Rows before the fight starts, and any without the bar, say nothing.
        started = started || snapshot.phase == ProtoBoss::STATE_PHASE1;
        if (!started || snapshot.bar < kBarEmpty)
            continue;
        while (next < std::size(kPhaseOrder) && snapshot.phase != kPhaseOrder[next])
            ++next;
        ASSERT_LT(next, std::size(kPhaseOrder))
            << "phase " << snapshot.phase << " out of order at frame " << snapshot.frame << "\n"
            << mTrace;
        EXPECT_LE(snapshot.left, left) << snapshot.frame;
        EXPECT_LE(snapshot.bar, bar) << snapshot.frame;
        left = snapshot.left;
        bar = snapshot.bar;
    }
    EXPECT_EQ(mSnapshots.back().phase, kNoPhase) << mTrace;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(bar, kBarEmpty);
}

TEST_F(SampleBossRobotTest, ItsLaserHurtsTheHeroAndItsEyesAndTurbinesHoldItsLaterPhases)
{
    ASSERT_TRUE(RunEngine());
    // The laser's beam finds him while the first phase is fought.
    bool hurtInPhase1 = false;
    size_t phase3Rows = 0;
    size_t phase4Rows = 0;
    for (const Snapshot& snapshot : mSnapshots) {
        hurtInPhase1 = hurtInPhase1 || (snapshot.phase == ProtoBoss::STATE_PHASE1 && snapshot.health < kFullHealth);
        // The third phase starts with all its eyes and the fourth with all
        // its turbines armed; neither ends before the last is broken.
        if (snapshot.phase == ProtoBoss::STATE_PHASE3 && phase3Rows++ == 0) {
            EXPECT_EQ(snapshot.eyesLeft, kEyeCount) << snapshot.frame;
        }
        if (snapshot.phase == ProtoBoss::STATE_PHASE4) {
            EXPECT_EQ(snapshot.eyesLeft, 0u) << snapshot.frame;
            if (phase4Rows++ == 0) {
                EXPECT_EQ(snapshot.turbinesLeft, kTurbineCount) << snapshot.frame;
            }
        }
        if (snapshot.phase == ProtoBoss::STATE_PHASE5) {
            EXPECT_EQ(snapshot.turbinesLeft, 0u) << snapshot.frame;
        }
    }
    EXPECT_TRUE(hurtInPhase1) << mTrace;
    EXPECT_GE(phase3Rows, kLeastRowsOfPhase) << mTrace;
    EXPECT_GE(phase4Rows, kLeastRowsOfPhase) << mTrace;
    EXPECT_EQ(mSnapshots.back().eyesLeft, 0u);
    EXPECT_EQ(mSnapshots.back().turbinesLeft, 0u);
}

} // namespace

} // namespace SampleBossRobotTest_cpp
