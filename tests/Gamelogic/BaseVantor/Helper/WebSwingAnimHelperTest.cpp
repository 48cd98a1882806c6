// The swing's body animation: scrubbed by the rope angle and never going
// back within a swing, the slow swing and its restart, the idle swing, and
// the hero's heading under a nearly vertical rope.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gamelogic/BaseVantor/Helper/WebSwingAnimHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorTraversalFixture.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace WebSwingAnimHelperTest_cpp {

namespace {

// The tests hang the hero on a 10 m rope below an anchor at the origin and feed the animation
// helper rope angles, speeds and animation-end messages. The pendulum state lives in mSwing, which
// the helper is built on, so a test places the hero and starts the pendulum before it starts or
// updates the animation. Results are read from the cue playing on the swing blender, from the cue
// times collected in mTimes and from the messages recorded by the world.
class WebSwingAnimHelperTest : public VantorTraversalFixture {
protected:
    static constexpr ResourceHandle kSwing = 0x5A1;
    static constexpr ResourceHandle kSlow = 0x5A2;
    static constexpr ResourceHandle kIdle = 0x5A3;
    static constexpr ResourceHandle kIdleOut = 0x5A4;
    static constexpr ResourceHandle kIdleToSwing = 0x5A5;
    static constexpr float kfRope = 10.0f;
    static constexpr float kfTolerance = 1e-3f;

