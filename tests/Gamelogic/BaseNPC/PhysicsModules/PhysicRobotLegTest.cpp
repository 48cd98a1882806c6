// Rules of a robot leg on the six-legged fixture robot: when a planted foot
// lifts for comfort, the landing flex, designated footholds and limp legs.
#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPILogic.h"

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLeg.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "PhysicRobotFixture.h"

namespace PhysicRobotLegTest_cpp {

using namespace physicrobotfixture;

namespace {

// The collision flag of the level's walkable ground.
constexpr uint32_t kWalkableGround = 0x1;
// The sender of leg 0's actions.
constexpr GameObjHandle kLegActions = 0x00440030u;

// A one-action list built in memory: the list, its action aimed at the
// sender, and the action's own record, whose type tells the lists apart.
struct OneActionList {
    // Offsets, not pointers, tie the parts together. This one counts from mList, which sits at the
    // start of the struct, so mList must stay the first member.
    GLArgBlockArray<GLActionArgs> mList{offsetof(OneActionList, mAction), 1};
    // The record's offset counts from the mAction field that holds it, hence the subtraction of
    // that field's own position.
    GLActionArgs mAction{{sizeof(GLActionArgs), 0, 1},
                         GLActionArgs::kTargetSelf,
                         {offsetof(OneActionList, mRecord) - offsetof(OneActionList, mAction.mAction)}};
    // A bare header without arguments; SetUp writes the kind into its muiTypeId.
    BaseArgs mRecord{BaseArgs::kHeaderSize, 0, 1};
};

// Written to muiTypeId in SetUp and read back by Record.
enum ActionKind_e : uint32_t { ACTIONS_LANDING = 1, ACTIONS_NEAR_HERO, ACTIONS_LIFT_OFF };

// Leg 0's hip stands right over the world origin; leg 0 fires its landing,
// near-hero and lift-off lists, which are recorded by kind.
class PhysicRobotLegTest : public SixLeggedRobotFixture {
protected:
    // The lists, spTest and the logic table are ready before the base SetUp, which calls
    // PrepareLegData and sets up the legs.
    void SetUp() override
    {
        mLanding.mRecord.muiTypeId = ACTIONS_LANDING;
        mNearHero.mRecord.muiTypeId = ACTIONS_NEAR_HERO;
        mLiftOff.mRecord.muiTypeId = ACTIONS_LIFT_OFF;
        spTest = this;
        mSavedLogic = gpAPILogic;
        mLogic = APILogic{};
        mLogic.FillNotInit();
        mLogic.IsInConstructor = [] { return false; };
        mLogic.IsInitializing = [] { return false; };
        // Sent and posted messages are both recorded at the call, so mFired keeps the order in
        // which the robot issued them.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            Record(target, id, data);
            return 0;
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t,
                                EngineStates_e) { Record(target, id, data); };
        gpAPILogic = &mLogic;
        SixLeggedRobotFixture::SetUp();
    }

    void TearDown() override
    {
        // The base destroys the robot, so it runs while the logic table and spTest are still
        // valid.
        SixLeggedRobotFixture::TearDown();
        gpAPILogic = mSavedLogic;
        spTest = nullptr;
    }

    // Leg 0's hip lies at (-4, 0, -6) from the body bone, so this start puts it at (0, 17, 0).
    BXVector3 StartPosition() const override { return BXVector3(4.0f, 7.0f, 6.0f); }

    void PrepareLegData(std::vector<PhysicRobotLegData>& data) override
    {
        // Leg 0 alone gets lists. They are members of the test and so outlive the robot that
        // TearDown destroys.
        data[0].mhActionObject = kLegActions;
        data[0].mpLandingActions = &mLanding.mList;
        data[0].mpNearHeroLandingActions = &mNearHero.mList;
        data[0].mpLiftOffActions = &mLiftOff.mList;
    }

    static void Record(GameObjHandle target, uint32_t id, const void* data)
    {
        // The message id is tested before the cast below, since only an action message is taken to
        // carry an ActionContext.
        if (id != TriggerUtil::kMsgDoAction || target != kLegActions || data == nullptr)
            return;
        spTest->mFired.push_back(static_cast<const ActionContext*>(data)->mpAction->muiTypeId);
    }

    // A hip frame from which the leg's foot lies straight ahead, in the
    // middle of its reach.
    static BXMatrix4 HipInReach(const PhysicRobotLeg& leg)
    {
        const PhysicRobotLegReach& reach = leg.GetReach();
        BXMatrix4 hip = BXMatrix4::sIdentity;
        // With a reach of 2 to 10 the hip would stand 2 + 0.5 * 8 = 6 behind the foot.
        hip.SetTranslation(leg.GetFoot() - BXVector3::sUnitZ * (reach.mfMinReach + 0.5f * reach.mfRange));
        return hip;
    }

