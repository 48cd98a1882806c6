// The gatling-gun turret object: restore from checkpoints, enabling and
// deploying, web-shot stun and its decay, the hero reaction to a hit, the
// takedown object by mounting, destruction and debris.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "TurretWorld.h"

namespace TurretGatlingGunTest_cpp {

namespace {

// Drives a real turret object by messages and frame steps, and judges it by its state layers, the
// cues it played and the lists it fired. A test builds a turret with the inherited helpers, acts
// on it, then steps it, because a newly requested state is read from a layer only after a step.
// The record of fired lists is shared by all turrets of a test and is emptied when read, so tests
// drain it before the action they want to measure.
class TurretGatlingGunTest : public TurretWorld {
protected:
    // Ignores order and repeats, for steps in which other lists may fire too. Where the exact
    // sequence matters, the tests compare the whole vector instead.
    static bool Has(const std::vector<uint32_t>& fired, uint32_t list)
    {
        return std::find(fired.begin(), fired.end(), list) != fired.end();
    }
    uint8_t CanTakedown(GOGameObj* turret)
    {
        // Neither 0 nor 1, so a turret that leaves the message unanswered fails both kinds of
        // expectation.
        uint8_t answer = 0xEE;
        Send(turret, TG::kMsgCanTakedown, &answer);
        return answer;
    }
};

TEST_F(TurretGatlingGunTest, RestoreFollowsTheArgumentOrTheSavedRecord)
{
    // Not enabled at start, no record: stowed at once, the cue from its end.
    GOGameObj* off = MakeTurret(Args(false), Block(), 0x7101);
    EXPECT_EQ(Layer(off, TG::LAYER_MAIN), TG::STATE_DISABLED);
    const std::vector<Play> stows = PlaysOf(kStowCue);
    ASSERT_EQ(stows.size(), 1u);
    EXPECT_EQ(stows[0].flags, 0x8010u);
    EXPECT_FLOAT_EQ(stows[0].start, 1.0f);
    EXPECT_TRUE(Has(Fired(), TG::kParamOnDisabled));

    // Enabled at start: the deploy cue from its end; deployed when it ends.
    GOGameObj* on = MakeTurret(Args(true), Block(), 0x7102);
    EXPECT_EQ(Layer(on, TG::LAYER_MAIN), TG::STATE_ACTIVE);
    EXPECT_FLOAT_EQ(PlaysOf(kDeployCue).back().start, 1.0f);
    // Starting the cue at its end does not deploy the turret by itself. Detection stays empty
    // until the end of the cue is reported and one more step has run.
    EXPECT_EQ(Layer(on, TG::LAYER_DETECTION), BaseObject::kNoState);
    EndAnim(on, kDeployCue);
    Step(on);
    EXPECT_EQ(Layer(on, TG::LAYER_DETECTION), TG::STATE_DETECTION_VIEW_CONE);
    EXPECT_EQ(Layer(on, TG::LAYER_AIM), TG::STATE_PATROL_SPLINE);

    // Saved as destroyed: stays out of the enabled family, cannot be taken
    // down. Saved as active: enabled whatever the argument says.
    Send(on, TG::kMsgDestroyed, nullptr);
    Send(on, TG::kMsgCheckpointReached, nullptr);
    Act(off, TG::kActionEnable, 0);
    Step(off);
    EndAnim(off, kDeployCue);
    Step(off);
    Send(off, TG::kMsgCheckpointReached, nullptr);
    Reload();
    // The name links a new object to its saved record, so 0x7102 must again be the destroyed
    // turret and 0x7101 the enabled one.
    GOGameObj* destroyed = MakeTurret(Args(true), Block(), 0x7102);
    EXPECT_TRUE(Gun(destroyed)->HasTurretFlag(TG::kFlagDestroyed));
    EXPECT_EQ(Layer(destroyed, TG::LAYER_MAIN), BaseObject::kNoState);
    EXPECT_EQ(CanTakedown(destroyed), 0u);
    GOGameObj* active = MakeTurret(Args(false), Block(), 0x7101);
    EXPECT_EQ(Layer(active, TG::LAYER_MAIN), TG::STATE_ACTIVE);
    EXPECT_FALSE(Gun(active)->HasTurretFlag(TG::kFlagDestroyed));
}

TEST_F(TurretGatlingGunTest, EnableWithoutAnimationStillDeploysAtTheCueEnd)
{
    GOGameObj* turret = MakeTurret(Args(false), Block());
    // Making the stowed turret already played a cue and fired a list. Both records are emptied so
    // that the exact counts below belong to the enable action alone.
    mPlays.clear();
    Fired();
    EXPECT_EQ(Act(turret, TG::kActionEnable, 0), 1u);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_ACTIVE);
    ASSERT_EQ(PlaysOf(kDeployCue).size(), 1u);
    EXPECT_FLOAT_EQ(PlaysOf(kDeployCue)[0].start, 1.0f);
    // Exact comparison: the deploy-end list must not fire yet, as it waits for the end of the cue.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{TG::kParamOnEnabled});
    EXPECT_FALSE(Gun(turret)->HasTurretFlag(TG::kFlagDeployed));
    EndAnim(turret, kDeployCue);
    Step(turret);
    EXPECT_TRUE(Gun(turret)->HasTurretFlag(TG::kFlagDeployed));
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_PATROL_SPLINE);
    EXPECT_TRUE(Has(Fired(), TG::kParamOnDeployEnd));