    static WebSwingAnimHelperTest* Self() { return static_cast<WebSwingAnimHelperTest*>(Current()); }

    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        // Only times set on the swing blender are collected, so another layer cannot add entries
        // to the scrub history.
        gpAPIAnimation->AnimCueSetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue, float time) {
            if (cue.muiNameCRC == WebSwingAnimHelper::kBlenderSwing)
                Self()->mTimes.push_back(time);
        };
        mSwing.mhBody = 0x80000001u;
        mSwing.mfGravity = 30.0f;
        mSwing.mfMaxSpeed = 50.0f;
        mSwing.mfTargetLength = kfRope;
        mHelper.SetAnims(kIdleOut, kIdle, kIdleToSwing, kSlow);
        mHelper.SetSwingAnim(kSwing);
        mHelper.SetMaxSwingAngle(65.0f * skfDegToRad);
        // One second of scrubbed animation.
        mWorld.mfAnimDuration = 1.01f;
        // Fast enough for the scrubbed swing; the slow-swing test lowers it to 4 to get the slow
        // cue.
        mWorld.mVelocity = BUVector3(10.0f, 0.0f, 0.0f);
    }

    // The hero hangs degrees from vertical under the anchor at the origin.
    void HangAt(float degrees)
    {
        // At 30 degrees the hero is at (-5, -8.66, 0), still 10 from the anchor, which lies on his
        // +x side. He faces +z, across the plane of the rope.
        const float a = degrees * skfDegToRad;
        PlaceHero(BXVector3(-kfRope * std::sin(a), -kfRope * std::cos(a), 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    }
    ResourceHandle Playing() { return mWorld.mPlaying[WebSwingAnimHelper::kBlenderSwing]; }

    AnimTreeHelper mTree{0, 0x80000001u};
    WebSwingHelper mSwing;
    // Members are built in declaration order, so the tree and the swing have to stand above the
    // helper that takes them.
    WebSwingAnimHelper mHelper{mTree, mSwing};
    MoveHelper mLook;
    std::vector<float> mTimes;
};

TEST_F(WebSwingAnimHelperTest, ScrubbedTimeFollowsTheRopeAndNeverGoesBack)
{
    HangAt(30.0f);
    mSwing.StartPendulum(BXVector3(0.0f, 0.0f, 0.0f));
    mHelper.StartSwing(false);
    EXPECT_EQ(Playing(), kSwing);
    // The range runs from the 30 degrees at the start to the 65 degree limit on the other side, 95
    // in total.
    EXPECT_NEAR(mHelper.GetSweepRange(), 95.0f * skfDegToRad, kfTolerance);
    // Down to the bottom, back up 20 degrees, down again, up the other side.
    for (float degrees : {0.0f, 20.0f, 0.0f, 40.0f})
        mHelper.UpdateWebSwingAnimBlend(degrees * skfDegToRad, 0.016f);
    ASSERT_EQ(mTimes.size(), 4u);
    // Reaching the bottom covers 30 of the 95 degrees, about 0.316 of the one second of animation.
    EXPECT_NEAR(mTimes[0], 30.0f / 95.0f, kfTolerance);
    for (size_t i = 1; i < mTimes.size(); ++i)
        EXPECT_GE(mTimes[i], mTimes[i - 1]) << i;
    // The angles travelled add up to 30 + 20 + 20 + 40 = 110 degrees, more than the range of 95,
    // and the time stops at the end of the animation.
    EXPECT_NEAR(mTimes.back(), 1.0f, kfTolerance);
}

TEST_F(WebSwingAnimHelperTest, SlowSwingReplacesTheScrubAndItsEndRestartsTheSwing)
{
    HangAt(30.0f);
    mSwing.StartPendulum(BXVector3(0.0f, 0.0f, 0.0f));
    mHelper.StartSwing(false);
    // Lowered only after StartSwing, so it is the update that has to switch from the swing cue to
    // the slow one.
    mWorld.mVelocity = BUVector3(4.0f, 0.0f, 0.0f);
    mHelper.UpdateWebSwingAnimBlend(0.2f, 0.016f);
    EXPECT_EQ(Playing(), kSlow);
    // The slow cue runs on its own clock, so no time may be set.
    EXPECT_TRUE(mTimes.empty());
    AnimCueEnd_MsgData end;
    end.muiCue = kSlow;
    EXPECT_TRUE(mHelper.HandleAnimEnd(end));
    ASSERT_EQ(mWorld.Of(WebSwingAnimHelper::kMsgRestartSwing).size(), 1u);
    // The world only records the restart message, so the test delivers it by hand.
    EXPECT_EQ(mHelper.HandleMessage(WebSwingAnimHelper::kMsgRestartSwing, nullptr), 1u);
    EXPECT_EQ(Playing(), kSwing);
    // The progress has to return to zero, or the rule against going back would hold the new swing
    // at the old time.
    EXPECT_EQ(mHelper.GetSweepProgress(), 0.0f);
}

// Half a second of small oscillations starts the idle swing; once the
// counter has run down, the idle-to-swing animation brings the swing back.
TEST_F(WebSwingAnimHelperTest, IdleSwingComesAndGoesWithTheSmallOscillations)
{
    // An eighth of a second is exact in binary, so four steps make exactly 0.5 and rounding cannot
    // shift the switch by an update.
    constexpr float kfStep = 0.125f;
    constexpr int kStepsToHalfASecond = 4;
    HangAt(0.0f);
    mWorld.mVelocity = BUVector3(1.0f, 0.0f, 0.0f);
    mSwing.StartPendulum(BXVector3(0.0f, 0.0f, 0.0f));
    BXVector3 v;
    // The update refreshes the near-bottom state, which the idle counter depends on.
    mSwing.UpdatePendulum(0.016f, -100.0f, &v, 0.0f);
    ASSERT_TRUE(mSwing.IsNearBottom());
    mHelper.StartSwing(false);
    const auto update = [this] {
        mHelper.UpdateSwingAnims(kfStep, mHeroPos, BXVector3(1.0f, 0.0f, 0.0f), mLook, 0.9f);
    };
    // Three steps give 0.375 s, just short of the half second; the fourth reaches it.
    for (int i = 0; i < kStepsToHalfASecond - 1; ++i)
        update();
    EXPECT_FALSE(mHelper.IsIdleSwing());
    update();
    EXPECT_TRUE(mHelper.IsIdleSwing());
    update();
    EXPECT_EQ(Playing(), kIdle);
    AnimCueEnd_MsgData idleEnd;
    idleEnd.muiCue = kIdle;
    ASSERT_TRUE(mHelper.HandleAnimEnd(idleEnd));
    EXPECT_EQ(idleEnd.muiNextCue, kIdleOut);
    // The handler only names the next cue in the message and the fake does not act on it, so the
    // test puts that cue on the blender.
    mWorld.mPlaying[WebSwingAnimHelper::kBlenderSwing] = kIdleOut;
    // The oscillations grow: the counter runs down over half a second.
    HangAt(30.0f);
    mWorld.mVelocity = BUVector3(30.0f, 0.0f, 0.0f);
    mSwing.UpdatePendulum(0.016f, -100.0f, &v, 0.0f);
    ASSERT_FALSE(mSwing.IsNearBottom());
    // Five updates were counted up, yet four must be enough to run down, so the counter cannot
    // have grown past 0.5. After three, 0.125 is left and the idle swing holds.
    for (int i = 0; i < kStepsToHalfASecond - 1; ++i)
        update();
    EXPECT_TRUE(mHelper.IsIdleSwing());
    update();
    EXPECT_FALSE(mHelper.IsIdleSwing());
    EXPECT_EQ(Playing(), kIdleOut);
    // The idle state ends one update before the cue changes.
    update();
    EXPECT_EQ(Playing(), kIdleToSwing);
    AnimCueEnd_MsgData backEnd;
    backEnd.muiCue = kIdleToSwing;
    ASSERT_TRUE(mHelper.HandleAnimEnd(backEnd));
    EXPECT_EQ(backEnd.muiNextCue, WebSwingAnimHelper::kDefaultSwingAnimName);
}

TEST_F(WebSwingAnimHelperTest, NearlyVerticalRopeKeepsTheHeading)
{
    struct Case {
        float degrees;
        float verticalSpeed;
        BXVector3 front;
    };
    // The horizontal velocity points along +z in every row, so the turn at 30 degrees comes from
    // the rope: towards the anchor's side while sinking, away from it while rising.
    const Case cases[] = {
        {5.0f, -1.0f, BXVector3(0.0f, 0.0f, 1.0f)},
        {30.0f, -1.0f, BXVector3(1.0f, 0.0f, 0.0f)},
        {30.0f, 1.0f, BXVector3(-1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        HangAt(c.degrees);
        mSwing.StartPendulum(BXVector3(0.0f, 0.0f, 0.0f));
        MoveHelper look;
        mHelper.UpdateSwingAnims(0.016f, mHeroPos, BXVector3(0.0f, c.verticalSpeed, 10.0f), look, 0.5f);
        BXMatrix3 wanted;
        look.GetLookOri(wanted);
        BXVector3 at = wanted.GetAt();
        // Flattened and normalised again, so that a pitch in the look direction does not affect
        // the heading compared.
        at.y = 0.0f;
        at.Normalize();
        EXPECT_NEAR(at.x, c.front.x, kfTolerance) << c.degrees << " " << c.verticalSpeed;
        EXPECT_NEAR(at.z, c.front.z, kfTolerance) << c.degrees << " " << c.verticalSpeed;
    }
}

} // namespace

} // namespace WebSwingAnimHelperTest_cpp