    OneActionList mLanding;
    OneActionList mNearHero;
    OneActionList mLiftOff;
    std::vector<uint32_t> mFired;
    APILogic mLogic{};
    APILogic* mSavedLogic = nullptr;
    // Static because the logic table's lambdas capture nothing and reach the test through Record.
    static inline PhysicRobotLegTest* spTest = nullptr;

    // A hip frame from which the leg's foot lies straight ahead, near the
    // end of its reach.
    static BXMatrix4 HipNearReachLimit(const PhysicRobotLeg& leg)
    {
        const PhysicRobotLegReach& reach = leg.GetReach();
        BXMatrix4 hip = BXMatrix4::sIdentity;
        // At 95 % of the range: a reach of 2 to 10 would put the hip 10 - 0.05 * 8 = 9.6 behind
        // the foot.
        hip.SetTranslation(leg.GetFoot() - BXVector3::sUnitZ * (reach.mfMaxReach - 0.05f * reach.mfRange));
        return hip;
    }
};

} // namespace

// Each of the first three cases breaks one condition and must keep the foot down; the last meets
// them all, with the standing time exactly on the 2-second limit.
TEST_F(PhysicRobotLegTest, ComfortLiftWaitsForTimeSupportAndNeighbours)
{
    struct Case {
        const char* mName;
        float mfStood;
        bool mbOverSupport;
        bool mbNeighbourDown;
        bool mbLifts;
    };
    const std::vector<Case> cases = {
        {"stood 1.9 s", 1.9f, true, true, false},
        {"body off its support", 2.0f, false, true, false},
        {"neighbour up", 2.0f, true, false, false},
        {"stood 2.0 s over the support", 2.0f, true, true, true},
    };
    for (const Case& c : cases) {
        // Leaves physics mode and enters it again, so that each case begins with the same change
        // of mode.
        mpRobot->SetMode(PhysicRobot::MODE_ANIMATION);
        mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
        PhysicRobotLeg& leg = mpRobot->GetLeg(0);
        // Leg 1 is the one neighbour in leg 0's mask; made numb, it no longer counts as planted.
        if (!c.mbNeighbourDown)
            mpRobot->SetLegsMode(1u << 1, PhysicRobotLeg::MODE_NUMB, 0.0f);
        leg.SetContactTime(c.mfStood);
        // Replaces the whole flag word, so no flag from an earlier case remains.
        mpRobot->muiFlags = c.mbOverSupport ? PhysicRobot::kuiFlagOverSupport : 0;
        const BXMatrix4 hip = HipNearReachLimit(leg);
        // Secures the premise: the foot is still reachable, so a lift can only be one for comfort
        // and not a forced one.
        ASSERT_EQ(leg.GetPosStatus(hip, leg.GetFoot()), PhysicRobotLegReach::POS_NEAR_REACH_LIMIT) << c.mName;
        leg.CheckOnGroundStatus(hip, hip);
        EXPECT_EQ((leg.GetFlags() & PhysicRobotLeg::kuiFlagLifting) != 0, c.mbLifts) << c.mName;
        EXPECT_EQ((mpRobot->GetGroundedMask() & 1u) == 0, c.mbLifts) << c.mName;
        EXPECT_EQ(leg.GetPosStatusValue(),
                  c.mbLifts ? PhysicRobotLegReach::POS_LIFTED : PhysicRobotLegReach::POS_NEAR_REACH_LIMIT)
            << c.mName;
        // Puts the neighbour back into the walk for the next case.
        mpRobot->SetLegsMode(1u << 1, PhysicRobotLeg::MODE_PROCEDURAL, 0.0f);
    }
}

