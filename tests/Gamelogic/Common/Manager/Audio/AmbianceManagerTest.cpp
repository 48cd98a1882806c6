// Ambiance requests and the zones that hold them: the state in force, the
// start and stop events on the in-game listener, and a zone left and
// entered again within the quarter second.
#include "Gamelogic/Common/Manager/Audio/AmbianceManager.h"

#include <gtest/gtest.h>

#include "../../Audio/GameAudioFixture.h"
#include "Gamelogic/Common/Audio/Obj/AmbiancePlayer.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"

namespace AmbianceManagerTest_cpp {

namespace {

// The three numbers only have to differ from each other, so that a trace line shows which one was
// used.
constexpr uint32_t kGroup = 0x6A0;
constexpr uint32_t kStartEvent = 0x57A7;
constexpr uint32_t kStopEvent = 0x5709;

class AmbianceManagerTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the events and the listener, so that they exist before
        // the manager's record names the events and the first request posts on the listener.
        GameAudioFixture::SetUp();
        AddEvent(kStartEvent);
        AddEvent(kStopEvent);
        mListener = Built("Listener");
        // The listener handle is static and outlives a test, so it is set again for each one.
        InGameListener::smhListener = mListener->GetHandle();
        mManager = Make("AmbianceManager", {0, 0x4A5C, 1, kGroup, kStartEvent, kStopEvent});
    }

    // The request's effects once every posted message has run.
    std::vector<std::string> After(void (*request)())
    {
        request();
        FlushAll();
        return TakeTrace();
    }

    std::string Start() { return Played(kStartEvent); }
    std::string Stop() { return Played(kStopEvent); }
    // Each call uses up one sound number, so expectations must be built once per sound and in the
    // order the sounds are played. A sound whose trace is thrown away still has to be counted.
    std::string Played(uint32_t event)
    {
        return "post " + Hex(SoundNumber(muiPlayed++)) + " on " + Hex(mListener->GetHandle()) + " event " + Hex(event) +
               " flags 0";
    }
    static std::string State(uint32_t state) { return "state " + Hex(kGroup) + " " + Hex(state); }

    GOGameObj* mListener = nullptr;
    GOGameObj* mManager = nullptr;
    uint32_t muiPlayed = 0;
};

using Lines = std::vector<std::string>;

TEST_F(AmbianceManagerTest, TheHighestPriorityFirstRequestIsInForce)
{
    // The priority matters only for additions; removals go by the state alone and carry 0.
    struct Step {
        const char* what;
        bool add;
        uint32_t state;
        uint32_t priority;
        Lines expected;
    };
    // The start event's sound is the first; the stop event's the second.
    const Step steps[] = {
        {"the first request starts the ambiance", true, 0xA, 5, {Start(), State(0xA)}},
        {"the same state again only counts", true, 0xA, 5, {}},
        {"an equal priority does not take over", true, 0xB, 5, {}},
        {"a higher priority does", true, 0xC, 9, {State(0xC)}},
        {"its removal gives the first of the rest", false, 0xC, 0, {State(0xA)}},
        {"a state asked twice stays after one removal", false, 0xA, 0, {State(0xA)}},
        {"then it goes", false, 0xA, 0, {State(0xB)}},
        {"an unknown state changes nothing", false, 0xD, 0, {}},
        {"the last one stops the ambiance", false, 0xB, 0, {Stop()}},
    };
    // After the four additions the list holds A twice and B once at priority 5, and C at 9.
    // Removing C brings back A, which came before B. The first removal of A only lowers its count,
    // yet the state is sent again; the second hands over to B. Removing B empties the list and
    // plays the stop event without a state.
    for (const Step& step : steps) {
        if (step.add)
            AmbianceManager::AddAmbiance(step.state, step.priority);
        else
            AmbianceManager::RemoveAmbiance(step.state);
        // Requests take effect through posted messages, so the trace is complete only after the
        // flush.
        FlushAll();
        EXPECT_EQ(TakeTrace(), step.expected) << step.what;
    }
    EXPECT_TRUE(AmbianceManager::smCurrentAmbiances.IsEmpty());
    EXPECT_EQ(AmbianceManager::smhPlayingAmbiance, kInvalidAudioHandle);
}

TEST_F(AmbianceManagerTest, ANinthStateIsIgnored)
{
    // Fills the list with states 1 to 8, each with its own number as priority, so state 8 is in
    // force.
    for (uint32_t state = 1; state <= AmbianceManager::kMaxAmbiances; ++state)
        AmbianceManager::AddAmbiance(state, state);
    FlushAll();
    TakeTrace();
    // Priority 100 would win if it were stored, so an empty trace and state 8 still on top show
    // that a full list refuses it instead of replacing an entry.
    AmbianceManager::AddAmbiance(0x99, 100);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty());
    EXPECT_EQ(AmbianceManager::smCurrentAmbiances.GetCount(), AmbianceManager::kMaxAmbiances);
    AmbianceManager::Ambiance top;
    AmbianceManager::GetHighestPriorityAmbiance(top);
    EXPECT_EQ(top.muiState, 8u);
}

