// The prototype boss's fight: activation, the persistence record, weak
// spots, turbines, the phase decisions, the hero bounce and a scripted fight
// from the intro to the explosion.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "ProtoBossFixture.h"

namespace ProtoBossTest_cpp {

using namespace protobossfixture;
using ProtoBossTest = ProtoBossFixture;

TEST_F(ProtoBossTest, BuildsItsPartsAndModulesFromItsArguments)
{
    PB& boss = MakeBoss();
    EXPECT_EQ(boss.GetWeakspotCount(), PB::kMaxWeakspots);
    EXPECT_EQ(boss.GetTurbineCount(), PB::kMaxTurbines);
    EXPECT_EQ(boss.GetWeakspot(3).mhObject, mWeakspots[3]);
    EXPECT_EQ(boss.GetWeakspot(3).mhAttached, mAttached[3]);
    EXPECT_EQ(boss.GetTurbine(5).mhObject, mTurbines[5]);
    EXPECT_EQ(boss.GetFightObject(), mpFight->GetHandle());
    EXPECT_NE(boss.GetPhaseSettings(), nullptr);
    // The comparison below masks in the repulse and ghost flags too, so one check proves that the
    // three modules are valid and the other two are not.
    const uint16_t modules = PB::kFlagMissileValid | PB::kFlagLaserValid | PB::kFlagMegaLaserValid;
    EXPECT_EQ(boss.GetFlags16() & (modules | PB::kFlagRepulseValid | PB::kFlagGhostsValid), modules);
    // A turbine does not count as functional on a freshly built boss, while a weak spot does from
    // the start.
    EXPECT_FALSE(boss.IsFunctional(mTurbines[0]));
    EXPECT_TRUE(boss.IsFunctional(mWeakspots[0]));
    uint32_t subject = 0;
    EXPECT_EQ(Send(mpBoss, PB::kMsgGetPhotoSubject, &subject), 1u);
    EXPECT_EQ(subject, PB::kPhotoSubject);
}

TEST_F(ProtoBossTest, WithoutValidityWordsNoModuleIsParameterisedButTheFightObjectIsFound)
{
    // The third argument puts kNoName where the validity words go. The weak spots are still asked
    // for, yet their count comes out as 0, while the fight object and the phase settings do not
    // depend on those words.
    PB& boss = MakeBoss(BossArgs(PB::kMaxWeakspots, true, PB::kNoName));
    EXPECT_EQ(boss.GetFlags16() & (PB::kFlagMissileValid | PB::kFlagLaserValid | PB::kFlagMegaLaserValid), 0);
    EXPECT_EQ(boss.GetWeakspotCount(), 0u);
    EXPECT_EQ(boss.GetTurbineCount(), 0u);
    EXPECT_EQ(boss.GetFightObject(), mpFight->GetHandle());
    EXPECT_NE(boss.GetPhaseSettings(), nullptr);
}

TEST_F(ProtoBossTest, PersistenceRecordChoosesWhereTheFightStarts)
{
    const struct {
        bool hasRecord;
        uint32_t record;
        uint32_t phase;
        // Record 2 breaks three weak spots and leaves one; records 3 and 4 break all four. Record
        // 5 matches no phase and is treated like a missing record, so the fight starts with the
        // intro.
        uint32_t destroyed;
        uint32_t left;
    } cases[] = {
        {false, 0, PB::STATE_INTRO, 0, 0}, {true, 1, PB::STATE_PHASE1, 0, 4}, {true, 2, PB::STATE_PHASE2, 3, 1},
        {true, 3, PB::STATE_PHASE3, 4, 0}, {true, 4, PB::STATE_PHASE4, 4, 0}, {true, 5, PB::STATE_INTRO, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Both fields are set before StartedBoss, since the record is used during the start and a
        // later change would not move this boss.
        mbHasRecord = c.hasRecord;
        muiRecord = c.record;
        mPushes.clear();
        PB& boss = StartedBoss();
        EXPECT_EQ(Phase(boss), c.phase);
        uint32_t destroyed = 0;
        for (uint32_t i = 0; i < boss.GetWeakspotCount(); ++i)
            destroyed += boss.GetWeakspot(i).mbDestroyed;
        EXPECT_EQ(destroyed, c.destroyed);
        // The count of weak spots left is filled in when the intro is over, so during the intro it
        // says nothing about how many are intact.
        if (c.phase != PB::STATE_INTRO) {
            EXPECT_EQ(boss.GetKnowledge().muiWeakspotsLeft, c.left);
        }
        // Skipping breaks the weak spots without pushing the boss.
        EXPECT_TRUE(mPushes.empty());
        EXPECT_EQ(boss.GetKnowledge().HasFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested), false);
        if (c.record == 3) {
            EXPECT_EQ(boss.GetGhostSet(), 0u);
        }
        if (c.record == 4) {
            // Starting in phase 4 means the eyes are already beaten, so each must be broken, while
            // the turbines still have to be fought and are all counted.
            for (uint32_t eye = 0; eye < PB::MegaLaserModule::kEyeCount; ++eye)
                EXPECT_FALSE(boss.GetMegaLaserModule().IsEyeIntact(eye)) << eye;
            EXPECT_EQ(boss.GetKnowledge().muiTurbinesLeft, PB::kMaxTurbines);
        }
        // The same two messages go to the fight object once, whichever phase the boss starts in.
        // This relies on the log being cleared at the end of each pass.
        EXPECT_EQ(Count("Send fight 705598E1"), 1u);
        EXPECT_EQ(Count("Send fight 48A944B0"), 1u);
        // Each case needs a boss that reads its own record, so the old one is ended and the
        // pointer dropped before the next pass builds another.
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
        mLog.clear();
    }
}

TEST_F(ProtoBossTest, BreakingWeakSpotThreePushesWithoutHurtingTheBoss)
{
    for (uint32_t index = 0; index < PB::kMaxWeakspots; ++index) {
        SCOPED_TRACE(index);
        mPushes.clear();
        mLeftParent.clear();
        PB& boss = StartedBoss();
        Place(mWeakspots[index], BXVector3(10.0f, 0.0f, 0.0f));
        // Cleared again after the start and the placing, so that the one push expected below can
        // only come from the broken weak spot.
        mPushes.clear();
        // Set by hand because the boss is still in its intro, where the count has not been filled
        // in; the drop from 4 to 3 can then be checked.
        boss.GetKnowledge().muiWeakspotsLeft = PB::kMaxWeakspots;
        // Called only to empty the list of fired actions: Fired returns what has gathered since
        // the last call, and the check below wants just the action of this weak spot.
        Fired();
        Send(mpBoss, PB::kMsgDestroyWeakspot, &index);
        // Weak spots 0 to 2 ask for the cry of pain and make one object leave its parent. Index 3
        // does neither, but it pushes, counts down and fires its action like the rest.
        const bool hurts = index < 3;
        EXPECT_EQ(boss.GetKnowledge().HasFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested), hurts);
        EXPECT_EQ(mLeftParent.size(), hurts ? 1u : 0u);
        ASSERT_EQ(mPushes.size(), 1u);
        EXPECT_EQ(mPushes[0].first, mpBoss->GetHandle());
        EXPECT_FLOAT_EQ(mPushes[0].second.y, -10.0f);
        // The weak spot is at x 10 and the push points the other way, 40 along -x with 10
        // downward, so the boss is thrown away from the side that broke.
        EXPECT_NEAR(mPushes[0].second.x, -40.0f, 1e-3f);
        EXPECT_NEAR(mPushes[0].second.z, 0.0f, 1e-3f);
        EXPECT_EQ(boss.GetKnowledge().muiWeakspotsLeft, 3u);
        EXPECT_EQ(Fired(), std::vector<uint32_t>{kActWeakspotDestroyed});
        EXPECT_FALSE(boss.IsFunctional(mWeakspots[index]));
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(ProtoBossTest, AWeakSpotIsCountedOnceAndIndicesPastTheTableAreRefused)
{
    PB& boss = StartedBoss();
    // Four messages, one effect. The first 1 lowers the count from 2 to 1, the second finds that
    // weak spot already broken, 4 is one past the last valid index, and 0xFFFFFFFF checks the far
    // end of the unsigned range.
    boss.GetKnowledge().muiWeakspotsLeft = 2;
    for (uint32_t index : {1u, 1u, 4u, 0xFFFFFFFFu})
        Send(mpBoss, PB::kMsgDestroyWeakspot, &index);
    EXPECT_EQ(boss.GetKnowledge().muiWeakspotsLeft, 1u);
    // Three weak spots in the data: index 3 names none.
    Instance(mpBoss)->Terminate();
    // Index 3 would fit a full table, but this boss was given only three weak spots. The bound is
    // therefore the number in the data, not kMaxWeakspots.
    PB& three = StartedBoss(BossArgs(3));
    three.GetKnowledge().muiWeakspotsLeft = 3;
    uint32_t index = 3;
    Send(mpBoss, PB::kMsgDestroyWeakspot, &index);
    EXPECT_EQ(three.GetKnowledge().muiWeakspotsLeft, 3u);
}

TEST_F(ProtoBossTest, PhaseTwoLaunchesMissilesOnItsFirstIdleFrame)
{
    mbHasRecord = true;
    muiRecord = 2;
    PB& boss = StartedBoss();
    ASSERT_EQ(Phase(boss), PB::STATE_PHASE2);
    // The missile timer already stands at 3600 or more when the phase begins, so the first salvo
    // does not have to wait for it to build up; two steps later the launch is running.
    EXPECT_GE(boss.GetTimer(PB::TIMER_MISSILE), 3600.0f);
    Step();
    Step();
    EXPECT_EQ(Action(boss), PB::STATE_LAUNCH_MISSILES);
}

// Weak spots broken together (the last two in one blow) must not leave the
// fight stuck in its first phase: it goes on through the second to the third.
TEST_F(ProtoBossTest, PhaseOneMovesOnWhenItsLastWeakSpotsBreakTogether)
{
    mbHasRecord = true;
    muiRecord = 1;
    PB& boss = StartedBoss();
    ASSERT_EQ(Phase(boss), PB::STATE_PHASE1);
    // The usual way into phase 2 is one weak spot left. Going straight to 0 skips that value, so
    // the test for leaving phase 1 must accept it as well. Phase 2 is still entered and is left in
    // turn, because no weak spot remains.
    boss.GetKnowledge().muiWeakspotsLeft = 0;
    Step();
    Step();
    EXPECT_EQ(Phase(boss), PB::STATE_PHASE2);
    Step();
    Step();
    EXPECT_EQ(Phase(boss), PB::STATE_PHASE3);
}

TEST_F(ProtoBossTest, WithoutPhaseSettingsTheBossNeverLaunches)
{
    mbHasRecord = true;
    muiRecord = 2;
    // The second argument leaves the phase settings out. With them, record 2 starts a launch
    // within two steps; without them the boss must still be idle after thirty.
    PB& boss = StartedBoss(BossArgs(PB::kMaxWeakspots, false));
    EXPECT_EQ(boss.GetPhaseSettings(), nullptr);
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_EQ(Action(boss), PB::STATE_IDLE);
}

TEST_F(ProtoBossTest, TurbinesBreakOnlyInPhaseFour)
{
    PB& boss = StartedBoss();
    // Outside phase 4 a turbine's action changes nothing.
    Act(PB::kActArmTurbines);
    // The action returns 1 even though it has no effect here, so the return value does not tell
    // whether a turbine broke.
    EXPECT_EQ(Act(PB::kActTurbineHit, 0, mTurbines[0]), 1u);
    EXPECT_EQ(boss.GetKnowledge().muiTurbinesLeft, PB::kMaxTurbines);
    EXPECT_EQ(boss.GetTurbine(0).mbDestroyed, 0);

    Act(PB::kActSkipToPhase, 4);
    Step();
    ASSERT_EQ(Phase(boss), PB::STATE_PHASE4);
    // An object that is no turbine does nothing; a turbine hit twice counts once each time but never below 0.
    Act(PB::kActTurbineHit, 0, mWeakspots[0]);
    EXPECT_EQ(boss.GetKnowledge().muiTurbinesLeft, PB::kMaxTurbines);
    for (uint32_t i = 0; i < PB::kMaxTurbines; ++i)
        Act(PB::kActTurbineHit, 0, mTurbines[i]);
    // Turbine 0 is hit once more with the count already at 0. The counter is unsigned, so a plain
    // decrement would wrap to a huge number and phase 4 could not end on zero.
    Act(PB::kActTurbineHit, 0, mTurbines[0]);
    EXPECT_EQ(boss.GetKnowledge().muiTurbinesLeft, 0u);
    // With the last turbine gone the robot sinks to a height factor of 0.4 and its top linear
    // speed is 40.
    EXPECT_FLOAT_EQ(boss.GetRobot().mfHeightFactor, 0.4f);
    EXPECT_FLOAT_EQ(boss.GetRobot().mfMaxLinearSpeed, 40.0f);
    BXVector3 nearest;
    boss.GetNearestActiveTurbinePos(nearest);
    // With no turbine left the position is infinite on each axis. A caller has to expect that
    // before using it in arithmetic, since infinity minus infinity is NaN.
    EXPECT_TRUE(std::isinf(nearest.x) && std::isinf(nearest.y) && std::isinf(nearest.z));
    Step();
    Step();
    EXPECT_EQ(Phase(boss), PB::STATE_PHASE5);
}

TEST_F(ProtoBossTest, PhaseFourWithoutArmedTurbinesEndsAtOnce)
{
    PB& boss = StartedBoss();
    Act(PB::kActSkipToPhase, 4);
    // No arming action is sent and the count is forced to 0 after the skip. The phase ends on the
    // count alone, without any turbine being hit.
    boss.GetKnowledge().muiTurbinesLeft = 0;
    Step();
    Step();
    EXPECT_EQ(Phase(boss), PB::STATE_PHASE5);
}

TEST_F(ProtoBossTest, TheHeroBouncesOffAtLeastFiveUnitsASecondAlongTheNormal)
{
    // 0.7853982 is 45 degrees, so the flattened normal is (0.7071, 0.7071, 0): still of length 1,
    // with equal sideways and upward parts.
    const float c45 = std::cos(0.7853982f);
    const struct {
        BXVector3 normal;
        BXVector3 velocity;
        bool heroFirst;
        BXVector3 expectedNormal;
    } cases[] = {
        // 30 degrees from the horizontal: kept.
        {{0.8660254f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, {0.8660254f, 0.5f, 0.0f}},
        // 60 degrees: flattened to 45.
        {{0.5f, 0.8660254f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, {c45, c45, 0.0f}},
        // Moving into the boss fast: bounced back.
        {{1.0f, 0.0f, 0.0f}, {-20.0f, 0.0f, 0.0f}, true, {1.0f, 0.0f, 0.0f}},
        // Moving away: still pushed.
        {{1.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, true, {1.0f, 0.0f, 0.0f}},
        // The boss first in the record: the normal turns round.
        {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false, {1.0f, 0.0f, 0.0f}},
    };
    PB& boss = StartedBoss();
    (void)boss;
    for (const auto& c : cases) {
        mVelocities[mpHero->GetHandle()] = c.velocity;
        mNormal = c.normal;
        int manifold = 0;
        PSRedirector_Update_MsgData update;
        // The normal belongs to the order of the two owners, so swapping them reverses its
        // meaning. With the boss first, (-1, 0, 0) has to act as (1, 0, 0), pointing from the boss
        // to the hero.
        update.ownerA = c.heroFirst ? mpHero->GetHandle() : mpBoss->GetHandle();
        update.ownerB = c.heroFirst ? mpBoss->GetHandle() : mpHero->GetHandle();
        update.manifold = reinterpret_cast<PSManifold*>(&manifold);
        Send(mpBoss, PB::kMsgPhysicContact, &update);
        const BXVector3 after = mVelocities[mpHero->GetHandle()];
        const float along = after * c.expectedNormal;
        EXPECT_GE(along, 5.0f - 1e-4f);
        // Along the normal, a hero at rest gives k = -5 and leaves at 5. One coming in at 20 gives
        // 2 * -20 = -40 and leaves at 20 the other way. One already leaving at 20 gives 40, which
        // the minimum turns into -5, and goes on at 25. Speed across the normal is untouched.
        const float k = std::fmin(2.0f * (c.expectedNormal * c.velocity), -5.0f);
        const BXVector3 expected = c.velocity - c.expectedNormal * k;
        EXPECT_NEAR(after.x, expected.x, 1e-4f);
        EXPECT_NEAR(after.y, expected.y, 1e-4f);
        EXPECT_NEAR(after.z, expected.z, 1e-4f);
    }
    // While the hero is in one of the blocking states nothing happens.
    PlayerData::smuiHeroStateFlags = 0x04;
    mVelocities[mpHero->GetHandle()] = BUVector3(1.0f, 2.0f, 3.0f);
    int manifold = 0;
    PSRedirector_Update_MsgData update;
    update.ownerA = mpHero->GetHandle();
    update.ownerB = mpBoss->GetHandle();
    update.manifold = reinterpret_cast<PSManifold*>(&manifold);
    Send(mpBoss, PB::kMsgPhysicContact, &update);
    EXPECT_FLOAT_EQ(mVelocities[mpHero->GetHandle()].y, 2.0f);
}

TEST_F(ProtoBossTest, DestroyActionOnAnotherObjectPassesItOn)
{
    StartedBoss();
    // The result tells the cases apart: 2 when the name belongs to another object that is there to
    // receive the action, 1 when the name matches nothing or is kNoName.
    EXPECT_EQ(Act(PB::kActDestroy, kCutsceneName), 2u);
    EXPECT_EQ(Act(PB::kActDestroy, 0xDEAD), 1u);
    EXPECT_EQ(Act(PB::kActDestroy, PB::kNoName), 1u);
}

TEST_F(ProtoBossTest, ScriptedFightFromIntroToExplosion)
{
    PB& boss = MakeBoss();
    std::vector<std::string> trace;
    // Writes one line of the fight's state, followed by the actions fired since the last note.
    // Fired empties its list, so an extra or a missing note shifts actions from one line to
    // another in the expected trace.
    const auto note = [&](const char* what) {
        char line[160];
        // The numbers printed are the raw state values, not the phase numbers: 1 is the intro, 3
        // to 7 are phases 1 to 5, and 65535 stands where no state is active.
        std::snprintf(line, sizeof(line), "%s: phase %u action %u ghosts %d knowledge %03X weak %u eyes %u turb %u",
                      what, Phase(boss), Action(boss), static_cast<int>(boss.GetGhostSet()),
                      boss.GetKnowledge().muiFlags, boss.GetKnowledge().muiWeakspotsLeft,
                      boss.GetKnowledge().muiEyesLeft, boss.GetKnowledge().muiTurbinesLeft);
        std::string text = line;
        for (uint32_t action : Fired()) {
            std::snprintf(line, sizeof(line), " %X", action);
            text += line;
        }
        trace.push_back(text);
    };
    Act(PB::kActActivate);
    Step();
    note("activated");
    Act(PB::kActIntroEnd, 0, mpCutscene->GetHandle());
    Step();
    Step();
    note("intro ended");
    // Each of these weak spots puts the boss into its cry, action 15, which holds until the body
    // animation 0xC277 is reported as ended. Without EndBodyAnim it would stay there. In the trace
    // knowledge bit 0x40 is set during the cry and gone after it.
    for (uint32_t i = 0; i < 3; ++i) {
        Send(mpBoss, PB::kMsgDestroyWeakspot, &i);
        Step();
        Step();
        note("weak spot broken");
        EndBodyAnim(0xC277);
        Step();
        Step();
        note("cry over");
    }
    // After the third cry the boss is still in phase 1 with one weak spot left; this one further
    // step carries it into phase 2.
    Step();
    note("phase 2");
    // Index 3 causes no cry, so no animation has to be ended here. The launch goes on, as action
    // 10 in the trace shows.
    uint32_t last = 3;
    Send(mpBoss, PB::kMsgDestroyWeakspot, &last);
    Step();
    Step();
    note("last weak spot");
    // Emptied by hand before phase 3 begins, so that phase finds its goal already met and no eye
    // has to be shot.
    boss.GetKnowledge().muiEyesLeft = 0;
    // Each salvo is ended by hand after its first pod leaves; each taunt at once.
    for (int i = 0; i < 80 && Phase(boss) != PB::STATE_PHASE4; ++i) {
        Step();
        // A salvo would otherwise run its whole course. Putting the module back to kStateNone as
        // soon as it is seen active lets the launch finish and keeps the loop within its 80 steps.
        if (boss.GetMissileModule().GetState() == PB::MissileModule::kStateActive)
            boss.GetMissileModule().SetState(PB::MissileModule::kStateNone);
        if (Action(boss) == PB::STATE_TAUNT)
            EndBodyAnim(0x7A07);
        // Noted on every step spent in phase 3, while the expected trace has a single such line.
        // Staying there longer would add lines and fail the comparison.
        if (Phase(boss) == PB::STATE_PHASE3)
            note("phase 3");
    }
    note("eyes gone");
    Act(PB::kActArmTurbines);
    for (uint32_t i = 0; i < PB::kMaxTurbines; ++i)
        Act(PB::kActTurbineHit, 0, mTurbines[i]);
    Step();
    Step();
    note("turbines gone");
    Act(PB::kActDestroy, kBossName);
    Step();
    Step();
    note("explosion");
    // Forty steps give the explosion time to run out; the last line then shows phase 65535, with
    // no phase left running.
    for (int i = 0; i < 40; ++i)
        Step();
    note("over");
    // The mega laser counts its ten eyes when switched on, and phase 4 breaks the eyes the test left.
    // Weak spots 0 to 2 make it cry; one left opens phase 2, whose first idle launches missiles; the last
    // spot waits for the launch to end; eyes and turbines gone lead to the collapse; the explosion ends it.
    const std::vector<std::string> expected = {
        "activated: phase 1 action 65535 ghosts 0 knowledge 000 weak 0 eyes 10 turb 0",
        "intro ended: phase 3 action 8 ghosts 1 knowledge 00C weak 4 eyes 10 turb 0 A1",
        "weak spot broken: phase 3 action 15 ghosts 0 knowledge 04C weak 3 eyes 10 turb 0 AD",
        "cry over: phase 3 action 8 ghosts 1 knowledge 01C weak 3 eyes 10 turb 0",
        "weak spot broken: phase 3 action 15 ghosts 0 knowledge 04C weak 2 eyes 10 turb 0 AD",
        "cry over: phase 3 action 8 ghosts 1 knowledge 01C weak 2 eyes 10 turb 0",
        "weak spot broken: phase 3 action 15 ghosts 0 knowledge 04C weak 1 eyes 10 turb 0 AD",
        "cry over: phase 3 action 8 ghosts 1 knowledge 01C weak 1 eyes 10 turb 0",
        "phase 2: phase 4 action 8 ghosts 2 knowledge 01C weak 1 eyes 10 turb 0 A2",
        "last weak spot: phase 4 action 10 ghosts 2 knowledge 01C weak 0 eyes 10 turb 0 AD",
        "phase 3: phase 5 action 8 ghosts 0 knowledge 01C weak 0 eyes 0 turb 0 2C1 A3",
        "eyes gone: phase 6 action 8 ghosts 0 knowledge 01C weak 0 eyes 0 turb 0 A4 3C3 3C3 3C3 3C3 3C3 3C3 3C3 3C3 "
        "3C3 3C3",
        "turbines gone: phase 7 action 65535 ghosts 5 knowledge 018 weak 0 eyes 0 turb 0 A5",
        "explosion: phase 16 action 8 ghosts 0 knowledge 018 weak 0 eyes 0 turb 0 AE",
        "over: phase 65535 action 8 ghosts 0 knowledge 018 weak 0 eyes 0 turb 0 AF",
    };
    EXPECT_EQ(trace, expected);
    std::vector<std::string> fight;
    // Only the lines naming the fight object are kept, in the order they were logged, so other
    // traffic can change without breaking this check while a swapped or repeated fight message
    // still fails.
    for (const std::string& line : mLog) {
        if (line.find(" fight ") != std::string::npos)
            fight.push_back(line);
    }
    // The salvo's first pod turns the fight camera to the boss; the salvo's end lets it go.
    EXPECT_EQ(fight, (std::vector<std::string>{"Send fight 705598E1", "Send fight 48A944B0", "Send fight 4FAB0C21",
                                               "Send fight F43A6A75"}));
    // The hero: grab off at activation, combat started with the movement, the fight over and grab on at the end.
    std::vector<uint32_t> hero;
    // The hero receives other messages during the fight, so these three ids are picked out and
    // compared in order. 0x76176FC7 is expected twice, which a mere search for each id would miss.
    for (uint32_t id : mHeroMessages) {
        if (id == 0x76176FC7 || id == 0x2FD054BE || id == 0x53408FD9)
            hero.push_back(id);
    }
    EXPECT_EQ(hero, (std::vector<uint32_t>{0x76176FC7, 0x2FD054BE, 0x76176FC7, 0x53408FD9}));
}

TEST_F(ProtoBossTest, TheHeroRushesAtTheBossWhenItsTargetIsTheBossOrAnAttachedObject)
{
    PB& boss = StartedBoss();
    GameObjHandle target = kNoGameObjHandle;
    // Captured by reference: the loop below changes the variable, and the hero's next answer
    // follows it without a new handler being installed.
    Logic(mpHero)->mOnMessage = [&target](TestLogic&, uint32_t id, void* data) {
        // The question comes with a place for the answer, so the handle is written through the
        // pointer. For other messages the data has another type and must be left alone.
        if (id == 0x8D22CB7A)
            *static_cast<GameObjHandle*>(data) = target;
        return 1u;
    };
    const struct {
        // Weak spot 2 appears twice: its attached object counts as the boss, its own object does
        // not. The fight object and an empty target do not count either.
        GameObjHandle target;
        bool rushMe;
    } cases[] = {{mpBoss->GetHandle(), true},
                 {mAttached[2], true},
                 {mWeakspots[2], false},
                 {mpFight->GetHandle(), false},
                 {kNoGameObjHandle, false}};
    for (const auto& c : cases) {
        target = c.target;
        Step();
        EXPECT_EQ(boss.IsVNWebRushMe(), c.rushMe) << c.target;
    }
    // On the boss's back the hero always counts as rushing at it.
    Act(PB::kActHeroOnBack, kWeakspotNames[0]);
    // The target is still kNoGameObjHandle from the last case, so the true result can only come
    // from the hero being on the boss's back.
    Step();
    EXPECT_TRUE(boss.IsVNWebRushMe());
    EXPECT_EQ(Action(boss), PB::STATE_VN_ON_ME);
    Act(PB::kActHeroOffBack);
    Step();
    Step();
    EXPECT_FALSE(boss.IsVNWebRushMe());
    EXPECT_EQ(Action(boss), PB::STATE_IDLE);
}

TEST_F(ProtoBossTest, OnlyThePodGiverGetsThePodAndTheFightsReward)
{
    constexpr uint32_t kGiverName = 0x61BE, kCurrencyName = 0xC0B1;
    GOGameObj* giver = Recorder("giver", kGiverName);
    GOGameObj* stranger = Recorder("stranger", 0x5731);
    GOGameObj* currency = Recorder("currency", kCurrencyName);
    // The handle is a static shared by the whole program. It is kept here and put back at the end,
    // so later tests do not send to this test's recorder.
    const GameObjHandle saved = CurrencyManager::smhMyHandle;
    CurrencyManager::smhMyHandle = currency->GetHandle();
    std::vector<std::pair<uint32_t, CurrencyManager::EnemyDeathData>> rewards;
    Logic(currency)->mOnMessage = [&rewards](TestLogic&, uint32_t id, void* data) {
        // Only the enemy death message carries this structure. For any other id the data is not
        // read and an empty record is stored, so the order of the messages is still kept.
        CurrencyManager::EnemyDeathData death{};
        if (id == CurrencyManager::kMsgEnemyDeath)
            death = *static_cast<const CurrencyManager::EnemyDeathData*>(data);
        rewards.push_back({id, death});
        return 1u;
    };
    TriggerArgs args = BossArgs();
    // The giver is named in the arguments, so this has to be written before the boss is started
    // with them.
    args.U32(A::kPodGiver, kGiverName);
    StartedBoss(args);
    const GameObjHandle pod = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, kPodTemplateName);
    ASSERT_NE(pod, kNoGameObjHandle);
    Place(giver->GetHandle(), BXVector3(3.0f, 4.0f, 5.0f));
    // From anyone else the action does nothing.
    Act(PB::kActGivePod, 0, stranger->GetHandle());
    EXPECT_TRUE(rewards.empty());
    EXPECT_FALSE(GLAPIGameObj::IsActive(pod, nullptr));
    Act(PB::kActGivePod, 0, giver->GetHandle());
    EXPECT_TRUE(GLAPIGameObj::IsActive(pod, nullptr));
    // The pod becomes the giver's child, so its place follows from the giver's frame. Setting the
    // giver's world position on it as well would count the offset twice and give (6, 8, 10) in
    // place of (3, 4, 5).
    EXPECT_EQ(gpAPIGameObj->GetParent(pod, nullptr), giver->GetHandle());
    // On the giver's origin, not twice as far.
    const BXVector3 at = BossFrame(pod).GetTranslation();
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);
    EXPECT_FLOAT_EQ(at.z, 5.0f);
    // Exactly two messages, in this order: the death, carrying the boss's own handle as the enemy,
    // then the end of the fight. The size is asserted first because the lines below index both
    // entries.
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards[0].first, CurrencyManager::kMsgEnemyDeath);
    EXPECT_EQ(rewards[0].second.mhEnemy, mpBoss->GetHandle());
    EXPECT_EQ(rewards[1].first, CurrencyManager::kMsgFightOver);
    CurrencyManager::smhMyHandle = saved;
}

} // namespace ProtoBossTest_cpp
