// The second destroyer through phases 1 and 2 driven by a scripted level
// (notify actions, animation ends, the fight start): a golden trace of the
// fight, the surfacing warning's rules, the pull-back idles, activation and
// the progress record, IsFunctional by phase, and the notifies and records
// the level data may get wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Destroyer02Rig.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

namespace Destroyer02MidTest_cpp {

using namespace Destroyer02Rig;

// Drives the boss one frame at a time and compares its states and recorded trace lines with what
// the fight should produce. A test calls Make first, adds weak spots and anchors next, and then
// lets Started or InPhase1 carry the boss to the phase it needs. Notify and AnimEnd stand in for
// the level and the animation system, and their effect on the state is read after the next Step.
// Take hands over the trace so far and empties it, so a bare Take() drops the setup noise before
// the part under test. Tests that loop over cases rebuild the rig by hand for each case.
class Destroyer02MidTest : public Destroyer02TestRig {
protected:
    // Two weak spots on body parts 0 and 1 (objects named 0xD0240 up).
    void AddWeakSpots()
    {
        // The swap numbers are all different, so a trace line tells which entry was used: "swap
        // part1 31>31" is spot 1, pair 1, entry 0 (30 + 1). Object names run on in steps of four,
        // 0xD0240 to 0xD0243 for spot 0 and 0xD0244 to 0xD0247 for spot 1, which fits only while
        // kObjectCount is 4. The ASSERT lines leave just this helper when they fail; the calling
        // test goes on.
        for (uint32_t spot = 0; spot < 2; ++spot) {
            D02::WeakSpot weak;
            for (uint32_t k = 0; k < D02::WeakSpot::kObjectCount; ++k) {
                const std::string name = "spot" + std::to_string(spot) + "." + std::to_string(k);
                weak.mahObjects[k] = Recorder(name, 0xD0240 + spot * 4 + k)->GetHandle();
            }
            weak.muiBodyPart = spot;
            weak.mauiSwaps[0][0] = 10 + spot;
            weak.mauiSwaps[0][1] = 20 + spot;
            weak.mauiSwaps[1][0] = 30 + spot;
            weak.mauiSwaps[1][1] = 40 + spot;
            ASSERT_TRUE(Boss().AddWeakSpot(weak));
            const uint32_t partName = 0xD0250 + spot;
            mParts.push_back(Recorder("part" + std::to_string(spot), partName));
            // back() is the part recorded just above even when mParts still holds entries from
            // earlier cases.
            ASSERT_TRUE(Boss().SetBodyPart(spot, 10 + spot, mParts.back()->GetHandle()));
        }
    }

    // Activated, the fight started: phase 2.
    void Started()
    {
        // Activation only queues the fight start with a one second delay. Flush delivers it, and
        // the Step after it brings the boss into phase 2, so the three calls must stay in this
        // order.
        Send(mBoss, D02::kMsgActivate, nullptr);
        Flush();
        Step();
        Take();
    }

    // Started, then phase 1 with the boss moving below the arena.
    void InPhase1()
    {
        Started();
        // The three frames enter phase 1, then moving, then the surfacing warning. Tests that call
        // this helper therefore begin on the warning's entry frame, with an empty trace.
        Notify(Enums::D02NOTIFY_TO_PHASE1);
        Step();
        Step();
        Step();
        Take();
    }

