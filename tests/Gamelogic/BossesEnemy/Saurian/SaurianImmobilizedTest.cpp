// The immobilised Saurian: the web rush's module query (the mash module for
// a rush to the focus object, arming the move unless it already runs), the
// start chosen by the armed bit, the pull against a wall or, without one,
// 8 in front, the mash's start ignored while waiting to leap, the three
// outcomes of getting out, the leap's button answer, and the two ends of
// phase 1 as traces.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "LeapGrabScript.h"
#include "SaurianPhase1Rig.h"

namespace SaurianImmobilizedTest_cpp {

namespace {

using namespace saurianphase1;
using I = SaurianImmobilized;
using M = Vantor_SaurianMash;

// Drives the Saurian's immobilised move directly: a test starts it with Start, or forces a state
// with SetNextState, then advances it with Step and reads the chosen next state, positions and
// flags. The world's rays are answered from the script in sHits and logged in sRays.
class SaurianImmobilizedTest : public Phase1Rig {
protected:
    void SetUp() override
    {
        // The rig is set up before the scripted rays are installed, and TearDown undoes the two in
        // the opposite order.
        Phase1Rig::SetUp();
        mpRays = std::make_unique<leapgrabscript::ScriptedRays>();
    }
    void TearDown() override
    {
        mpRays.reset();
        Phase1Rig::TearDown();
    }

    // Activates the boss's own move without stepping it, so the state chosen by activation can
    // still be read, or overwritten, as the next state. The returned reference is to the same
    // member on every call for one boss, so a test that loops over cases reuses one move.
    I& Start(GOGameObj* object)
    {
        I& pinned = Boss(object).mImmobilized;
        As(object, [&] {
            LogicModuleEnabled_MsgData enabled{nullptr};
            pinned.Activate(enabled);
        });
        return pinned;
    }
    // The web rush's question for the ghost of that object.
    static uint32_t Ask(GOGameObj* object, GameObjHandle ghostObject, BaseObject*& module)
    {
        // The ghost lives on this stack frame and the record points to it, so the question has to
        // be asked and answered before the function returns.
        WebRushGhost ghost;
        ghost.Register.Object = ghostObject;
        VantorWebRush::CustomModule_MsgData record{&ghost, nullptr};
        uint32_t answered = 0;
        As(object, [&] { answered = Boss(object).mImmobilized.HandleMessage(I::kMsgCustomModule, &record); });
        // Copied out even when no module was given, so a caller's pointer from an earlier question
        // cannot be mistaken for this answer.
        module = record.mpModule;
        return answered;
    }
    // The message the update posted for the first flush point.
    static void Flush(GOGameObj* object, I& pinned, uint32_t id)
    {
        // Delivered by hand, since the tests end the leap and the closing scene through this
        // message. The id has to fit the state: kMsgPostAnimLeap for the leap and the leap out,
        // kMsgPostAnimFixOri for the closing scene.
        As(object, [&] { pinned.HandleMessageWhenActive(id, nullptr); });
    }

    // References to the script's own lists, bound when the fixture is constructed, before SetUp
    // creates the ScriptedRays object. Assigning to sHits therefore changes what the next ray
    // meets.
    std::vector<leapgrabscript::ScriptedHit>& sHits = leapgrabscript::ScriptedRays::Hits();
    std::vector<PSRayIntersectionIn>& sRays = leapgrabscript::ScriptedRays::Rays();
    std::unique_ptr<leapgrabscript::ScriptedRays> mpRays;
};

TEST_F(SaurianImmobilizedTest, ARushToTheFocusObjectGetsTheMashModuleAndArmsTheMove)
{
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    I& pinned = boss.mImmobilized;
    BaseObject* module = nullptr;

    // The question is answered with 1 here too, so the return value does not tell whether a module
    // was given; the module pointer and the armed bit do.
    EXPECT_EQ(Ask(object, mpGoal->GetHandle(), module), 1u);
    EXPECT_EQ(module, nullptr) << "another ghost";
    EXPECT_EQ(pinned.GetFlags() & I::kFlagArmed, 0);

    EXPECT_EQ(Ask(object, mpFocus->GetHandle(), module), 1u);
    EXPECT_EQ(module, &pinned.GetMash());
    EXPECT_NE(pinned.GetFlags() & I::kFlagArmed, 0);
    EXPECT_EQ(pinned.GetMash().GetOwner(), &boss);
    EXPECT_EQ(pinned.GetMash().GetOwnerObject(), object->GetHandle());
    EXPECT_TRUE(boss.IsImmobilizedArmed());

    // Armed, it starts by waiting to leap, and is armed no more.
    Start(object);
    // Activation uses the armed bit up: it picks the wait before the leap and clears the bit, so a
    // later start without a new rush goes to the pull instead.
    EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(I::STATE_WAIT_BEFORE_LEAP));
    EXPECT_EQ(pinned.GetFlags() & I::kFlagArmed, 0);

