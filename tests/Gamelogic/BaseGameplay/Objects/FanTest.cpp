// The fan: its speed trace under web-shot hits (enough to stop it, too few
// within the window), the lists of each step and threshold, the rotor
// settling on the next axis, the stuck time, the hold zone, the spin-up, a
// record without a hit count and a model without its block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/Fan.h"
#include "PlacedObjFixture.h"

namespace FanTest_cpp {

namespace {

// One frame of a game running at 60 frames a second, the step used by Run and by most single
// frames below.
constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kRotorBone = 3;
// The expected flag vectors list the stuck primitive first and the spinning one second.
constexpr uint32_t kStuckPrim = 0x9000, kSpinningPrim = 0x9001;
constexpr uint32_t kHoldZoneName = 0x401;
// Record lists, then the model's.
constexpr uint32_t kHit = 0x40, kStart = 0x41, kStuck = 0x42, kStopped = 0x43, kBelow75 = 0x44, kBelow50 = 0x45,
                   kBelow25 = 0x46, kExpired = 0x47;
// The model's codes are in the 0x50 range and the record's in the 0x40 range, so a mixed sequence
// shows who fired what. The back-above lists exist on the model alone, and the stuck list on the
// record alone.
constexpr uint32_t kMStart = 0x50, kMStopped = 0x51, kMBelow75 = 0x52, kMBelow50 = 0x53, kMBelow25 = 0x54,
                   kMExpired = 0x55, kMAbove75 = 0x56, kMAbove50 = 0x57, kMAbove25 = 0x58, kMHit = 0x59;

// Sends hits to a fan and runs frames to follow its speed, state and lists. A hit fires its lists
// at once, but the speed it costs shows after the next frame.
class FanTest : public PlacedObjFixture {
protected:
    // The rotor bone, the two primitives and the model block are in place before a fan is built. A
    // fan kills itself without the block, so the test of that case has to remove it again.
    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        mBones[Fan::kRotorBoneName] = kRotorBone;
        Primitives(2);
        TriggerArgs block(52);
        block.U32(4, Fan::kModelBlockType)
            .List(Fan::kModelOnStartOffset, {{kTarget, kMStart}})
            .List(Fan::kModelOnStoppedOffset, {{kTarget, kMStopped}})
            .List(Fan::kModelBelow75Offset, {{kTarget, kMBelow75}})
            .List(Fan::kModelBelow50Offset, {{kTarget, kMBelow50}})
            .List(Fan::kModelBelow25Offset, {{kTarget, kMBelow25}})
            .List(Fan::kModelOnHitWindowExpiredOffset, {{kTarget, kMExpired}})
            .List(Fan::kModelAbove75Offset, {{kTarget, kMAbove75}})
            .List(Fan::kModelAbove50Offset, {{kTarget, kMAbove50}})
            .List(Fan::kModelAbove25Offset, {{kTarget, kMAbove25}})
            .List(Fan::kModelOnHitOffset, {{kTarget, kMHit}});
        ModelBlock(block);
    }

    // The hit count is signed and stored as raw bits, so a test can pass a negative one. The hold
    // zone name is 0xFFFFFFFF here, and the one test that needs a zone replaces it.
    static TriggerArgs Args(int32_t hitsToStop, float stuckTime = 2.0f, float window = 2.0f)
    {
        TriggerArgs args(72);
        args.U32(Fan::kHitsToStopOffset, static_cast<uint32_t>(hitsToStop))
            .F32(Fan::kStuckTimeOffset, stuckTime)
            .F32(Fan::kHitWindowOffset, window)
            .U32(Fan::kHoldZoneNameOffset, 0xFFFFFFFF)
            .U32(Fan::kShowReminderOffset, 1)
            .List(Fan::kOnHitOffset, {{kTarget, kHit}})
            .List(Fan::kOnStartOffset, {{kTarget, kStart}})
            .List(Fan::kOnStuckOffset, {{kTarget, kStuck}})
            .List(Fan::kOnStoppedOffset, {{kTarget, kStopped}})
            .List(Fan::kOnBelow75Offset, {{kTarget, kBelow75}})
            .List(Fan::kOnBelow50Offset, {{kTarget, kBelow50}})
            .List(Fan::kOnBelow25Offset, {{kTarget, kBelow25}})
            .List(Fan::kOnHitWindowExpiredOffset, {{kTarget, kExpired}})
            .Values(Fan::kStuckPrimsOffset, {kStuckPrim})
            .Values(Fan::kSpinningPrimsOffset, {kSpinningPrim});
        return args;
    }

