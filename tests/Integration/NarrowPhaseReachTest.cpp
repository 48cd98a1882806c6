// Two departures from testing every broad-phase pair of bounding-radius
// cubes, each side by side with the way it departs from, on every traced
// scene: each scene runs in this process twice on the virtual clock, once
// each way, and 300 physics steps after its start the two runs are compared.
// - The narrow phase's reach test (rigid bodies out of each other's reach
//   are not tested and get no manifold until they come within it) against
//   testing every pair: every body must stand exactly where the other run
//   left it, the same bodies must be asleep and the manifolds must hold the
//   same number of contact points.
// - Broad-phase boxes fitted to the shapes against bounding-radius cubes:
//   pairs are made at other times and islands join over fewer pairs, so
//   bodies may stand apart by rounding (within 1e-3), and the same bodies
//   must be asleep.
// - The hero's scenes start at the first presented frame (his script's frame
//   numbers); the sample physics scene starts with its drop, as its trace
//   does.
// - The machinery level is left out: a run of it leaves state behind that
//   moves the hero in a later run in the same process (by about 0.1 at frame
//   300, with the same kind of test both times), so two of its runs cannot
//   be set side by side here; its golden trace covers it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SamplePhysicsLayout.h"
#include "HeroTraceTest.h"
#include "host/host.h"

namespace NarrowPhaseReachTest_cpp {

namespace {

constexpr uint32_t kSteps = 300;
// How far apart fitted boxes may leave a body: rounding, through another
// solver order within islands.
constexpr float kFittedTolerance = 1e-3f;
// The sample physics scene: the drop comes within the first few seconds.
constexpr unsigned int kPhysicsSceneFrames = 480;

// Where the world stood: every simulated body of every registered
// collidable, in registration order.
struct Snapshot {
    bool taken = false;
    std::vector<BUVector3> positions;
    std::vector<bool> asleep;
    uint32_t contacts = 0;
};

Snapshot TakeSnapshot()
{
    host::SystemAllocationScope system;
    Snapshot shot;
    shot.taken = true;
    for (unsigned i = 0; i < gpPhysicMgrPtr->GetRegisteredCount(); ++i) {
        PSCollidable* collidable = gpPhysicMgrPtr->GetRegistered(i);
        shot.asleep.push_back(collidable->GetActivationState() == PSBody::kStateSleeping);
        for (unsigned b = 0;; ++b) {
            const PSRigidBody* body = collidable->GetRigidBody(b);
            if (body == nullptr)
                break;
            shot.positions.push_back(body->mWorld.GetRow(3));
        }
    }
    for (const PSManifold* m = gpPhysicMgrPtr->GetManifoldMgr()->GetHead(); m != nullptr; m = m->GetNext())
        shot.contacts += m->GetNumContacts();
    return shot;
}

void ExpectSame(const Snapshot& all, const Snapshot& reach)
{
    ASSERT_TRUE(all.taken);
    ASSERT_TRUE(reach.taken);
    ASSERT_EQ(all.positions.size(), reach.positions.size());
    EXPECT_EQ(all.asleep, reach.asleep);
    EXPECT_EQ(all.contacts, reach.contacts);
    for (size_t i = 0; i < all.positions.size(); ++i)
        EXPECT_TRUE(all.positions[i] == reach.positions[i]) << "body " << i;
}

void ExpectClose(const Snapshot& cubes, const Snapshot& fitted)
{
    ASSERT_TRUE(cubes.taken);
    ASSERT_TRUE(fitted.taken);
    ASSERT_EQ(cubes.positions.size(), fitted.positions.size());
    EXPECT_EQ(cubes.asleep, fitted.asleep);
    for (size_t i = 0; i < cubes.positions.size(); ++i) {
        const BUVector3 d = cubes.positions[i] - fitted.positions[i];
        const float apart = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
        EXPECT_LE(apart, kFittedTolerance) << "body " << i;
    }
}

// Which way a run goes: the reach test, and fitted broad-phase boxes.
struct Mode {
    bool reach;
    bool fitted;
};

// Both switches back to their defaults.
void DefaultMode()
{
    PSNarrowPhaseMgrBC::SetReachTest(true);
    PSRigidBodyGO::SetFittedBoxes(true);
}

void SetMode(Mode mode)
{
    PSNarrowPhaseMgrBC::SetReachTest(mode.reach);
    PSRigidBodyGO::SetFittedBoxes(mode.fitted);
}

struct HeroScene {
    const char* name;
    const char* romDir;
    const char* script;
};

const HeroScene kHeroScenes[] = {
    {"OnFoot", GAME_HERO_ROM_DIR, "input/HeroOnFoot.txt"},
    {"Course4Fall", GAME_HERO_COURSE4_DIR, "input/HeroCourse4Fall.txt"},
    {"Course4Leap", GAME_HERO_COURSE4_DIR, "input/HeroCourse4Leap.txt"},
    {"Course4Rail", GAME_HERO_COURSE4_DIR, "input/HeroCourse4Rail.txt"},
    {"Course5", GAME_HERO_COURSE5_DIR, "input/HeroCourse5.txt"},
};

// The shared player data the hero's logic changes; each run starts from
// what it was.
class PlayerDataKeeper {
public:
    PlayerDataKeeper() : mContext(PlayerData::smPlayerInfo.muiPlayerContext), mHeroPos(PlayerData::smHeroPos) {}
    void Restore() const
    {
        PlayerData::smPlayerInfo.muiPlayerContext = mContext;
        PlayerData::smHeroPos = mHeroPos;
    }

private:
    decltype(PlayerData::smPlayerInfo.muiPlayerContext) mContext;
    decltype(PlayerData::smHeroPos) mHeroPos;
};

class HeroSceneReachTest : public HeroTraceTest, public ::testing::WithParamInterface<HeroScene> {
protected:
    unsigned Frames() const override { return kSteps + 2; }
    std::string RomDir() const override { return GetParam().romDir; }
    std::string Script() const override { return GetParam().script; }