    // Already running in the Saurian's first layer: the module, no arming.
    boss.GetStateInfo(0)->mpCurrentModule = &pinned;
    EXPECT_EQ(Ask(object, mpFocus->GetHandle(), module), 1u);
    EXPECT_EQ(module, &pinned.GetMash());
    EXPECT_EQ(pinned.GetFlags() & I::kFlagArmed, 0);
    // The current module was set by hand to imitate a running move, so it is taken back by hand
    // before the rig is torn down.
    boss.GetStateInfo(0)->mpCurrentModule = nullptr;
}

TEST_F(SaurianImmobilizedTest, UnarmedItIsPulledAgainstTheWallBehindIt)
{
    // With a wall, the hit at height 0.2 gives a wall point at height 0, and the end lies 4 along
    // the wall's normal: -6 + 4 = -2. Without one, the end is 8 in front and the wall point 4
    // short of it, 8 - 4 = 4, both at height -0.2.
    struct Case {
        const char* what;
        bool wall;
        const char* wallPoint;
        const char* end;
    } const cases[] = {
        {"a wall 6 behind", true, "0.00 0.00 -6.00", "0.00 0.00 -2.00"},
        {"no wall: 8 in front", false, "0.00 -0.20 4.00", "0.00 -0.20 8.00"},
    };
    GOGameObj* object = ReadyPhase1();
    for (const Case& c : cases) {
        // Both lists outlast a case: a leftover hit would give the second case a wall, and a
        // leftover ray would break the count of one.
        sHits.clear();
        sRays.clear();
        if (c.wall)
            sHits = {{{0.0f, 0.2f, -6.0f}, {0.0f, 0.0f, 1.0f}}};
        // The case before left the Saurian at its end position, so it goes back to the origin that
        // the expected points are measured from.
        Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
        I& pinned = Start(object);
        EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(I::STATE_SYNC_WEB_RUSH)) << c.what;
        Step(object, pinned);
        ASSERT_EQ(sRays.size(), 1u) << c.what;
        EXPECT_EQ(Where(BXVector3(sRays[0].start)), "0.00 0.20 0.00") << c.what;
        EXPECT_EQ(Where(BXVector3(sRays[0].rayVector)), "0.00 0.00 -50.00") << c.what;
        EXPECT_EQ(sRays[0].ignoredObject, object->GetHandle()) << c.what;
        EXPECT_EQ(Where(pinned.GetWallPoint()), c.wallPoint) << c.what;
        EXPECT_EQ(Where(pinned.GetEndPos()), c.end) << c.what;
        EXPECT_EQ(Where(pinned.GetEndOri().GetAt()), "0.00 0.00 1.00") << c.what;
        // The pull has no length here: it is over at once.
        EXPECT_EQ(Where(PosOf(object->GetHandle())), c.end) << c.what;
        EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(I::STATE_LOOP_IMMOBILIZE)) << c.what;
        EXPECT_EQ(sPlays.back(), Hex(S::kSaurianLayer) + " " + std::to_string(I::kAnimPull)) << c.what;
    }
}