    // Filled by AddWeakSpots and not emptied by the class, so after a rebuilt rig the old pointers
    // come first. Index it only in a test that calls AddWeakSpots once.
    std::vector<GOGameObj*> mParts;
};

// One run through both phases, compared line by line. Because the whole trace must match, an
// added, missing or reordered action fails here even if the states stay right.
TEST_F(Destroyer02MidTest, GoldenFightThroughPhases2And1)
{
    Make(Args());
    AddWeakSpots();
    // Without an anchor the cobra would hand over to moving at once, and the P1InCobra part of the
    // trace would not occur.
    Boss().AddCobraAnchor(BXVector3(0, 0, 40));
    // The pan lines of the trace show this very point, (0.0, 5.0, 40.0), so the place of the bone
    // is part of what is checked.
    PlaceBone(mBoss->GetHandle(), kReferenceBone, BXVector3(0, 5, 40));
    Take();
    TraceStep();
    Send(mBoss, D02::kMsgActivate, nullptr);
    // The note is added after the Send, so what activation does directly, down to the delayed
    // message, stands above the marker, and what the flushed message causes stands below it.
    Note("-- activate");
    Flush();
    TraceStep();
    Note("-- to phase 1");
    Notify(Enums::D02NOTIFY_TO_PHASE1);
    // Nine frames: one to enter the phase, one moving, six of warning (1.5 s at 0.25 s a frame)
    // and one that goes on to P1ComeOutUnderVN.
    for (int i = 0; i < 9; ++i)
        TraceStep();
    Note("-- surfaced under the hero");
    Notify(Enums::D02NOTIFY_SURFACED);
    // Eight idle frames make 2.0 s, and the last two show the pull-back, which stays until its
    // animation end arrives.
    for (int i = 0; i < 10; ++i)
        TraceStep();
    Note("-- pull-back ends");
    AnimEnd(kPullBackAnim);
    // Again 2.0 s of idling in eight frames, then two frames in the cobra, since one anchor exists
    // and no weak spot is hit.
    for (int i = 0; i < 10; ++i)
        TraceStep();
    Note("-- weak spot 0 hit");
    // A spot is named by the handle of one of its objects. The hit turns objects 0 to 2 off and
    // object 3 on, the reverse of the intact look that activation set up.
    Notify(Enums::D02NOTIFY_CORE_HIT, Boss().GetWeakSpot(0).mahObjects[0]);
    TraceStep();
    Note("-- laser hits");
    Notify(Enums::D02NOTIFY_LASER_HIT);
    TraceStep();
    AnimEnd(kHurtAnim);
    TraceStep();
    AnimEnd(kPullBackAnim);
    TraceStep();
    Note("-- weak spot 1 hit, second laser hit");
    Notify(Enums::D02NOTIFY_CORE_HIT, Boss().GetWeakSpot(1).mahObjects[0]);
    // This second counted hit reaches the limit, so the idle after the next pull-back lasts 3.0 s
    // and leads to the finale.
    Notify(Enums::D02NOTIFY_LASER_HIT);
    TraceStep();
    AnimEnd(kHurtAnim);
    TraceStep();
    AnimEnd(kPullBackAnim);
    // Twelve idle frames make 3.0 s, and the thirteenth enters the finale. One step fewer would
    // miss the cutscene line.
    for (int i = 0; i < 13; ++i)
        TraceStep();
    Note("-- cutscene ends");
    Notify(Enums::D02NOTIFY_CUTSCENE_END);
    TraceStep();
    // {repeats, line}
    const std::vector<std::pair<int, std::string>> golden = {
        {1, "act 21C"},
        {1, "phase Intro sub 65535"},
        {1, "off tentacle0"},
        {1, "off tentacle1"},
        {1, "off tentacle2"},
        {1, "off tentacle3"},
        {1, "off tentacle4"},
        {1, "on spot0.0"},
        {1, "on spot0.1"},
        {1, "on spot0.2"},
        {1, "off spot0.3"},
        {1, "swap part0 10>10"},
        {1, "swap part0 30>30"},
        {1, "on spot1.0"},
        {1, "on spot1.1"},
        {1, "on spot1.2"},
        {1, "off spot1.3"},
        {1, "swap part1 11>11"},
        {1, "swap part1 31>31"},
        {1, "reset boss"},
        {1, "act 070"},
        {1, "delay boss 48A944B0 1.00"},
        {1, "-- activate"},
        {1, "act 02C"},
        {1, "health 3F5814A2"},
        {1, "hero F52E8358"},
        {1, "act 220"},
        {1, "attach attachment to boss bone 1"},
        {1, "act 1B0"},
        {1, "act 038"},
        {1, "hero 5C49FCF4"},
        {1, "phase Phase2 sub 65535"},
        {1, "-- to phase 1"},
        {1, "act 03C"},
        {1, "hero 5C49FCF4"},
        {1, "phase Phase1 sub 65535"},
        {1, "phase Phase1 sub P1Moving"},
        {1, "reset boss"},
        {1, "render boss 15"},
        {1, "render spot0.0 15"},
        {1, "render spot1.0 15"},
        {1, "on part0"},
        {1, "on part1"},
        {1, "act 26C"},
        {6, "phase Phase1 sub P1ComeOutWarning"},
        {1, "act 270"},
        {1, "phase Phase1 sub P1ComeOutUnderVN"},
        {1, "-- surfaced under the hero"},
        {8, "phase Phase1 sub P1Idle"},
        {1, "play boss A284 layer B0D1 flags 24"},
        {1, "pan (0.0, 5.0, 40.0) rate 1.7453"},
        {1, "phase Phase1 sub P1PullBackIn"},
        {1, "pan (0.0, 5.0, 40.0) rate 1.7453"},
        {1, "phase Phase1 sub P1PullBackIn"},
        {1, "-- pull-back ends"},
        {1, "reset boss"},
        {8, "phase Phase1 sub P1Idle"},
        {1, "act 16C"},
        {1, "on focus"},
        {2, "phase Phase1 sub P1InCobra"},
        {1, "-- weak spot 0 hit"},
        {1, "off spot0.0"},
        {1, "off spot0.1"},
        {1, "off spot0.2"},
        {1, "on spot0.3"},
        {1, "act 22C"},
        {1, "act 174"},
        {1, "detach focus"},
        {1, "off focus"},
        {1, "phase Phase1 sub P1OutCobra"},
        {1, "-- laser hits"},
        {1, "act 230"},
        {1, "reset boss"},
        {1, "play boss A280 layer B0D1 flags 24"},
        {1, "pan (0.0, 5.0, 40.0) rate 1.7453"},
        {1, "phase Phase1 sub P1Hurt"},
        {1, "play boss A284 layer B0D1 flags 24"},
        {1, "pan (0.0, 5.0, 40.0) rate 1.7453"},
        {1, "phase Phase1 sub P1PullBackIn"},
        {1, "reset boss"},
        {1, "phase Phase1 sub P1Idle"},
        {1, "-- weak spot 1 hit, second laser hit"},
        {1, "off spot1.0"},
        {1, "off spot1.1"},
        {1, "off spot1.2"},
        {1, "on spot1.3"},
        {1, "act 22C"},
        {1, "act 230"},
        {1, "play boss A280 layer B0D1 flags 24"},
        {1, "pan (0.0, 5.0, 40.0) rate 1.7453"},
        {1, "phase Phase1 sub P1Hurt"},
        {1, "play boss A284 layer B0D1 flags 24"},
        {1, "pan (0.0, 5.0, 40.0) rate 1.7453"},
        {1, "phase Phase1 sub P1PullBackIn"},
        {1, "reset boss"},
        {12, "phase Phase1 sub P1Idle"},
        {1, "act 29C"},
        {1, "cutscene 9D9A1F70"},
        {1, "phase Phase1 sub P1Finale"},
        {1, "-- cutscene ends"},
        {1, "cutscene 4C5B6EE6"},
        {1, "attach attachment to boss bone 1"},
        {1, "act 1B0"},
        {1, "act 038"},
        {1, "hero 5C49FCF4"},
        {1, "phase Phase2 sub 65535"},
    };
    std::vector<std::string> expected;
    // Each pair becomes that many equal lines: {6, "phase Phase1 sub P1ComeOutWarning"} gives six.
    // A count above one thus also demands that nothing else was recorded between those frames.
    for (const auto& [count, line] : golden)
        expected.insert(expected.end(), static_cast<size_t>(count), line);
    EXPECT_EQ(Take(), expected);
}

// The surfacing warning: how it ends by the dodge input, the time and the
// followed position. Frames of 0.25 s from the warning's entry.
TEST_F(Destroyer02MidTest, SurfacingWarningEndsByDodgeTimeOrDistance)
{
    struct Case {
        const char* name;
        // Entry 0 is the input on the frame that enters the warning, and entry 1 belongs to the
        // first counted frame. Past the end of the list the input is 0.
        std::vector<float> dodge; // input per frame, from the entry frame on
        float followedDistance;
        // Counted from the frame after entry. A press ends the warning one frame after it is fed
        // in: {0, 0, 1} presses on frame 2 and the state has changed after frame 3.
        uint32_t framesToEnd;
        uint32_t endState;
        bool dodged;
    };
    // The distance cases sit on both sides of the limit one frame after entry, 30 + 80 * 0.25 =
    // 50. At 51 the boss gives up on frame 1 and moves on. At 49 it stays within, as the limit
    // only grows from there, and the warning runs its full 1.5 s.
    const std::vector<Case> cases = {
        {"no input: 1.5 s", {0, 0, 0, 0, 0, 0, 0}, 0.0f, 6, D02::STATE_P1_COME_OUT_UNDER_VN, false},
        {"new press ends at once", {0, 0, 1}, 0.0f, 3, D02::STATE_P1_COME_OUT_UNDER_VN, true},
        {"held at entry never counts", {1, 1, 1, 1, 1, 1, 1}, 0.0f, 6, D02::STATE_P1_COME_OUT_UNDER_VN, false},
        {"held, released, pressed", {1, 1, 0, 1}, 0.0f, 4, D02::STATE_P1_COME_OUT_UNDER_VN, true},
        {"followed within 30 + 80 t", {0, 0, 0, 0, 0, 0, 0}, 49.0f, 6, D02::STATE_P1_COME_OUT_UNDER_VN, false},
        {"followed beyond 30 + 80 t", {0, 0}, 51.0f, 1, D02::STATE_P1_MOVING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets the rig up once per test, so the loop renews it for each case. The
        // order TearDown, SetUp keeps the calls paired with the framework's own first SetUp and
        // last TearDown.
        TearDown();
        SetUp();
        Make(Args());
        Boss().SetWarningFollow(PositionHelper(BXVector3(c.followedDistance, 0.0f, 0.0f)));
        Started();
        Notify(Enums::D02NOTIFY_TO_PHASE1);
        Step();
        Step();
        // Two frames have passed, so the next Step enters the warning. The input must be set
        // before it, because a button already held on that frame does not count as a new press.
        mfDodge = c.dodge[0];
        Step();
        ASSERT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_COME_OUT_WARNING));
        uint32_t frames = 0;
        // The cap of ten frames lies above the longest expected count of six, so a warning that
        // never ends fails the count below and does not hang the test.
        while (Boss().GetCurrentState(D02::LAYER_SUB) == D02::STATE_P1_COME_OUT_WARNING && frames < 10) {
            ++frames;
            mfDodge = frames < c.dodge.size() ? c.dodge[frames] : 0.0f;
            Step();
        }
        EXPECT_EQ(frames, c.framesToEnd);
        EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), c.endState);
        EXPECT_EQ((Boss().GetBossFlags() & D02::kFlagDodged) != 0, c.dodged);
        // However the warning ends, the tingle it may have taken must be given back.
        EXPECT_EQ(Boss().GetTingle(), BossUtil::kNoTingle);
    }
}

