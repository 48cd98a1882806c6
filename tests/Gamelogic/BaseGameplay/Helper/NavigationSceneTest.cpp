// Scenes of walkers on a nav mesh, each a navigation helper with its own
// path module and avoidance agent as patrols have them: two patrols walking
// head-on along a corridor step round each other, and the hero (a dynamic
// obstacle) walking into a patrol makes it swerve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "NavigationWorld.h"

namespace NavigationSceneTest_cpp {

namespace {

using VOA = VelocityObstacleAvoidance;

constexpr EnvironmentHandle kYard = 0x00030001;
constexpr float kCell = 2.0f;
constexpr float kRadius = 0.5f;
constexpr float kSpeed = 1.5f;
// The hero's half extents across the ground.
constexpr float kHeroHalf = 0.4f;
constexpr int kFirstSecond = 30;

class NavigationSceneTest : public NavigationWorld {
protected:
    struct Walker {
        GOGameObj* object = nullptr;
        std::unique_ptr<NavigationHelper> nav;
        std::unique_ptr<VOA> agent;
        PathfindingModule* path = nullptr;
    };

    void SetUp() override
    {
        NavigationWorld::SetUp();
        VOA::Reset();
        mpPrevious3dObj = gpAPI3dObj;
        m3dObj = *mpPrevious3dObj;
        m3dObj.GetRenderCamMask = [](GameObjHandle, GetObjParams*) { return 1u; };
        gpAPI3dObj = &m3dObj;
        mPhysic.CalculateBoundingBox = [](GameObjHandle, GetObjParams*, BUBox& box) {
            box = BUBox(BUVector3(0.0f, 1.0f, 0.0f), BUVector3(kHeroHalf, 1.0f, kHeroHalf));
            return true;
        };
    }

    void TearDown() override
    {
        mWalkers.clear();
        VOA::Reset();
        gpAPI3dObj = mpPrevious3dObj;
        NavigationWorld::TearDown();
    }

    // A corridor of cells along x, rows cells deep.
    void AddCorridor(uint32_t cols, uint32_t rows) { AddMesh(kYard, romwriter::NavGridFaces(cols, rows, kCell, 0.0f)); }