    // Disable with animation, enable with animation: both cues from 0.
    Act(turret, TG::kActionDisable, 1);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_DISABLED);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), BaseObject::kNoState);
    EXPECT_FALSE(Gun(turret)->HasTurretFlag(TG::kFlagDeployed));
    EXPECT_FLOAT_EQ(PlaysOf(kStowCue).back().start, 0.0f);
    // No end of the stow cue was reported before this, so enabling must not depend on the stow
    // having finished.
    Act(turret, TG::kActionEnable, 1);
    Step(turret);
    EXPECT_FLOAT_EQ(PlaysOf(kDeployCue).back().start, 0.0f);
}

TEST_F(TurretGatlingGunTest, ThreeWebShotsStunAndTheCountDecaysBackToActive)
{
    GOGameObj* turret = DeployedTurret(Args(), Block(3, 1.5f));
    // Other hit kinds count for nothing.
    WebShot(turret, 3);
    EXPECT_EQ(Gun(turret)->GetHitCount(), 0u);
    for (int i = 0; i < 3; ++i)
        WebShot(turret);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_STUNNED);
    // The stun has to stop all three working layers, not just change the main one.
    for (uint32_t layer : {TG::LAYER_DETECTION, TG::LAYER_AIM, TG::LAYER_SHOOT})
        EXPECT_EQ(Layer(turret, layer), BaseObject::kNoState) << layer;
    EXPECT_TRUE(Has(Fired(), TG::kParamOnStunStart));
    int32_t priority = 0;
    Send(turret, TG::kMsgGetWebshotPriority, &priority);
    EXPECT_EQ(priority, TG::kPriorityStunned);

    // A fourth hit keeps the count at the stun number.
    WebShot(turret);
    // The cap matters for the decay below: from 3, two expiries leave 1. An uncapped count of 4
    // would leave 2 and lengthen the stun.
    EXPECT_EQ(Gun(turret)->GetHitCount(), 3u);

    // Taken before recovery, so that the later comparison shows the turret returning to work
    // without playing its deploy cue again.
    const size_t deploys = PlaysOf(kDeployCue).size();
    // The reply is 0 while hits remain and 1 when the last one goes: 3 to 2 and 2 to 1 answer 0,
    // then 1 to 0 answers 1 and ends the stun.
    EXPECT_EQ(Decay(turret), 0u);
    EXPECT_EQ(Decay(turret), 0u);
    EXPECT_EQ(Gun(turret)->GetHitCount(), 1u);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_STUNNED);
    EXPECT_EQ(Decay(turret), 1u);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_ACTIVE);
    EXPECT_EQ(Layer(turret, TG::LAYER_DETECTION), TG::STATE_DETECTION_VIEW_CONE);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_PATROL_SPLINE);
    EXPECT_EQ(PlaysOf(kDeployCue).size(), deploys);
    EXPECT_TRUE(Has(Fired(), TG::kParamOnStunEnd));

    // Another timer's expiry changes nothing.
    GOTimer::Message other{Gun(turret)->GetHitDecayTimer() + 1, 0, 0.5f, 0, 0};
    EXPECT_EQ(Send(turret, TG::kMsgTimer, &other), 1u);
    EXPECT_EQ(other.reply, 0u);
}