TEST_F(PhysicRobotLegTest, LandingActionsNearTheHero)
{
    struct Case {
        float mfHeroDistance;
        std::vector<uint32_t> mFired;
    };
    const std::vector<Case> cases = {
        {24.9f, {ACTIONS_LANDING, ACTIONS_NEAR_HERO}},
        {25.1f, {ACTIONS_LANDING}},
    };
    for (const Case& c : cases) {
        mpRobot->SetMode(PhysicRobot::MODE_ANIMATION);
        mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
        PhysicRobotLeg& leg = mpRobot->GetLeg(0);
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        // (0.6, 0, 0.8) has length 1, so the hero stands exactly the case's distance from the
        // foot, once on each side of 25.
        PlayerData::smHeroPos.SetTranslation(leg.GetFoot() + BXVector3(0.6f, 0.0f, 0.8f) * c.mfHeroDistance);
        // Drops anything the mode changes above may have fired.
        mFired.clear();
        leg.CheckMovingStatus(HipInReach(leg));
        // Compares the order too: the landing list comes before the near-hero list.
        EXPECT_EQ(mFired, c.mFired) << c.mfHeroDistance;
        EXPECT_EQ(mpRobot->GetLastLandedLeg(), 0);
    }
    // A lift fires the lift-off list.
    mFired.clear();
    // No standing time and no support flag rule out a comfort lift, so the lift has to come from
    // the hip being put 100 above the foot, far beyond a leg of 21.
    mpRobot->GetLeg(0).SetContactTime(0.0f);
    mpRobot->muiFlags = 0;
    BXMatrix4 far = BXMatrix4::sIdentity;
    far.SetTranslation(mpRobot->GetLeg(0).GetFoot() + BXVector3(0.0f, 100.0f, 0.0f));
    mpRobot->GetLeg(0).CheckOnGroundStatus(far, far);
    EXPECT_EQ(mFired, std::vector<uint32_t>{ACTIONS_LIFT_OFF});
}

// Third case by the formula: p = 0.5 / 1, so sin(pi / 2) * (1 - 0.5) * 0.5 = 0.25 of the range. A
// duration of 0 must give 0 and not a division by zero, and a foot that has stood longer than the
// duration has no flex left.
TEST_F(PhysicRobotLegTest, LandingFlex)
{
    struct Case {
        float mfDuration;
        float mfRatio;
        float mfTime;
        float mfFlexOfRange;
    };
    // sin(p pi waves) (1 - p) range ratio with p the part of the duration.
    const std::vector<Case> cases = {
        {0.0f, 0.5f, 0.5f, 0.0f},
        {1.0f, 0.0f, 0.5f, 0.0f},
        {1.0f, 0.5f, 0.5f, 0.25f},
        {1.0f, 0.5f, 3.0f, 0.0f},
    };
    PhysicRobotLeg& leg = mpRobot->GetLeg(0);
    for (const Case& c : cases) {
        // Duration, waves, ratio, step time and foot speed limit; one wave is used in each case.
        leg.SetSettings(c.mfDuration, 1.0f, c.mfRatio, 1.0f, 20.0f);
        leg.SetContactTime(c.mfTime);
        EXPECT_NEAR(leg.ComputeFlex(), c.mfFlexOfRange * leg.GetReach().mfRange, 1e-4f);
    }
}

TEST_F(PhysicRobotLegTest, SettingsRecordReachesRobotAndLegs)
{
    // Header, four limits, then flex duration, waves, ratio, step time and
    // foot speed limit.
    struct Settings {
        // The values must follow the header directly, as the record is read by its size from the
        // header on.
        BaseArgs mHeader;
        float mafValues[9];
    } settings{{sizeof(Settings), 0, 1}, {3.0f, 12.0f, 0.5f, 2.0f, 1.0f, 1.0f, 0.5f, 0.8f, 30.0f}};
    mpRobot->UpdateRobotSettings(settings.mHeader);
    EXPECT_EQ(mpRobot->mfTargetSpeedLimit, 3.0f);
    EXPECT_EQ(mpRobot->mfMaxLinearSpeed, 12.0f);
    EXPECT_EQ(mpRobot->mfMaxAngularSpeed, 2.0f);
    // Flex is the visible proof that the leg values arrived: duration 1, one wave and ratio 0.5
    // give 0.25 of the range at 0.5 s.
    for (uint32_t i = 0; i < 6; ++i) {
        PhysicRobotLeg& leg = mpRobot->GetLeg(i);
        leg.SetContactTime(0.5f);
        EXPECT_NEAR(leg.ComputeFlex(), 0.25f * leg.GetReach().mfRange, 1e-4f) << i;
    }
    // A record that ends after two limits changes only those.
    settings.mHeader.muiSize = BaseArgs::kHeaderSize + 2 * sizeof(float);
    settings.mafValues[0] = 4.0f;
    // Lies past the shortened size, so the angular limit has to stay at 2 and not become 9.
    settings.mafValues[3] = 9.0f;
    mpRobot->UpdateRobotSettings(settings.mHeader);
    EXPECT_EQ(mpRobot->mfTargetSpeedLimit, 4.0f);
    EXPECT_EQ(mpRobot->mfMaxAngularSpeed, 2.0f);
    // The contact time is still 0.5 from the loop above, so an unchanged result shows that the leg
    // kept its earlier settings.
    EXPECT_NEAR(mpRobot->GetLeg(0).ComputeFlex(), 0.25f * mpRobot->GetLeg(0).GetReach().mfRange, 1e-4f);
}