    template <class Fn>
    static void In(GOGameObj* object, Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    // A patrol walker at start, registered as an avoidance agent, walking to goal.
    Walker& AddWalker(const BXVector3& start, const BXVector3& goal)
    {
        Walker walker;
        walker.object = Built(("walker" + std::to_string(mWalkers.size())).c_str());
        Place(walker.object, start);
        const GameObjHandle handle = walker.object->GetHandle();
        In(walker.object, [&] {
            mModules.push_back(std::make_unique<Module>());
            walker.nav = std::make_unique<NavigationHelper>();
        });
        walker.path = mModules.back().get();
        walker.agent = std::make_unique<VOA>();
        walker.agent->SetOwner(handle);
        walker.path->SetAvoidance(walker.agent.get());
        VOA::RegisterAgent(handle, kRadius, true);
        walker.nav->mpPathfinding = walker.path;
        walker.nav->mpAvoidance = walker.agent.get();
        walker.nav->mfWantedSpeed = kSpeed;
        walker.nav->mucLookMode = NavigationHelper::LOOK_NONE;
        In(walker.object, [&] { walker.nav->NavigateTo(goal); });
        mWalkers.push_back(std::move(walker));
        return mWalkers.back();
    }

    // One frame: the walkers' updates, the pathfinding manager's (which
    // refreshes avoidance), then bodies move.
    void Frame()
    {
        for (Walker& walker : mWalkers)
            In(walker.object, [&] { walker.nav->UpdateMovement(kStep); });
        FlushAll();
        mpManager->PostUpdateActive(kStep);
        ++muiFrame;
        Physics(kStep);
        Animate(kStep);
        FlushAll();
    }

    bool AllArrived() const
    {
        return std::all_of(mWalkers.begin(), mWalkers.end(),
                           [](const Walker& w) { return w.nav->mucState == NavigationHelper::STATE_ARRIVED; });
    }

    static float Flat(const BXVector3& a, const BXVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    std::vector<Walker> mWalkers;
};

TEST_F(NavigationSceneTest, TwoPatrolsHeadOnStepRoundEachOther)
{
    constexpr int kMaxFrames = 900;
    AddCorridor(10, 2);
    const BXVector3 west(2.0f, 0.0f, 2.0f);
    const BXVector3 east(18.0f, 0.0f, 2.0f);
    AddWalker(west, east);
    AddWalker(east, west);

    float closest = 1e30f;
    float swerve[2] = {0.0f, 0.0f};
    int frame = 0;
    for (; frame < kMaxFrames && !AllArrived(); ++frame) {
        Frame();
        const BXVector3 a = PosOf(mWalkers[0].object);
        const BXVector3 b = PosOf(mWalkers[1].object);
        if (frame > kFirstSecond)
            closest = std::min(closest, Flat(a, b));
        swerve[0] = std::max(swerve[0], std::fabs(a.z - west.z));
        swerve[1] = std::max(swerve[1], std::fabs(b.z - east.z));
    }
    // Both paths are straight: any step aside is the avoidance's.
    for (const Walker& walker : mWalkers)
        EXPECT_EQ(walker.path->muiNodeCount, 2u);
    EXPECT_TRUE(AllArrived()) << "after " << frame << " frames";
    EXPECT_GE(closest, 0.9f * 2.0f * kRadius);
    EXPECT_GT(swerve[0] + swerve[1], kRadius);
}

TEST_F(NavigationSceneTest, TheHeroWalkingIntoAPatrolMakesItSwerve)
{
    constexpr int kMaxFrames = 900;
    constexpr float kHeroSpeed = 1.0f;
    AddCorridor(10, 3);
    const BXVector3 start(2.0f, 0.0f, 3.0f);
    const BXVector3 goal(18.0f, 0.0f, 3.0f);
    Walker& patrol = AddWalker(start, goal);
    GOGameObj* hero = Built("hero");
    const BXVector3 heroStart(12.0f, 0.0f, 3.0f);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(-1.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(hero->GetHandle(), nullptr, &up, &at, &heroStart);
    VOA::RegisterDynamicObstacle(hero->GetHandle(), VOA::kWholeObject);
    mVelocities[hero->GetHandle()] = BUVector3(-kHeroSpeed, 0.0f, 0.0f);

    float clearance = 1e30f;
    float swerve = 0.0f;
    int frame = 0;
    for (; frame < kMaxFrames && !AllArrived(); ++frame) {
        Frame();
        const BXVector3 p = PosOf(patrol.object);
        const BXVector3 h = PosOf(hero);
        // Distance from the patrol's centre to the hero's square.
        const float dx = std::max(std::fabs(p.x - h.x) - kHeroHalf, 0.0f);
        const float dz = std::max(std::fabs(p.z - h.z) - kHeroHalf, 0.0f);
        clearance = std::min(clearance, std::hypot(dx, dz));
        swerve = std::max(swerve, std::fabs(p.z - start.z));
        if (h.x < start.x)
            mVelocities[hero->GetHandle()] = BUVector3(0.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(patrol.path->muiNodeCount, 2u) << "a straight path";
    EXPECT_TRUE(AllArrived()) << "after " << frame << " frames";
    EXPECT_GT(swerve, kRadius);
    // The registry refreshes the hero's rectangle once in ten frames and
    // the grid over three more: the patrol sees the hero that far behind.
    const float lag = static_cast<float>(VOA::kUpdateListCount + VOA::kPartitionPhases) * kStep * kHeroSpeed;
    EXPECT_GE(clearance, 0.9f * kRadius - lag);
    EXPECT_GT(clearance, 0.0f) << "never touched";
}

} // namespace

} // namespace NavigationSceneTest_cpp
