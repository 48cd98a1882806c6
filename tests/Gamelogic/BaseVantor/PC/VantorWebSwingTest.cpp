// The outdoor web swing: its start refusals, the anchor it places over a box
// city (altitude levels, corridor, roof, arc), the bounded altitude search,
// the contacts of a swing step, steering and lean, and the impulses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"
#include "VantorTraversalFixture.h"

namespace {

class VantorWebSwingTest : public VantorTraversalFixture {
protected:
    static constexpr uint32_t kInputWebSwing = 54;
    static constexpr uint32_t kPendulumName = 0x5E0D0001;
    static constexpr uint32_t kAltitudeName = 0x5E0D0002;
    static constexpr uint32_t kAngleName = 0x5E0D0003;
    static constexpr uint32_t kArgsSize = 0x30;
    static constexpr uint32_t kPendulumSize = 0x20;
    static constexpr uint32_t kAngleSize = 0x14;
    static constexpr uint32_t kLevelsStart = 0x10;
    static constexpr float kfRope = 30.0f;
    static constexpr float kfReleaseAngle = 45.0f;
    static constexpr float kfSwingOutFallSpeed = 20.0f;
    static constexpr float kfPushForce = 12.0f;
    static constexpr float kfSteerForce = 40.0f;
    static constexpr float kfMaxSwingSpeed = 50.0f;
    static constexpr float kfTolerance = 1e-3f;

    static VantorWebSwingTest* Self() { return static_cast<VantorWebSwingTest*>(Current()); }

    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        gpAPIInput->GetInput = [](uint32_t index, uint32_t) -> float {
            VantorWebSwingTest* test = Self();
            if (index == kInputWebSwing)
                return test->mfSwingButton;
            return index == kInputMoveX ? test->mafStick[0] : index == kInputMoveY ? test->mafStick[1] : 0.0f;
        };
        gpAPIPhysic->TestArcCircleCollision_Deprecated = [](const TestArcCircleCollisionInputData& in, float&,
                                                            BUVector3& point) {
            Self()->mArcs.push_back(in);
            if (!Self()->mbArcHit)
                return false;
            point = Self()->mArcPoint;
            return true;
        };
        gpAPIPhysic->ManifoldGetNbContactPoints = [](void*) -> unsigned int {
            return static_cast<unsigned int>(Self()->mContacts.size());
        };
        gpAPIPhysic->ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            ++Self()->muiContactCopies;
            std::memcpy(out, Self()->mContacts.data(), Self()->mContacts.size() * sizeof(PSContactPoint_Info));
        };
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        GiveBlocks({0.0f, 20.0f, 40.0f}, 0.5f);
        Swing().InitAnimHandle();
        mHero.Run(&Swing());
    }

    VantorWebSwing& Swing() { return mHero->GetWebSwing(); }

    // The swing's four blocks, the altitude levels given.
    void GiveBlocks(const std::vector<float>& levels, float levelDropFraction, float rope = kfRope)
    {
        std::vector<uint8_t>& args = mWorld.AddBlock(VantorWebSwing::kArgsName, kArgsSize);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgSwingPushForce, kfPushForce);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgSwingSteerForce, kfSteerForce);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgPendulumParamsId, kPendulumName);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgAltitudeParamsId, kAltitudeName);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgLevelDropFraction, levelDropFraction);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgAngleParamsId, kAngleName);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgFallGravity, 30.0f);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgSwingOutAirControlId, 0xFFFFFFFFu);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgSwingOutGravityTime, 0.5f);
        std::vector<uint8_t>& pendulum = mWorld.AddBlock(kPendulumName, kPendulumSize);
        FakeHeroWorld::Set<float>(pendulum, VantorWebSwing::kPendulumRopeLength, rope);
        FakeHeroWorld::Set<float>(pendulum, VantorWebSwing::kPendulumGravity, 30.0f);
        FakeHeroWorld::Set<float>(pendulum, VantorWebSwing::kPendulumMaxSwingSpeed, kfMaxSwingSpeed);
        std::vector<uint8_t>& altitude =
            mWorld.AddBlock(kAltitudeName, kLevelsStart + static_cast<uint32_t>(levels.size() * sizeof(float)));
        FakeHeroWorld::Set<uint16_t>(altitude, VantorWebSwing::kAltitudeLevels, kLevelsStart - 0x0C);
        FakeHeroWorld::Set<uint16_t>(altitude, VantorWebSwing::kAltitudeLevels + 2,
                                     static_cast<uint16_t>(levels.size()));
        for (size_t i = 0; i < levels.size(); ++i)
            FakeHeroWorld::Set<float>(altitude, kLevelsStart + static_cast<uint32_t>(i * sizeof(float)), levels[i]);
        std::vector<uint8_t>& angle = mWorld.AddBlock(kAngleName, kAngleSize);
        FakeHeroWorld::Set<float>(angle, VantorWebSwing::kAngleReleaseAngle, kfReleaseAngle);
        FakeHeroWorld::Set<float>(angle, VantorWebSwing::kAngleSwingOutFallSpeed, kfSwingOutFallSpeed);
        Swing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
    }

    VantorWebSwing::SwingPointDeterminationData At(float y, float vy)
    {
        VantorWebSwing::SwingPointDeterminationData det;
        det.position = BXVector3(0.0f, y, 0.0f);
        det.velocity = BXVector3(0.0f, vy, 0.0f);
        return det;
    }

    static PSContactPoint_Info Contact(const BXVector3& normal, bool world, float localX = 1.0f)
    {
        PSContactPoint_Info contact{};
        contact.normal = normal;
        contact.localPointA = BXVector3(localX, 0.0f, 0.0f);
        contact.environment = world ? 7u : PSCollisionMap::kNoEnvironment;
        return contact;
    }
    void Step()
    {
        PSRedirector_Update_MsgData update;
        Swing().HandlePhysicUpdate(&update);
    }
    float Gravity() const { return BXVector3(mWorld.mParams.gravity).y; }

    float mfSwingButton = 1.0f;
    bool mbArcHit = false;
    BUVector3 mArcPoint{0.0f, 0.0f, 0.0f};
    std::vector<TestArcCircleCollisionInputData> mArcs;
    std::vector<PSContactPoint_Info> mContacts;
    uint32_t muiContactCopies = 0;
};

