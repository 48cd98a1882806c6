#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "NavigationWorld.h"

namespace NavigationHelperTest_cpp {

namespace {

constexpr uint32_t kMain = 0x3A10;
constexpr uint32_t kSecond = 0x3A20;
constexpr uint32_t kStop = 0xA0;
constexpr uint32_t kStopSecond = 0xA1;
constexpr uint32_t kWalk = 0xA2;
constexpr uint32_t kWalkSecond = 0xA3;
constexpr uint32_t kTurnLeft = 0xA4;
constexpr uint32_t kTurnRight = 0xA5;
constexpr uint32_t kJumpUpStart = 0xA6;
constexpr uint32_t kJumpUpLoop = 0xA7;
constexpr uint32_t kJumpUpLand = 0xA8;
constexpr float kWalkStride = 1.5f;
constexpr int kMaxFrames = 600;
constexpr EnvironmentHandle kYard = 0x00030001;
constexpr float kCell = 2.0f;

using Nav = NavigationHelper;

class NavigationHelperTest : public NavigationWorld {
protected:
    void SetUp() override
    {
        NavigationWorld::SetUp();
        mpWalker = Built("walker");
        Logic(mpWalker)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == 0)
                return mNav.HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
            return mNav.HandleMessageWhenActive(id, data);
        };
        mNav.mAnimTree = AnimTreeHelper(0, mpWalker->GetHandle());
        mNav.mucLookMode = Nav::LOOK_NONE;
        Named(kMain, "main");
        Named(kSecond, "second");
        AddAnim(kStop, "stop", 1.0f);
        AddAnim(kStopSecond, "stop2", 1.0f);
        AddAnim(kWalk, "walk", 1.0f, BXVector3(0.0f, 0.0f, kWalkStride));
        AddAnim(kWalkSecond, "walk2", 1.0f);
        AddAnim(kTurnLeft, "turnLeft", 1.0f);
        AddAnim(kTurnRight, "turnRight", 1.0f);
        AddAnim(kJumpUpStart, "upStart", 0.2f);
        AddAnim(kJumpUpLoop, "upLoop", 0.5f);
        AddAnim(kJumpUpLand, "upLand", 0.3f);
    }

    // The walker's own path module, handed to the navigation.
    PathfindingModule& GivePathModule()
    {
        InWalker([&] { mModules.push_back(std::make_unique<Module>()); });
        mNav.mpPathfinding = mModules.back().get();
        return *mModules.back();
    }

    // A strip of cells along x, a cell deep: the cells from first to last
    // (excluded) are a special link of the movement type climbing from the
    // ground to the upper level; the cells after it are on the upper level.
    NavMeshHandle AddTwoLevels(uint32_t cells, uint32_t first, uint32_t last, float upper)
    {
        std::vector<romwriter::NavFace> faces = romwriter::NavGridFaces(cells, 1, kCell, 0.0f);
        const float linkStart = kCell * static_cast<float>(first);
        const float linkEnd = kCell * static_cast<float>(last);
        for (romwriter::NavFace& face : faces) {
            float centre = 0.0f;
            for (auto& v : face.vertices) {
                centre += v[0] / 3.0f;
                v[1] = upper * std::clamp((v[0] - linkStart) / (linkEnd - linkStart), 0.0f, 1.0f);
            }
            if (centre > linkStart && centre < linkEnd)
                face.group = 0;
        }
        return AddGroupMesh(kYard, faces, kLinkType);
    }

    static constexpr uint32_t kLinkType = Enums::PATHFINDINGMOVEMENTTYPE_4;

    void GiveAnims()
    {
        const uint32_t set[Nav::ANIM_COUNT] = {kStop,        kStopSecond,  kWalk,       kWalkSecond, kTurnLeft,
                                               kTurnRight,   kJumpUpStart, kJumpUpLoop, kJumpUpLand, Nav::kNoAnim,
                                               Nav::kNoAnim, Nav::kNoAnim, kMain,       kSecond};
        std::copy(std::begin(set), std::end(set), mNav.mauiAnims);
        mNav.mbAnimsEnabled = true;
    }

