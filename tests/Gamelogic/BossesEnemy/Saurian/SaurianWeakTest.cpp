// The weak Saurian: where its flips land along a straight flee spline
// (turning at the ends, away from the hero, never past the spline's end,
// and a walk that gives up when every point is near the hero), the web
// shot that makes it flip, the weak time checked only between flips, the
// scripted rush that hands it to the immobilised move, and the module that
// answers event 20.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "SaurianPhase1Rig.h"

namespace SaurianWeakTest_cpp {

namespace {

using namespace saurianphase1;
using W = SaurianWeak;

class SaurianWeakTest : public Phase1Rig {
protected:
    // Activates the weak module directly, without going through the Saurian's choice of module. It
    // therefore does not become the running module, and tests that need message routing set that
    // themselves.
    W& Start(GOGameObj* object)
    {
        W& weak = Boss(object).mWeak;
        As(object, [&] {
            LogicModuleEnabled_MsgData enabled{nullptr};
            weak.Activate(enabled);
        });
        return weak;
    }
    static void Flip(GOGameObj* object, W& weak)
    {
        // Requests the flip, then takes one step so that the state is entered. The landing point,
        // its facing and the direction can be read after that.
        weak.SetNextState(W::STATE_EVADE, 0);
        Step(object, weak);
    }
};

TEST_F(SaurianWeakTest, FlipsLandAlongTheSplineAwayFromTheHero)
{
    // A step is 7.5 along the spline. From 30, 37.5 is 12.5 from a hero at 25 and is taken; with
    // the hero at 40, 37.5 and 45 are too near and 52.5 is taken. From 55, 62.5 would leave the
    // spline, so it turns to 47.5. From 45 with the hero at 55, 52.5 is too near and 60 is past
    // the usable end, so it lands at 45 facing backward. On a spline of 15 with the hero in the
    // middle no point is far enough, and it stops at the clamped end.
    struct Case {
        const char* what;
        float length;
        float saurian;
        BXVector3 hero;
        bool forward;
        float endX;
        bool forwardAfter;
    } const cases[] = {
        {"one step on", 60.0f, 30.0f, {25.0f, 0.0f, 0.0f}, true, 37.5f, true},
        {"the end turns it back", 60.0f, 55.0f, {0.0f, 0.0f, 100.0f}, true, 47.5f, false},
        {"the start turns it back", 60.0f, 5.0f, {0.0f, 0.0f, 100.0f}, false, 12.5f, true},
        {"steps past the hero", 60.0f, 30.0f, {40.0f, 0.0f, 0.0f}, true, 52.5f, true},
        {"the end stops the walk, which turns back", 60.0f, 45.0f, {55.0f, 0.0f, 0.0f}, true, 45.0f, false},
        {"every point near the hero: stops at the clamped end",
         15.0f,
         7.5f,
         {7.5f, 0.0f, 0.0f},
         true,
         15.0f - W::kfSplineMargin,
         true},
    };
    GOGameObj* object = ReadyPhase1();
    W& weak = Start(object);
    for (const Case& c : cases) {
        // The spline's length and its list of reads are shared by all cases, so both are set
        // afresh for each one.
        sfSplineLength = c.length;
        sSplineReads.clear();
        Put(object->GetHandle(), {c.saurian, 0.0f, 0.0f});
        Put(Hero(), c.hero);
        // The direction is kept from one flip to the next, so each case has to state its own.
        weak.SetDirection(c.forward);
        Flip(object, weak);
        EXPECT_NEAR(weak.GetEndPos().x, c.endX, 1e-3f) << c.what;
        EXPECT_EQ(weak.GetDirection(), c.forwardAfter) << c.what;
        // Up to 2 aside of the spline.
        EXPECT_LE(weak.GetEndPos().z, 0.0f) << c.what;
        EXPECT_GE(weak.GetEndPos().z, -W::kfSideSpread) << c.what;
        // Checks the distances asked for along the way, not just the final one: even a point that
        // was tried and dropped must not lie past the usable end.
        for (float read : sSplineReads)
            EXPECT_LE(read, c.length * W::kfSplineEndRatio) << c.what;
        // It lands facing the hero, upright.
        BXVector3 toHero = c.hero - weak.GetEndPos();
        // Facing is compared on the ground plane only, so a difference in height would not tilt
        // the expected direction.
        toHero.y = 0.0f;
        // A hero right on the landing point gives no direction, and a vector of zero length cannot
        // be normalised, so the facing is not checked then.
        if (toHero.SquaredLength() > 1e-6f) {
            toHero.Normalize();
            EXPECT_NEAR(weak.GetEndOri().GetAt().x, toHero.x, 1e-4f) << c.what;
            EXPECT_NEAR(weak.GetEndOri().GetAt().z, toHero.z, 1e-4f) << c.what;
        }
        EXPECT_EQ(weak.GetEndOri().GetUp().y, 1.0f) << c.what;
    }
}

TEST_F(SaurianWeakTest, WithoutASplineTheFlipStaysWhereItIs)
{
    GOGameObj* object = ReadyPhase1();
    // No object has this name, so the lookup must end in no handle. It is written before Start so
    // that the module never sees the working spline.
    SetP1(S::kP1FleeSpline, 0x5A0BAD00);
    W& weak = Start(object);
    Put(object->GetHandle(), {3.0f, 0.0f, 4.0f});
    Put(Hero(), {3.0f, 0.0f, 6.0f});
    // The flip is still carried out, but with no spline to walk along it lands on the spot where
    // the Saurian stands.
    Flip(object, weak);
    EXPECT_EQ(weak.GetSpline(), kNoGameObjHandle);
    EXPECT_EQ(Where(weak.GetEndPos()), "3.00 0.00 4.00");
    EXPECT_EQ(Where(PosOf(object->GetHandle())), "3.00 0.00 4.00");
}

TEST_F(SaurianWeakTest, AWebShotAimedAtTheWeakSaurianMakesItFlipEvenFromAfar)
{
    GOGameObj* object = ReadyPhase1();
    W& weak = Start(object);
    Put(object->GetHandle(), {30.0f, 0.0f, 0.0f});
    // The hero is 40 away, too far to cause a flip by himself, so a flip later in the test can
    // only come from the web shot.
    Put(Hero(), {30.0f, 0.0f, 40.0f});
    Step(object, weak);
    EXPECT_EQ(weak.GetNextState(0), BaseObject::kNoState) << "the hero is far: it stays";

    // Not the running module: the Saurian answers as any enemy.
    PositionHelper aim;
    As(object, [&] { Boss(object).HandleMessage(WebshotTargetModule::kMsgGetAimPoint, &aim); });
    EXPECT_FALSE(weak.HasWebShot());

    // Only the running module gets the Saurian's messages, and Start does not make it that, so it
    // is set by hand here and taken back at the end of the test.
    Boss(object).GetStateInfo(0)->mpCurrentModule = &weak;
    uint32_t answered = 0;
    As(object, [&] { answered = Boss(object).HandleMessage(WebshotTargetModule::kMsgGetAimPoint, &aim); });
    EXPECT_EQ(answered, 1u);
    EXPECT_TRUE(weak.HasWebShot());
    // The shot takes two steps to act: the first sees it and asks for the flip, the second enters
    // the flip and uses the shot up, so one shot cannot cause two flips.
    Step(object, weak);
    EXPECT_EQ(weak.GetNextState(0), static_cast<uint32_t>(W::STATE_EVADE));
    Step(object, weak);
    EXPECT_FALSE(weak.HasWebShot()) << "the flip takes the shot";
    Boss(object).GetStateInfo(0)->mpCurrentModule = nullptr;
}

TEST_F(SaurianWeakTest, TheWeakTimeEndsItOnlyBetweenFlipsWithFullHealth)
{
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    boss.mHealth.muiMaximum = 100;
    boss.mHealth.muiCurrent = 10;
    // Both the low health and this event have to be changed when the weak time ends, so they start
    // from values that would show if nothing happened.
    boss.muiCurrentEvent = S::kEventPhaseMove;
    // With a length of 2, animation times of 0.5, 1 and 2 are a quarter, a half and the whole of
    // the flip.
    sLength[AnimName(W::kAnimFlipBack)] = 2.0f;
    sLength[AnimName(W::kAnimFlipForward)] = 2.0f;
    W& weak = Start(object);
    Put(object->GetHandle(), {30.0f, 0.0f, 0.0f});
    Put(Hero(), {25.0f, 0.0f, 0.0f});
    weak.SetDirection(true);
    std::vector<std::string> trace;
    auto note = [&](const char* what) {
        // Each line holds the current state, the requested state and the position. 65535 in the
        // second place means that no state is requested.
        trace.push_back(std::string(what) + " " + std::to_string(weak.GetCurrentState(0)) + " " +
                        std::to_string(weak.GetNextState(0)) + " at " + Where(PosOf(object->GetHandle())));
    };
    Step(object, weak);
    note("near");
    // The hero moves away before the flip is entered, so the landing point is 37.5 and nothing
    // near it asks for another flip.
    Put(Hero(), {0.0f, 0.0f, 100.0f});
    sTime[S::kSaurianLayer] = 0.5f;
    Step(object, weak);
    // The landing point can lie a little to the side of the spline, so its z is read from the
    // module and not written as a fixed number.
    const float endZ = weak.GetEndPos().z;
    note("quarter");
    sTime[S::kSaurianLayer] = 1.0f;
    // The step of 10 uses up the weak time while the animation is only halfway. The flip goes on:
    // x is 30 + 7.5 * 0.5 = 33.75 and no state is requested.
    Step(object, weak, 10.0f);
    note("past the weak time");
    // At full length the flip reaches 37.5 and asks for idle. Only in the idle step after it is
    // the spent weak time noticed, which gives the request for state 2.
    sTime[S::kSaurianLayer] = 2.0f;
    Step(object, weak);
    note("landed");
    EXPECT_EQ(Playing(object->GetHandle(), S::kSaurianLayer), AnimName(W::kAnimFlipForward));
    Step(object, weak);
    note("idle");
    EXPECT_EQ(Playing(object->GetHandle(), S::kSaurianLayer), AnimName(W::kAnimLandForward));
    // This step enters state 2, which refills the health, ends the event and asks to leave the
    // module.
    Step(object, weak);
    // Without a move channel the flip follows the animation's time.
    const std::vector<std::string> golden = {
        "near 0 1 at 30.00 0.00 0.00",
        "quarter 1 65535 at " + Where(BXVector3(31.875f, 0.0f, endZ * 0.25f)),
        "past the weak time 1 65535 at " + Where(BXVector3(33.75f, 0.0f, endZ * 0.5f)),
        "landed 1 0 at " + Where(BXVector3(37.5f, 0.0f, endZ)),
        "idle 0 2 at " + Where(BXVector3(37.5f, 0.0f, endZ)),
    };
    EXPECT_EQ(trace, golden);
    EXPECT_EQ(boss.mHealth.muiCurrent, boss.mHealth.muiMaximum);
    EXPECT_NE(boss.muiCurrentEvent, static_cast<uint8_t>(S::kEventPhaseMove));
    EXPECT_EQ(weak.GetNextState(0), static_cast<uint32_t>(BaseObject::kFirstSpecialState));
    EXPECT_EQ(boss.mbHeadTracking, 0);
}

TEST_F(SaurianWeakTest, AScriptedRushHandsTheSaurianToTheImmobilisedMove)
{
    GOGameObj* object = ReadyPhase1();
    W& weak = Start(object);
    Step(object, weak);
    uint32_t handled = 0;
    // The message is handled without any data. It queues the immobilised module and also asks the
    // weak one to end; both are needed for the hand-over.
    As(object, [&] { handled = weak.HandleMessageWhenActive(W::kMsgScriptedRush, nullptr); });
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(Boss(object).GetNextModule(0), &Boss(object).mImmobilized);
    EXPECT_EQ(weak.GetNextState(0), static_cast<uint32_t>(BaseObject::kFirstSpecialState));
}

TEST_F(SaurianWeakTest, EveryAnimationEndIsFollowedByTheIdle)
{
    GOGameObj* object = ReadyPhase1();
    W& weak = Start(object);
    AnimCueEnd_MsgData end;
    end.muiCue = AnimName(W::kAnimLandBack);
    uint32_t handled = 0;
    // The answer is written into the message itself: the handler fills in the next cue and how to
    // blend to it. The notify flag asks for another message when the idle ends, so the chain goes
    // on.
    As(object, [&] { handled = weak.HandleMessageWhenActive(W::kMsgAnimEnd, &end); });
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(end.muiNextCue, AnimName(W::kAnimIdle));
    EXPECT_EQ(end.muiFlags, AnimCueParams::kNotifyEnd);
    EXPECT_EQ(end.mucTransition, AnimCueParams::kTransitionBlendEnded);
    EXPECT_EQ(end.mfTransitionTime, W::kfIdleBlend);
}

TEST_F(SaurianWeakTest, WhileWeakNoOneMayTargetIt)
{
    GOGameObj* object = ReadyPhase1();
    // Clears the log first, so the single message found below must come from the activation.
    TakeLogicLog();
    W& weak = Start(object);
    FlushAll();
    EXPECT_EQ(weak.GetNextState(0), static_cast<uint32_t>(W::STATE_IDLE));
    EXPECT_EQ(TakeLogicLog(), std::vector<std::string>({Msg("table", CombatTableManager::kMsgNotTargetable)}));
    // Leaving the module has to send the opposite message. Without that pair the Saurian would
    // stay marked as not targetable after its weak time.
    As(object, [&] {
        LogicModuleDisabled_MsgData disabled{nullptr};
        weak.Deactivate(disabled);
    });
    FlushAll();
    EXPECT_EQ(TakeLogicLog(), std::vector<std::string>({Msg("table", CombatTableManager::kMsgTargetable)}));
}

TEST_F(SaurianWeakTest, EventTwentyStartsTheWeakTheArmedImmobilisedOrThePhaseThreeMove)
{
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    // The event only queues a module as the next one; nothing is stepped here, so the test reads
    // the choice itself.
    As(object, [&] { boss.CatchEvent(S::kEventPhaseMove); });
    EXPECT_EQ(boss.GetNextModule(0), &boss.mWeak);
    EXPECT_EQ(boss.muiCurrentEvent, static_cast<uint8_t>(S::kEventPhaseMove));

    // The same event now leads to another module, since the armed flag is looked at before the
    // weak move is chosen.
    boss.mImmobilized.SetFlag(SaurianImmobilized::kFlagArmed);
    EXPECT_TRUE(boss.IsImmobilizedArmed());
    As(object, [&] { boss.CatchEvent(S::kEventPhaseMove); });
    EXPECT_EQ(boss.GetNextModule(0), &boss.mImmobilized);

    // At the phase-3 checkpoint the evade move answers instead.
    boss.SetNextModule(nullptr, 0);
    // The armed flag is still set, so this also shows that the checkpoint is checked ahead of it.
    // The index is read when the event arrives, not only during set-up.
    GameManager::smuiCheckpointIndex = S::kPhase3Checkpoint;
    As(object, [&] { boss.CatchEvent(S::kEventPhaseMove); });
    EXPECT_EQ(boss.GetNextModule(0), &boss.mEvadePhase3);
}

} // namespace

} // namespace SaurianWeakTest_cpp
