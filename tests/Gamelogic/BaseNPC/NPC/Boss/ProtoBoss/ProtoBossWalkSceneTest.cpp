// The prototype boss walking on its legs in a real physics world: its body
// is a rigid body of the physics manager, whose redirector and damper call
// the boss back inside each step; the floor is a collision map the feet's
// rays stop on and a flat height map under it. Each frame runs the boss's
// logic, its update after animation (the robot and the legs' IK), then the
// physics step. A one-minute walk round its home is traced while the hero
// circles the arena, and every grounded foot is measured against the floor.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../../Engine/Physic/PSWorldSolid.h"
#include "../../../../Common/Helper/FakeHeightMaps.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSCollisionMapFixture.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "ProtoBossFixture.h"
#include "support/writer/CollisionMapWriter.h"

namespace ProtoBossWalkSceneTest_cpp {

using namespace protobossfixture;

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
// The boss's start on the floor, this far from its home at the origin.
constexpr float kStartX = 10.0f;
// Frames after which the boss stands and walks.
constexpr int kStandFrames = 150;
// In physics mode the robot makes the body this heavy and gravity this strong.
constexpr float kWalkingMass = 5000.0f;
constexpr float kWalkingGravity = -20.0f;
// The body's frame is its centre of mass, this high over the object; the
// body bone sinks to this share of its animated height with no foot on the
// ground.
constexpr float kCentreOfMassHeight = 22.0f;
constexpr float kLowestStance = 0.75f;
constexpr float kStandHeightSlack = 0.5f;
// The body: a box of these half extents and this inertia.
constexpr float kBodyHalfX = 5.0f, kBodyHalfY = 3.0f, kBodyHalfZ = 8.0f;
constexpr float kBodyInertia = 2.0e5f;
// The body's mass until the robot takes it over.
constexpr float kStartMass = 1.0f;
// The hero circles the home at this radius, once in this many seconds.
constexpr float kHeroRadius = 30.0f;
constexpr float kHeroLap = 40.0f;
// The floor: a square collision map and a flat height map of this half size.
constexpr float kFloorHalf = 200.0f;
constexpr uint32_t kFloorFlags = 0x1;
constexpr uint32_t kMapSide = 400;
// A grounded foot's IK end lies this close to its foothold and the floor:
// the chain's sampled poses reach a target within it.
constexpr float kFootTolerance = 0.05f;
// A minute's walk takes at least this many steps.
constexpr int kMinLandings = 30;
constexpr int kWalkFrames = 1800;
constexpr int kTraceEvery = 60;
// The foot is the last of the four bones of a leg chain.
constexpr uint32_t kFootInChain = 3;

class ProtoBossWalkSceneTest : public ProtoBossFixture {
protected:
    void SetUp() override
    {
        ProtoBossFixture::SetUp();
        // The animated rest pose stands on the object's floor: the body bone
        // is raised by the depth its feet reach below the object.
        mBones[0].mLocal = Offset(mBones[0].mLocal.GetTranslation() + BXVector3(0.0f, RestFootDepth(), 0.0f));
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        mPhysics = std::make_unique<PSPhysicMgr>();
        gpPhysicMgrPtr = mPhysics.get();
        ASSERT_TRUE(mPhysics->Init());
        mpPreviousRays = gpRaycastMgrPtr;
        gpRaycastMgrPtr = &mRays;
        // The engine's own physics calls, not the fixture's recorders.
        mRealPhysicFamily.Init();
        mRealPhysic = *mRealPhysicFamily.GetAPI();
        gpAPIPhysic = &mRealPhysic;
        AddFloor();
        mMaps = std::make_unique<FakeHeightMaps>();
        const ResourceHandle map = mMaps->Single(kMapSide, kMapSide, std::vector<uint8_t>(kMapSide * kMapSide, 0), 0.0f,
                                                 255.0f, -kFloorHalf, -kFloorHalf);
        mMaps->Get(map).mbBytesAlways = true;
        ASSERT_EQ(mTerrain.Initialize(map), 1);
        PlayerData::smpHeightMapHelper = &mTerrain;
        MathUtil::smRandGen.SetSeed(7);
    }