TEST_F(SaurianImmobilizedTest, PinnedForItsTimeThenOutWithFullHealthWhenNoMashCame)
{
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    boss.mHealth.muiMaximum = 100;
    boss.mHealth.muiCurrent = 40;
    boss.muiCurrentEvent = S::kEventPhaseMove;
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    Put(Hero(), {0.0f, 0.0f, 10.0f});
    I& pinned = Start(object);
    Step(object, pinned); // the pull
    Step(object, pinned); // pinned
    EXPECT_EQ(boss.GetFocus(), S::FOCUS_PHASE1_OBJECT);
    EXPECT_EQ(sPlays.back(), Hex(S::kSaurianLayer) + " " + std::to_string(I::kAnimPinned));
    // The frame that entered the pinned state counts as well. With a default step of 0.05 the time
    // is now 2.95, just under the 3 s limit, and the 0.2 below takes it to 3.15.
    Step(object, pinned, 2.9f);
    EXPECT_EQ(pinned.GetNextState(0), BaseObject::kNoState) << "3 s pinned";
    Step(object, pinned, 0.2f);
    EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(I::STATE_GET_OUT));
    Step(object, pinned);
    EXPECT_EQ(boss.GetFocus(), S::FOCUS_NONE) << "the point of interest again";
    EXPECT_EQ(boss.mHealth.muiCurrent, 100u);
    EXPECT_NE(boss.muiCurrentEvent, static_cast<uint8_t>(S::kEventPhaseMove));
    EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(BaseObject::kFirstSpecialState));
    // Out facing the hero, 4 further on.
    EXPECT_EQ(Where(pinned.GetEndOri().GetAt()), "0.00 0.00 1.00");
    // The pull ended at z 8, but the pinned state holds the Saurian at the wall point, z 4.
    // Getting out adds 4 toward the hero at z 10, which gives 8 again.
    EXPECT_EQ(Where(pinned.GetEndPos()), "0.00 -0.20 8.00");
    EXPECT_EQ(Where(PosOf(object->GetHandle())), "0.00 -0.20 8.00");
}

TEST_F(SaurianImmobilizedTest, GettingOutLeadsByTheMashOutcome)
{
    // With no outcome the move ends and the boss's event with it. With an outcome the move goes on
    // and the mash is told to leave; when both bits are set, success wins over the time-out.
    struct Case {
        uint8_t outcome;
        uint32_t next;
        bool ended;
    } const cases[] = {
        {0, BaseObject::kFirstSpecialState, true},
        {I::kFlagSuccess, I::STATE_END_PHASE1, false},
        {I::kFlagTimeOut, I::STATE_LEAP, false},
        {I::kFlagSuccess | I::kFlagTimeOut, I::STATE_END_PHASE1, false},
    };
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    for (const Case& c : cases) {
        // The first case ends the event, so it is set anew for each case; otherwise the check on
        // the event would compare against a stale value.
        boss.muiCurrentEvent = S::kEventPhaseMove;
        I& pinned = Start(object);
        M& mash = pinned.GetMash();
        mash.SetFlag(0);
        pinned.SetFlag(c.outcome);
        // Has to follow Start, because activation chooses a next state of its own, which this
        // replaces to skip the pull and the mash.
        pinned.SetNextState(I::STATE_GET_OUT, 0);
        Step(object, pinned);
        EXPECT_EQ(pinned.GetNextState(0), c.next) << int(c.outcome);
        EXPECT_EQ((mash.GetFlags() & M::kFlagLeave) != 0, !c.ended) << int(c.outcome);
        EXPECT_EQ(boss.muiCurrentEvent != S::kEventPhaseMove, c.ended) << int(c.outcome);
    }
}

TEST_F(SaurianImmobilizedTest, TheMashStartIsIgnoredOnlyWhileWaitingToLeap)
{
    GOGameObj* object = ReadyPhase1();
    I& pinned = Start(object);
    pinned.SetNextState(I::STATE_WAIT_BEFORE_LEAP, 0);
    Step(object, pinned);
    // The message arrives after the state has been entered and must leave no next state behind, or
    // the mash would cut off the coming leap.
    As(object, [&] { pinned.HandleMessageWhenActive(M::kMsgStarted, nullptr); });
    EXPECT_EQ(pinned.GetNextState(0), BaseObject::kNoState);
    Step(object, pinned, 0.2f);
    EXPECT_EQ(pinned.GetNextState(0), BaseObject::kNoState) << "0.25 s";
    // The wait has now lasted 0.05 + 0.2 + 0.1 = 0.35 s. It was still running at 0.25 s, so its
    // limit lies between the two.
    Step(object, pinned, 0.1f);
    EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(I::STATE_LEAP));
    EXPECT_NE(pinned.GetMash().GetFlags() & M::kFlagLeave, 0);

    pinned.SetNextState(I::STATE_LOOP_IMMOBILIZE, 0);
    Step(object, pinned);
    // The same message as before, now heard, because the pinned loop is the state that lets the
    // mash begin.
    As(object, [&] { pinned.HandleMessageWhenActive(M::kMsgStarted, nullptr); });
    EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(I::STATE_VANTOR_MASH));
    Step(object, pinned);
    EXPECT_EQ(pinned.GetNextState(0), BaseObject::kNoState) << "mashing";
    // The mashing state has no end of its own in these steps; it waits for an outcome bit, set
    // here in place of the mash, and then gets out.
    pinned.SetFlag(I::kFlagTimeOut);
    Step(object, pinned);
    EXPECT_EQ(pinned.GetNextState(0), static_cast<uint32_t>(I::STATE_GET_OUT));
}