    void TearDown() override
    {
        // The managers' statics outlive the run's objects.
        HealthManager::smuiCurrentHealth = 0;
        HealthManager::smuiMaxHealth = 0;
        HealthManager::smhHealthManagerHandle = kNoGameObjHandle;
        HeroTraceTest::TearDown();
        mKeeper.Restore();
        DefaultMode();
    }

    void OnFrame(int64_t frame) override
    {
        if (!mShot.taken && frame >= static_cast<int64_t>(kSteps))
            mShot = TakeSnapshot();
    }

    // One run of the scene the given way, from a fresh start.
    Snapshot Run(Mode mode)
    {
        SetMode(mode);
        mShot = Snapshot();
        EXPECT_TRUE(RunEngine());
        return mShot;
    }

    PlayerDataKeeper mKeeper;
    Snapshot mShot;
};

TEST_P(HeroSceneReachTest, TheReachTestLeavesEveryBodyWhereTestingEveryPairDoes)
{
    const Snapshot all = Run({false, true});
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const Snapshot reach = Run({true, true});
    ExpectSame(all, reach);
}

TEST_P(HeroSceneReachTest, FittedBoxesLeaveEveryBodyWhereCubesDoAndTheSameBodiesAsleep)
{
    const Snapshot cubes = Run({true, false});
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const Snapshot fitted = Run({true, true});
    ExpectClose(cubes, fitted);
}

INSTANTIATE_TEST_SUITE_P(Scenes, HeroSceneReachTest, ::testing::ValuesIn(kHeroScenes),
                         [](const ::testing::TestParamInfo<HeroScene>& info) { return std::string(info.param.name); });

class PhysicsSceneReachTest : public SampleRomTraceTest {
protected:
    unsigned Frames() const override { return kPhysicsSceneFrames; }
    const char* TracedCall() const override { return "PSPhysicMgr::Update"; }

    void TearDown() override
    {
        SampleRomTraceTest::TearDown();
        DefaultMode();
    }

    // The drop is seen as the first body awake; the snapshot is taken
    // before the step kSteps steps later.
    void OnTracedCall() override
    {
        const uint32_t steps = gpPhysicMgrPtr->GetPhysicFrameCount();
        if (!mbDropped) {
            const GameObjHandle handle = gpGameObjMgrPtr->FindGameObjFromCRC(
                GAMEOBJ_ALL, BUCRCGenerate(samplephysics::kBodies[0].name), false);
            const GOGameObj* first = GOGameObjMgrBC::ResolveHandle(handle, false);
            mbDropped = first != nullptr && first->physicBody != nullptr &&
                        first->physicBody->mActivationState != PSBody::kStateSleeping;
            muiDropStep = steps;
            return;
        }
        if (!mShot.taken && steps - muiDropStep >= kSteps)
            mShot = TakeSnapshot();
    }

    Snapshot Run(Mode mode)
    {
        SetMode(mode);
        mShot = Snapshot();
        mbDropped = false;
        EXPECT_TRUE(RunEngine());
        return mShot;
    }

    bool mbDropped = false;
    uint32_t muiDropStep = 0;
    Snapshot mShot;
};

TEST_F(PhysicsSceneReachTest, TheReachTestLeavesEveryBodyWhereTestingEveryPairDoes)
{
    const Snapshot all = Run({false, true});
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const Snapshot reach = Run({true, true});
    ExpectSame(all, reach);
}

TEST_F(PhysicsSceneReachTest, FittedBoxesLeaveEveryBodyWhereCubesDoAndTheSameBodiesAsleep)
{
    const Snapshot cubes = Run({true, false});
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const Snapshot fitted = Run({true, true});
    ExpectClose(cubes, fitted);
}

} // namespace

} // namespace NarrowPhaseReachTest_cpp
