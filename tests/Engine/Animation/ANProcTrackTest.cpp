// Bone tracking, multi-bone tracking and banking: the shared smoothed
// point, steps of 0, chains that lack a cone, and the leans' easing and
// turn-rate limit.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/Procedural/ANProceduralBanking.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralMultiBoneTrack.h"
#include "ANMessageRecorder.h"
#include "ANProcFixture.h"

namespace ANProcTrackTest_cpp {

namespace {

constexpr float kPi = 3.14159265f;

// Opens PlayProc to the tests and shows the one smoothed point that all bones of the procedural
// share.
class BoneTrackProbe : public ANProceduralBoneTrack {
public:
    using ANProceduralBoneTrack::PlayProc;
    const BUVector3& Smoothed() const { return mSmoothed; }
};

class MultiBoneTrackProbe : public ANProceduralMultiBoneTrack {
public:
    using ANProceduralMultiBoneTrack::PlayProc;
};

class BankingProbe : public ANProceduralBanking {
public:
    using ANProceduralBanking::PlayProc;
};

class ANProcTrackTest : public ANProcFixture {
protected:
    // The unit direction from a bone of mOut along one of its rows.
    BUVector3 Row(unsigned int bone, int row)
    {
        // Divided by its length so that scale in the matrix does not enter the comparison with a
        // unit direction.
        BUVector3 v = OutWorld(bone).GetRow(row);
        return v * (1.0f / v.Length());
    }