    void TearDown() override
    {
        if (mpBoss != nullptr) {
            Instance(mpBoss)->Terminate();
            mpBoss->physicBody = nullptr;
            mpBoss = nullptr;
        }
        mBody.reset();
        if (mFloor)
            mPhysics->Unregister(mFloor.get());
        mFloor.reset();
        PlayerData::smpHeightMapHelper = nullptr;
        mMaps.reset();
        gpRaycastMgrPtr = mpPreviousRays;
        ProtoBossFixture::TearDown();
        gpPhysicMgrPtr = nullptr;
        mPhysics.reset();
    }

    // How far below the object the lowest foot of the rest pose lies.
    float RestFootDepth() const
    {
        float depth = 0.0f;
        for (uint32_t leg = 0; leg < PB::kLegCount; ++leg) {
            const uint32_t foot = FindBone(PB::skaLegBones[leg].mauiChain[kFootInChain]);
            depth = std::fmax(depth, -RestWorld(foot).GetTranslation().y);
        }
        return depth;
    }

    uint32_t FindBone(uint32_t name) const
    {
        for (uint32_t i = 0; i < mBones.size(); ++i) {
            if (mBones[i].muiName == name)
                return i;
        }
        return GLAPI3dObj::kNoBone;
    }

    BXMatrix4 RestWorld(uint32_t bone) const
    {
        const Bone& b = mBones.at(bone);
        return b.muiParent == GLAPI3dObj::kNoBone ? b.mLocal : b.mLocal * RestWorld(b.muiParent);
    }

    void AddFloor()
    {
        using PSCollisionMapFixture::Triangle;
        romwriter::CollisionMap map;
        romwriter::CollisionMaterial material;
        material.crc = 1;
        material.collisionFlags = kFloorFlags;
        map.materials.push_back(material);
        const float h = kFloorHalf;
        map.triangles.push_back(Triangle({-h, 0, -h}, {-h, 0, h}, {h, 0, h}));
        map.triangles.push_back(Triangle({-h, 0, -h}, {h, 0, h}, {h, 0, -h}));
        mFloor = PSCollisionMapFixture::Load(map);
        mPhysics->Register(mFloor.get());
    }

    // The boss made with its rigid body at its home, the arena's centre;
    // its intro ends with the boss set down on the floor at its start, a
    // little off its home, and phase 1 begins with the neck limits given.
    PB& WalkingBoss()
    {
        TriggerArgs args = BossArgs(PB::kMaxWeakspots, true, 0xFFFFFFFFu);
        args.Records(A::kHeadLimits, {{PB::HeadLimitArgs::kSize,
                                       {{PB::HeadLimitArgs::kYawLimit, FloatBits(60.0f)},
                                        {PB::HeadLimitArgs::kYawSpeedLimit, FloatBits(90.0f)},
                                        {PB::HeadLimitArgs::kYawAccelerationLimit, FloatBits(360.0f)}},
                                       {}}});
        mpBoss = Object("ProtoBoss");
        Name(mpBoss, kBossName, "boss");
        romwriter::ColVolume box;
        box.kind = romwriter::kShapeBox;
        box.values = {kBodyHalfX, kBodyHalfY, kBodyHalfZ};
        box.collisionMask = 0;
        mBody = std::make_unique<PSWorldSolid>(mpBoss, *mPhysics, box, BUVector3(0.0f, 0.0f, 0.0f), kStartMass,
                                               BUVector3(kBodyInertia, kBodyInertia, kBodyInertia));
        mpBoss->physicBody = &mBody->body;
        mRecords.push_back(args);
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(mpBoss)->mpParamBlock);
        Instance(mpBoss)->Constructor();
        Instance(mpBoss)->Init();
        Instance(mpBoss)->PostInit();
        Send(mpBoss, PB::kMsgActivate, nullptr);
        Flush();
        Place(mpBoss->GetHandle(), BXVector3(kStartX, 0.0f, 0.0f));
        Act(PB::kActIntroEnd, 0, mpCutscene->GetHandle());
        PB& boss = *static_cast<PB*>(Instance(mpBoss)->GetLogic());
        ActMulti(PB::kActHeadLimits, 0);
        return boss;
    }

    // The hero's place at time t on its circle.
    static BXVector3 HeroPlace(float t)
    {
        const float angle = 2.0f * kPi * t / kHeroLap;
        return BXVector3(kHeroRadius * std::cos(angle), 0.0f, kHeroRadius * std::sin(angle));
    }