TEST_F(PhysicRobotLegTest, OnlyADesignatedFootholdDrawsTheFoot)
{
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    mpRobot->SetInputFrame(mBody.mObject);
    mpRobot->Update(kDt);
    // The origin lies in reach of leg 0, but nobody designated it.
    EXPECT_EQ(mpRobot->GetLeg(0).GetFlags() & PhysicRobotLeg::kuiFlagFootholdReachable, 0);
    // A default vector is the origin, the point right under leg 0's hip. The input frame set above
    // still holds for the second Update.
    mpRobot->GetLeg(0).SetDesignatedFoothold(BXVector3());
    mpRobot->Update(kDt);
    EXPECT_NE(mpRobot->GetLeg(0).GetFlags() & PhysicRobotLeg::kuiFlagFootholdReachable, 0);
}

TEST_F(PhysicRobotLegTest, NumbLegsLeaveTheWalkAndAZeroRatioTarget)
{
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    mpRobot->SetInputFrame(mBody.mObject);
    // 0x3F has bits 0 to 5 set, one for each of the six legs.
    mpRobot->SetLegsMode(0x3F, PhysicRobotLeg::MODE_NUMB, 0.0f);
    for (uint32_t i = 0; i < 6; ++i) {
        const PhysicRobotLeg& leg = mpRobot->GetLeg(i);
        EXPECT_EQ(leg.GetPosStatusValue(), PhysicRobotLegReach::POS_LIFTED) << i;
        EXPECT_EQ(leg.GetFlags() & PhysicRobotLeg::kuiFlagPlanted, 0) << i;
    }
    EXPECT_EQ(mpRobot->GetGroundedMask(), 0u);
    mpRobot->Update(kDt);
    EXPECT_EQ(mpRobot->GetActiveCount(), 0u);
    // No active leg: the body aims at 75 % of the bone's height, not at 0/0.
    const BXVector3 target = mpRobot->GetTargetFrame().GetTranslation();
    EXPECT_TRUE(std::isfinite(target.y));
    // The object stands at 7 and the bone 10 above it, so the target is 7 - 0.25 * 10 = 4.5.
    EXPECT_NEAR(target.y, mBody.mObject.GetTranslation().y - 0.25f * kBoneHeight, 1e-3f);
    EXPECT_TRUE(std::isfinite(mpRobot->GetTargetForce().x));
}

TEST_F(PhysicRobotLegTest, FeetFindTheLevelFloorNotOnlyObjects)
{
    // The floor is the level's collision map: a ray meets it only when it
    // asks for walkable ground.
    mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
        const float from = in.start.y - gBody->mfGround;
        const float to = from + in.rayVector.y;
        // The mask test is the one difference from the fixture's ray. The installed table is
        // mPhysic itself, so the new function serves the robot from here on.
        if ((in.environmentMask & kWalkableGround) == 0 || from < 0.0f || to > 0.0f || from == to)
            return 0;
        out.fraction = from / (from - to);
        out.point = BXVector3(in.start) + BXVector3(in.rayVector) * out.fraction;
        out.normal = BXVector3::sUnitY;
        out.object = PSRayIntersectionOut::kNoObject;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return 1;
    };
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    // The input frame runs ahead on its own, 0.1 a frame or 9 over the 90 frames, and the robot
    // has to walk after it.
    BXMatrix4 input = mBody.mObject;
    uint32_t grounded = mpRobot->GetGroundedMask();
    int landings = 0;
    for (int frame = 0; frame < 90; ++frame) {
        input.SetTranslation(input.GetTranslation() + BXVector3(0.0f, 0.0f, 3.0f * kDt));
        Frame(input);
        // Counts bits that are set now but were not in the last frame: from legs 0 and 1 to legs 1
        // and 2 is one landing, that of leg 2.
        landings += std::popcount(mpRobot->GetGroundedMask() & ~grounded);
        grounded = mpRobot->GetGroundedMask();
    }
    // Without a landing, the height check below could pass on feet that never left their first
    // footholds.
    EXPECT_GT(landings, 0);
    for (uint32_t i = 0; i < kLegs; ++i) {
        // A foot in the air may be at any height, so only grounded legs are held against the floor
        // at 0.
        if ((grounded & (1u << i)) != 0) {
            EXPECT_NEAR(mpRobot->GetLeg(i).GetFoot().y, 0.0f, kEps) << i;
        }
    }
}

} // namespace PhysicRobotLegTest_cpp