// Levels {0, 20, 40} with a drop fraction of 0.5.
TEST_F(VantorWebSwingTest, TargetAltitudeFollowsTheLevels)
{
    struct Case {
        float rope;
        float y;
        float vy;
        float altitude;
    };
    const Case cases[] = {
        {30.0f, 26.0f, -10.0f, 0.0f},  // 30 % up from 20: the level below it
        {30.0f, 35.0f, -10.0f, 20.0f}, // 75 % up: its own level
        {10.0f, 26.0f, -10.0f, 20.0f}, // dropped to 0, more than a rope above it: back up
        {10.0f, -5.0f, -21.0f, -10.0f}, // below the lowest: half a rope under him at 21
        {10.0f, 55.0f, -40.0f, 45.0f},  // above the highest + L: a rope under him at 40
        {10.0f, 41.0f, -1.0f, 40.0f},   // on the top level
    };
    for (const Case& c : cases) {
        GiveBlocks({0.0f, 20.0f, 40.0f}, 0.5f, c.rope);
        VantorWebSwing::SwingPointData pt;
        EXPECT_NEAR(Swing().GetTargetAltitude(pt, At(c.y, c.vy)), c.altitude, kfTolerance) << c.rope << " " << c.y;
    }
}

TEST_F(VantorWebSwingTest, EmptyOrBrokenLevelArraysGiveTheFallSpeedAltitude)
{
    GiveBlocks({}, 0.5f, 10.0f);
    VantorWebSwing::SwingPointData pt;
    EXPECT_NEAR(Swing().GetTargetAltitude(pt, At(26.0f, -21.0f)), 21.0f, kfTolerance);
    // A count that runs past the block.
    FakeHeroWorld::Set<uint16_t>(mWorld.mBlocks[kAltitudeName], VantorWebSwing::kAltitudeLevels + 2, 400);
    Swing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
    EXPECT_NEAR(Swing().GetTargetAltitude(pt, At(26.0f, -21.0f)), 21.0f, kfTolerance);
    // With no level the swing still starts, on that altitude; the swing
    // first raises a speed below 40 to 40.
    PlaceHero(BXVector3(0.0f, 26.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -21.0f, 0.0f);
    EXPECT_TRUE(Swing().ComputeSwingParams(true));
    EXPECT_NEAR(Swing().GetSwingFloor(), 16.0f, kfTolerance);
}

TEST_F(VantorWebSwingTest, HeroOneRopeAboveTheAltitudeHangsOneRopeAheadAtHisHeight)
{
    GiveBlocks({0.0f}, 0.5f);
    PlaceHero(BXVector3(0.0f, kfRope, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
    Swing().SetRefAltitude(0.0f);
    ASSERT_TRUE(Swing().ComputeSwingParams(false));
    const BXVector3 anchor = Swing().GetSwingHelper().GetAnchor();
    EXPECT_NEAR(anchor.x, 0.0f, kfTolerance);
    EXPECT_NEAR(anchor.y, kfRope + 0.2f, kfTolerance);
    EXPECT_NEAR(anchor.z, kfRope, kfTolerance);
    EXPECT_NEAR(Swing().GetSwingFloor(), 0.0f, kfTolerance);
    EXPECT_NEAR(Swing().GetSwingHelper().mfTargetLength, kfRope, kfTolerance);
    // The arc test runs from the hero to the arc's end past the bottom.
    ASSERT_EQ(mArcs.size(), 1u);
    EXPECT_EQ(mArcs[0].envMask, 0x21u);
    EXPECT_EQ(mArcs[0].objectMask, 0x2000000u);
    EXPECT_NEAR(mArcs[0].normalYLow, -0.3f, kfTolerance);
    EXPECT_NEAR(mArcs[0].normalYHigh, 0.3f, kfTolerance);
    EXPECT_NEAR(mArcs[0].radius, kfRope, kfTolerance);
    EXPECT_NEAR(BXVector3(mArcs[0].pointB).z, 2.0f * kfRope, kfTolerance);
}

// A box city: a wall ahead, a roof under the hero, an obstacle on the arc.
TEST_F(VantorWebSwingTest, ProbesMoveTheAnchorAndLiftTheFloor)
{
    GiveBlocks({0.0f}, 0.5f);
    const BXVector3 forward(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        bool wall;
        bool roof;
        bool arc;
        float anchorY;
        float anchorZ;
        float floor;
    };
    const float arcAnchorY = 10.25f + kfRope + 0.2f;
    const float arcAnchorZ = std::sqrt(kfRope * kfRope - 10.25f * 10.25f);
    const Case cases[] = {
        {"open", false, false, false, kfRope + 0.2f, kfRope, 0.0f},
        {"wall", true, false, false, kfRope + 0.2f, 20.0f, 0.0f},
        {"roof", false, true, false, kfRope + 0.2f, kfRope, 25.25f},
        {"arc", false, false, true, arcAnchorY, arcAnchorZ, 10.25f},
    };
    for (const Case& c : cases) {
        mBoxes.clear();
        mArcs.clear();
        PlaceHero(BXVector3(0.0f, kfRope, 0.0f), forward);
        if (c.wall)
            AddBox(Ahead(forward, 20.0f, 22.0f, 5.0f, 0.0f, 60.0f));
        if (c.roof)
            AddBox(Ahead(forward, -5.0f, 5.0f, 5.0f, 0.0f, 25.0f));
        mbArcHit = c.arc;
        mArcPoint = BUVector3(0.0f, 10.0f, 20.0f);
        mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
        Swing().SetRefAltitude(0.0f);
        ASSERT_TRUE(Swing().ComputeSwingParams(false)) << c.name;
        const BXVector3 anchor = Swing().GetSwingHelper().GetAnchor();
        EXPECT_NEAR(anchor.y, c.anchorY, kfTolerance) << c.name;
        EXPECT_NEAR(anchor.z, c.anchorZ, kfTolerance) << c.name;
        EXPECT_NEAR(Swing().GetSwingFloor(), c.floor, kfTolerance) << c.name;
    }
}

// Levels {0, 20, 100}, L = 10: the rules give 20, one and a half ropes
// below a hero at 35, and the bottom check would choose 20 again forever.
TEST_F(VantorWebSwingTest, AltitudeSearchInAWideLevelGapIsBounded)
{
    GiveBlocks({0.0f, 20.0f, 100.0f}, 0.5f, 10.0f);
    PlaceHero(BXVector3(0.0f, 35.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -40.0f, 0.0f);
    ASSERT_TRUE(Swing().ComputeSwingParams(true));
    // The fall-speed altitude: a rope under a hero falling at 40.
    EXPECT_NEAR(Swing().GetSwingFloor(), 25.0f, kfTolerance);
    EXPECT_NEAR(Swing().GetRefAltitude(), 25.0f, kfTolerance);
}

TEST_F(VantorWebSwingTest, StartRefusals)
{
    struct Case {
        const char* name;
        float vy;
        uint32_t context;
        float button;
        bool swing;
        bool fromGround;
    };
    const Case cases[] = {
        {"falling", -10.0f, 0, 1.0f, true, true},
        {"barely falling", -0.25f, 0, 1.0f, true, true},
        {"rising", 0.0f, 0, 1.0f, false, true},
        {"context 1", -10.0f, 1, 1.0f, false, false},
        {"button off", -10.0f, 0, 0.05f, false, false},
    };
    for (const Case& c : cases) {
        PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        mWorld.mVelocity = BUVector3(0.0f, c.vy, 0.0f);
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        mfSwingButton = c.button;
        FakeHero::SetState(Swing(), VantorWebSwing::STATE_WEBSWINGOUT);
        Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
        EXPECT_EQ(Swing().CheckWebSwing(0.016f), c.swing) << c.name;
        EXPECT_EQ(Swing().GetNextState(0), c.swing ? VantorWebSwing::STATE_WEBSWINGIN : VantorWebSwing::kNoState)
            << c.name;
        Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
        EXPECT_EQ(Swing().CheckWebSwingFromGround(0.016f), c.fromGround) << c.name;
    }
}

TEST_F(VantorWebSwingTest, FromAnotherModuleTheSwingIsRequestedWithItsState)
{
    mHero.Run(&mHero->GetFall());
    PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
    ASSERT_TRUE(Swing().CheckWebSwing(0.016f));
    EXPECT_EQ(mHero.NextMain(), &Swing());
    EXPECT_EQ(Swing().GetRequestedState(), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWINGIN));
}

// A package without the swing's blocks: no swing, no crash.
TEST_F(VantorWebSwingTest, MissingBlocksRefuseEverySwing)
{
    for (uint32_t missing : {VantorWebSwing::kArgsName, kPendulumName, kAltitudeName, kAngleName}) {
        GiveBlocks({0.0f, 20.0f}, 0.5f);
        mWorld.mBlocks.erase(missing);
        Swing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
        PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
        EXPECT_FALSE(Swing().HasParams()) << std::hex << missing;
        EXPECT_FALSE(Swing().CheckWebSwing(0.016f)) << std::hex << missing;
        EXPECT_FALSE(Swing().CheckWebSwingFromGround(0.016f)) << std::hex << missing;
        EXPECT_FALSE(Swing().TryWebSwing(true, VantorWebSwing::STATE_WEBSWINGIN)) << std::hex << missing;
    }
}

TEST_F(VantorWebSwingTest, ContactsBounceSlideOrLeaveTheHeroToTheWallRun)
{
    struct Case {
        const char* name;
        PSContactPoint_Info contact;
        BXVector3 velocity;
        uint32_t nextState;
        uint32_t wallRunChecks;
        bool slides;
    };
    const float graze = 0.4f;
    const float steep = 0.6f;
    const BXVector3 wall(-1.0f, 0.0f, 0.0f);
    const Case cases[] = {
        // A roof beats the wall run and the slide.
        {"roof", Contact(BXVector3(0.0f, 0.61f, 0.79f), true), BXVector3(0.0f, 0.0f, 20.0f),
         VantorWebSwing::STATE_REBOUND, 0, false},
        {"graze", Contact(wall, true), BXVector3(graze, 0.0f, std::sqrt(1.0f - graze * graze)) * 20.0f,
         VantorWebSwing::kNoState, 1, true},
        {"steep", Contact(wall, true), BXVector3(steep, 0.0f, std::sqrt(1.0f - steep * steep)) * 20.0f,
         VantorWebSwing::kNoState, 1, false},
        {"object", Contact(wall, false), BXVector3(graze, 0.0f, std::sqrt(1.0f - graze * graze)) * 20.0f,
         VantorWebSwing::kNoState, 1, false},
    };
    for (const Case& c : cases) {
        FakeHero::SetState(Swing(), VantorWebSwing::STATE_WEBSWING);
        Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
        const uint32_t checksBefore = mHero->GetWallRun().GetCheckCalls();
        mContacts = {c.contact};
        mWorld.mVelocity = c.velocity;
        mWorld.mMessages.clear();
        Step();
        EXPECT_EQ(Swing().GetNextState(0), c.nextState) << c.name;
        EXPECT_EQ(mHero->GetWallRun().GetCheckCalls() - checksBefore, c.wallRunChecks) << c.name;
        const BXVector3 v = mWorld.mVelocity;
        EXPECT_NEAR(v.Length(), 20.0f, kfTolerance) << c.name;
        EXPECT_EQ((v - c.velocity).Length() > kfTolerance, c.slides) << c.name;
        if (c.slides) {
            EXPECT_NEAR(v * BXVector3(wall), 0.0f, kfTolerance) << c.name;
        }
        EXPECT_EQ(mWorld.Of(VantorWebSwing::kMsgWallSlideSide).size(), c.slides ? 1u : 0u) << c.name;
    }
}

TEST_F(VantorWebSwingTest, AManifoldWithTooManyPointsIsRefusedWithoutACopy)
{
    FakeHero::SetState(Swing(), VantorWebSwing::STATE_WEBSWING);
    mContacts.assign(PSRedirector_Update_MsgData::kPointCount + 1, Contact(BXVector3(0.0f, 1.0f, 0.0f), true));
    Step();
    EXPECT_EQ(muiContactCopies, 0u);
    EXPECT_EQ(Swing().GetNoContactTime(), 0.0f);
    mContacts.resize(PSRedirector_Update_MsgData::kPointCount);
    Step();
    EXPECT_EQ(muiContactCopies, 1u);
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_REBOUND));
}

TEST_F(VantorWebSwingTest, SwingOutImpulseAtTheFastExitBoundary)
{
    struct Case {
        float vy;
        float outVy;
        float gravity;
    };
    const Case cases[] = {{35.0f, 63.0f, -78.0f}, {34.9f, 14.0f, -23.0f}, {-5.0f, 14.0f, -23.0f}};
    for (const Case& c : cases) {
        mWorld.mVelocity = BUVector3(3.0f, c.vy, 4.0f);
        Swing().ApplySwingOutImpulse();
        const BXVector3 v = mWorld.mVelocity;
        EXPECT_NEAR(v.y, c.outVy, kfTolerance) << c.vy;
        EXPECT_NEAR(v.x, 3.0f, kfTolerance) << c.vy;
        EXPECT_NEAR(v.z, 4.0f, kfTolerance) << c.vy;
        EXPECT_NEAR(Gravity(), c.gravity, kfTolerance) << c.vy;
    }
}

// The rebound lifts the hero 25 and brings him down at 15 when the
// follow-up ends; an event on the last frame still gives a finite impulse.
TEST_F(VantorWebSwingTest, ReboundImpulseRisesTwentyFive)
{
    for (float duration : {0.6f, 0.0f}) {
        mWorld.mfAnimDuration = duration;
        mWorld.mPlaying[WebSwingAnimHelper::kBlenderSwing] = Swing().GetAnim(VantorWebSwing::ANIM_REBOUND);
        Swing().ApplyReboundImpulse();
        const BXVector3 v = mWorld.mVelocity;
        const float a = Gravity();
        ASSERT_TRUE(std::isfinite(v.y) && std::isfinite(a)) << duration;
        const float time = std::max(2.0f * duration, 1.0f / 60.0f);
        EXPECT_NEAR(v.y * time + 0.5f * a * time * time, 25.0f, 1e-2f) << duration;
        EXPECT_NEAR(v.y + a * time, -15.0f, 1e-2f) << duration;
        EXPECT_NEAR(v.z, 55.0f, kfTolerance) << duration;
    }
}

TEST_F(VantorWebSwingTest, LeapFromTheGroundRisesEight)
{
    for (float duration : {0.5f, 0.0f}) {
        mWorld.mfAnimDuration = duration;
        mWorld.mParams.gravity = BUVector3(0.0f, -36.0f, 0.0f);
        Swing().ApplySwingFromGroundImpulse();
        const BXVector3 v = mWorld.mVelocity;
        ASSERT_TRUE(std::isfinite(v.y)) << duration;
        const float time = std::max(duration, 1.0f / 60.0f);
        EXPECT_NEAR(v.y * time - 0.5f * 36.0f * time * time, 8.0f, 1e-3f) << duration;
        EXPECT_NEAR(v.z, 30.0f, kfTolerance) << duration;
    }
}

TEST_F(VantorWebSwingTest, SteeringLeansAndPushes)
{
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    const ResourceHandle leanA = Swing().GetAnim(VantorWebSwing::ANIM_LEAN_A);
    const ResourceHandle leanB = Swing().GetAnim(VantorWebSwing::ANIM_LEAN_B);
    struct Case {
        float stickX;
        float stickY;
        ResourceHandle lean;
    };
    const Case cases[] = {
        {0.0f, 0.0f, kNoResourceHandle}, {0.3f, 0.9f, kNoResourceHandle}, {1.0f, 0.0f, leanB},
        {1.0f, 0.0f, leanB},             {-1.0f, 0.0f, leanA},
    };
    for (const Case& c : cases) {
        SetStick(c.stickX, c.stickY);
        mWorld.mPlays.clear();
        const ResourceHandle before = mWorld.mPlaying[VantorWebSwing::kBlenderOverlay];
        Swing().CalculateSwingForces(0.1f, mHeroPos, frame, BXVector3(0.0f, 0.0f, 10.0f));
        uint32_t overlayPlays = 0;
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            overlayPlays += play.cue == VantorWebSwing::kBlenderOverlay ? 1u : 0u;
        const bool leaning = c.lean != kNoResourceHandle;
        EXPECT_EQ(overlayPlays, leaning && before != c.lean ? 1u : 0u) << c.stickX;
        if (leaning) {
            EXPECT_EQ(mWorld.mPlaying[VantorWebSwing::kBlenderOverlay], c.lean) << c.stickX;
        }
    }
    // No stick: the push drives the swing forward along the rope frame.
    SetStick(0.0f, 0.0f);
    Swing().CalculateSwingForces(0.1f, mHeroPos, frame, BXVector3(0.0f, 0.0f, 10.0f));
    const BXVector3 force = Swing().GetSwingHelper().mvExtraAcceleration;
    EXPECT_NEAR(force.z, kfPushForce, kfTolerance);
}

} // namespace
