/*
 * Drives the guided jump module against a faked world and checks which pillar it picks, the spline
 * it lays and how a leap ends. Most tests place pillars relative to the stick direction, let
 * CheckGuidedJump or ComputePossibleLandingObject choose one, then activate the module and step
 * its jump state by hand. The results are read back from what the fake world recorded: spline
 * points, animation plays and sent messages. Choosing has to come before starting, because the
 * leap uses the landing object and path that the choice left in the module.
 */
#include "Gamelogic/BaseVantor/PC/VantorGuidedJump.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "VantorTraversalFixture.h"

namespace VantorGuidedJumpTest_cpp {

namespace {

constexpr uint32_t kMainLayer = 0xB37092DC;
constexpr uint32_t kMsgCameraOverride = 0xB6E55EFC;
constexpr float kfPillarTop = 1.0f;

// Landing pillars of group 39 on flat ground ahead of the stick.
class VantorGuidedJumpTest : public VantorTraversalFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the rest works on the hero and world it prepares. The
        // stick must be set before StickDirection is read, and mDir must be known before the hero
        // is placed and the floor laid along it.
        VantorTraversalFixture::SetUp();
        Jump().InitAnimHandle();
        mHero.Run(&mHero->GetGroundMove());
        SetStick(0.0f, 1.0f);
        mDir = StickDirection(Jump());
        PlaceHero(mHeroPos, mDir);
        AddFloor(mDir, -kfFar, kfFar);
        // One second per leap cue makes a leap last four updates of 0.25 s, which the frame counts
        // in the chaining test rely on.
        mWorld.mfAnimDuration = 1.0f;
        // Payload sizes of the two messages whose contents are later read back through PayloadAs.
        mWorld.mSendSizes[VantorGuidedJump::kMsgCameraTilt] = sizeof(float);
        mWorld.mSendSizes[VantorGuidedJump::kMsgArrived] = sizeof(BXVector3);
    }

    VantorGuidedJump& Jump() { return mHero->GetGuidedJump(); }

    // A pillar at that distance along the direction turned by the angle
    // (radians, about the vertical), answering the landing query.
    GOGameObj* Pillar(float distance, float angle = 0.0f, bool answers = true, float answer = 0.5f)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Rotates mDir about the vertical axis and keeps it level. With mDir (0, 0, 1) and 25
        // degrees it gives about (0.42, 0, 0.91), so a pillar at 8 m stands about 3.4 m to the
        // side.
        const BXVector3 dir(mDir.x * c + mDir.z * s, 0.0f, -mDir.x * s + mDir.z * c);
        const BXVector3 pos = mHeroPos + dir * distance;
        GOGameObj* pillar = AddObject(pos, VantorGuidedJump::kLandingGroupId);
        // Without an answer registered here the pillar exists but stays silent on the landing
        // query, which counts as a refusal.
        if (answers)
            AnswerFloat(pillar->GetHandle(), VantorGuidedJump::kMsgCanLand, answer);
        Box box;
        box.mMin = BXVector3(pos.x - 0.5f, 0.0f, pos.z - 0.5f);
        box.mMax = BXVector3(pos.x + 0.5f, kfPillarTop, pos.z + 0.5f);
        // Ties the box to the pillar, so that a hit on the box leads back to the object that
        // answers the query.
        box.mhObject = pillar->GetHandle();
        AddBox(box);
        return pillar;
    }

    // The object's own position is at its foot; the landing point is the same x and z at the
    // height of the box's upper face.
    BXVector3 TopOf(const GOGameObj* pillar) const
    {
        const BXVector3 pos = pillar->worldMatrix.GetRow(3);
        return BXVector3(pos.x, kfPillarTop, pos.z);
    }

    GOGameObj* GiveCamera()
    {
        GOGameObj* camera = AddObject(BXVector3(0.0f, 0.0f, 0.0f), 0);
        // The handler gets this as a raw pointer, so the field order and the padding that puts the
        // handle at offset 4 matter.
        struct {
            uint8_t type;
            uint32_t handle;
        } override{VantorGuidedJump::kCameraType, camera->GetHandle()};
        mHero->HandleMessage(kMsgCameraOverride, &override);
        return camera;
    }

    // Expects an earlier successful CheckGuidedJump. The module is made the running one and
    // activated before its state is entered.
    void Start()
    {
        mHero.Run(&Jump());
        LogicModuleEnabled_MsgData enabled{nullptr};
        Jump().Activate(enabled);
        FakeHero::Enter(Jump(), VantorGuidedJump::STATE_JUMP);
    }

    BXVector3 mDir;
};

