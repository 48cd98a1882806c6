/*
 * Drives a HunterControl from outside, through messages, level actions and a few direct calls, and
 * checks the entry states it keeps and the text trace of what it sends to hunters, hero, managers
 * and action lists. Where a test needs hunters and web-rush points, it creates them first and the
 * control after them. Most tests use recorders in place of hunters, while the restart and two-wave
 * tests run real ones frame by frame. Posted messages reach the trace only when they are flushed,
 * so tests flush before they compare, and clear the trace before the step they are interested in.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../HunterRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace HunterControlTest_cpp {

class HunterControlTest : public HunterRig {
protected:
    // SetUp makes this the current level section, so a phase built with it is the one the control
    // picks; phases of other sections are there to be passed over.
    static constexpr uint32_t kSection = 4;

    void SetUp() override
    {
        // The base set-up goes first, so that the section written below is the last value set
        // before the test body runs.
        HunterRig::SetUp();
        GameManager::smuiCurrentLevelSection = kSection;
    }

    // Hunters replaced by recorders "h0", "h1", ... with their points.
    void RecordingHunters(uint32_t count, uint32_t points)
    {
        // Eleven names, so count may be at most 11; a larger one would read past the table.
        static const char* const kNames[] = {"h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10"};
        for (uint32_t i = 0; i < count; ++i) {
            // The place in mHunters, the number in the recorder's name and the offset from
            // kHunterNameBase are all i, which lets the tests use mHunters[i] for the hunter of
            // entry i.
            mHunters.push_back(Recorder(kNames[i], GAMEOBJ_3DOBJ, kHunterNameBase + i));
            MakePoints(i, points);
        }
    }

    // A control of that many recording hunters with their points and the
    // default options otherwise.
    void MakeControlOverRecorders(uint32_t hunters, uint32_t points)
    {
        RecordingHunters(hunters, points);
        ControlOptions options;
        options.hunters = hunters;
        mpControl = MakeControl(options);
    }

    // Waves {0, 1 threshold 1}, {2} in the current section.
    static ControlOptions ThreeHunterPhase()
    {
        ControlOptions options;
        options.hunters = 3;
        // With a threshold of 1 the second wave need not wait for the whole first one: once hunter
        // 0 is beaten, only hunter 1 is left running, 1 is within the threshold, and hunter 2
        // comes in.
        options.phases = {Phase(kSection, {Wave({0, 1}, 1), Wave({2}, 0)})};
        return options;
    }

    HunterControl* C() const { return As<HunterControl>(mpControl); }

    // The message as sent by the object's logic.
    void From(GOGameObj* from, uint32_t id, void* data = nullptr)
    {
        // The control finds the hunter a notice is about by its sender, and the sender is the
        // logic instance on top of this stack. A notice sent without the push matches no entry.
        // The pop has to follow each push, or later messages would seem to come from this object.
        GLLogicMgrBC::PushLogicInstance(Instance(from));
        gpAPILogic->SendMessage(mpControl->GetHandle(), nullptr, id, data);
        GLLogicMgrBC::PopLogicInstance();
    }

    // A level action with its u32 parameters, fired at the control by the
    // sender.
    void Action(uint32_t id, GameObjHandle sender, const std::vector<uint32_t>& values = {})
    {
        // The record is a row of 32-bit words: its size in bytes, the action id, a 1, then the
        // parameters. Two parameters give 12 + 4 * 2 = 20 bytes.
        std::vector<uint32_t> record = {static_cast<uint32_t>(12 + 4 * values.size()), id, 1};
        record.insert(record.end(), values.begin(), values.end());
        // The sender is what the control stores as activator, or looks up among its hunters'
        // points for relayed actions. Context and record are locals, so the pointers in them hold
        // only until this method returns.
        ActionContext context(sender, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        Send(mpControl, BaseLogic::kMsgDoAction, &context);
    }

    // One byte for each entry, in entry order: 0 is not active, 1 is active, 2 is beaten.
    // Comparing the whole list also shows that no other entry changed.
    std::vector<uint8_t> States() const
    {
        std::vector<uint8_t> states;
        for (uint32_t i = 0; i < C()->GetEntryCount(); ++i)
            states.push_back(C()->GetEntry(i).mucState);
        return states;
    }

    // Plain pointers in entry order. Tests that build several controls clear the list first, so
    // that index 0 is again the first hunter of the newest set.
    std::vector<GOGameObj*> mHunters = std::vector<GOGameObj*>();
    // Null until the test makes its control; C(), From() and Action() must not be used before
    // that.
    GOGameObj* mpControl = nullptr;
};

TEST_F(HunterControlTest, ElevenSettingsRecordsGiveTenEntries)
{
    ControlOptions options;
    options.hunters = 11;
    mpControl = MakeControl(options);
    EXPECT_EQ(C()->GetEntryCount(), HunterControl::kMaxHunters);
    // kMaxHunters is the first index past the table. Both calls have to ignore such an index,
    // which the active count of 0 confirms.
    C()->ActivateHunter(HunterControl::kMaxHunters, nullptr);
    C()->DeactivateHunter(HunterControl::kMaxHunters + 5);
    EXPECT_EQ(C()->GetActiveCount(), 0u);
}

// Setting a hunter up registers its points with the web-rush manager and
// hands the hunter its entry; the first activation starts the fight.
TEST_F(HunterControlTest, ActivationSetsTheHunterUpAndStartsTheFight)
{
    MakeControlOverRecorders(1, 2);
    // Drops what the creation of the hunters and the control noted, so the comparison below covers
    // the activation alone.
    mTrace.clear();
    Action(HunterControl::kActionActivateHunter, mpListener->GetHandle(), {0, 0});
    FlushAll();
    // The whole trace is compared, so order and number both count. The webrush line comes twice
    // because the hunter has two points.
    const std::vector<std::string> expected = {"h0 DC13B15C",      "list C0000020", "hero F52E8358", "webrush F2A63989",
                                               "webrush F2A63989", "h0 705598E1",   "hero B6E55EFC", "hero B6E55EFC",
                                               "hero B6E55EFC",    "hero B6E55EFC"};
    EXPECT_EQ(mTrace, expected);
    const HunterInfo& entry = C()->GetEntry(0);
    EXPECT_EQ(entry.muiWebRushPointCount, 2u);
    // The activator is the sender of the action, not the hunter or the control.
    EXPECT_EQ(entry.mhActivator, mpListener->GetHandle());
    EXPECT_EQ(entry.mucState, HunterInfo::kStateActive);
    EXPECT_NE(C()->GetControlFlags() & HunterControl::kFlagFightRunning, 0);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBossFight, 1);
}

TEST_F(HunterControlTest, BeatingAHunterActivatesTheNextWaveWithinItsThreshold)
{
    RecordingHunters(3, 1);
    mpControl = MakeControl(ThreeHunterPhase());
    // Chooses the phase of the current section and activates its first wave, hunters 0 and 1;
    // hunter 2 waits with state 0.
    Send(mpControl, HunterControl::kMsgSectionReady, nullptr);
    EXPECT_EQ(States(), (std::vector<uint8_t>{1, 1, 0}));
    EXPECT_EQ(C()->GetPhaseHunterCount(), 3u);
    // A notice with no sender matches no entry, not even one without a
    // hunter yet.
    Send(mpControl, HunterControl::kMsgHunterBeaten, nullptr);
    EXPECT_EQ(C()->GetBeatenMask(), 0u);

    mTrace.clear();
    // Hunter 0 goes from 1 to 2 and sets bit 0 of the mask, 1 << 0 = 1, which also goes into the
    // stored record. One hunter of the wave is still running, which is within the threshold of 1,
    // so hunter 2 is activated by the same notice.
    From(mHunters[0], HunterControl::kMsgHunterBeaten);
    EXPECT_EQ(States(), (std::vector<uint8_t>{2, 1, 1}));
    EXPECT_EQ(C()->GetBeatenMask(), 1u);
    EXPECT_EQ(muiRecord, 1u);
    EXPECT_EQ(C()->GetPhaseBeatenCount(), 1u);
    // The last digit of the first list follows the hunter's index: the two-wave test gets C0000440
    // for hunter 0 and C0000441 for hunter 1.
    EXPECT_EQ(TraceOf("list"), (std::vector<std::string>{"list C0000440", "list C0000016"}));

    // A notice from an object of no entry changes nothing.
    From(mpListener, HunterControl::kMsgHunterBeaten);
    EXPECT_EQ(C()->GetBeatenMask(), 1u);
}

TEST_F(HunterControlTest, RestartReadsTheBeatenMaskBack)
{
    // Bit i of the stored mask stands for hunter i. For 0x1, hunter 0 counts as beaten but is not
    // activated, so its state is 0 and not 2; hunter 1 starts, and as it is the only one left of
    // its wave, hunter 2 joins, giving {0, 1, 1}.
    struct Case {
        bool record;
        uint32_t stored;
        std::vector<uint8_t> states;
        uint32_t beaten;
    };
    const Case cases[] = {
        {true, 0x0, {1, 1, 0}, 0},
        {true, 0x1, {0, 1, 1}, 1},  // beaten hunters count, others join within the threshold
        {true, 0x7, {0, 0, 0}, 3},  // all beaten: nothing activates
        {false, 0x7, {1, 1, 0}, 0}, // no record: the mask stays as it is
    };
    uint32_t row = 0;
    // Each row gets a new control, whose own mask is still 0. That is why the row without a record
    // starts like a new fight although 0x7 is stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        // Newer objects of the same names take the names over.
        mHunters.clear();
        RecordingHunters(3, 1);
        mpControl = MakeControl(ThreeHunterPhase());
        // The record has to be in place before the restart message, since the mask is read while
        // that message is handled.
        mbHasRecord = c.record;
        muiRecord = c.stored;
        Send(mpControl, HunterControl::kMsgRestart, nullptr);
        EXPECT_EQ(States(), c.states);
        EXPECT_EQ(C()->GetPhaseBeatenCount(), c.beaten);
    }
}

TEST_F(HunterControlTest, RestartFallsBackOnTheLastPhaseOfSectionOne)
{
    RecordingHunters(3, 1);
    ControlOptions options = ThreeHunterPhase();
    // No phase belongs to the current section 4. Of the two phases of section 1 the later one,
    // index 2, is taken, so hunter 2 starts; the first one would have given {1, 0, 0}.
    options.phases = {Phase(1, {Wave({0}, 0)}), Phase(7, {Wave({1}, 0)}), Phase(1, {Wave({2}, 0)})};
    mpControl = MakeControl(options);
    Send(mpControl, HunterControl::kMsgRestart, nullptr);
    EXPECT_EQ(C()->GetPhase(), 2);
    EXPECT_EQ(States(), (std::vector<uint8_t>{0, 0, 1}));
}

// A beaten notice before any phase was chosen, and wave indices past the
// entry table, do nothing.
TEST_F(HunterControlTest, WithoutAPhaseOrWithIndicesPastTheTableNothingActivates)
{
    RecordingHunters(2, 1);
    ControlOptions options;
    options.hunters = 2;
    // Only index 0 names an entry, as the control has two. 31 would still fit a 32-bit mask while
    // 200 would not, so both kinds of bad index are tried.
    options.phases = {Phase(kSection, {Wave({0, 31, 200}, 5)})};
    mpControl = MakeControl(options);
    // Activated by action, hunter 1 can be running and be beaten while no phase is chosen. The
    // notice still marks its entry as 2, but there is no wave to go on to.
    Action(HunterControl::kActionActivateHunter, mpListener->GetHandle(), {1, 0});
    From(mHunters[1], HunterControl::kMsgHunterBeaten);
    EXPECT_EQ(C()->GetPhase(), HunterControl::kNoPhase);
    EXPECT_EQ(States(), (std::vector<uint8_t>{0, 2}));

    Send(mpControl, HunterControl::kMsgRestart, nullptr);
    // The wave lists three indices, and only the valid one is counted. The restart also takes
    // entry 1 from beaten back to 0, as the phase does not include it.
    EXPECT_EQ(C()->GetPhaseHunterCount(), 1u);
    EXPECT_EQ(States(), (std::vector<uint8_t>{1, 0}));
}

TEST_F(HunterControlTest, SeparationPushesHuntersApart)
{
    // In the first row the asker is 8 units from the centre along x and the radius is 12, so it is
    // moved out to x = 12. Its velocity of -5 along x points at the other hunter and is taken
    // away, while the 2 along z, across that line, is kept. At distance 0 there is no direction to
    // push in, so nothing changes.
    struct Case {
        BXVector3 position;
        BXVector3 velocity;
        BXVector3 pushedTo;
        BXVector3 velocityAfter;
    };
    // The other hunter's centre is at (0, 3, 0): its object at the origin.
    const Case cases[] = {
        {{8, 3, 0}, {-5, 0, 2}, {12, 3, 0}, {0, 0, 2}},   // approaching: the part towards it goes
        {{8, 3, 0}, {5, 0, 2}, {12, 3, 0}, {5, 0, 2}},    // leaving: the velocity stays
        {{0, 3, 0}, {1, 0, 0}, {0, 3, 0}, {1, 0, 0}},     // same place: nothing moves
        {{20, 3, 0}, {-5, 0, 0}, {20, 3, 0}, {-5, 0, 0}}, // beyond the radius
    };
    RecordingHunters(2, 0);
    ControlOptions options;
    options.hunters = 2;
    options.points = 0;
    mpControl = MakeControl(options);
    // Both hunters are active when hunter 1 asks, yet it is pushed away from hunter 0 only and not
    // from itself.
    C()->ActivateHunter(0, nullptr);
    C()->ActivateHunter(1, nullptr);
    uint32_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        // The control writes its answer through the pointers in the request, so each row works on
        // copies and the expected values stay as they are.
        BXVector3 position = c.position;
        BXVector3 velocity = c.velocity;
        HunterControl::Separation_MsgData request{mHunters[1]->GetHandle(), &position, 12.0f, &velocity};
        Send(mpControl, HunterControl::kMsgSeparate, &request);
        EXPECT_NEAR(position.x, c.pushedTo.x, 1e-4f);
        EXPECT_NEAR(position.y, c.pushedTo.y, 1e-4f);
        EXPECT_NEAR(velocity.x, c.velocityAfter.x, 1e-4f);
        EXPECT_NEAR(velocity.z, c.velocityAfter.z, 1e-4f);
    }
}

TEST_F(HunterControlTest, TheFocusSkipsInactiveAndBeatenEntriesAndWraps)
{
    MakeControlOverRecorders(4, 1);
    // The activation order is not the entry order on purpose: the focus is on hunter 2, the last
    // one activated, and its defeat moves it to 3, the next active entry.
    C()->ActivateHunter(3, nullptr);
    C()->ActivateHunter(1, nullptr);
    C()->ActivateHunter(2, nullptr);
    From(mHunters[2], HunterControl::kMsgHunterBeaten); // focus on 2 moves on
    uint32_t focus = 0;
    Send(mpControl, HunterControl::kMsgGetFocus, &focus);
    EXPECT_EQ(focus, 3u);
    float budget = 5.0f;
    // Setting the budget also moves the focus on by one active entry. From 3 the search wraps past
    // inactive 0 to 1, from 1 it skips beaten 2 to 3, and then wraps to 1 again.
    const std::vector<uint32_t> expected = {1, 3, 1};
    for (uint32_t next : expected) {
        Send(mpControl, HunterControl::kMsgSetBudget, &budget);
        Send(mpControl, HunterControl::kMsgGetFocus, &focus);
        EXPECT_EQ(focus, next);
    }
}

TEST_F(HunterControlTest, RelayedActionsReachTheActingObjectsHunter)
{
    // Pairs the id of a level action with the line hunter 1 notes for it. The control passes on a
    // different id from the one it was given.
    struct Case {
        uint32_t action;
        std::string received;
    };
    const Case cases[] = {
        {HunterControl::kActionStartStagedEvent, "h1 3F59485D"},
        {HunterControl::kActionWebRushHit, "h1 26449CA8"},
        {0x1763CDFC, "h1 B84AD2B9"},
        {0x1950BA6B, "h1 DAB03D46"},
        {0x7BAB30E0, "h1 58BEAA28"},
        {0x7E3A67AD, "h1 40035D29"},
        {0xBD953D7D, "h1 2C8E7CFA"},
        {0xCFDD9D12, "h1 101813D2"},
        {0xF5681861, "h1 D1D24684"},
        {0xFDA6D845, "h1 348F9A5F"},
        {HunterControl::kActionEndStagedEvent, "h1 539F9DC6"},
    };
    MakeControlOverRecorders(2, 2);
    // Hunter 0 is active as well, so a relay to the wrong hunter or to both of them would show in
    // the trace.
    C()->ActivateHunter(0, nullptr);
    C()->ActivateHunter(1, nullptr);
    FlushAll();
    // The actions come from a web-rush point, not from the hunter. The control has to find the
    // entry that owns the point, here the second point of hunter 1.
    const GameObjHandle point = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, PointName(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        mTrace.clear();
        Action(c.action, point);
        FlushAll();
        // Equality with a single line also proves that the message arrives once and that hunter 0
        // hears nothing.
        EXPECT_EQ(mTrace, std::vector<std::string>{c.received});
        // From an object of no entry nothing goes out.
        mTrace.clear();
        Action(c.action, mpListener->GetHandle());
        FlushAll();
        EXPECT_TRUE(mTrace.empty());
    }
}

// The last hunter's death ends the phase: the hero's cameras come back,
// the tap zones return to the centre and the level hears of it.
TEST_F(HunterControlTest, ThePhaseEndsWhenItsLastHunterDies)
{
    RecordingHunters(1, 1);
    ControlOptions options;
    options.hunters = 1;
    options.phases = {Phase(kSection, {Wave({0}, 0)})};
    mpControl = MakeControl(options);
    std::vector<uint8_t> restored;
    static std::vector<uint8_t>* sRestored = nullptr;
    // The handler below captures nothing, so it reaches the local list through this static
    // pointer. It is assigned here and not in the initialiser, which runs only once even if the
    // test is repeated.
    sRestored = &restored;
    // Takes the place of the hero's handler, so it has to write the trace line itself, and it also
    // keeps the byte that comes with each camera restore.
    Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        Rig()->Note("hero " + Hex(id));
        if (id == HunterControl::kMsgHeroCameraRestore)
            sRestored->push_back(*static_cast<const uint8_t*>(data));
        return 1;
    };
    Send(mpControl, HunterControl::kMsgRestart, nullptr);
    From(mHunters[0], HunterControl::kMsgHunterBeaten);
    Send(mpControl, HunterControl::kMsgHunterInView, nullptr);
    Frame(mpControl, kStep);
    // While the fight is on, the zone reaches to x = 1. This is checked before the death, as the
    // end of the phase changes the tap zones.
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterTapZoneMaxX, 1.0f);
    FlushAll();
    mTrace.clear();
    // Beaten and dead are separate notices: the first marks the entry and may bring in a wave, and
    // the phase ends only with the second.
    From(mHunters[0], HunterControl::kMsgHunterDead);
    FlushAll();
    // Four restore messages, compared in the order in which they arrive.
    EXPECT_EQ(restored, (std::vector<uint8_t>{5, 7, 0, 1}));
    EXPECT_EQ(C()->GetControlFlags() & HunterControl::kFlagFightRunning, 0);
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterTapZoneMinY, 0.45f);
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterTapZoneMaxY, 0.55f);
    EXPECT_EQ(WebRushGhostManager::smuiMinTapGhostPriority, 0u);
    // C0000036 belongs to the death of a hunter and also comes after the first wave of the
    // two-wave test; C0000024 and C0000028 come only when the phase ends.
    EXPECT_EQ(TraceOf("list"), (std::vector<std::string>{"list C0000036", "list C0000024", "list C0000028"}));
    EXPECT_EQ(TraceOf("currency"), std::vector<std::string>{"currency D27F3CE4"});
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBossFight, 0);
}

// The phase ends once: a later death of a hunter of the same phase, and a
// death with no phase at all, fire no phase-end lists and tell the
// currency manager nothing.
TEST_F(HunterControlTest, ThePhaseEndsOnlyOnce)
{
    struct Case {
        const char* what;
        bool phase;
        size_t endsAfterFirst;
        size_t endsAfterSecond;
    };
    const Case cases[] = {
        {"a phase of two", true, 1, 1},
        {"no phase", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mHunters.clear();
        RecordingHunters(2, 1);
        ControlOptions options;
        if (c.phase)
            options.phases = {Phase(kSection, {Wave({0, 1}, 2)})};
        mpControl = MakeControl(options);
        Send(mpControl, HunterControl::kMsgRestart, nullptr);
        // Without a phase the restart activates nothing, so the two hunters are started by hand to
        // have something to beat.
        if (!c.phase) {
            Action(HunterControl::kActionActivateHunter, mpListener->GetHandle(), {0, 0});
            Action(HunterControl::kActionActivateHunter, mpListener->GetHandle(), {1, 0});
        }
        // Both are beaten before either dies. The first death therefore finds no hunter left to
        // beat and ends the phase, and the second one must not end it again.
        From(mHunters[0], HunterControl::kMsgHunterBeaten);
        From(mHunters[1], HunterControl::kMsgHunterBeaten);
        FlushAll();
        mTrace.clear();
        From(mHunters[0], HunterControl::kMsgHunterDead);
        FlushAll();
        EXPECT_EQ(TraceOf("list C0000024").size(), c.endsAfterFirst);
        EXPECT_EQ(TraceOf("currency D27F3CE4").size(), c.endsAfterFirst);
        // The trace is not cleared between the two deaths, so the counts add up: 1 after both
        // means that the second death added nothing.
        From(mHunters[1], HunterControl::kMsgHunterDead);
        FlushAll();
        EXPECT_EQ(TraceOf("list C0000024").size(), c.endsAfterSecond);
        EXPECT_EQ(TraceOf("list C0000028").size(), c.endsAfterSecond);
        EXPECT_EQ(TraceOf("currency D27F3CE4").size(), c.endsAfterSecond);
    }
}

TEST_F(HunterControlTest, TheSignalObjectHearsEachEdgeOfTheHeroFlagOnce)
{
    mpControl = MakeControl(ControlOptions{});
    // One step with the flag down, then a clear, so that output from the start is not taken for an
    // edge.
    Step({mpControl});
    mTrace.clear();
    PlayerData::smuiHeroStateFlags = HunterControl::kHeroFlagSignal;
    // The second step with the same flag must stay silent. One rise and one fall give two lines,
    // both with the same id.
    Step({mpControl});
    Step({mpControl});
    PlayerData::smuiHeroStateFlags = 0;
    Step({mpControl});
    Step({mpControl});
    EXPECT_EQ(TraceOf("signal"), (std::vector<std::string>{"signal D2ADBFA2", "signal D2ADBFA2"}));
}

// A restart deactivates the running hunters and activates the phase again:
// the hunters get their set-up again, so they run again.
TEST_F(HunterControlTest, ARestartRunsTheHuntersAgain)
{
    MakePoints(0, 1);
    GOGameObj* hunter = MakeHunter(0);
    ControlOptions options;
    options.hunters = 1;
    options.points = 1;
    options.phases = {Phase(kSection, {Wave({0}, 0)})};
    mpControl = MakeControl(options);
    Send(mpControl, HunterControl::kMsgSectionReady, nullptr);
    Step({hunter, mpControl});
    Step({hunter, mpControl});
    // Stops the test if the hunter never began to fly in, as finding it in that state after the
    // restart would then say nothing about the restart.
    ASSERT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
    mTrace.clear();
    Send(mpControl, HunterControl::kMsgRestart, nullptr);
    Step({hunter, mpControl});
    Step({hunter, mpControl});
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
    // The two-wave test shows 4144C0BC when a hunter comes in and C45EFA1E after one has died.
    // Here the pair in reverse order shows the old run ended before the new one began.
    EXPECT_EQ(TraceOf("combat"), (std::vector<std::string>{"combat C45EFA1E", "combat 4144C0BC"}));
}

TEST_F(HunterControlTest, QueriesAnswerTheControlsState)
{
    MakeControlOverRecorders(3, 1);
    // Steps once before any hunter is active: with a count of 0 this frame takes nothing off the
    // budget, so it is still 0 afterwards.
    Step({mpControl});
    C()->ActivateHunter(0, nullptr);
    C()->ActivateHunter(2, nullptr);
    uint32_t count = 0;
    Send(mpControl, HunterControl::kMsgGetActiveCount, &count);
    EXPECT_EQ(count, 2u);

    uint8_t busy = 1;
    Send(mpControl, HunterControl::kMsgSetBusy, &busy);
    // Cleared before the query, so the 1 checked below can only come from the control's answer.
    busy = 0;
    Send(mpControl, HunterControl::kMsgGetBusy, &busy);
    EXPECT_EQ(busy, 1);

    float timer = 2.5f;
    Send(mpControl, HunterControl::kMsgSetTimer, &timer);
    // The timer counts up, 2.5 + 0.5 = 3. The same step takes 0.5 for each of the two active
    // hunters off the budget, 0 - 2 * 0.5 = -1, so the budget may go below zero.
    Step({mpControl}, 0.5f);
    Send(mpControl, HunterControl::kMsgGetTimer, &timer);
    EXPECT_FLOAT_EQ(timer, 3.0f);
    // The budget runs down with the number of active hunters.
    float budget = 0.0f;
    Send(mpControl, HunterControl::kMsgGetBudget, &budget);
    EXPECT_FLOAT_EQ(budget, -1.0f);

    mTrace.clear();
    Send(mpControl, HunterControl::kMsgHunterSpotted, nullptr);
    FlushAll();
    EXPECT_EQ(mTrace, std::vector<std::string>{"hero 5C49FCF4"});
}

// Going, the control takes the web-rush points of its hunters out of the
// web-rush manager and kills the points and the hunters.
TEST_F(HunterControlTest, TheControlTakesItsHuntersAlong)
{
    MakeControlOverRecorders(2, 2);
    C()->ActivateHunter(1, nullptr);
    FlushAll();
    mTrace.clear();
    // Handles are taken before the kill because the object pointers cannot be relied on after it.
    // Hunter 0 was never activated, so the control does not take it along.
    const GameObjHandle kept = mHunters[0]->GetHandle();
    const GameObjHandle taken = mHunters[1]->GetHandle();
    GLAPIGameObj::Kill(mpControl->GetHandle(), nullptr);
    // Two passes are needed: the first removes the control, which asks for its hunter and points
    // to be killed, and after the flush the second carries out those requests.
    mGameObjMgr->ProcessKillRequests(false);
    FlushAll();
    mGameObjMgr->ProcessKillRequests(false);
    // One line for each of the two points of hunter 1; the points of hunter 0 were never
    // registered.
    EXPECT_EQ(TraceOf("webrush"), (std::vector<std::string>{"webrush D899E5EC", "webrush D899E5EC"}));
    EXPECT_EQ(GOGameObjMgrBC::ResolveHandle(taken, true), nullptr);
    EXPECT_NE(GOGameObjMgrBC::ResolveHandle(kept, true), nullptr);
}

// Two waves of real hunters: the first is beaten through its web-rush
// points, crashes, explodes and dies; the second wave then comes in and
// its death ends the phase. The hunters' per-frame questions to the hero
// (web-rush target, module type) are left out.
TEST_F(HunterControlTest, TwoWavePhaseTrace)
{
    std::vector<GOGameObj*> objects;
    for (uint32_t i = 0; i < 2; ++i) {
        MakePoints(i, 2);
        objects.push_back(MakeHunter(i));
    }
    ControlOptions options;
    options.hunters = 2;
    // With thresholds of 0 the second wave waits until no hunter of the first is left to beat.
    options.phases = {Phase(kSection, {Wave({0}, 0), Wave({1}, 0)})};
    mpControl = MakeControl(options);
    objects.push_back(mpControl);
    mTrace.clear();

    std::vector<std::string> golden;
    // Moves the trace into the golden list under a step heading and empties it for the next step.
    // rfind(x, 0) != 0 means that the line does not begin with x; camera and point lines and two
    // hero messages are dropped this way.
    const auto keep = [&golden, this](const char* step) {
        golden.push_back(std::string("# ") + step);
        for (const std::string& line : mTrace) {
            if (line.rfind("cam", 0) != 0 && line.rfind("point", 0) != 0 && line != "hero 8D22CB7A" &&
                line != "hero 0639671F")
                golden.push_back(line);
        }
        mTrace.clear();
    };
    Send(mpControl, HunterControl::kMsgSectionReady, nullptr);
    Step(objects);
    keep("restart");
    // Hits both points of the hunter, which beats it, then runs 9 seconds in steps of 0.25, 36 in
    // all, long enough for it to crash, explode and die.
    const auto beat = [&](uint32_t hunter) {
        for (uint32_t p = 0; p < 2; ++p)
            Action(HunterControl::kActionWebRushHit,
                   GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, PointName(hunter, p)));
        Step(objects);
        keep("web-rush hits");
        for (float t = 0.0f; t < 9.0f; t += 0.25f)
            Step(objects, 0.25f);
        keep("crash, explosion, death");
    };
    // The order is fixed, as hunter 1 runs only once hunter 0 is beaten. It comes in during the
    // hits step already, before hunter 0 is dead.
    beat(0);
    beat(1);
    // Lists fire at once; messages to the managers, the hero and the
    // hunters are posted and arrive at the flush.
    const std::vector<std::string> expected = {
        "# restart",
        "list C0000020",
        "hero F52E8358",
        "webrush F2A63989",
        "webrush F2A63989",
        "list A0000012",
        "hero B6E55EFC",
        "hero B6E55EFC",
        "hero B6E55EFC",
        "hero B6E55EFC",
        "combat 4144C0BC",
        "# web-rush hits",
        "list A0000240",
        "list A0000240",
        "list E0000008",
        "list C0000440",
        "list C0000016",
        "currency 461C9F4B",
        "hero 5C49FCF4",
        "webrush F2A63989",
        "webrush F2A63989",
        "list A0000012",
        "combat 4144C0BC",
        // The camera spots the second hunter: the control gives the hero
        // his controls back.
        "hero 5C49FCF4",
        "# crash, explosion, death",
        "hero 5C49FCF4",
        "list F0000008",
        "list E000000A",
        "list F000000A",
        "list E000000B",
        "list C0000036",
        "list F000000B",
        "combat C45EFA1E",
        "list A0000016",
        "# web-rush hits",
        "list A0000240",
        "list A0000240",
        "list E0000008",
        "list C0000441",
        "list C0000016",
        "currency 461C9F4B",
        "hero 5C49FCF4",
        "# crash, explosion, death",
        "list F0000008",
        "list E000000A",
        "list F000000A",
        "list E000000B",
        "list C0000036",
        "list F000000B",
        "hero EDF5CDB4",
        "hero EDF5CDB4",
        "hero EDF5CDB4",
        "hero EDF5CDB4",
        "list C0000024",
        "list C0000028",
        "hero F52E8358",
        "combat C45EFA1E",
        "list A0000016",
        "currency D27F3CE4",
        "hero 5C49FCF4",
    };
    EXPECT_EQ(golden, expected);
}

} // namespace HunterControlTest_cpp
