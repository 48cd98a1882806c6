#include "Gamelogic/BaseVantor/PC/VantorObstacleAvoidance.h"

#include <cfloat>

#include <gtest/gtest.h>

#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "FakeLedges.h"
#include "VantorTraversalFixture.h"

namespace VantorObstacleAvoidanceTest_cpp {

namespace {

using Helper = ObstacleAvoidanceHelper;

constexpr uint32_t kMainLayer = 0xB37092DC;

// The hero runs on the ground toward whatever the test builds ahead of the
// stick's direction.
class VantorObstacleAvoidanceTest : public VantorTraversalFixture {
protected:
    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        Avoid().InitAnimHandle();
        mHero.Run(&mHero->GetGroundMove());
        SetStick(0.0f, 1.0f);
        mDir = StickDirection(Avoid());
        PlaceHero(mHeroPos, mDir);
    }

    VantorObstacleAvoidance& Avoid() { return mHero->GetObstacleAvoidance(); }
    void ClearNext() { mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr; }

    // Floor everywhere, or up to `floorTo` metres ahead.
    void Build(float wallFrom, float wallTo, float wallTop, float floorTo = kfFar)
    {
        mBoxes.clear();
        AddFloor(mDir, -kfFar, floorTo);
        AddBox(Ahead(mDir, wallFrom, wallTo, 3.0f, 0.0f, wallTop));
    }

    // Checks every 0.1 s for the time given; true as soon as one passes.
    bool HoldFor(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f)
            if (Avoid().CheckAvoid(0.1f))
                return true;
        return false;
    }

    BXVector3 mDir;
};

TEST_F(VantorObstacleAvoidanceTest, FullStickHeldLongEnoughVaultsTheWall)
{
    Build(2.0f, 2.2f, 1.2f);
    SetStick(0.0f, 0.9f);
    EXPECT_FALSE(HoldFor(1.0f));
    EXPECT_EQ(mHero.NextMain(), nullptr);

    SetStick(0.0f, 1.0f);
    EXPECT_FALSE(HoldFor(0.1f));
    EXPECT_TRUE(HoldFor(0.1f));
    EXPECT_EQ(Avoid().GetResult().mucKind, Helper::OBSTACLE_BOTH_SIDES);
    EXPECT_EQ(Avoid().GetAnimIndex(), 8);
    EXPECT_EQ(Avoid().GetCameraMode(), VantorObstacleAvoidance::kCameraModeDefault);
    EXPECT_EQ(mHero.NextMain(), &Avoid());
}

TEST_F(VantorObstacleAvoidanceTest, NoAvoidingWithoutItsAnimation)
{
    gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_ANIMATION_CUE ? kNoResourceHandle : crc;
    };
    Avoid().InitAnimHandle();
    Build(2.0f, 2.2f, 1.2f);
    SetStick(0.0f, 1.0f);
    EXPECT_FALSE(HoldFor(0.5f));
    EXPECT_EQ(mHero.NextMain(), nullptr);
}

TEST_F(VantorObstacleAvoidanceTest, EasingOffTheStickRestartsTheHold)
{
    Build(2.0f, 2.2f, 1.2f);
    SetStick(0.0f, 1.0f);
    EXPECT_FALSE(HoldFor(0.1f));
    SetStick(0.0f, 0.5f);
    EXPECT_FALSE(HoldFor(0.1f));
    EXPECT_EQ(Avoid().GetHoldTimer(), 0.0f);
    SetStick(0.0f, 1.0f);
    EXPECT_FALSE(HoldFor(0.1f));
    EXPECT_TRUE(HoldFor(0.1f));
}

TEST_F(VantorObstacleAvoidanceTest, RootMotionIsScaledToTheMeasuredDistance)
{
    Build(1.5f, 1.7f, 1.2f);
    SetStick(0.0f, 1.0f);
    ASSERT_TRUE(HoldFor(0.2f));
    ASSERT_EQ(Avoid().GetAnimIndex(), 8);
    const ResourceHandle in = Avoid().GetCue(8);
    mWorld.mTravel[in] = 2.0f;
    FakeHero::Enter(Avoid(), VantorObstacleAvoidance::STATE_AVOID);
    EXPECT_NEAR(mWorld.mMoveByAnim.linearScales.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mWorld.mMoveByAnim.linearScales.y, 1.0f, 1e-5f);
    EXPECT_NEAR(mWorld.mMoveByAnim.linearScales.z, 0.5f, 1e-5f);
    EXPECT_EQ(mWorld.mMoveByAnim.linearOffset.x, 0.0f);
    EXPECT_NE(mWorld.mMoveByAnim.modeFlags & 1u, 0u);
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
    ASSERT_FALSE(mWorld.mPlays.empty());
    EXPECT_EQ(mWorld.mPlays.back().cue, kMainLayer);
    EXPECT_EQ(mWorld.mPlays.back().resource, in);
    EXPECT_EQ(mWorld.mPlays.back().flags, 0x18u);

    // An in cue without forward travel keeps its own root motion.
    mWorld.mTravel.erase(in);
    FakeHero::Enter(Avoid(), VantorObstacleAvoidance::STATE_AVOID);
    EXPECT_FLOAT_EQ(mWorld.mMoveByAnim.linearScales.x, 1.0f);
    EXPECT_FLOAT_EQ(mWorld.mMoveByAnim.linearScales.z, 1.0f);
}