    // The angle is twice the arc cosine of w. The absolute value makes q and -q count as the same
    // rotation, and fmin keeps a w rounded just above 1 from giving NaN. The result has no sign,
    // so tests read the direction of a lean from x or z of the quaternion.
    static float RotationAngle(const CMTransforms& t) { return 2.0f * std::acos(std::fmin(1.0f, std::fabs(t.mafRotation[3]))); }
};

TEST_F(ANProcTrackTest, TwoBonesAdvanceTheSharedSmoothedPointTwicePerEvaluation)
{
    BoneTrackProbe track;
    const AnimCueProcBoneTrack records[] = {Track(1, At(0, 0, 10, 10.0f)), Track(2, At(0, 0, 10, 10.0f))};
    track.PlayProc(mHandler, records, 2);
    EXPECT_EQ(Evaluate(track, 0.05f), 1);
    // The first evaluation starts on the raw target without easing, so the comparison can be
    // exact.
    EXPECT_EQ(track.Smoothed(), BUVector3(0, 0, 10));

    // Each bone advances the shared point by rate * step = 10 * 0.05 = 0.5 of what remains. From y
    // = 0 toward 8, the first bone brings it to 4 and the second to 6; a single advance would
    // leave it at 4.
    AnimCueProcBoneTrack moved[] = {Track(1, At(0, 8, 10, 10.0f)), Track(2, At(0, 8, 10, 10.0f))};
    track.UpdateTarget(mHandler, moved, 2);
    EXPECT_EQ(Evaluate(track, 0.05f), 1);
    // Half the remaining distance, twice.
    EXPECT_NEAR(track.Smoothed().y, 6.0f, 1e-5f);
    EXPECT_TRUE(mOut->IsPresent(1) && mOut->IsPresent(2));
}

TEST_F(ANProcTrackTest, AStepOfZeroAimsAtTheLastRawPointAndARateOfZeroKeepsTheFirstAim)
{
    BoneTrackProbe track;
    // The target lies straight along +z from bone 1 at (1, 0, 0), and the moved one below straight
    // along +y. One component of the x axis is enough to tell which of them is aimed at.
    const AnimCueProcBoneTrack first = Track(1, At(1, 0, 5));
    track.PlayProc(mHandler, &first, 1);
    // Not started: a step of 0 writes nothing.
    EXPECT_EQ(Evaluate(track, 0.0f), 0);
    EXPECT_EQ(Evaluate(track, 0.1f), 1);
    EXPECT_NEAR(Row(1, 0).z, 1.0f, 1e-4f);

    const AnimCueProcBoneTrack moved = Track(1, At(1, 5, 0));
    track.UpdateTarget(mHandler, &moved, 1);
    // With rate 0 the share covered is 0 * 0.1 = 0, so the smoothed point stays where the first
    // evaluation put it.
    EXPECT_EQ(Evaluate(track, 0.1f), 1);
    EXPECT_NEAR(Row(1, 0).z, 1.0f, 1e-4f) << "rate 0 keeps the first aim";
    EXPECT_EQ(Evaluate(track, 0.0f), 1);
    EXPECT_NEAR(Row(1, 0).y, 1.0f, 1e-4f) << "a step of 0 takes the last raw point";
}

TEST_F(ANProcTrackTest, AnInvalidNewTargetStopsTheReplacement)
{
    BoneTrackProbe track;
    const AnimCueProcBoneTrack records[] = {Track(1, At(1, 0, 5)), Track(2, At(2, 0, 5))};
    track.PlayProc(mHandler, records, 2);
    // The default target of the second record is invalid. The first record has already been
    // replaced by then, and since nothing was evaluated before, bone 1 aims at its new point at
    // once.
    AnimCueProcBoneTrack update[] = {Track(1, At(1, 5, 0)), Track(2, ProceduralTarget())};
    track.UpdateTarget(mHandler, update, 2);
    EXPECT_EQ(Evaluate(track, 0.1f), 1);
    EXPECT_NEAR(Row(1, 0).y, 1.0f, 1e-4f);
}

TEST_F(ANProcTrackTest, AMultiBoneChainWithoutACone)
{
    struct Case {
        const char* name;
        uint32_t last;
        uint32_t length;
        int32_t set;
        int written;
    };
    // A chain runs from its last bone up through the parents. Last bone 3 with length 3 means
    // bones 1, 2 and 3, and set 1 has no cone on 2. Last bone 2 with length 4 runs out, as only 2,
    // 1 and 0 exist. Last bone 2 with length 2 in set 0 finds both cones.
    const Case cases[] = {
        {"middle bone without a cone", 3, 3, 1, 0},
        {"longer than the skeleton", 2, 4, 0, 0},
        {"no chain", 2, 0, 0, 0},
        {"cones on every bone", 2, 2, 0, 1},
    };
    for (const Case& c : cases) {
        MultiBoneTrackProbe track;
        AnimCueProcMultiBoneTrack record;
        record.muiLastBone = c.last;
        record.muiChainLength = c.length;
        record.miConstraintSet = c.set;
        record.mTarget = At(3, 0, 4);
        track.PlayProc(mHandler, &record, 1);
        EXPECT_EQ(Evaluate(track, 0.1f), c.written) << c.name;
        // mOut is shared by the cases and not reset here; the one case that writes comes last.
        EXPECT_EQ(mOut->IsWritten(), c.written != 0) << c.name;
    }
}

TEST_F(ANProcTrackTest, AMultiBoneChainSharesTheTurnAndItsLastBoneLooksAtTheTarget)
{
    MultiBoneTrackProbe track;
    AnimCueProcMultiBoneTrack record;
    record.muiLastBone = 2;
    record.muiChainLength = 2;
    record.miConstraintSet = 0;
    record.mTarget = At(2.2f, 0, 3);
    track.PlayProc(mHandler, &record, 1);
    ASSERT_EQ(Evaluate(track, 0.1f), 1);
    // Plain rotations: the last bone's x axis points at the target from where the first put it.
    const BUMatrix last = OutWorld(2);
    // Measured from where the turn of bone 1 carried bone 2, not from its bind position (2, 0, 0).
    BUVector3 toTarget = BUVector3(2.2f, 0, 3) - last.GetRow(3);
    toTarget *= 1.0f / toTarget.Length();
    EXPECT_NEAR(Row(2, 0).Dot(toTarget), 1.0f, 1e-4f);
    // Bone 1 has turned toward +z as well. Had bone 2 done all the turning, this would be 0.
    EXPECT_GT(Row(1, 0).z, 0.0f);
}

class ANBankingTest : public ANProcTrackTest {
protected:
    void SetUp() override
    {
        ANProcTrackTest::SetUp();
        mpObject = std::make_unique<ANMessageRecorder>(mHandler);
        // With an identity placement the object's axes are the world's: +z is forward and +x is
        // sideways in the moves below.
        mHandler.GetObject()->localMatrix.SetIdentity();
    }

    void TearDown() override
    {
        mpObject.reset();
        mHandler.SetObject(nullptr);
        ANProcTrackTest::TearDown();
    }