// After the pull-back the boss idles before its next attack: 2.0 s below
// the laser-hit limit (the cobra, or moving on while a weak spot is hit),
// 3.0 s and then the finale at the limit.
TEST_F(Destroyer02MidTest, PullBackIdlesThenPicksTheNextAttack)
{
    struct Case {
        const char* name;
        uint32_t laserHits;
        bool weakSpotHit;
        float idle;
        uint32_t next;
    };
    const std::vector<Case> cases = {
        {"below the limit", 0, false, 2.0f, D02::STATE_P1_IN_COBRA},
        {"below the limit, a spot hit", 1, true, 2.0f, D02::STATE_P1_MOVING},
        {"at the limit", kLaserHitLimit, false, 3.0f, D02::STATE_P1_FINALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Make(Args());
        AddWeakSpots();
        Boss().AddCobraAnchor(BXVector3(0, 0, 40));
        InPhase1();
        // A laser hit counts only when a weak spot has been hit before it, so each round sends the
        // pair in this order.
        for (uint32_t i = 0; i < c.laserHits; ++i) {
            Notify(Enums::D02NOTIFY_CORE_HIT, Boss().GetWeakSpot(0).mahObjects[0]);
            Notify(Enums::D02NOTIFY_LASER_HIT);
        }
        // Spot 1 is hit with no laser hit after it, so it is still in the hit state when the idle
        // ends. That makes the boss move on where it would otherwise take the cobra.
        if (c.weakSpotHit)
            Notify(Enums::D02NOTIFY_CORE_HIT, Boss().GetWeakSpot(1).mahObjects[0]);
        Notify(Enums::D02NOTIFY_SURFACED);
        Step();
        AnimEnd(kPullBackAnim);
        Step();
        EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_IDLE));
        EXPECT_FLOAT_EQ(Boss().GetIdleDuration(), c.idle);
        // 2.0 s gives 8 frames and 3.0 s gives 12. Both divide evenly by the 0.25 s frame, so the
        // cast to an integer cuts nothing off.
        const uint32_t frames = static_cast<uint32_t>(c.idle / kStep);
        // Counting starts at 1 because the Step after the animation end was already the first idle
        // frame. For 2.0 s, seven more frames must still be idle and the one after them must
        // leave.
        for (uint32_t i = 1; i < frames; ++i)
            Step();
        EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_IDLE));
        Step();
        EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), c.next);
    }
}