// A drop keeps the animation's own root motion.
TEST_F(VantorObstacleAvoidanceTest, DropKeepsRootMotionUnscaled)
{
    Avoid().Drop(&mDir);
    EXPECT_EQ(Avoid().GetAnimIndex(), 18);
    mWorld.mTravel[Avoid().GetCue(18)] = 2.0f;
    FakeHero::Enter(Avoid(), VantorObstacleAvoidance::STATE_AVOID);
    EXPECT_FLOAT_EQ(mWorld.mMoveByAnim.linearScales.x, 1.0f);
    EXPECT_FLOAT_EQ(mWorld.mMoveByAnim.linearScales.z, 1.0f);
    EXPECT_EQ(mHero.NextMain(), &Avoid());
}

// A rail with nothing behind it: the hero drops over it, and the drop's out
// animation ends in the fall or the aerial fall with gravity back on.
TEST_F(VantorObstacleAvoidanceTest, RailOverAVoidDropsOverIntoTheFall)
{
    Build(2.0f, 2.2f, 1.0f, 2.2f);
    SetStick(0.0f, 1.0f);
    ASSERT_TRUE(HoldFor(0.2f));
    EXPECT_EQ(Avoid().GetResult().mucKind, Helper::OBSTACLE_BOTH_SIDES_OPEN);
    EXPECT_EQ(Avoid().GetAnimIndex(), 10);
    EXPECT_EQ(Avoid().GetCameraMode(), VantorObstacleAvoidance::kCameraModeOpen);

    mHero.Run(&Avoid());
    AnimCueEnd_MsgData inEnd;
    inEnd.muiCue = Avoid().GetCue(10);
    EXPECT_EQ(Avoid().HandleAnimEnd(&inEnd), 1u);
    EXPECT_EQ(inEnd.muiNextCue, Avoid().GetCue(11));
    EXPECT_EQ(inEnd.muiFlags, 0x18u);
    EXPECT_EQ(Avoid().GetNextState(0), static_cast<uint32_t>(VantorObstacleAvoidance::STATE_AVOIDOUT));
    EXPECT_NE(mHero.NextMain(), &mHero->GetLedgeRun());

    AnimCueEnd_MsgData outEnd;
    outEnd.muiCue = Avoid().GetCue(11);
    EXPECT_EQ(Avoid().HandleAnimEnd(&outEnd), 1u);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, -30.0f);
    const BaseObject* next = mHero.NextMain();
    EXPECT_TRUE(next == &mHero->GetFall() || next == &mHero->GetAerialFall());
}

// A drop whose animations are missing starts nothing: no avoidance waiting
// with gravity off for an end that never comes; the ledge run's drop walks
// him off instead.
TEST_F(VantorObstacleAvoidanceTest, NoDropWithoutItsInAnimation)
{
    static uint32_t sMissing = 0;
    gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_ANIMATION_CUE && crc == sMissing ? kNoResourceHandle : crc;
    };
    struct Case {
        const char* name;
        BaseObject* main;
        uint32_t missing;
        bool drops;
    };
    const Case cases[] = {
        {"ground, standing drop missing", &mHero->GetGroundMove(), VantorObstacleAvoidance::skauiCueNames[18], false},
        {"ground, flagged drop missing", &mHero->GetGroundMove(), VantorObstacleAvoidance::skauiCueNames[16], true},
        {"perch, standing drop missing", &mHero->GetPerch(), VantorObstacleAvoidance::skauiCueNames[18], false},
    };
    mPressed = {VantorObstacleAvoidance::kInputDrop};
    for (const Case& c : cases) {
        sMissing = c.missing;
        Avoid().InitAnimHandle();
        mHero.Run(c.main);
        ClearNext();
        mWorld.mParams.gravity = BXVector3(0.0f, -30.0f, 0.0f);
        EXPECT_EQ(Avoid().CheckDrop(0.1f), c.drops) << c.name;
        EXPECT_EQ(Avoid().Drop(&mDir), c.drops) << c.name;
        EXPECT_EQ(mHero.NextMain() == &Avoid(), c.drops) << c.name;
        EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, -30.0f) << c.name;
        if (!c.drops) {
            EXPECT_EQ(Avoid().GetAnimIndex(), VantorObstacleAvoidance::kNoAnim) << c.name;
        }
    }
}