    GOGameObj* MakeFan(const TriggerArgs& args)
    {
        GOGameObj* fan = MakeObject("Fan", args, true);
        Step(fan);
        return fan;
    }

    // Fills in the type alone and leaves the rest of the hit at its defaults. The default type is
    // the one the fan counts.
    static void Hit(GOGameObj* fan, uint32_t type = Fan::kWebHitType)
    {
        HitData hit;
        hit.type = type;
        Send(fan, HitData::kMsgHit, &hit);
    }

    // Runs frames until the time or the state; returns the time run.
    float Run(GOGameObj* fan, float seconds, uint32_t until = 0xFFFF)
    {
        // The state is tested before each frame, so the loop stops as soon as the state is reached
        // and returns 0 if it already was. The time can pass the limit by a part of one frame. The
        // default for until is a value that matches none of the states used here.
        float t = 0.0f;
        while (t < seconds && CurrentState(fan) != until) {
            Flush();
            Frame(fan, kDt);
            t += kDt;
        }
        return t;
    }

    Fan* FanOf(GOGameObj* fan) { return As<Fan>(fan); }
};

TEST_F(FanTest, StartsSpinningAsATargetWithItsReminder)
{
    GOGameObj* fan = MakeFan(Args(4));
    EXPECT_EQ(CurrentState(fan), Fan::STATE_ENABLED);
    EXPECT_FLOAT_EQ(FanOf(fan)->GetSpeed(), 100.0f);
    EXPECT_TRUE(FanOf(fan)->IsTargetingActive());
    EXPECT_EQ(FanOf(fan)->GetReminder().GetTextCRC(), Fan::kReminderText);
    EXPECT_FLOAT_EQ(FanOf(fan)->GetReminder().GetShowDistanceSq(), Fan::kfReminderDistanceSq);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kStart, kMStart}));
    // While the rotor spins, the spinning primitive collides and the stuck one does not. Both
    // carry the same object collision flags, so the collide flag is what selects between them.
    EXPECT_EQ(mPrimFlags, (std::vector<uint32_t>{0, Fan::kPrimFlagCollide}));
    EXPECT_EQ(mPrimObjFlags, (std::vector<uint32_t>{Fan::kObjColFlags, Fan::kObjColFlags}));
    EXPECT_NE(Groups(fan) & Fan::kGroupCanBeHit, 0u);
    int32_t priority = 0;
    Send(fan, WebshotTargetModule::kMsgGetPriority, &priority);
    EXPECT_EQ(priority, Fan::kTargetPriority);
    // The rotor turns at 100 turns a minute: a quarter turn in 0.15 s.
    Run(fan, 0.15f - kDt / 2);
    // Nine frames of 1/60 s make 0.15 s. The limit passed to Run is half a frame lower, so
    // rounding in the summed time cannot add a tenth frame.
    EXPECT_NEAR(mBoneUp.x, 1.0f, 0.02f);
    // Only web-shot hits count.
    Hit(fan, 3);
    // The hit above had type 3 and was ignored, so the count is still zero.
    EXPECT_EQ(FanOf(fan)->GetHitCount(), 0u);
}

TEST_F(FanTest, FourHitsStopTheRotorOnTheNextAxis)
{
    GOGameObj* fan = MakeFan(Args(4));
    Fired();
    // Lets the rotor turn for half a second so that the stopping starts from a moving fan.
    Run(fan, 0.5f);
    for (int i = 0; i < 4; ++i)
        Hit(fan);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kHit, kMHit, kHit, kMHit, kHit, kMHit, kHit, kMHit}));
    Frame(fan, kDt);
    // A hit out of four costs 21.25, as the 36.25 left after three hits also shows, so four bring
    // the speed from 100 down to 15. It stays at or above fminspeed, which keeps the rotor turning
    // until it reaches its axis.
    EXPECT_LE(FanOf(fan)->GetSpeed(), 15.0f);
    EXPECT_GE(FanOf(fan)->GetSpeed(), Fan::fminspeed);
    // The speed falls past 75, 50 and 25 within one frame, and each threshold still fires its own
    // lists, from the highest to the lowest, with the record before the model.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kBelow75, kMBelow75, kBelow50, kMBelow50, kBelow25, kMBelow25}));
    const uint8_t direction = FanOf(fan)->GetStopDirection();
    // The direction is used below as an index into svOrder, so the test stops here if no axis was
    // chosen.
    ASSERT_LT(direction, Fan::kAxisCount);
    Run(fan, 10.0f, Fan::STATE_STUCK);
    Frame(fan, kDt);
    EXPECT_EQ(CurrentState(fan), Fan::STATE_STUCK);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kStopped, kMStopped, kStuck}));
    const BUVector3& axis = Fan::svOrder[direction];
    // The dot product of the rotor's up vector with the chosen axis is above 0.95 when they are
    // within about 18 degrees of each other.
    EXPECT_GT(mBoneUp.x * axis.x + mBoneUp.y * axis.y, 0.95f);
    EXPECT_EQ(mPrimFlags, (std::vector<uint32_t>{Fan::kPrimFlagCollide, 0}));
}