    void MoveBy(const BUVector3& step)
    {
        // Only the translation changes. The procedural gets its speed from how far the object
        // moved between evaluations, so a test moves it before each one.
        BUMatrix& placement = mHandler.GetObject()->localMatrix;
        placement.SetRow(3, placement.GetRow(3) + step);
    }

    // The animated object.
    std::unique_ptr<ANMessageRecorder> mpObject;
};

TEST_F(ANBankingTest, MovingForwardPitchesByHalvesNoFasterThanTheTurnRate)
{
    BankingProbe banking;
    AnimCueProcBanking record;
    record.muiLeanBone = 1;
    banking.PlayProc(mHandler, &record, 1);
    const float step = 0.1f;
    // The most the lean may change in one evaluation. The loop below checks each step against it.
    const float maxTurn = record.mfMaxTurnRate * step;
    float previous = 0.0f;
    // Each step moves 0.05 in 0.1 s, a speed of 0.5. Forty evaluations leave ample time for the
    // halving to settle after the turn-rate limit has stopped holding it back.
    for (int i = 0; i < 40; ++i) {
        MoveBy(BUVector3(0, 0, 0.5f * step));
        ASSERT_EQ(Evaluate(banking, step), 1);
        const float angle = RotationAngle(mOut->mpTransforms[1]);
        EXPECT_LE(angle - previous, maxTurn + 1e-4f) << i;
        previous = angle;
    }
    // Speed 0.5 leans by half the largest pitch, about x, forward.
    EXPECT_NEAR(previous, record.mfMaxPitch * 0.5f, 1e-3f);
    EXPECT_GT(mOut->mpTransforms[1].mafRotation[0], 0.0f);
    // The lean turns the bone and leaves its translation alone.
    EXPECT_FLOAT_EQ(mOut->mpTransforms[1].mafTranslation[0], 1.0f);

    // Standing still keeps three quarters of the lean each evaluation.
    ASSERT_EQ(Evaluate(banking, step), 1);
    EXPECT_NEAR(RotationAngle(mOut->mpTransforms[1]), previous * ANProceduralBanking::kReturnKeep, 1e-3f);
}

TEST_F(ANBankingTest, ALeanThatIsOffOrTooSlowStaysUpright)
{
    BankingProbe banking;
    AnimCueProcBanking record;
    record.muiLeanBone = 1;
    // Only the sideways lean is enabled. The first move is 0.5 in 0.1 s, a forward speed of 5, and
    // must still give no pitch.
    record.muiLeans = AnimCueProcBanking::kLeanBank;
    banking.PlayProc(mHandler, &record, 1);
    MoveBy(BUVector3(0, 0, 0.5f));
    ASSERT_EQ(Evaluate(banking, 0.1f), 1);
    EXPECT_NEAR(RotationAngle(mOut->mpTransforms[1]), 0.0f, 1e-5f) << "pitch is off";
    MoveBy(BUVector3(0.5f, 0, 0));
    ASSERT_EQ(Evaluate(banking, 0.1f), 1);
    // Sideways toward +x banks about z, clockwise seen from behind.
    EXPECT_LT(mOut->mpTransforms[1].mafRotation[2], 0.0f);
}

TEST_F(ANProcTrackTest, ABoneTrackPlayedOnACueTurnsTheBoneInTheFrame)
{
    // Takes the whole path, from a record played on a cue through the frame update to the bone
    // frames, where the tests above evaluate the procedural alone.
    BuildOwnTree(1);
    ASSERT_NE(PlayProc(0, std::vector<AnimCueProcBoneTrack>{Track(1, At(1, 0, 5))}), nullptr);
    UpdateFrame(0.1f);
    BUVector3 x = mProcFrames[1].mWorld.GetRow(0);
    EXPECT_NEAR(x.z, 1.0f, 1e-4f);
    // Bone 2 is one unit along bone 1's x axis. With that axis turned to +z it moves from (2, 0,
    // 0) to (1, 0, 1), so children follow the tracked bone.
    EXPECT_NEAR((mProcFrames[2].mWorld.GetRow(3) - BUVector3(1, 0, 1)).Length(), 0.0f, 1e-4f);
}

} // namespace

} // namespace ANProcTrackTest_cpp