TEST_F(TurretGatlingGunTest, AHitTracksAndShootsButSpotsOnlyOnce)
{
    // Has to precede Block(), which copies the value. The long time keeps the target from being
    // lost during the test's few steps.
    mfLoseSight = 100.0f;
    GOGameObj* turret = DeployedTurret(Args(), Block());
    // Not deployed: ignored.
    GOGameObj* stowed = MakeTurret(Args(false), Block(), 0x7109);
    WebShot(stowed);
    EXPECT_EQ(Gun(stowed)->GetHitCount(), 0u);
    Fired();

    WebShot(turret);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_AIM), TG::STATE_TRACK_TARGET);
    EXPECT_EQ(Layer(turret, TG::LAYER_SHOOT), TG::STATE_SHOOT_GATLING_GUN);
    // Kept in a variable because reading empties the record; a second call would find nothing for
    // the later checks.
    const std::vector<uint32_t> first = Fired();
    EXPECT_TRUE(Has(first, kArgListTag + TG::kArgOnSpotted));
    EXPECT_TRUE(Has(first, TG::kParamOnSpotted));
    EXPECT_TRUE(Has(first, TG::kParamOnShootStart));

    // Empties the shoot layer by hand. Otherwise the turret would still be shooting from the first
    // hit, and the check after the second would prove nothing.
    Gun(turret)->SetNextState(BaseObject::kNoState, TG::LAYER_SHOOT);
    Step(turret);
    Fired();
    WebShot(turret);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_SHOOT), TG::STATE_SHOOT_GATLING_GUN);
    const std::vector<uint32_t> second = Fired();
    EXPECT_FALSE(Has(second, kArgListTag + TG::kArgOnSpotted));
    EXPECT_FALSE(Has(second, TG::kParamOnSpotted));
    EXPECT_TRUE(Has(second, TG::kParamOnShootStart));
}

TEST_F(TurretGatlingGunTest, TheMountingChoosesTheTakedownRecord)
{
    struct Case {
        float degreesFromDown;
        bool floor;
        bool ceiling;
        GameObjHandle expected; // 0: killed
    };
    // Looked up by the same type and name under which the fixture registered the templates.
    const GameObjHandle floorTemplate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kFloorTakedown);
    const GameObjHandle ceilingTemplate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCeilingTakedown);
    // At 70 degrees the up vector is about (0.94, -0.34, 0) and counts as floor; at 50 it is about
    // (0.77, -0.64, 0) and counts as ceiling, so the switch lies between them. In the last two
    // rows the record for the mounting is absent, and the other one must not stand in for it.
    const Case cases[] = {{180.0f, true, true, floorTemplate},
                          {70.0f, true, true, floorTemplate},
                          {50.0f, true, true, ceilingTemplate},
                          {0.0f, true, true, ceilingTemplate},
                          {0.0f, true, false, 0},
                          {90.0f, false, true, 0}};
    uint32_t name = 0x7200;
    for (const Case& c : cases) {
        const float a = c.degreesFromDown * kPi / 180.0f;
        // Set before the turret is made, because the record is chosen during creation; no step
        // follows before the checks.
        mTurretRows.SetRow(BXMatrix3::kUpRow, BXVector3(std::sin(a), -std::cos(a), 0.0f));
        // Entries pile up over the cases, and the size check below is meant for this turret alone.
        mTakedownEntries.clear();
        UseBlock(Block(3, 1.5f, 0, c.floor, c.ceiling));
        GOGameObj* turret = MakeObject("TurretGatlingGun", Args(), false, name++);
        if (c.expected == 0) {
            EXPECT_TRUE(Killed(turret)) << c.degreesFromDown;
            continue;
        }
        EXPECT_FALSE(Killed(turret)) << c.degreesFromDown;
        EXPECT_EQ(mCopySources.back(), c.expected) << c.degreesFromDown;
        ASSERT_EQ(mTakedownEntries.size(), 1u);
        EXPECT_EQ(mTakedownCapacity, 5u);
        EXPECT_EQ(mTakedownEntries[0].mhObject, turret->GetHandle());
        EXPECT_EQ(mTakedownEntries[0].mhAnim, kTakedownCue);
        GameObjHandle answer = kNoGameObjHandle;
        Send(turret, TG::kMsgGetTakedownObject, &answer);
        EXPECT_EQ(answer, mCopies.back());
    }
}