TEST_F(SaurianImmobilizedTest, TheLeapsButtonAnswer)
{
    // The right button is the second (index 1): input 80.
    struct Case {
        const char* what;
        float time;
        std::set<uint32_t> down;
        uint8_t answer;
    } const cases[] = {
        {"too early", 1.85f, {80}, 0},
        {"nothing pressed", 1.9f, {}, 0},
        {"the right one", 1.9f, {80}, I::kFlagRightButton},
        {"a wrong one", 1.9f, {53}, I::kFlagWrongButton},
        {"the last one wrong", 1.9f, {81}, I::kFlagWrongButton},
        {"the first one wrong is forgiven", 1.9f, {79}, 0},
        {"forgiven and right", 1.9f, {79, 80}, I::kFlagRightButton},
        {"wrong and right together", 1.9f, {53, 80}, I::kFlagWrongButton},
    };
    GOGameObj* object = ReadyPhase1();
    // Long enough that the leap is still under way at 1.9 and does not end during the steps of a
    // case.
    sLength[AnimName(I::kAnimLeap)] = 4.0f;
    for (const Case& c : cases) {
        I& pinned = Start(object);
        pinned.SetNextState(I::STATE_LEAP, 0);
        sTime[S::kSaurianLayer] = c.time;
        sDown = c.down;
        Step(object, pinned);
        const uint8_t answer = pinned.GetFlags() & (I::kFlagRightButton | I::kFlagWrongButton);
        EXPECT_EQ(answer, c.answer) << c.what;
        // The prompt stays up for as long as no answer has been taken, so a forgiven press leaves
        // it on the screen while a right or wrong one removes it.
        const bool shown = c.time > I::kfPromptTime && c.answer == 0;
        EXPECT_EQ(PromptOnScreen() != ButtonPromptsScreen::kNothing, shown) << c.what;
        // A second frame with the buttons let go keeps the answer.
        sDown.clear();
        // The answer is kept in the move's flags and not read afresh from the buttons, so letting
        // go must not clear it, nor may an unanswered case gain one.
        Step(object, pinned);
        EXPECT_EQ(pinned.GetFlags() & (I::kFlagRightButton | I::kFlagWrongButton), c.answer) << c.what;
        // Leaving is forced in the middle of the leap, which covers the cases where the prompt is
        // still showing and has to be removed by the exit itself.
        pinned.SetNextState(BaseObject::kFirstSpecialState, 0);
        Step(object, pinned);
        EXPECT_EQ(PromptOnScreen(), ButtonPromptsScreen::kNothing) << c.what << ": removed on leaving";
    }
}