    // One frame: the boss's logic and its update after animation, then the
    // physics step with the boss's callbacks inside it.
    void Frame(float t)
    {
        HeroAt(HeroPlace(t));
        ProtoBossFixture::Frame(mpBoss, kDt);
        Flush();
        mPhysics->Update(kDt);
        mBody->Follow();
    }

    // The largest gap of a grounded foot's IK end from its foothold, and,
    // for the legs in steppedMask, of the foothold from the floor.
    static float WorstGroundedFoot(PhysicRobot& robot, uint32_t steppedMask)
    {
        float worst = 0.0f;
        for (uint32_t i = 0; i < robot.GetLegCount(); ++i) {
            const PhysicRobotLeg& leg = robot.GetLeg(i);
            if ((robot.GetGroundedMask() & (1u << i)) == 0 || !leg.GetContact().HasGround())
                continue;
            const BXVector3 end = leg.GetIK().GetEnd();
            worst = std::fmax(worst, (end - leg.GetFoot()).Length());
            if ((steppedMask & (1u << i)) != 0)
                worst = std::fmax(worst, std::fabs(end.y));
        }
        return worst;
    }

    std::unique_ptr<PSPhysicMgr> mPhysics;
    PSRaycastMgrBC mRays;
    PSRaycastMgrBC* mpPreviousRays = nullptr;
    GLAPIPhysic mRealPhysicFamily;
    APIPhysic mRealPhysic{};
    std::unique_ptr<PSCollisionMap> mFloor;
    std::unique_ptr<PSWorldSolid> mBody;
    std::unique_ptr<FakeHeightMaps> mMaps;
    HeightMapHelper mTerrain;
};

} // namespace

TEST_F(ProtoBossWalkSceneTest, TheRigidBodyCallsTheBossBackInsideTheStep)
{
    PB& boss = WalkingBoss();
    PhysicRobot& robot = boss.GetRobot();
    Frame(kDt);
    // Phase 1 walks in physics mode: the robot's gravity and mass on the engine's body.
    EXPECT_EQ(robot.GetMode(), PhysicRobot::MODE_PHYSICS);
    EXPECT_FLOAT_EQ(gpAPIPhysic->GetMass(mpBoss->GetHandle(), nullptr), kWalkingMass);
    PSPhysicParams params{};
    gpAPIPhysic->GetPhysicParams(mpBoss->GetHandle(), nullptr, params);
    EXPECT_FLOAT_EQ(params.gravity.y, kWalkingGravity);
    for (int frame = 2; frame <= kStandFrames; ++frame)
        Frame(static_cast<float>(frame) * kDt);
    // The body has no floor collision: only the forces the robot applies
    // inside each step hold it at its standing height over the feet.
    const BUVector3 body = mBody->Position();
    const float bone = mBones[0].mLocal.GetTranslation().y;
    EXPECT_GE(body.y, kCentreOfMassHeight - (1.0f - kLowestStance) * bone);
    EXPECT_LE(body.y, kCentreOfMassHeight + kStandHeightSlack);
    EXPECT_NE(robot.GetGroundedMask(), 0u);
    EXPECT_GT(BXVector3(body.x - kStartX, 0.0f, body.z).Length(), 1.0f);
}