    template <class Fn>
    void InWalker(Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mpWalker));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    void Update(float dt = kStep)
    {
        InWalker([&] { mNav.UpdateMovement(dt); });
        FlushAll();
        // The pathfinding manager's frame serves the requests posted.
        mpManager->PostUpdateActive(dt);
        ++muiFrame;
        Physics(dt);
        Animate(dt);
        FlushAll();
    }

    // Frames until the navigation stops moving (or the limit).
    int RunUntilDone()
    {
        int frames = 0;
        while (frames < kMaxFrames && mNav.mucState != Nav::STATE_ARRIVED && mNav.mucState != Nav::STATE_FAILED) {
            Update();
            ++frames;
        }
        return frames;
    }

    static float Horizontal(const BXVector3& a, const BXVector3& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }

    GOGameObj* mpWalker = nullptr;
    Nav mNav;
};

TEST_F(NavigationHelperTest, StraightWalkStopsUnderHalfAMetreWhateverTheHeight)
{
    GiveAnims();
    mNav.mfWantedSpeed = 2.0f;
    const BXVector3 destination(6.0f, 5.0f, 0.0f);
    InWalker([&] { mNav.NavigateTo(destination); });
    EXPECT_EQ(mNav.mucState, Nav::STATE_MOVING);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play main walk", "play second walk2"}));

    RunUntilDone();
    ASSERT_EQ(mNav.mucState, Nav::STATE_ARRIVED);
    const float left = Horizontal(PosOf(mpWalker), destination);
    EXPECT_LT(left, 0.5f);
    EXPECT_GT(left, 0.5f - 2.0f * kStep - 1e-3f);
    EXPECT_FLOAT_EQ(PosOf(mpWalker).y, 0.0f);
    EXPECT_EQ(VelocityOf(mpWalker).SquaredLength(), 0.0f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play main stop", "play second stop2"}));

    // Arrived: further updates do nothing.
    Update();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(NavigationHelperTest, AccelerationHasAFloorAndZeroSpeedSkipsAvoidance)
{
    VelocityObstacleAvoidance agent;
    mNav.mpAvoidance = &agent;
    mNav.mfWantedSpeed = 0.0f;
    InWalker([&] { mNav.NavigateTo(BXVector3(10.0f, 0.0f, 0.0f)); });
    for (int i = 0; i < 8; ++i)
        Update();
    // No query ran: the avoided velocity was never set.
    EXPECT_EQ(mNav.mAvoidanceVelocity.SquaredLength(), 0.0f);
    EXPECT_EQ(VelocityOf(mpWalker).SquaredLength(), 0.0f);
    EXPECT_TRUE(TakeLog().empty());

    // From rest toward 0.5 the body starts at 0.8 at once (on the update of
    // the first query: until then there is no desired vector to steer
    // along); the query runs on one update in four.
    mNav.mfWantedSpeed = 0.5f;
    mNav.muiAvoidancePhase = Nav::kAvoidancePhases - 1;
    Update();
    EXPECT_FLOAT_EQ(std::sqrt(VelocityOf(mpWalker).SquaredLength()), 0.8f);
    for (int i = 0; i < 7; ++i)
        Update();
    // The agent is not registered: the query keeps the desired velocity.
    EXPECT_GT(mNav.mAvoidanceVelocity.SquaredLength(), 0.0f);
}

TEST_F(NavigationHelperTest, AnimDrivenAvoidanceSetsTheWalkPlaybackSpeed)
{
    GiveAnims();
    VelocityObstacleAvoidance agent;
    mNav.mpAvoidance = &agent;
    InWalker([&] { mNav.NavigateTo(BXVector3(20.0f, 0.0f, 0.0f)); });
    for (int i = 0; i < 4; ++i)
        Update();
    ASSERT_EQ(mSpeeds.size(), 1u);
    EXPECT_EQ(mSpeeds[0].first, kMain);
    // An agent with no neighbours keeps the desired velocity, which has the
    // walk's own speed.
    EXPECT_FLOAT_EQ(mSpeeds[0].second, 1.0f);
    EXPECT_NEAR(mNav.mAvoidanceVelocity.x, kWalkStride, 1e-5f);
}

TEST_F(NavigationHelperTest, MoveDirectionTurnsTowardTheTargetAtTheTurnRate)
{
    mNav.mfWantedSpeed = 1.0f;
    InWalker([&] { mNav.NavigateTo(BXVector3(10.0f, 0.0f, 0.0f)); });
    Update();
    EXPECT_NEAR(mNav.mMoveDirection.x, 10.0f, 1e-4f);

    for (const float side : {1.0f, -1.0f}) {
        mNav.mMoveDirection = BXVector3(1.0f, 0.0f, 0.0f);
        InWalker([&] { mNav.NavigateTo(PosOf(mpWalker) + BXVector3(0.0f, 0.0f, 10.0f * side)); });
        Update();
        const float step = mNav.mfTurnRate * kStep;
        EXPECT_NEAR(mNav.mMoveDirection.x, std::cos(step), 1e-4f);
        EXPECT_NEAR(mNav.mMoveDirection.z, side * std::sin(step), 1e-4f) << "side " << side;
    }
}

// The walk waits for the manager to serve its path, follows it, and ends
// on the second report of its end, within the module's arrive radius; a
// destination off every mesh fails the walk.
TEST_F(NavigationHelperTest, PathEndsOnTheSecondReportAndFailureStops)
{
    GiveAnims();
    AddPlainGroupMesh(kYard, romwriter::NavGridFaces(6, 1, kCell, 0.0f));
    PathfindingModule& path = GivePathModule();
    Place(mpWalker, BXVector3(1.0f, 0.0f, 1.0f));
    mNav.mfWantedSpeed = 2.0f;
    const BXVector3 destination(9.0f, 0.0f, 1.0f);
    InWalker([&] { mNav.NavigateTo(destination); });
    EXPECT_EQ(mNav.mucState, Nav::STATE_WAITING);
    EXPECT_EQ(path.mucPathState, PathfindingModule::PATHSTATE_QUEUED);
    Update();
    EXPECT_EQ(path.mucPathState, PathfindingModule::PATHSTATE_FOLLOWING);
    EXPECT_EQ(VelocityOf(mpWalker).SquaredLength(), 0.0f) << "served after the walker's update";

    int frames = 0;
    while (frames < kMaxFrames && !mNav.mbNearDestination) {
        Update();
        ++frames;
        EXPECT_EQ(mNav.mucState, Nav::STATE_MOVING) << frames;
    }
    ASSERT_TRUE(mNav.mbNearDestination);
    EXPECT_EQ(path.mucAdvanceResult, PathfindingModule::PATHADVANCE_END);
    EXPECT_EQ(mNav.mucState, Nav::STATE_MOVING) << "the first end only sets near";
    TakeLog();
    Update();
    EXPECT_EQ(mNav.mucState, Nav::STATE_ARRIVED);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play main stop", "play second stop2"}));
    const float left = Horizontal(PosOf(mpWalker), destination);
    EXPECT_LT(left, path.mfArriveRadius);
    EXPECT_GT(left, path.mfArriveRadius - 2.0f * mNav.mfWantedSpeed * kStep);

    mVelocities[mpWalker->GetHandle()] = BUVector3(1.0f, 0.0f, 0.0f);
    InWalker([&] { mNav.NavigateTo(BXVector3(40.0f, 0.0f, 1.0f)); });
    TakeLog();
    Update();
    EXPECT_EQ(path.mucPathState, PathfindingModule::PATHSTATE_NO_PATH);
    EXPECT_EQ(path.mucStatus, PathfindingManager::STATUS_GOAL_OFF_MESH);
    Update();
    EXPECT_EQ(mNav.mucState, Nav::STATE_FAILED);
    EXPECT_EQ(VelocityOf(mpWalker).SquaredLength(), 0.0f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play main stop", "play second stop2"}));
}

// The navigation walks a zig-zag corridor along the path its module was
// served: 200 updates, every position inside the searched corridor, the
// module's answers moving until the end and then the end.
TEST_F(NavigationHelperTest, AWalkAlongAZigZagCorridorStaysInItAndArrives)
{
    constexpr int kSteps = 200;
    const auto holes = [](uint32_t col, uint32_t row) { return (row == 1 && col < 2) || (row == 3 && col > 0); };
    const NavMeshHandle yard = AddMesh(kYard, romwriter::NavGridFaces(3, 5, kCell, 0.0f, holes));
    PathfindingModule& path = GivePathModule();
    path.mfPathRadius = 0.4f;
    const BXVector3 start(0.5f * kCell, 0.0f, 0.5f * kCell);
    const BXVector3 destination(0.5f * kCell, 0.0f, 4.5f * kCell);
    Place(mpWalker, start);
    mNav.mfWantedSpeed = 3.0f;
    InWalker([&] { mNav.NavigateTo(destination); });
    Update();
    ASSERT_EQ(path.mucPathState, PathfindingModule::PATHSTATE_FOLLOWING);
    std::vector<uint32_t> corridor;
    for (uint32_t i = 0; i < mpManager->GetPathLength(); ++i)
        corridor.push_back(mpManager->GetPathTri(i));
    ASSERT_GT(corridor.size(), 4u) << "round both walls";

    std::vector<int> results;
    for (int step = 1; step < kSteps; ++step) {
        Update();
        const BXVector3 p = PosOf(mpWalker);
        const uint32_t under = PM::FindNavMeshTriIdxFromPoint(yard, p, PM::kNoTriangle, 2.0f, 2.0f, nullptr, nullptr);
        EXPECT_NE(std::find(corridor.begin(), corridor.end(), under), corridor.end())
            << step << " at " << p.x << ", " << p.z;
        results.push_back(path.mucAdvanceResult);
    }
    EXPECT_EQ(mNav.mucState, Nav::STATE_ARRIVED);
    const auto firstEnd = std::find(results.begin(), results.end(), int{PathfindingModule::PATHADVANCE_END});
    ASSERT_NE(firstEnd, results.end());
    EXPECT_TRUE(
        std::all_of(results.begin(), firstEnd, [](int r) { return r == PathfindingModule::PATHADVANCE_FOLLOW; }));
    EXPECT_TRUE(std::all_of(firstEnd, results.end(), [](int r) { return r == PathfindingModule::PATHADVANCE_END; }));
    EXPECT_LT(Horizontal(PosOf(mpWalker), destination), path.mfArriveRadius);
}

// A path climbing a special link to a level 3 m up: the walker jumps at
// the link, rising fast to the landing the module names, and walks on to
// the destination up there.
TEST_F(NavigationHelperTest, JumpUpASpecialLinkRisesFastUntilNearTheTarget)
{
    GiveAnims();
    constexpr float kUpper = 3.0f;
    AddTwoLevels(7, 2, 4, kUpper);
    PathfindingModule& path = GivePathModule();
    path.mfPathRadius = 0.4f;
    Place(mpWalker, BXVector3(1.0f, 0.0f, 1.0f));
    mNav.mfWantedSpeed = 2.0f;
    const BXVector3 destination(13.0f, kUpper, 1.0f);
    InWalker([&] { mNav.NavigateTo(destination); });

    int frame = 0;
    while (frame < kMaxFrames && mNav.mucState != Nav::STATE_JUMPING) {
        Update();
        ++frame;
    }
    ASSERT_EQ(mNav.mucState, Nav::STATE_JUMPING);
    EXPECT_EQ(path.mucReachedType, kLinkType);
    // Taking off from the last ground cell for the first upper one.
    const BXVector3 linkEnd = mNav.mJumpTarget;
    EXPECT_LT(PosOf(mpWalker).x, 2.0f * kCell);
    EXPECT_GT(linkEnd.x, 4.0f * kCell);
    EXPECT_NEAR(linkEnd.y, kUpper, 1e-3f);
    // A new destination while jumping is ignored.
    InWalker([&] { mNav.NavigateTo(BXVector3(-5.0f, 0.0f, 0.0f)); });
    EXPECT_FLOAT_EQ(mNav.mDestination.x, destination.x);

    int airborne = 0;
    while (frame < kMaxFrames && mNav.mucState == Nav::STATE_JUMPING) {
        Update();
        ++frame;
        // The airborne updates (the phase turns airborne at an anim end, after the update).
        if (mNav.mucJumpPhase == Nav::JUMPPHASE_AIRBORNE && mNav.mfJumpTimer > 0.0f) {
            ++airborne;
            const BXVector3 v = VelocityOf(mpWalker);
            if (PosOf(mpWalker).y < linkEnd.y - 0.75f) {
                EXPECT_GE(v.y, 6.0f) << "frame " << frame;
            }
            EXPECT_NEAR(std::sqrt(v.SquaredLength()), 10.0f, 1e-3f);
        }
    }
    EXPECT_GT(airborne, 0);
    EXPECT_LE(airborne * kStep, 1.0f + kStep);
    EXPECT_EQ(mNav.mucState, Nav::STATE_MOVING);
    EXPECT_EQ(mNav.mucJumpDirection, Nav::JUMP_NONE);
    // The landing placed the walker on the link's end.
    const std::vector<std::string> log = TakeLog();
    const std::vector<std::string> jump = {"move main upStart", "end main upStart", "chain main upLoop",
                                           "move main upLand", "end main upLand"};
    std::vector<std::string> seen;
    for (const std::string& line : log)
        if (line.find("up") != std::string::npos)
            seen.push_back(line);
    EXPECT_EQ(seen, jump);

    RunUntilDone();
    EXPECT_EQ(mNav.mucState, Nav::STATE_ARRIVED);
    EXPECT_LT(Horizontal(PosOf(mpWalker), destination), 2.0f);
    EXPECT_NEAR(PosOf(mpWalker).y, linkEnd.y, 0.75f);
}

// Down the same kind of link, without anims.
TEST_F(NavigationHelperTest, JumpWithoutAnimsStillEnds)
{
    constexpr float kUpper = 3.0f;
    AddTwoLevels(7, 2, 4, kUpper);
    PathfindingModule& path = GivePathModule();
    path.mfPathRadius = 0.4f;
    Place(mpWalker, BXVector3(13.0f, kUpper, 1.0f));
    mNav.mfWantedSpeed = 2.0f;
    InWalker([&] { mNav.NavigateTo(BXVector3(1.0f, 0.0f, 1.0f)); });
    bool jumped = false;
    bool fell = false;
    for (int frame = 0; frame < kMaxFrames && mNav.mucState != Nav::STATE_ARRIVED; ++frame) {
        Update();
        jumped = jumped || mNav.mucState == Nav::STATE_JUMPING;
        fell = fell || VelocityOf(mpWalker).y <= -6.0f;
    }
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(fell);
    EXPECT_EQ(mNav.mucState, Nav::STATE_ARRIVED);
}

TEST_F(NavigationHelperTest, Rotate180PicksTheTurnOfTheTargetsSide)
{
    GiveAnims();
    struct Case {
        BXVector3 target;
        const char* expected;
    };
    for (const Case& c : {Case{BXVector3(-3.0f, 0.0f, 1.0f), "play main turnLeft"},
                          Case{BXVector3(3.0f, 0.0f, 1.0f), "play main turnRight"}}) {
        mPlaying[{mpWalker->GetHandle(), kSecond}] = Playing{kWalkSecond, 0, 0.0f};
        InWalker([&] { mNav.Rotate180(c.target, 1.5f); });
        const std::vector<std::string> log = TakeLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), c.expected);
        // A turn has no partner: the second layer stops.
        EXPECT_EQ(log.back(), "stop second") << c.expected;
    }
}

} // namespace

} // namespace NavigationHelperTest_cpp