TEST_F(VantorGuidedJumpTest, StraightCandidateBeatsOneOffTheStick)
{
    // Both creation orders are tried, so that a search which simply keeps the first or the last
    // candidate fails one of the rounds.
    for (bool straightFirst : {true, false}) {
        // The killed flag set at the end of a round is on the objects only; their boxes are
        // dropped here.
        mBoxes.clear();
        GOGameObj* off = nullptr;
        GOGameObj* straight = nullptr;
        if (straightFirst) {
            straight = Pillar(8.0f);
            off = Pillar(8.0f, 25.0f * 0.017453292f);
        } else {
            off = Pillar(8.0f, 25.0f * 0.017453292f);
            straight = Pillar(8.0f);
        }
        ASSERT_TRUE(Jump().ComputePossibleLandingObject(mDir)) << straightFirst;
        EXPECT_EQ(Jump().GetLandingObject(), straight->GetHandle()) << straightFirst;
        ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);
        EXPECT_NEAR(mWorld.mSplinePoints[1].position.x, TopOf(straight).x, 1e-4f);
        EXPECT_NEAR(mWorld.mSplinePoints[1].position.y, kfPillarTop, 1e-4f);
        EXPECT_NEAR(mWorld.mSplinePoints[1].position.z, TopOf(straight).z, 1e-4f);
        // Both get killed between rounds so that the next round sees only its own.
        straight->flags |= GOGameObj::kFlagKilled;
        off->flags |= GOGameObj::kFlagKilled;
    }
}

// Each case breaks one condition at a time against the accepted pillar at 8 m straight ahead. The
// answer's limit is inclusive: 1.0 is still taken, 1.5 is not.
TEST_F(VantorGuidedJumpTest, CandidatesOutOfReachOrRefusingAreNeverChosen)
{
    struct Case {
        const char* name;
        float distance;
        float degrees;
        bool answers;
        float answer;
        bool chosen;
    };
    const Case cases[] = {
        {"20 m away", 20.0f, 0.0f, true, 0.5f, false},       {"answers 1.5", 8.0f, 0.0f, true, 1.5f, false},
        {"does not answer", 8.0f, 0.0f, false, 0.0f, false}, {"answers 1.0", 8.0f, 0.0f, true, 1.0f, true},
        {"40 degrees off", 8.0f, 40.0f, true, 0.5f, false},
    };
    for (const Case& c : cases) {
        mBoxes.clear();
        GOGameObj* pillar = Pillar(c.distance, c.degrees * 0.017453292f, c.answers, c.answer);
        EXPECT_EQ(Jump().ComputePossibleLandingObject(mDir), c.chosen) << c.name;
        pillar->flags |= GOGameObj::kFlagKilled;
    }
}

TEST_F(VantorGuidedJumpTest, CheckNeedsTheDefaultContextAndAFirmStick)
{
    Pillar(8.0f);
    // A deflection of 0.85 is still too weak although a valid pillar stands ahead. The refusals
    // are checked first because the accepted call makes the jump the hero's next main module.
    SetStick(0.0f, 0.85f);
    EXPECT_FALSE(Jump().CheckGuidedJump(0.1f));
    SetStick(0.0f, 1.0f);
    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    EXPECT_FALSE(Jump().CheckGuidedJump(0.1f));
    PlayerData::smPlayerInfo.muiPlayerContext = 0;
    EXPECT_TRUE(Jump().CheckGuidedJump(0.1f));
    EXPECT_EQ(mHero.NextMain(), &Jump());
}