// The engine's end message names the cue the boss played and, apart, the
// animation that cue played; the boss knows its own by the cue.
TEST_F(Destroyer02MidTest, AnimationEndsAreKnownByTheCuePlayed)
{
    struct Case {
        const char* name;
        bool hurt;
        uint32_t cue;
        uint32_t next;
    };
    const std::vector<Case> cases = {
        {"the pull-back idles", false, kPullBackAnim, D02::STATE_P1_IDLE},
        {"the hurt pulls back", true, kHurtAnim, D02::STATE_P1_PULL_BACK_IN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Make(Args());
        AddWeakSpots();
        InPhase1();
        Notify(Enums::D02NOTIFY_SURFACED);
        Step();
        // The core hit makes the laser hit count, and that puts the boss in the hurt state. The
        // ASSERT makes sure the cue end below meets the state whose cue it names.
        if (c.hurt) {
            Notify(Enums::D02NOTIFY_CORE_HIT, Boss().GetWeakSpot(0).mahObjects[0]);
            Notify(Enums::D02NOTIFY_LASER_HIT);
            Step();
            ASSERT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_HURT));
        }
        CueEnd(c.cue);
        Step();
        EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), c.next);
    }
}

// With no anchor there is nothing to attach the focus to, so the cobra must give way without
// getting stuck. The states seen between frames show only idle and then moving, so the trace has
// to prove that the cobra was entered at all.
TEST_F(Destroyer02MidTest, CobraWithoutAnchorsMovesOn)
{
    Make(Args());
    InPhase1();
    Notify(Enums::D02NOTIFY_SURFACED);
    Step();
    AnimEnd(kPullBackAnim);
    // Eight frames are the whole 2.0 s idle, so the boss is still idling after them and leaves on
    // the next Step.
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_IDLE));
    Take();
    // The cobra finds no anchor and hands over to moving in the same frame.
    Step();
    EXPECT_EQ(Boss().FindBestSpline(), D02::kNoIndex);
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_MOVING));
    const std::vector<std::string> trace = Take();
    // In the golden trace "act 16C" opens the cobra and "on focus" follows. Here the first without
    // the second shows that the cobra began and gave up before using the focus.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "act 16C"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "on focus"), trace.end());
}