// The mash succeeds while the Saurian is pinned: it gets out, plays the
// closing scene carried to the hero, sends the hero onto its back and
// starts phase 2.
TEST_F(SaurianImmobilizedTest, PhaseOneEndsWithTheClosingScene)
{
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    boss.mHealth.muiMaximum = 100;
    boss.mHealth.muiCurrent = 7;
    boss.muiCurrentEvent = S::kEventPhaseMove;
    sHits = {{{0.0f, 0.2f, -6.0f}, {0.0f, 0.0f, 1.0f}}};
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    Put(Hero(), {0.0f, 0.0f, 6.0f});
    Put(mpClosing->GetHandle(), {10.0f, 0.0f, 20.0f});
    sLength[AnimName(I::kAnimEndSaurian)] = 2.0f;
    I& pinned = Start(object);
    M& mash = pinned.GetMash();
    std::vector<std::string> trace;
    // Notes the current state, the next state, the position and the mash's flags. A next state of
    // 65535 means that none is chosen, and 255 is kFirstSpecialState, the end of the move.
    auto note = [&](const char* what) {
        trace.push_back(std::string(what) + " " + std::to_string(pinned.GetCurrentState(0)) + "/" +
                        std::to_string(pinned.GetNextState(0)) + " at " + Where(PosOf(object->GetHandle())) + " mash " +
                        std::to_string(mash.GetFlags()));
    };
    Step(object, pinned);
    note("pull");
    Step(object, pinned);
    note("pinned");
    As(object, [&] { pinned.HandleMessageWhenActive(M::kMsgStarted, nullptr); });
    Step(object, pinned);
    note("mashing");
    pinned.SetFlag(I::kFlagSuccess);
    Step(object, pinned);
    note("found it");
    Step(object, pinned);
    note("out");
    // The scene is 2 long and carries the Saurian from z -2 to the hero at z 6, so halfway it
    // stands at -2 + 8 * 0.5 = 2. The frame at time 0 enters the state.
    for (float time : {0.0f, 1.0f, 2.0f}) {
        sTime[S::kSaurianLayer] = time;
        Step(object, pinned);
        Flush(object, pinned, I::kMsgPostAnimFixOri);
        note("closing");
    }
    const std::vector<std::string> golden = {
        "pull 0/1 at 0.00 0.00 -2.00 mash 0",        // 4 out of the wall
        "pinned 1/65535 at 0.00 0.00 -6.00 mash 0",  // against it
        "mashing 2/65535 at 0.00 0.00 -6.00 mash 0", //
        "found it 2/3 at 0.00 0.00 -6.00 mash 0",    //
        "out 3/6 at 0.00 0.00 -2.00 mash 1",         // 4 out toward the hero
        "closing 6/65535 at 0.00 0.00 -2.00 mash 1", //
        "closing 6/65535 at 0.00 0.00 2.00 mash 1",  // carried toward the hero
        "closing 6/255 at 0.00 0.00 6.00 mash 9",    // onto the back
    };
    EXPECT_EQ(trace, golden);
    EXPECT_EQ(boss.mHealth.muiCurrent, 100u);
    EXPECT_NE(boss.muiCurrentEvent, static_cast<uint8_t>(S::kEventPhaseMove));
    EXPECT_EQ(boss.GetNextState(S::kLayerFight), static_cast<uint32_t>(S::STATE_PHASE2));
    // The closing scene's facing at its end: from the second object toward
    // the hero, for the Saurian, the hero and the antidote.
    for (GameObjHandle faced : {object->GetHandle(), Hero(), mpAntidote->GetHandle()})
        EXPECT_EQ(Where(FrontOf(faced)), "-0.58 0.00 -0.81");
}

// The time runs out: the Saurian gets out and leaps at the hero, who answers
// right; it leaps away and the hero leaps to the ground.
TEST_F(SaurianImmobilizedTest, ATimeOutEndsWithTheLeapAndTheLeapOut)
{
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    boss.muiCurrentEvent = S::kEventPhaseMove;
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    Put(Hero(), {0.0f, 0.0f, 6.0f});
    sLength[AnimName(I::kAnimLeap)] = 3.0f;
    sLength[AnimName(I::kAnimLeapOutRight)] = 1.0f;
    I& pinned = Start(object);
    M& mash = pinned.GetMash();
    // Set by hand because no mash runs here; it makes getting out lead to the leap.
    pinned.SetFlag(I::kFlagTimeOut);
    pinned.SetNextState(I::STATE_GET_OUT, 0);
    std::vector<std::string> trace;
    auto note = [&](const char* what) {
        trace.push_back(std::string(what) + " " + std::to_string(pinned.GetCurrentState(0)) + "/" +
                        std::to_string(pinned.GetNextState(0)) + " at " + Where(PosOf(object->GetHandle())) + " mash " +
                        std::to_string(mash.GetFlags()) + " answer " +
                        std::to_string(pinned.GetFlags() & (I::kFlagRightButton | I::kFlagWrongButton)));
    };
    Step(object, pinned);
    note("out");
    // The leap runs from z 4 to the hero at z 6 in 3 s: at 1.5 it is at 4 + 2 * 0.5 = 5, and at
    // 2.0 at 4 + 2 * 2/3 = 5.33.
    sTime[S::kSaurianLayer] = 1.5f;
    Step(object, pinned);
    Flush(object, pinned, I::kMsgPostAnimLeap);
    note("leap halfway");
    sTime[S::kSaurianLayer] = 2.0f;
    sDown = {80};
    Step(object, pinned);
    Flush(object, pinned, I::kMsgPostAnimLeap);
    note("answered");
    sDown.clear();
    sTime[S::kSaurianLayer] = 3.0f;
    Step(object, pinned);
    Flush(object, pinned, I::kMsgPostAnimLeap);
    note("leap ends");
    // The Saurian's layer now plays the leap out, which is 1 long, so this one step both enters
    // that state and reaches its end.
    sTime[S::kSaurianLayer] = 1.0f;
    Step(object, pinned);
    Flush(object, pinned, I::kMsgPostAnimLeap);
    note("leap out ends");
    const std::vector<std::string> golden = {
        "out 3/4 at 0.00 0.00 4.00 mash 1 answer 0",
        "leap halfway 4/65535 at 0.00 0.00 5.00 mash 1 answer 0",
        "answered 4/65535 at 0.00 0.00 5.33 mash 1 answer 4",
        "leap ends 4/5 at 0.00 0.00 6.00 mash 1 answer 4",
        "leap out ends 5/255 at 0.00 0.00 6.00 mash 3 answer 4",
    };
    EXPECT_EQ(trace, golden);
    EXPECT_NE(boss.muiCurrentEvent, static_cast<uint8_t>(S::kEventPhaseMove));
    EXPECT_NE(boss.GetNextState(S::kLayerFight), static_cast<uint32_t>(S::STATE_PHASE2)) << "phase 1 goes on";
    // The order matters: the hero's leap out is started just before the Saurian's.
    std::vector<std::string> played(sPlays.end() - 2, sPlays.end());
    EXPECT_EQ(played, std::vector<std::string>({Hex(S::kHeroLayer) + " " + std::to_string(I::kAnimHeroLeapOutRight),
                                                Hex(S::kSaurianLayer) + " " + std::to_string(I::kAnimLeapOutRight)}));
}