TEST_F(VantorGuidedJumpTest, PathLeavesForwardAndUpAndArrivesFromAbove)
{
    const BXVector3 from(0.0f, 0.0f, 0.0f);
    const BXVector3 forward(0.0f, 0.0f, 1.0f);
    const BXVector3 to(0.0f, 2.0f, 8.0f);
    Jump().CreateJumpPath(from, forward, to);
    ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);
    const BSplinePoint& start = mWorld.mSplinePoints[0];
    const BSplinePoint& end = mWorld.mSplinePoints[1];
    // Over the 8 m run the outgoing control point lies 0.4 of the way along, at 3.2. Its height is
    // 0.5 plus 1.5 times the rise of 2, so 3.5.
    EXPECT_FLOAT_EQ(start.outgoing.z, 3.2f);
    EXPECT_FLOAT_EQ(start.outgoing.y, 0.5f + 1.5f * 2.0f);
    // The incoming control point lies a fifth of the way back from the end: z is 6.4 and y is 2.1.
    // That is 0.1 above the landing height, which makes the hero come down onto it. These are
    // world positions, not offsets from the end point.
    EXPECT_FLOAT_EQ(end.incoming.z, 8.0f - 8.0f * 0.2f);
    EXPECT_FLOAT_EQ(end.incoming.y, 2.0f - 2.0f * 0.2f + 0.5f);
    EXPECT_EQ(mWorld.muiSplineSamples, 16u);
    EXPECT_EQ(mWorld.mSplineFlags, BSplineDefinition::kFlagWorldPoints);
    EXPECT_TRUE(Jump().HasPath());
}