// The anchor in front of the camera wins over a nearer one behind it; with
// none in front the nearest wins.
TEST_F(Destroyer02MidTest, BestSplineFacesTheCameraThenIsNearest)
{
    Make(Args());
    // Anchors are numbered in the order they are added. The one at -5 is nearest but behind the
    // camera, so of the two in front, at 60 and 30, index 2 wins.
    Boss().AddCobraAnchor(BXVector3(0, 0, -5));
    Boss().AddCobraAnchor(BXVector3(0, 0, 60));
    Boss().AddCobraAnchor(BXVector3(0, 0, 30));
    EXPECT_EQ(Boss().FindBestSpline(), 2u);
    // Looking along x, the camera has the three anchors exactly to its side. That does not count
    // as in front, so plain distance decides and index 0, five units away, wins.
    PlaceCamera(BXVector3(0, 0, 0), BXVector3(1, 0, 0));
    EXPECT_EQ(Boss().FindBestSpline(), 0u);
}

// Whatever the record held, the fight starts in phase 2 at stage 2, one
// second after activation; the finale writes stage 2 back.
TEST_F(Destroyer02MidTest, ActivationStartsTheFightInPhase2AndKeepsTheStage)
{
    Make(Args());
    muiStoredStage = D02::kStageAllCores;
    Take();
    Send(mBoss, D02::kMsgActivate, nullptr);
    // Checked before Flush on purpose: activation has taken the stored stage over, and the queued
    // fight start then replaces it with stage 2.
    EXPECT_EQ(Boss().GetProgressStage(), D02::kStageAllCores);
    EXPECT_EQ(Boss().GetLaserHitLimit(), kLaserHitLimit);
    EXPECT_EQ(Boss().GetBankFlags() & D02::Bank::kFlagActive, D02::Bank::kFlagActive);
    std::vector<std::string> trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "delay boss 48A944B0 1.00"), trace.end());
    Flush();
    Step();
    EXPECT_EQ(Boss().GetProgressStage(), D02::kStagePhase2);
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_PHASE), uint32_t(D02::STATE_PHASE2));
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBossFight, 1);

    Notify(Enums::D02NOTIFY_TO_PHASE1);
    // No weak spot was added in this test, so there is no hit spot for the laser to count against
    // and the total stays at 0.
    Boss().HandleNotifyAction(kNoGameObjHandle, Enums::D02NOTIFY_LASER_HIT);
    EXPECT_EQ(Boss().GetLaserHits(), 0u);
    // Deactivation must undo both marks of the fight: after the next frame no phase runs and the
    // player's boss fight flag is back to 0.
    Send(mBoss, D02::kMsgDeActivate, nullptr);
    Step();
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_PHASE), uint32_t(D02::kNoState));
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBossFight, 0);
}