// A drop's out animation that ends with the hero still above the ground
// hands him to the fall with gravity back on, not to ground movement in
// mid-air; with no out animation the in animation's end does the same.
TEST_F(VantorObstacleAvoidanceTest, ADropEndingAboveTheGroundFallsOn)
{
    static uint32_t sMissing = 0;
    gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_ANIMATION_CUE && crc == sMissing ? kNoResourceHandle : crc;
    };
    struct Case {
        const char* name;
        uint32_t endedIndex;
        uint32_t missingIndex;
        float groundBelow;
        bool falls;
    };
    constexpr uint32_t kNone = VantorObstacleAvoidance::kAnimCount;
    const Case cases[] = {
        {"standing drop, on the ground", 19, kNone, 0.0f, false},
        {"standing drop, in the air", 19, kNone, 3.0f, true},
        {"flagged drop, in the air", 17, kNone, 3.0f, true},
        {"flagged drop, just above", 17, kNone, 0.5f, false},
        {"no out cue, in the air", 18, 19, 3.0f, true},
        {"no out cue, on the ground", 18, 19, 0.0f, false},
    };
    for (const Case& c : cases) {
        sMissing = c.missingIndex < kNone ? VantorObstacleAvoidance::skauiCueNames[c.missingIndex] : 0;
        Avoid().InitAnimHandle();
        mHero.Run(&Avoid());
        ClearNext();
        SetGround(BXVector3(0.0f, 1.0f, 0.0f), kNoGameObjHandle, c.groundBelow);
        mWorld.mParams.gravity = BXVector3::sZero;
        AnimCueEnd_MsgData end;
        end.muiCue = Avoid().GetCue(c.endedIndex);
        EXPECT_EQ(Avoid().HandleAnimEnd(&end), 1u) << c.name;
        EXPECT_EQ(end.muiNextCue, kNoResourceHandle) << c.name;
        const BaseObject* next = mHero.NextMain();
        if (c.falls) {
            EXPECT_TRUE(next == &mHero->GetFall() || next == &mHero->GetAerialFall()) << c.name;
            EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, -30.0f) << c.name;
        } else {
            EXPECT_EQ(next, &mHero->GetGroundMove()) << c.name;
        }
    }
}

TEST_F(VantorObstacleAvoidanceTest, OutCuesOnTheGroundReturnToGroundMovement)
{
    mHero.Run(&Avoid());
    for (uint32_t index : {1u, 5u, 9u, 13u, 15u, 17u, 19u}) {
        ClearNext();
        AnimCueEnd_MsgData end;
        end.muiCue = Avoid().GetCue(index);
        EXPECT_EQ(Avoid().HandleAnimEnd(&end), 1u) << index;
        EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove()) << index;
    }
}

// An out cue whose hero animation arguments name a follow-up hands it to
// ground movement as its scripted landing; one without leaves it alone.
TEST_F(VantorObstacleAvoidanceTest, OutCueOnTheGroundHandsItsFollowUpToGroundMovement)
{
    constexpr uint32_t kFollowUp = 0x0F011017;
    const ResourceHandle withArgs = Avoid().GetCue(5);
    FakeHeroWorld::Set(mWorld.AddBlock(withArgs, 20), 12, kFollowUp);
    mHero.Run(&Avoid());
    mHero->GetGroundMove().SetLandAnim(kNoResourceHandle, FLT_MAX);
    AnimCueEnd_MsgData end;
    end.muiCue = Avoid().GetCue(1);
    Avoid().HandleAnimEnd(&end);
    EXPECT_EQ(mHero->GetGroundMove().GetLandAnim(), kNoResourceHandle);
    end.muiCue = withArgs;
    Avoid().HandleAnimEnd(&end);
    EXPECT_EQ(mHero->GetGroundMove().GetLandAnim(), kFollowUp);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

// A vault that ends by a ledge (within the hero's bounding sphere and half
// a metre) is the ledge run's: no out cue, and the pushed stick runs.
TEST_F(VantorObstacleAvoidanceTest, LedgeRunTakesAVaultEndingByALedge)
{
    gpAPI3dObj->GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
        *centre = PlayerData::smHeroPos.GetRow(3) + BXVector3(0.0f, 1.0f, 0.0f);
        *radius = 0.8f;
    };
    const BXVector3 side(mDir.z, 0.0f, -mDir.x);
    const BXVector3 near = mHeroPos + mDir + BXVector3(0.0f, 1.0f, 0.0f);
    FakeLedges ledges;
    const GameObjHandle ledge = AddObject(near, 0)->GetHandle();
    ledges.Add(ledge, {near - side * 5.0f, near + side * 5.0f});
    mHero.Run(&Avoid());
    AnimCueEnd_MsgData end;
    end.muiCue = Avoid().GetCue(8);
    EXPECT_EQ(Avoid().HandleAnimEnd(&end), 1u);
    EXPECT_EQ(end.muiNextCue, kNoResourceHandle);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetLedgeRun());
    EXPECT_EQ(mHero->GetLedgeRun().GetSpline(), ledge);
    EXPECT_EQ(mHero->GetLedgeRun().GetStartState(), static_cast<uint32_t>(VantorLedgeRun::STATE_MOVE));
}