TEST_F(ProtoBossWalkSceneTest, OneMinuteWalkOnItsLegs)
{
    PB& boss = WalkingBoss();
    PhysicRobot& robot = boss.GetRobot();
    std::string trace;
    float worstFoot = 0.0f;
    int landings = 0;
    // The first update plants every foot where the animation left it; only
    // later landings are steps.
    uint32_t grounded = (1u << robot.GetLegCount()) - 1u;
    uint32_t stepped = 0;
    for (int frame = 1; frame <= kWalkFrames; ++frame) {
        Frame(static_cast<float>(frame) * kDt);
        const uint32_t now = robot.GetGroundedMask();
        landings += __builtin_popcount(now & ~grounded);
        stepped |= now & ~grounded;
        grounded = now;
        worstFoot = std::fmax(worstFoot, WorstGroundedFoot(robot, stepped));
        if (frame % kTraceEvery != 0)
            continue;
        const BXMatrix4& input = boss.GetInputFrame();
        const BXVector3 goal = input.GetTranslation();
        const BXVector3 facing = input.GetRow(2);
        const BUVector3 body = mBody->Position();
        char line[160];
        std::snprintf(line, sizeof(line), "%2ds input (%.1f, %.1f) facing %4.0f body (%.1f, %.1f, %.1f) neck %5.1f\n",
                      frame / 30, goal.x, goal.z, std::atan2(facing.x, facing.z) / kDeg, body.x, body.y, body.z,
                      boss.GetYaw() / kDeg);
        trace += line;
    }
    EXPECT_LE(worstFoot, kFootTolerance);
    EXPECT_GT(landings, kMinLandings);
    // The goal runs 40 degrees ahead on the circle of 60 round the home,
    // turned to within 60 degrees of the hero; the body follows inside the
    // circle at its standing height, and the neck turns half way toward the
    // hero, who stays at the edge of that cone once the walk has settled.
    EXPECT_EQ(trace, " 2s input (28.9, 52.6) facing   18 body (13.1, 19.7, 5.2) neck  22.9\n"
                     " 4s input (10.5, 59.1) facing   -0 body (13.9, 18.5, 11.7) neck  29.6\n"
                     " 6s input (-6.0, 59.7) facing  -19 body (12.3, 18.2, 18.2) neck  29.4\n"
                     " 8s input (-20.2, 56.5) facing  -41 body (8.7, 17.5, 23.8) neck  23.2\n"
                     "10s input (-32.1, 50.7) facing  -58 body (3.6, 18.2, 28.1) neck  -2.6\n"
                     "12s input (-41.9, 43.0) facing  -73 body (-2.4, 18.2, 30.9) neck -18.0\n"
                     "14s input (-49.4, 34.1) facing  -87 body (-8.9, 18.9, 32.0) neck -22.4\n"
                     "16s input (-54.8, 24.3) facing -100 body (-15.6, 18.9, 31.6) neck -24.0\n"
                     "18s input (-58.3, 14.2) facing -113 body (-21.9, 17.5, 29.7) neck -24.7\n"
                     "20s input (-59.9, 3.9) facing -125 body (-27.8, 18.4, 26.4) neck -25.3\n"
                     "22s input (-59.7, -6.1) facing -136 body (-32.8, 17.7, 22.1) neck -25.9\n"
                     "24s input (-57.9, -15.8) facing -147 body (-36.9, 18.2, 16.9) neck -26.6\n"
                     "26s input (-54.6, -24.9) facing -158 body (-40.0, 18.9, 11.0) neck -27.5\n"
                     "28s input (-50.0, -33.2) facing -168 body (-42.0, 18.5, 4.6) neck -28.5\n"
                     "30s input (-44.2, -40.6) facing -178 body (-42.8, 18.8, -2.0) neck -29.7\n"
                     "32s input (-37.5, -46.9) facing  171 body (-42.5, 18.5, -8.7) neck -30.3\n"
                     "34s input (-29.9, -52.0) facing  159 body (-41.1, 18.2, -15.2) neck -30.3\n"
                     "36s input (-21.7, -55.9) facing  147 body (-38.6, 18.2, -21.4) neck -30.3\n"
                     "38s input (-13.1, -58.6) facing  134 body (-35.3, 18.9, -27.1) neck -30.3\n"
                     "40s input (-4.2, -59.9) facing  122 body (-31.0, 18.2, -32.2) neck -30.3\n"
                     "42s input (4.7, -59.8) facing  110 body (-26.0, 18.9, -36.6) neck -30.3\n"
                     "44s input (13.5, -58.5) facing   98 body (-20.4, 18.2, -40.2) neck -30.3\n"
                     "46s input (21.9, -55.9) facing   86 body (-14.3, 18.9, -43.0) neck -30.3\n"
                     "48s input (29.8, -52.1) facing   73 body (-7.9, 18.7, -44.7) neck -30.3\n"
                     "50s input (37.1, -47.1) facing   61 body (-1.3, 18.7, -45.5) neck -30.3\n"
                     "52s input (43.6, -41.2) facing   49 body (5.4, 17.5, -45.3) neck -30.3\n"
                     "54s input (49.1, -34.4) facing   37 body (11.9, 18.4, -44.1) neck -30.3\n"
                     "56s input (53.6, -26.9) facing   25 body (18.2, 18.2, -42.0) neck -30.3\n"
                     "58s input (57.0, -18.9) facing   13 body (24.1, 18.3, -38.9) neck -30.3\n"
                     "60s input (59.1, -10.4) facing    1 body (29.6, 17.5, -35.1) neck -30.3\n");
}

} // namespace ProtoBossWalkSceneTest_cpp