TEST_F(TurretGatlingGunTest, NoParameterBlockKillsTheTurret)
{
    GOGameObj* turret = MakeObject("TurretGatlingGun", Args(), false);
    EXPECT_TRUE(Killed(turret));
    EXPECT_FALSE(Gun(turret)->HasParams());
    // The turret must give up before it copies any template.
    EXPECT_TRUE(mCopies.empty());
}

TEST_F(TurretGatlingGunTest, TakedownHoldsAgainstEnableDisableAndRestore)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    EXPECT_EQ(CanTakedown(turret), 1u);
    // Shooting without the upgrade: no takedown.
    WebShot(turret);
    Step(turret);
    EXPECT_EQ(CanTakedown(turret), 0u);
    // Sent although the query has just answered 0: the message itself starts the takedown without
    // asking again.
    Send(turret, TG::kMsgTakedown, nullptr);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_WEBRUSH_TAKEDOWN);
    EXPECT_EQ(Layer(turret, TG::LAYER_SHOOT), BaseObject::kNoState);
    for (uint32_t action : {TG::kActionEnable, TG::kActionDisable}) {
        Act(turret, action, 1);
        Step(turret);
        EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_WEBRUSH_TAKEDOWN);
    }
    // Serves the restore a second time. With a start-enabled argument it would otherwise put the
    // turret back to active.
    Send(turret, TG::kMsgPostInit, nullptr);
    Step(turret);
    EXPECT_EQ(Layer(turret, TG::LAYER_MAIN), TG::STATE_WEBRUSH_TAKEDOWN);
    EXPECT_EQ(CanTakedown(turret), 0u);
}

TEST_F(TurretGatlingGunTest, DestructionFiresItsListsAndTheExplosionSwapsTheGeometry)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    Send(turret, TG::kMsgDestroyed, nullptr);
    // The order is part of the check: the argument's list fires before the block's, and both fire
    // within the message, without a step.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kArgListTag + TG::kArgOnDestroyed, TG::kParamOnDestroyed}));
    EXPECT_EQ(CanTakedown(turret), 0u);

    Resource(CM_RESOURCE_GEOMETRY, 0x222);
    // Two entries carry the word 1, so the expected 0x222 also shows that the first match is
    // taken.
    mSubModels = {{0x111, 0}, {0x222, 1}, {0x333, 1}};
    AnimEvent_MsgData other{0, 0x1234, 0, nullptr, 0.0f};
    Send(turret, TG::kMsgAnimEvent, &other);
    Flush();
    EXPECT_TRUE(mGeometries.empty());
    AnimEvent_MsgData event{0, TG::kEventExplode, 0, nullptr, 0.0f};
    Send(turret, TG::kMsgAnimEvent, &event);
    // The animation event only queues the swap, which happens at the flush. The explode message
    // further down swaps at once.
    EXPECT_TRUE(mGeometries.empty());
    Flush();
    EXPECT_EQ(mGeometries.back(), 0x222u);

    // Without a flagged sub-model the geometry goes.
    mSubModels = {{0x111, 0}};
    Send(turret, TG::kMsgExplode, nullptr);
    EXPECT_EQ(mGeometries.back(), kNoResourceHandle);
}

TEST_F(TurretGatlingGunTest, TheEyeIsWhereWebShotsAim)
{
    GOGameObj* turret = DeployedTurret(Args(), Block());
    PositionHelper aim;
    Send(turret, TG::kMsgGetAimPoint, &aim);
    EXPECT_EQ(aim.GetObjHandle(), turret->GetHandle());
    EXPECT_EQ(aim.GetBone(), kEyeBone);
    EXPECT_EQ(aim.GetOffsetType(), Enums::POSITIONOFFSET_BONE);
    // Listed as a web-shot target only while enabled.
    const auto listed = [&] {
        // Read afresh at each call, so the same check serves before and after the disable.
        const auto& list = WebshotTargetModule::smTargetList;
        return std::find(list.begin(), list.end(), turret->GetHandle()) != list.end();
    };
    EXPECT_TRUE(listed());
    Act(turret, TG::kActionDisable, 0);
    Step(turret);
    EXPECT_FALSE(listed());
}

} // namespace

} // namespace TurretGatlingGunTest_cpp