// The record is written on the way into the finale, not when the last hit lands, so the boss has
// to live through the long idle first.
TEST_F(Destroyer02MidTest, FinaleWritesStage2ToTheRecord)
{
    Make(Args());
    AddWeakSpots();
    InPhase1();
    // Cleared after the fight has started, so that the stage found at the end can only have been
    // written later than this point.
    muiStoredStage = 0;
    for (uint32_t i = 0; i < kLaserHitLimit; ++i) {
        Notify(Enums::D02NOTIFY_CORE_HIT, Boss().GetWeakSpot(0).mahObjects[0]);
        Notify(Enums::D02NOTIFY_LASER_HIT);
    }
    AnimEnd(kPullBackAnim);
    // The idle at the limit takes 12 frames (3.0 s), so 14 are enough to reach the finale.
    for (int i = 0; i < 14; ++i)
        Step();
    ASSERT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_FINALE));
    EXPECT_EQ(muiStoredStage, D02::kStagePhase2);
}

// A weak spot's body part can be targeted in phase 1 only while the spot is
// hit; other objects always; every part in phase 2.
TEST_F(Destroyer02MidTest, IsFunctionalByPhaseAndPart)
{
    Make(Args());
    AddWeakSpots();
    const GameObjHandle part0 = mParts[0]->GetHandle();
    const GameObjHandle part1 = mParts[1]->GetHandle();
    // The hero stands for an object that is not a weak spot's body part, which must stay
    // functional in phase 1 whatever the spots do.
    const GameObjHandle other = mHero->GetHandle();
    Started();
    EXPECT_TRUE(Boss().IsFunctional(part0));
    Notify(Enums::D02NOTIFY_TO_PHASE1);
    Step();
    struct Case {
        GameObjHandle part;
        bool functional;
    };
    for (const Case& c : {Case{part0, false}, Case{part1, false}, Case{other, true}})
        EXPECT_EQ(Boss().IsFunctional(c.part), c.functional);
    Notify(Enums::D02NOTIFY_CORE_HIT, Boss().GetWeakSpot(0).mahObjects[0]);
    for (const Case& c : {Case{part0, true}, Case{part1, false}, Case{other, true}})
        EXPECT_EQ(Boss().IsFunctional(c.part), c.functional);
    // The destroyed notify carries no subject and applies to the spot selected before it. The
    // selection goes by the name of the body part, and 0xD0250 is part 0. Once destroyed, the spot
    // can no longer be targeted in phase 1.
    Act(mBoss, D02::kActionSelectWeakSpot, 0xD0250);
    Notify(Enums::D02NOTIFY_WEAK_SPOT_DESTROYED);
    EXPECT_EQ(Boss().GetWeakSpot(0).muiState, D02::WeakSpot::DESTROYED);
    EXPECT_FALSE(Boss().IsFunctional(part0));
}