TEST_F(AmbianceManagerTest, StoppedUpdatesHoldTheGroupUntilResumed)
{
    AmbianceManager::AddAmbiance(0xA, 1);
    FlushAll();
    EXPECT_NE(AmbianceManager::smhPlayingAmbiance, kInvalidAudioHandle);
    TakeTrace();
    // The start sound was dropped with the trace above without a call to Start, so it is counted
    // here; otherwise Stop would expect the wrong sound number.
    ++muiPlayed;
    EXPECT_TRUE(After(&AmbianceManager::StopUpdatingAmbiance).empty());
    // The request is stored although nothing is sent: B at 7 outranks A at 1, and resuming sends
    // B's state at once.
    AmbianceManager::AddAmbiance(0xB, 7);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty()) << "no state while stopped";
    EXPECT_EQ(After(&AmbianceManager::ResumeUpdatingAmbiance), Lines{State(0xB)});
    // While stopped a removal plays the stop event even with requests left.
    AmbianceManager::StopUpdatingAmbiance();
    AmbianceManager::RemoveAmbiance(0xB);
    FlushAll();
    EXPECT_EQ(TakeTrace(), Lines{Stop()});
    AmbianceManager::RemoveAmbiance(0xA);
    FlushAll();
    // This trace is dropped so that the next check sees only what resuming does. With no requests
    // left, resuming sends the no-state value.
    TakeTrace();
    EXPECT_EQ(After(&AmbianceManager::ResumeUpdatingAmbiance), Lines{State(AmbianceManager::kNoState)});
}

TEST_F(AmbianceManagerTest, ActionsAndTheLevelResetReachTheManager)
{
    // The second word selects the action, and the fourth and fifth carry the state and its
    // priority.
    const std::vector<uint32_t> add = {0, AmbianceManager::kActionAdd, 1, 0xE, 3};
    EXPECT_EQ(Act<AmbianceManager>(mManager, add, kNoGameObjHandle), 1u);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (Lines{Start(), State(0xE)}));
    // The level reset both plays the stop event and empties the list, so the later remove action
    // finds no entry and must be silent while still returning 1.
    EXPECT_EQ(After(&AudioUtil::ResetAllCues), (Lines{Stop()}));
    EXPECT_TRUE(AmbianceManager::smCurrentAmbiances.IsEmpty());
    const std::vector<uint32_t> remove = {0, AmbianceManager::kActionRemove, 1, 0xE};
    EXPECT_EQ(Act<AmbianceManager>(mManager, remove, kNoGameObjHandle), 1u);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty()) << "already cleared";
}

// Leaving the zone keeps the request a quarter second; coming back within
// it adds a second one, so the timer's removal leaves the ambiance playing.
TEST_F(AmbianceManagerTest, AZoneLeftAndEnteredAgainKeepsTheAmbiance)
{
    // The record gives this zone the state 0x5A and a fixed priority of 4, which the checks below
    // read back.
    GOGameObj* zone = Make("AmbiancePlayer", {0, 0x4A5C, 1, 1, 4, 0, 0x5A, 0});
    ZoneManager::ZoneReport_MsgData report{0, kNoGameObjHandle};
    Send(zone, ZoneManager::kMsgZoneEntered, &report);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (Lines{Start(), State(0x5A)}));
    EXPECT_EQ(AmbianceManager::smCurrentAmbiances[0].muiPriority, 4u) << "the fixed priority";
    Send(zone, ZoneManager::kMsgZoneLeft, &report);
    // Entering again before the timer raises the count of 0x5A to 2. The timer then takes it back
    // to 1, which sends the state again but does not stop the ambiance.
    Send(zone, ZoneManager::kMsgZoneEntered, &report);
    FireTimer(zone, AmbiancePlayer::kTimerRemove);
    FlushAll();
    EXPECT_EQ(TakeTrace(), Lines{State(0x5A)}) << "no stop event in between";
    EXPECT_TRUE(As<AmbiancePlayer>(zone)->HoldsRequest());
    Send(zone, ZoneManager::kMsgZoneLeft, &report);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty()) << "not before the timer";
    FireTimer(zone, AmbiancePlayer::kTimerRemove);
    FlushAll();
    EXPECT_EQ(TakeTrace(), Lines{Stop()});
    // No exit is pending any more, so a further timer must not remove a request that the zone no
    // longer holds.
    FireTimer(zone, AmbiancePlayer::kTimerRemove);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty()) << "one removal per exit";
}

} // namespace

} // namespace AmbianceManagerTest_cpp