// The floor under the hero must be nearly level to drop from it, unless he
// stands on a flaggable object.
TEST_F(VantorObstacleAvoidanceTest, NoDropFromASlope)
{
    struct Case {
        const char* name;
        BXVector3 normal;
        bool avoids;
    };
    const Case cases[] = {
        {"level", BXVector3(0.0f, 1.0f, 0.0f), true},
        {"30 degrees", BXVector3(0.5f, 0.8660254f, 0.0f), false},
    };
    for (const Case& c : cases) {
        mBoxes.clear();
        AddFloor(mDir, -kfFar, 1.0f);
        AddFloor(mDir, 1.0f, kfFar, -1.0f);
        SetGround(c.normal, kNoGameObjHandle);
        ClearNext();
        EXPECT_EQ(HoldFor(0.2f), c.avoids) << c.name;
        if (c.avoids) {
            EXPECT_EQ(Avoid().GetResult().mucKind, Helper::OBSTACLE_DROP) << c.name;
            EXPECT_EQ(Avoid().GetAnimIndex(), 18) << c.name;
        }
    }
}

TEST_F(VantorObstacleAvoidanceTest, FlaggedObstacleMustAcceptTheTraversal)
{
    struct Case {
        bool answers;
        float answer;
        bool avoids;
    };
    const Case cases[] = {{true, 0.5f, true}, {true, 1.5f, false}, {false, 0.0f, false}};
    for (const Case& c : cases) {
        GOGameObj* rail = AddObject(mHeroPos + mDir * 2.0f, Helper::kFlaggableGroupId);
        const Case current = c;
        mWorld.mAnswers[rail->GetHandle()] = [current](uint32_t id, void* data) -> uint32_t {
            if (id == Helper::kMsgIsSolidObstacle)
                *static_cast<uint8_t*>(data) = 0;
            if (id == VantorObstacleAvoidance::kMsgCanTraverse && current.answers)
                *static_cast<float*>(data) = current.answer;
            return 1;
        };
        mBoxes.clear();
        AddFloor(mDir, -kfFar, kfFar);
        AddBox(Ahead(mDir, 2.0f, 2.1f, 3.0f, 0.0f, 1.0f, rail->GetHandle()));
        EXPECT_EQ(HoldFor(0.2f), c.avoids) << c.answer;
    }
}

TEST_F(VantorObstacleAvoidanceTest, NoAvoidingWhileTheWebShotStarts)
{
    Build(2.0f, 2.2f, 1.2f);
    mHero->GetWebShot().SetNextState(0, 0);
    EXPECT_FALSE(HoldFor(0.5f));
}

// Without the module's block the hero keeps his air control.
TEST_F(VantorObstacleAvoidanceTest, ActivationWithoutItsBlockKeepsTheAirControl)
{
    mHero->GetAirControl().mfMaxSpeed = 123.0f;
    // The ledge just left for the avoidance is skipped by the ledge entries
    // until the avoidance ends.
    constexpr GameObjHandle kLedge = 0x1ED6;
    mHero->GetLedgeRun().SetCrawlEntry(kNoResourceHandle, kLedge);
    LogicModuleDisabled_MsgData toAvoid{&Avoid()};
    mHero->GetLedgeRun().Deactivate(toAvoid);
    ASSERT_EQ(mHero->GetLedgeRun().GetIgnoredSpline(), kLedge);
    FakeHero::SetState(mHero->GetWebShot(), VantorWebShot::STATE_WEBSHOT);
    LogicModuleEnabled_MsgData enabled{nullptr};
    Avoid().Activate(enabled);
    EXPECT_EQ(mHero->GetAirControl().mfMaxSpeed, 123.0f);
    // The shot is stopped.
    EXPECT_EQ(mHero->GetWebShot().GetNextState(0), VantorWebShot::STATE_IDLE);
    ASSERT_EQ(mNoCREnvAdded.size(), 1u);
    EXPECT_EQ(mNoCREnvAdded[0], 0x200000u);
    LogicModuleDisabled_MsgData disabled{nullptr};
    Avoid().Deactivate(disabled);
    ASSERT_EQ(mNoCREnvRemoved.size(), 1u);
    EXPECT_EQ(Avoid().GetAnimIndex(), VantorObstacleAvoidance::kNoAnim);
    EXPECT_EQ(mHero->GetLedgeRun().GetIgnoredSpline(), kNoGameObjHandle);
}