// Notifies that name no weak spot, or values past the table, change nothing.
TEST_F(Destroyer02MidTest, NotifiesWithoutTheirSubjectAreIgnored)
{
    Make(Args());
    AddWeakSpots();
    InPhase1();
    const uint32_t sub = Boss().GetCurrentState(D02::LAYER_SUB);
    // These fail in different ways: an object that belongs to no spot, no object at all, a
    // destroyed notify with nothing selected, a laser hit with no spot hit, the first value past
    // the table, and the largest 32-bit value.
    Notify(Enums::D02NOTIFY_CORE_HIT, mHero->GetHandle());
    Notify(Enums::D02NOTIFY_CORE_HIT);
    Notify(Enums::D02NOTIFY_WEAK_SPOT_DESTROYED);
    Notify(Enums::D02NOTIFY_LASER_HIT);
    Notify(Enums::D02NOTIFY_COUNT);
    Notify(0xFFFFFFFFu);
    // No body part has this name, so the selection stays at kNoIndex and the laser hit after it
    // still finds no subject.
    Act(mBoss, D02::kActionSelectWeakSpot, 0x12345);
    Notify(Enums::D02NOTIFY_LASER_HIT);
    // InPhase1 ends on the warning's entry frame, and one more frame is far from its 1.5 s, so a
    // changed sub-state could only come from the notifies. A plain Step is used because TraceStep
    // would add its own line to a trace that must be empty.
    Step();
    EXPECT_EQ(Boss().GetLaserHits(), 0u);
    EXPECT_EQ(Boss().GetSelectedWeakSpot(), D02::kNoIndex);
    for (uint32_t i = 0; i < Boss().GetWeakSpotCount(); ++i)
        EXPECT_EQ(Boss().GetWeakSpot(i).muiState, D02::WeakSpot::INTACT);
    EXPECT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), sub);
    EXPECT_EQ(Take(), std::vector<std::string>{});
}

// Covers messages that need no fight. Queries return 1 and write their answer through the pointer,
// and halo messages sent without data return 0.
TEST_F(Destroyer02MidTest, AnswersAndCarriedCore)
{
    Make(Args());
    struct Case {
        uint32_t id;
        uint32_t answer;
    };
    for (const Case& c : {Case{D02::kMsgGetKind, D02::kKindAnswer}, Case{D02::kMsgGetReward, D02::kRewardAnswer}}) {
        uint32_t out = 0;
        EXPECT_EQ(Send(mBoss, c.id, &out), 1u);
        EXPECT_EQ(out, c.answer);
    }
    for (uint32_t id : {D02::kMsgTentacleHalo, D02::kMsgLauncherHalo, D02::kMsgCoreHalos})
        EXPECT_EQ(Send(mBoss, id, nullptr), 0u);
    // The plain record from Args() describes no core, so no number, however low, may be taken as
    // the carried one.
    for (uint32_t core : {0u, 1u, 4u})
        Act(mBoss, D02::kActionCarryCore, core);
    EXPECT_EQ(Boss().GetCarriedCore(), D02::kNoIndex);
    // The hero was never a sentinel. The messages are still acknowledged with 1, but the count
    // must not move, neither up nor below zero.
    GameObjHandle unknown = mHero->GetHandle();
    for (uint32_t id : {D02::kMsgSentinelDone, D02::kMsgSentinelDestroyed, D02::kMsgSentinelLaunched})
        EXPECT_EQ(Send(mBoss, id, &unknown), 1u);
    EXPECT_EQ(Boss().GetSentinelCount(), 0u);
}