TEST_F(VantorGuidedJumpTest, EasingStartsSlowAndReachesTheEnd)
{
    EXPECT_FLOAT_EQ(VantorGuidedJump::GetEasedRatio(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(VantorGuidedJump::GetEasedRatio(1.0f), 1.0f);
    // The weights 0.375, 0.375 and 0.125 are those of a cubic Bezier at its middle, with inner
    // values 0.35 and 0.5. The result is 0.44375, a little behind the linear 0.5.
    EXPECT_NEAR(VantorGuidedJump::GetEasedRatio(0.5f), 0.35f * 0.375f + 0.5f * 0.375f + 0.125f, 1e-6f);
}

TEST_F(VantorGuidedJumpTest, ReleasingTheStickEndsTheLeapAndTheHeroWalksOn)
{
    Pillar(8.0f);
    ASSERT_TRUE(Jump().CheckGuidedJump(0.1f));
    Start();
    FakeHero::Update(Jump(), VantorGuidedJump::STATE_JUMP, 0.25f);
    EXPECT_EQ(Jump().GetNextState(0), static_cast<uint32_t>(VantorGuidedJump::STATE_JUMP));
    SetStick(0.0f, 0.5f);
    FakeHero::Update(Jump(), VantorGuidedJump::STATE_JUMP, 0.25f);
    EXPECT_EQ(Jump().GetNextState(0), static_cast<uint32_t>(BaseObject::kNoState));
    const BaseObjectStateEntry* entry = Jump().GetStateEntry(VantorGuidedJump::STATE_JUMP);
    (Jump().*(entry->mExit))(BaseObject::kNoState);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

TEST_F(VantorGuidedJumpTest, ThreePillarsInARowChainThreeLeaps)
{
    // The hero has to move along the path here: the third pillar starts 24 m away, out of reach,
    // and comes within 8 m only after two leaps.
    mbHeroFollowsPath = true;
    GOGameObj* pillars[3] = {Pillar(8.0f), Pillar(16.0f), Pillar(24.0f)};
    GOGameObj* camera = GiveCamera();
    ASSERT_TRUE(Jump().CheckGuidedJump(0.1f));
    Start();
    EXPECT_EQ(Jump().GetCamera(), camera->GetHandle());
    std::vector<float> tilts;
    // The cap of 16 frames stops the loop if the chain never ends; the expected run takes 12.
    for (int frame = 0; frame < 16 && Jump().GetNextState(0) != BaseObject::kNoState; ++frame) {
        FakeHero::Update(Jump(), VantorGuidedJump::STATE_JUMP, 0.25f);
        // Reads the newest tilt after each update, so at least one must have been sent by the
        // first frame.
        const std::vector<FakeHeroWorld::Message> sent = mWorld.Of(VantorGuidedJump::kMsgCameraTilt);
        tilts.push_back(FakeHeroWorld::PayloadAs<float>(sent.back()));
    }
    EXPECT_EQ(Jump().GetNextState(0), static_cast<uint32_t>(BaseObject::kNoState));

    // Three leaps of four frames, the cue and the tilt alternating.
    std::vector<ResourceHandle> cues;
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        if (play.cue == kMainLayer)
            cues.push_back(play.resource);
    const std::vector<ResourceHandle> expected = {VantorGuidedJump::kCueLeapB, VantorGuidedJump::kCueLeapA,
                                                  VantorGuidedJump::kCueLeapB};
    EXPECT_EQ(cues, expected);
    ASSERT_EQ(tilts.size(), 12u);
    // Frames 0 to 3 belong to the first leap and tilt negative, 4 to 7 positive, 8 to 11 negative
    // again.
    for (size_t i = 0; i < tilts.size(); ++i)
        EXPECT_FLOAT_EQ(tilts[i], (i / 4) % 2 == 0 ? -0.10472f : 0.10472f) << i;
    const std::vector<FakeHeroWorld::Message> arrivals = mWorld.Of(VantorGuidedJump::kMsgArrived);
    ASSERT_EQ(arrivals.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(arrivals[i].to, pillars[i]->GetHandle()) << i;
    const BXVector3 arrival = FakeHeroWorld::PayloadAs<BXVector3>(arrivals[0]);
    EXPECT_NEAR(std::sqrt(arrival.SquaredLength()), 50.0f, 1e-3f);
}

// A leap cue without a duration ends the leap at once instead of placing
// the hero at a ratio of 0/0.
TEST_F(VantorGuidedJumpTest, LeapWithoutDurationEndsAtOnce)
{
    mWorld.mfAnimDuration = 0.0f;
    GOGameObj* pillar = Pillar(8.0f);
    ASSERT_TRUE(Jump().CheckGuidedJump(0.1f));
    Start();
    FakeHero::Update(Jump(), VantorGuidedJump::STATE_JUMP, 0.1f);
    EXPECT_TRUE(std::isfinite(mLastPathPoint.x) && std::isfinite(mLastPathPoint.z));
    // The hero still ends at the height of the pillar's top, and the pillar gets its one arrival
    // message as after a normal leap.
    EXPECT_NEAR(mLastPathPoint.y, kfPillarTop, 1e-5f);
    const std::vector<FakeHeroWorld::Message> arrivals = mWorld.Of(VantorGuidedJump::kMsgArrived);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].to, pillar->GetHandle());
}

// A module that takes over from list 41 keeps its turn: releasing the stick
// in the same frame does not pick ground movement over it.
TEST_F(VantorGuidedJumpTest, TransitionTakenDuringTheLeapIsKept)
{
    mHero->PostInit();
    Pillar(8.0f);
    ASSERT_TRUE(Jump().CheckGuidedJump(0.1f));
    Start();
    // Indoors with the swing button held: the indoor swing takes over.
    constexpr uint32_t kInputWebSwing = 54;
    // Changed only after CheckGuidedJump has accepted, since that call refuses context 1.
    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    gpAPIInput->GetInput = [](uint32_t index, uint32_t) { return index == kInputWebSwing ? 1.0f : 0.0f; };
    SetStick(0.0f, 0.0f);
    FakeHero::Update(Jump(), VantorGuidedJump::STATE_JUMP, 0.1f);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetWebSwingIndoors());
    // The released stick would otherwise give kNoState; the state stays because a next main module
    // is already set.
    EXPECT_EQ(Jump().GetNextState(0), static_cast<uint32_t>(VantorGuidedJump::STATE_JUMP));
}

// At the end of the leaps an obstacle ahead is avoided, not walked into.
TEST_F(VantorGuidedJumpTest, ObstacleAheadAtTheEndIsAvoided)
{
    mWorld.mfDeltaTime = 0.2f;
    mHero->GetObstacleAvoidance().InitAnimHandle();
    mHero.Run(&Jump());
    AddBox(Ahead(mDir, 2.0f, 2.2f, 3.0f, 0.0f, 1.2f));
    // The exit function is called directly, without a leap before it. With kNoState as the
    // following state it normally hands over to ground movement; the box ahead changes that
    // choice.
    const BaseObjectStateEntry* entry = Jump().GetStateEntry(VantorGuidedJump::STATE_JUMP);
    (Jump().*(entry->mExit))(BaseObject::kNoState);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetObstacleAvoidance());
}

} // namespace

} // namespace VantorGuidedJumpTest_cpp