// The stop axis is the rotor's next one, or the one after when the rotor is
// already close to it as the stopping starts.
TEST_F(FanTest, RotorNearAnAxisStopsAtTheFollowingOne)
{
    struct Case {
        BUVector3 up;
        uint8_t direction;
    };
    // Measured from +y towards +x, the way the rotor turns, the cases stand at about 12, 30, 0,
    // 102 and 150 degrees. At 12 the axis at 90 is 78 degrees ahead and is taken as index 0. At 30
    // it is 60 degrees ahead, which counts as too close, so the axis at 180, index 1, is chosen.
    // In the same way 102 gives index 1 and 150 gives index 2.
    const Case cases[] = {{BUVector3(0.2f, 0.98f, 0.0f), 0},
                          {BUVector3(0.5f, 0.866f, 0.0f), 1},
                          {BUVector3(0.0f, 1.0f, 0.0f), 0},
                          {BUVector3(0.9f, -0.2f, 0.0f), 1},
                          {BUVector3(0.5f, -0.866f, 0.0f), 2}};
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        GOGameObj* fan = MakeObject("Fan", Args(1), true, name++);
        Step(fan);
        // Puts the rotor at the wanted angle after the fan has started. The frame that follows is
        // so short that the rotor turns by less than a hundredth of a degree before the axis is
        // picked.
        mBoneUp = c.up;
        Hit(fan);
        Frame(fan, 1e-5f);
        EXPECT_EQ(FanOf(fan)->GetStopDirection(), c.direction) << c.up.x << " " << c.up.y;
    }
}

// Three hits of four leave the fan at 36.25 until the window runs out; then
// it speeds up again through the model's back-above lists only.
TEST_F(FanTest, ThreeHitsSlowItUntilTheWindowExpires)
{
    GOGameObj* fan = MakeFan(Args(4));
    Hit(fan);
    Hit(fan);
    Hit(fan);
    Fired();
    Frame(fan, kDt);
    // Three hits cost 3 * 21.25 = 63.75. The result is below 75 and 50 but above 25, so the
    // kBelow25 lists stay quiet.
    EXPECT_FLOAT_EQ(FanOf(fan)->GetSpeed(), 36.25f);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kBelow75, kMBelow75, kBelow50, kMBelow50}));
    // About 1.5 s after the hits the window of 2 s is still open, so the speed must not have
    // recovered at all.
    Run(fan, 1.5f);
    EXPECT_FLOAT_EQ(FanOf(fan)->GetSpeed(), 36.25f);
    std::vector<float> trace;
    for (int second = 0; second < 10; ++second) {
        Run(fan, 1.0f);
        trace.push_back(FanOf(fan)->GetSpeed());
    }
    // The fan never fell below 25, so kMAbove25 has nothing to report. The remaining thresholds
    // are passed upwards, 50 before 75.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kExpired, kMExpired, kMAbove50, kMAbove75}));
    EXPECT_EQ(CurrentState(fan), Fan::STATE_ENABLED);
    // The recovery may level off but must not dip, and it ends close to 100 without the fan
    // leaving its enabled state.
    for (size_t i = 1; i < trace.size(); ++i)
        EXPECT_GE(trace[i], trace[i - 1]);
    EXPECT_NEAR(trace.back(), 100.0f, 0.1f);
    EXPECT_EQ(FanOf(fan)->GetHitCount(), 0u);
}