// A contact report of kind 999 hurts what can be hurt and blows up what
// explodes; other kinds and a missing object do nothing here.
TEST_F(Destroyer02MidTest, ContactExplosionHurtsAndExplodes)
{
    Make(Args());
    GOGameObj* victim = Recorder("victim", 0xD0260);
    Answering(victim);
    // The victim is both hittable and explosive, so a single report must send it two messages, in
    // the order compared at the end.
    GLAPIGameObj::AddGroupMask(victim->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    GLAPIGameObj::SetGroupId(victim->GetHandle(), nullptr, D02::kGroupIdExplodes);
    Take();
    D02::ContactReport_MsgData report{victim->GetHandle(), D02::kContactKindExplosion, BXVector3()};
    Send(mBoss, D02::kMsgContact, &report);
    // A report without an object and a message without data follow the valid one. The exact match
    // on two lines below proves that they added nothing.
    D02::ContactReport_MsgData none{kNoGameObjHandle, D02::kContactKindExplosion, BXVector3()};
    Send(mBoss, D02::kMsgContact, &none);
    EXPECT_EQ(Send(mBoss, D02::kMsgContact, nullptr), 1u);
    Flush();
    EXPECT_EQ(Take(), (std::vector<std::string>{"victim 6B36D297", "victim CC7564CB"}));
}

// Level records may end early or point outside themselves: the boss reads
// only what lies inside and builds nothing from the rest.
TEST_F(Destroyer02MidTest, ShortAndHostileRecordsAreRefused)
{
    struct Case {
        const char* name;
        // The record is built by a function so that it is made after the rig has been renewed for
        // its case, not while the table is being filled.
        std::function<TriggerArgs()> build;
        uint32_t tentacles;
    };
    const std::vector<Case> cases = {
        {"header only", [] { return TriggerArgs(0x0C); }, 0},
        {"ends before the tentacles", [] { return TriggerArgs(0x40); }, 0},
        {"tentacle count past the end",
         [this] {
             TriggerArgs args = Args();
             auto* words = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(args.Args()));
             // The low half of the word, where the array lies, is kept, and only the count in the
             // high half becomes 65535. The five tentacles that really lie inside the record must
             // still be built, and nothing after them.
             words[D02::kArgTentacles / 4] = (words[D02::kArgTentacles / 4] & 0xFFFFu) | (0xFFFFu << 16);
             return args;
         },
         5},
        {"links pointing past the end",
         [this] {
             TriggerArgs args = Args();
             auto* words = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(args.Args()));
             for (size_t offset : {D02::kArgTentacles, D02::kArgCores, D02::kArgGhosts, D02::kArgMagneticObjects,
                                   D02::kArgGrabEscapeSet, D02::kArgContactDamage, D02::kArgCobraSplines})
                 words[offset / 4] = 0xFFF0u | (3u << 16);
             return args;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Make(c.build());
        EXPECT_EQ(Boss().GetTentacleCount(), c.tentacles);
        EXPECT_EQ(Boss().GetCoreCount(), 0u);
        // From here on no value is compared. The boss is only taken through activation, a grab
        // escape and a contact, which must all get by with links that lead nowhere.
        Send(mBoss, D02::kMsgActivate, nullptr);
        Flush();
        Step();
        Notify(Enums::D02NOTIFY_GRAB_ESCAPED);
        D02::ContactReport_MsgData report{mHero->GetHandle(), D02::kContactKindExplosion, BXVector3()};
        Send(mBoss, D02::kMsgContact, &report);
        Flush();
        Step();
    }
}

// Cores come from the record's array; entries naming no object are skipped.
TEST_F(Destroyer02MidTest, CoresLoadFromTheRecord)
{
    // The objects must exist before Make, because the cores are already counted right after it and
    // an entry whose name finds no object is dropped.
    for (uint32_t i = 0; i < 3; ++i)
        Recorder("core" + std::to_string(i), kFirstCoreName + i);
    Recorder("coreParent", kCoreParentName);
    TriggerArgs args = Args();
    std::vector<SubRecordLayout> cores;
    // Five entries give three cores: 0xBAD names no object, and the repeat of the first name at
    // the end adds no fourth.
    for (uint32_t name : {kFirstCoreName, 0xBADu, kFirstCoreName + 1, kFirstCoreName + 2, kFirstCoreName})
        cores.push_back({0x1C, {{D02::kCoreObject, name}, {D02::kCoreSocketParent, kCoreParentName}}, {}});
    args.Records(D02::kArgCores, cores);
    Make(args);
    ASSERT_EQ(Boss().GetCoreCount(), 3u);
    // The skipped entry leaves no gap: index 1 holds the object of the record's third entry.
    EXPECT_EQ(Boss().GetCore(1).mhObject, mByName[kFirstCoreName + 1]);
    Started();
    Notify(Enums::D02NOTIFY_TO_PHASE3);
    Step();
    EXPECT_TRUE(Boss().IsFunctional(mByName[kFirstCoreName]));
}

// With every shared tingle slot taken the surfacing warning keeps no tingle
// and writes nothing past the slots.
TEST_F(Destroyer02MidTest, WarningWithEveryTingleSlotTakenKeepsNone)
{
    Make(Args());
    // The slots are filled before InPhase1 because the warning looks for one when it is entered,
    // on that helper's last frame.
    for (uint32_t& handle : ArkelSenseTingle::smuiHandles)
        handle = 7;
    InPhase1();
    ASSERT_EQ(Boss().GetCurrentState(D02::LAYER_SUB), uint32_t(D02::STATE_P1_COME_OUT_WARNING));
    EXPECT_EQ(Boss().GetTingle(), BossUtil::kNoTingle);
    // The old values must survive, so the boss may neither take over a slot in use nor clear one
    // it does not own.
    for (uint32_t handle : ArkelSenseTingle::smuiHandles)
        EXPECT_EQ(handle, 7u);
}

} // namespace Destroyer02MidTest_cpp