// The drop button drops along the stick on a ledge run, along the hero's
// forward axis on the ground, and along the camera rig's flattened forward
// axis on a perch.
TEST_F(VantorObstacleAvoidanceTest, DropCommandPicksItsDirection)
{
    GOGameObj* rig = AddObject(BXVector3(0.0f, 0.0f, 0.0f), 0);
    rig->worldMatrix.SetRow(0, BXVector3(0.0f, 0.0f, -1.0f));
    rig->worldMatrix.SetRow(1, BXVector3(0.0f, 1.0f, 0.0f));
    rig->worldMatrix.SetRow(2, BXVector3(1.0f, -1.0f, 0.0f));
    PlayerData::smPlayerInfo.mhCameraHolder = rig->GetHandle();
    struct Case {
        const char* name;
        BaseObject* main;
        BXVector3 direction;
    };
    const Case cases[] = {
        {"ledge run", &mHero->GetLedgeRun(), mDir},
        {"ground", &mHero->GetGroundMove(), BXVector3(0.0f, 0.0f, 1.0f)},
        {"perch", &mHero->GetPerch(), BXVector3(1.0f, 0.0f, 0.0f)},
    };
    EXPECT_FALSE(Avoid().CheckDrop(0.1f));
    mPressed = {VantorObstacleAvoidance::kInputDrop};
    for (const Case& c : cases) {
        mHero.Run(c.main);
        ClearNext();
        EXPECT_TRUE(Avoid().CheckDrop(0.1f)) << c.name;
        EXPECT_EQ(Avoid().GetResult().mucKind, Helper::OBSTACLE_DROP) << c.name;
        EXPECT_EQ(Avoid().GetAnimIndex(), 18) << c.name;
        const BXVector3 dir = Avoid().GetResult().mDirection;
        EXPECT_NEAR(dir.x, c.direction.x, 1e-5f) << c.name;
        EXPECT_NEAR(dir.y, c.direction.y, 1e-5f) << c.name;
        EXPECT_NEAR(dir.z, c.direction.z, 1e-5f) << c.name;
        EXPECT_EQ(mHero.NextMain(), &Avoid()) << c.name;
    }
    PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
}

TEST_F(VantorObstacleAvoidanceTest, AutoMoveAvoidsAlongItsPathButNeverDropsOver)
{
    // The stick rests while ground movement walks the hero straight (no
    // spline) toward a target ahead.
    SetStick(0.0f, 0.0f);
    gpAPIBSpline->Create = [](const BSplineDefinition&) -> GameObjHandle { return kNoGameObjHandle; };
    BXMatrix4 target;
    target.SetIdentity();
    target.SetTranslation(mHeroPos + mDir * 10.0f);
    mHero->GetGroundMove().AutoMove(target, false, nullptr, 0.0f);
    ASSERT_TRUE(mHero->GetGroundMove().IsAutoMovePathReady());
    struct Case {
        float wallTop;
        float floorTo;
        bool avoids;
        uint8_t kind;
    };
    // A wall to vault is avoided along the path; a rail over a void, which
    // the stick would drop over, is not classified as open.
    const Case cases[] = {
        {1.2f, kfFar, true, Helper::OBSTACLE_BOTH_SIDES},
        {1.0f, 2.2f, false, Helper::OBSTACLE_NONE},
    };
    for (const Case& c : cases) {
        ClearNext();
        Build(2.0f, 2.2f, c.wallTop, c.floorTo);
        EXPECT_EQ(HoldFor(0.3f), c.avoids) << c.floorTo;
        EXPECT_EQ(Avoid().GetResult().mucKind, c.kind) << c.floorTo;
        EXPECT_EQ(mHero.NextMain() == &Avoid(), c.avoids) << c.floorTo;
    }
}

} // namespace

} // namespace VantorObstacleAvoidanceTest_cpp