TEST_F(FanTest, StaysStuckWhileHitOrHeldThenSpinsUp)
{
    // The hold zone is checked for the hero, so the player data must name one. The zone object is
    // registered under kHoldZoneName for the record to find.
    GOGameObj* hero = Recorder("hero", 0x4E0);
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    auto* zone = new GOGameObj(0, GAMEOBJ_ZONE);
    zone->GetHandle();
    mGameObjMgr->Register(zone);
    Name(zone, kHoldZoneName, "hold zone");
    TriggerArgs args = Args(1, 2.0f);
    args.U32(Fan::kHoldZoneNameOffset, kHoldZoneName);
    GOGameObj* fan = MakeFan(args);
    Hit(fan);
    Run(fan, 10.0f, Fan::STATE_STUCK);
    Frame(fan, kDt);
    ASSERT_EQ(CurrentState(fan), Fan::STATE_STUCK);
    // Hits keep resetting the stuck clock.
    for (int i = 0; i < 4; ++i) {
        // Each wait of 1.5 s is shorter than the stuck time of 2 s, but the four together last 6
        // s. The fan stays stuck only because each hit puts the timer back to zero.
        Run(fan, 1.5f);
        Hit(fan);
        EXPECT_FLOAT_EQ(FanOf(fan)->GetStuckTimer(), 0.0f);
    }
    EXPECT_EQ(CurrentState(fan), Fan::STATE_STUCK);
    // The hero in the hold zone keeps it stuck.
    mbHeroInZone = true;
    // Ten seconds is five times the stuck time, so the hero's presence is what keeps the fan from
    // starting.
    Run(fan, 10.0f);
    EXPECT_EQ(CurrentState(fan), Fan::STATE_STUCK);
    mbHeroInZone = false;
    Fired();
    // The fan is released within two frames of the hero leaving, so the stuck time ran on while
    // the zone was occupied and does not start over.
    EXPECT_LE(Run(fan, 0.1f, Fan::STATE_SPIN_TO_FULL_SPEED), 2 * kDt);
    EXPECT_EQ(CurrentState(fan), Fan::STATE_SPIN_TO_FULL_SPEED);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kStart, kMStart}));
    Run(fan, 1.5f);
    // The spin-up is linear and takes 3 s, so half of the speed is back after 1.5 s. One frame
    // adds about 0.56, and the tolerance allows for two or so. The further 1.6 s passes the 3 s
    // mark.
    EXPECT_NEAR(FanOf(fan)->GetSpeed(), 50.0f, 1.5f);
    Run(fan, 1.6f);
    Frame(fan, kDt);
    EXPECT_EQ(CurrentState(fan), Fan::STATE_ENABLED);
    EXPECT_FLOAT_EQ(FanOf(fan)->GetSpeed(), 100.0f);
    // The start lists fired when the spin-up began. Reaching full speed fires nothing more.
    EXPECT_TRUE(Fired().empty());
}

// A record without a (positive) hit count: the speed stays finite and the
// first hit stops the fan.
TEST_F(FanTest, NoHitCountMeansTheFirstHitStops)
{
    uint32_t name = kTriggerName;
    for (int32_t hits : {0, -2}) {
        GOGameObj* fan = MakeObject("Fan", Args(hits), true, name++);
        Step(fan);
        // With no usable count to divide by, a single hit is worth the full 100.
        EXPECT_FLOAT_EQ(FanOf(fan)->GetSpeedLossPerHit(), 100.0f);
        Run(fan, 0.5f);
        EXPECT_FLOAT_EQ(FanOf(fan)->GetSpeed(), 100.0f) << hits;
        // A speed that was not finite would show up in the rotor's direction, which is worked out
        // from it each frame.
        EXPECT_TRUE(std::isfinite(mBoneUp.x)) << hits;
        Hit(fan);
        Frame(fan, kDt);
        EXPECT_LE(FanOf(fan)->GetSpeed(), 15.0f) << hits;
        Run(fan, 10.0f, Fan::STATE_STUCK);
        Frame(fan, kDt);
        EXPECT_EQ(CurrentState(fan), Fan::STATE_STUCK) << hits;
    }
}

TEST_F(FanTest, WithoutItsModelBlockTheFanKillsItself)
{
    // Takes away the block that SetUp installed, before the fan is built.
    for (GLParamBlock* block : mModelBlocks)
        block->mpData = nullptr;
    mModelBlocks.clear();
    // Uses MakeObject and not MakeFan, so no Step runs: the fan is already killed when its
    // creation returns.
    GOGameObj* fan = MakeObject("Fan", Args(4), true);
    EXPECT_TRUE(Killed(fan));
}

} // namespace

} // namespace FanTest_cpp