// Once it has entered a state the framework leaves that state as the next
// one: the leap and the closing scene still end with their channel moves.
struct ChannelMoveCase {
    uint32_t state;
    uint8_t flag;
    uint32_t anim;
    uint32_t next;
};

// Takes over the fixture's rig and helpers and adds the parameter. The tests written for the base
// fixture are not run again for this class.
class SaurianImmobilizedChannelMoveTest : public SaurianImmobilizedTest,
                                          public ::testing::WithParamInterface<ChannelMoveCase> {};

TEST_P(SaurianImmobilizedChannelMoveTest, EndsWhileTheNextStateIsTheCurrentOne)
{
    const ChannelMoveCase& c = GetParam();
    GOGameObj* object = ReadyPhase1();
    Boss(object).muiCurrentEvent = S::kEventPhaseMove;
    Put(object->GetHandle(), {0.0f, 0.0f, 0.0f});
    Put(Hero(), {0.0f, 0.0f, 6.0f});
    sLength[AnimName(c.anim)] = 1.0f;
    I& pinned = Start(object);
    pinned.SetFlag(c.flag);
    pinned.SetNextState(I::STATE_GET_OUT, 0);
    Step(object, pinned);
    // The first step gets out and chooses the state, this one enters it; the check below stops the
    // test if the wrong state was reached.
    Step(object, pinned);
    ASSERT_EQ(pinned.GetCurrentState(0), c.state);
    pinned.SetNextState(c.state, 0);
    sTime[S::kSaurianLayer] = 1.0f;
    // No step comes between setting the time to the animation's full length and this message, so
    // the end is decided by the message's handler alone, which must not take the next state left
    // there as a choice already made.
    Flush(object, pinned, c.state == I::STATE_LEAP ? I::kMsgPostAnimLeap : I::kMsgPostAnimFixOri);
    EXPECT_EQ(pinned.GetNextState(0), c.next);
}

// The leap goes on to the leap out, while the closing scene ends the whole move.
INSTANTIATE_TEST_SUITE_P(LeapAndClosingScene, SaurianImmobilizedChannelMoveTest,
                         ::testing::Values(ChannelMoveCase{I::STATE_LEAP, I::kFlagTimeOut, I::kAnimLeap,
                                                           I::STATE_LEAP_OUT},
                                           ChannelMoveCase{I::STATE_END_PHASE1, I::kFlagSuccess, I::kAnimEndSaurian,
                                                           I::kFirstSpecialState}));

} // namespace

} // namespace SaurianImmobilizedTest_cpp
