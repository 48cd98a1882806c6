/*
 * Runs action records through the audio manager and compares the sound requests, calls, voice-over
 * lines and messages that come out. The later tests follow sounds started during a load: one on a
 * bus the manager does not list is posted, paused at once and kept by the manager until a level
 * respawn resumes it. AudioUtil finds the manager through the static handle smhAudioManager, which
 * the manager made last holds. The notice that a sound was paused travels as a message, so the
 * tests call FlushAll before they read the paused count.
 */
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"

#include <gtest/gtest.h>

#include "../../Audio/GameAudioFixture.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"

namespace AudioManagerTest_cpp {

namespace {

using AM = AudioManager;

// kEvent is put on kAllowedBus and kOtherEvent on kOtherBus, so with the default manager the
// choice of event decides whether a load pauses the sound.
constexpr uint32_t kEvent = 0xE0000001;
constexpr uint32_t kOtherEvent = 0xE0000002;
constexpr uint32_t kAllowedBus = 0xB05;
constexpr uint32_t kOtherBus = 0xB06;
constexpr uint32_t kActorName = 0xAC7;
constexpr uint32_t kNamedName = 0x0B1E;

class AudioManagerTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        AddEvent(kEvent, kAllowedBus);
        AddEvent(kOtherEvent, kOtherBus);
        mActor = Named(kActorName);
        mNamed = Named(kNamedName);
    }

    // The manager letting the buses play during loads.
    GOGameObj* Manager(std::vector<uint32_t> buses = {kAllowedBus}, bool listed = true)
    {
        // After the header come the array word at word 3 and the bus ids from word 4 on. An empty
        // list gives a count of 0 and no further words.
        std::vector<uint32_t> words = Header();
        words.push_back(ArrayWord(3, 4, static_cast<uint32_t>(buses.size())));
        words.insert(words.end(), buses.begin(), buses.end());
        return Make("AudioManager", words, 0, listed);
    }

    // A test object that records the payload words of one message id.
    GOGameObj* Recorder(const char* name, uint32_t id, uint32_t words)
    {
        GOGameObj* object = Built(name);
        Logic(object)->mOnMessage = [this, id, words](TestLogic& logic, uint32_t got, void* data) {
            // Other messages keep the base behaviour; the recorded one is consumed and answered
            // with 1.
            if (got != id)
                return logic.BaseLogic::HandleMessage(got, data);
            // The vector starts zeroed, so a null payload is still recorded, as that many zeros. A
            // payload that is not null must hold at least this many words, because the copy does
            // not know its real size.
            std::vector<uint32_t> payload(words);
            if (data != nullptr)
                std::memcpy(payload.data(), data, words * sizeof(uint32_t));
            mReceived.push_back(payload);
            return 1u;
        };
        return object;
    }

    GameObjHandle Actor() const { return mActor->GetHandle(); }

    GOGameObj* mActor = nullptr;
    GOGameObj* mNamed = nullptr;
    std::vector<std::vector<uint32_t>> mReceived;
};

} // namespace

TEST_F(AudioManagerTest, EachActionGivesItsRequestTrace)
{
    // One manager serves the whole table and the sound numbers run on from case to case: the three
    // posting cases give 10001, 10002 and 10003. A posting case added or moved among them changes
    // the numbers expected after it.
    GOGameObj* manager = Manager();
    const std::string actor = Hex(Actor());
    const std::string named = Hex(mNamed->GetHandle());
    const uint32_t N = kNone;
    // trace holds the sound requests a record must cause and calls the other engine calls, such as
    // the key lookup. Both are compared in full, so an empty list means that nothing may happen.
    struct Case {
        const char* what;
        std::vector<uint32_t> record;
        std::vector<std::string> trace;
        std::vector<std::string> calls;
    };
    // Word 1 of a record is the action type and its parameters start at word 3. For an event they
    // are the event, the object name, an unused kNone here, and 1 to play on the object or 0 to
    // play at its place. With no object name the acting object is used. A curve of 12 is out of
    // range and comes out as curve 4, while curve 1 is passed on unchanged.
    const Case cases[] = {
        {"event on the actor",
         {0, AM::kActionTriggerAudioEvent, 1, kEvent, N, N, 1},
         {"post 10001 on " + actor + " event e0000001 flags 0"},
         {"key ff"}},
        {"event on a named object",
         {0, AM::kActionTriggerAudioEvent, 1, kEvent, kNamedName, N, 1},
         {"post 10002 on " + named + " event e0000001 flags 0"},
         {"key ff"}},
        {"event at the actor's place, facing its front",
         {0, AM::kActionTriggerAudioEvent, 1, kEvent, N, N, 0},
         {"pos ffffffff at 0,0,0 facing 0,0,1", "post 10003 on ffffffff event e0000001 flags 0"},
         {}},
        {"no event", {0, AM::kActionTriggerAudioEvent, 1, N, N, N, 1}, {}, {}},
        {"unknown event", {0, AM::kActionTriggerAudioEvent, 1, 0x12345, N, N, 1}, {}, {}},
        {"game parameter, curve out of range is linear",
         {0, AM::kActionSetAudioVariable, 1, 0x77, N, Word(0.5f), Word(2.0f), 12},
         {"rtpc " + actor + " id 77 = 0.5 over 2 curve 4"},
         {"key ff"}},
        {"game parameter on a named object with its curve",
         {0, AM::kActionSetAudioVariable, 1, 0x77, kNamedName, Word(1.0f), Word(0.0f), 1},
         {"rtpc " + named + " id 77 = 1 over 0 curve 1"},
         {"key ff"}},
        {"game parameter without an id", {0, AM::kActionSetAudioVariable, 1, N, N, Word(1.0f), 0, 4}, {}, {}},
        {"object switch", {0, AM::kActionSetObjectSwitch, 1, 0x5A, 0x5B}, {"switch " + actor + " 5a 5b"}, {"key ff"}},
        {"object switch without a state", {0, AM::kActionSetObjectSwitch, 1, 0x5A, N}, {}, {}},
        {"game state", {0, AM::kActionSetGameState, 1, 0x6A, 0x6B}, {"state 6a 6b"}, {}},
        {"game state without a group", {0, AM::kActionSetGameState, 1, N, 0x6B}, {}, {}},
        {"reverb on", {0, AM::kActionReverbOn, 1}, {}, {"reverb on"}},
        {"reverb off", {0, AM::kActionReverbOff, 1}, {}, {"reverb off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both logs are emptied so that each comparison sees its own case only; the sound number
        // is not reset by this.
        mRequests.clear();
        mCalls.clear();
        // The action counts as handled even when a missing id or an unknown event makes it do
        // nothing.
        EXPECT_EQ(Act<AM>(manager, c.record, Actor()), 1u);
        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(mCalls, c.calls);
    }
    // An action type the manager does not know is the case that returns 0.
    EXPECT_EQ(Act<AM>(manager, {0, 0x1234, 1}, Actor()), 0u);
}

TEST_F(AudioManagerTest, ActingObjectIsAlsoTheSpeakerOfVoiceOversAndGrunts)
{
    GOGameObj* manager = Manager();
    const std::string actor = Hex(Actor());
    // kNone in a record stands for a parameter left out. In the second record below it replaces
    // the event, so the array word at word 10 applies, with its two variations 7 and 8 at words 11
    // and 12.
    const uint32_t N = kNone;
    // PlayVO: bone, speaker, second, chance 1, two empty action lists,
    // event, no variations.
    EXPECT_EQ(Act<AM>(manager, {0, AM::kActionPlayVO, 1, N, N, kNamedName, Word(1.0f), 0, 0, 0x701, 0}, Actor()), 1u);
    // With no event, the variations.
    EXPECT_EQ(
        Act<AM>(manager, {0, AM::kActionPlayVO, 1, N, N, N, Word(1.0f), 0, 0, N, ArrayWord(10, 11, 2), 7, 8}, Actor()),
        1u);
    // Chance 0 never plays.
    EXPECT_EQ(Act<AM>(manager, {0, AM::kActionPlayVO, 1, N, N, N, Word(0.0f), 0, 0, 0x702, 0}, Actor()), 1u);
    // The speaker does not answer the variation query: the first one.
    EXPECT_EQ(TakeVOLines(), (std::vector<std::string>{"vo 701 by " + actor + " key 0 with " + Hex(mNamed->GetHandle()),
                                                       "vo 7 by " + actor + " key 0 with ffffffff"}));
}

TEST_F(AudioManagerTest, StopVOsClearsTheManagersOwnWaitingLinesOfTheClassAndType)
{
    GOGameObj* manager = Manager();
    const GameObjHandle self = manager->GetHandle();
    // The class and type of a line come from its event's bus: 0x801 is on the bus mapped to class
    // 2 and type 3, while 0x802 is on the next bus, which this test does not map.
    constexpr uint32_t kClassBus = 0xB05;
    AddEvent(0x801, kClassBus);
    AddEvent(0x802, kClassBus + 1);
    VOClassAndTypeMapper::AddBusClassAndTypeMapping(Enums::VOPriorityClass_e{2}, Enums::VOPriorityType_e{3}, kClassBus);
    // Both lines belong to the manager itself, so the bus is the one thing that can tell them
    // apart when the stop is applied.
    VOManager::ScheduleVO(VO(0x801, self));
    VOManager::ScheduleVO(VO(0x802, self));
    // Class 2, type 3, same class and type, not lower, the acting object
    // (the manager itself), not all owners.
    EXPECT_EQ(Act<AM>(manager, {0, AM::kActionStopVOs, 1, 2, 3, 1, 0, kNone, 0}, Actor()), 1u);
    // 0x801 matched class and type and is gone; 0x802 is still waiting.
    EXPECT_EQ(TakeVOLines(), (std::vector<std::string>{"vo 802 by " + Hex(self) + " key ff with ffffffff"}));
}

TEST_F(AudioManagerTest, DialoguesAndPickedVoiceOversGoToTheirManagers)
{
    GOGameObj* manager = Manager();
    // Two words are recorded: the dialogue and the object that asked for it.
    GOGameObj* dialogues = Recorder("Dialogues", AM::kMsgStartDialogue, 2);
    DialogManager::smhMyHandle = dialogues->GetHandle();
    EXPECT_EQ(Act<AM>(manager, {0, AM::kActionStartDialogue, 1, 0xD1A}, Actor()), 1u);
    EXPECT_EQ(Act<AM>(manager, {0, AM::kActionStartDialogue, 1, kNone}, Actor()), 1u);
    // The start is queued, so nothing may have arrived before the flush.
    EXPECT_TRUE(mReceived.empty());
    FlushAll();
    // Two actions, one message: a record without a dialogue is handled but sends nothing. The
    // asking object is kNone for a dialogue started by an action.
    EXPECT_EQ(mReceived, (std::vector<std::vector<uint32_t>>{{0xD1A, kNone}}));

    mReceived.clear();
    // Replaces the recorder's callback, so from here on stops are logged and starts are not.
    Logic(dialogues)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) {
        if (id == AM::kMsgStopDialogue)
            mReceived.push_back({*static_cast<const uint32_t*>(data)});
        return logic.BaseLogic::HandleMessage(id, data);
    };
    // The stop takes its dialogue from word 4.
    EXPECT_EQ(Act<AM>(manager, {0, AM::kActionStopDialogue, 1, 0x111, 0xD1B}, Actor()), 1u);
    FlushAll();
    // 0x111 in word 3 does not appear in the message.
    EXPECT_EQ(mReceived, (std::vector<std::vector<uint32_t>>{{0xD1B}}));

    GOGameObj* picker = Built("Picker");
    std::vector<AM::PickVO_MsgData> picks;
    Logic(picker)->mOnMessage = [&picks](TestLogic& logic, uint32_t id, void* data) {
        if (id == AM::kMsgPickVO)
            picks.push_back(*static_cast<const AM::PickVO_MsgData*>(data));
        return logic.BaseLogic::HandleMessage(id, data);
    };
    Managers::smManagers[Managers::MANAGER_VOPICKER] = picker->GetHandle();
    EXPECT_EQ(Act<AM>(manager, {0, AM::kActionPickVO, 1, 0x1234}, Actor()), 1u);
    // No flush comes before this check: the pick is sent directly, unlike the dialogue requests
    // above.
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].mhActor, Actor());
    EXPECT_NE(picks[0].mpArgs, nullptr);
}

// The load-time pause rule for a sound started during a load, by its bus.
TEST_F(AudioManagerTest, PauseRuleTable)
{
    // The letter A in a trace marks the acting object, whose handle is not known until the fixture
    // has run.
    struct Case {
        const char* what;
        bool loading;
        uint32_t event;
        std::vector<std::string> trace;
        uint32_t kept;
    };
    const Case cases[] = {
        {"no load: plays", false, kOtherEvent, {"post 10001 on A event e0000002 flags 0"}, 0},
        {"load, allowed bus: plays", true, kEvent, {"post 10001 on A event e0000001 flags 0"}, 0},
        {"load, other bus: paused at once and kept",
         true,
         kOtherEvent,
         {"post 10001 on A event e0000002 flags 0", "pause 10001 over 0 curve 9"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GOGameObj* manager = Manager();
        if (c.loading)
            BeginLoad();
        // A sound is posted in either case; during a load the bus then decides whether a pause
        // request follows at once.
        AudioUtil::TriggerAudioEventByName(c.event, Actor(), AudioUtil::kWholeObjectKey);
        // The manager learns of the paused sound by message, so without the flush its count would
        // still be 0.
        FlushAll();
        std::vector<std::string> expected;
        for (std::string line : c.trace) {
            // The three characters replaced include both spaces, which is why they are put back
            // around the handle.
            if (const size_t at = line.find(" A "); at != std::string::npos)
                line.replace(at, 3, " " + Hex(Actor()) + " ");
            expected.push_back(line);
        }
        EXPECT_EQ(Trace(), expected);
        EXPECT_EQ(As<AM>(manager)->GetPausedCount(), c.kept);
        // Starting the fixture afresh brings the sound number back to 10001 for the next case. The
        // last pass ends with SetUp, which leaves a live fixture for the TearDown that gtest runs
        // itself.
        TearDown();
        SetUp();
    }
}

TEST_F(AudioManagerTest, LevelRespawnResumesTheKeptSoundsStillActiveAndEmptiesTheList)
{
    GOGameObj* manager = Manager();
    BeginLoad();
    const AudioHandle first = AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    const AudioHandle ended = AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    const AudioHandle third = AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    FlushAll();
    EndLoad();
    // The sounds stay in the list after the load ends; the respawn message is what releases them.
    ASSERT_EQ(As<AM>(manager)->GetPausedCount(), 3u);
    // The second sound ends while paused, so the respawn must pass over it.
    mActive.erase(ended);
    mRequests.clear();
    Send(manager, AM::kMsgLevelRespawn, nullptr);
    // The two live sounds resume in the order they were kept, each over half a second.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"resume " + Hex(first) + " over 0.5 curve 4",
                                                 "resume " + Hex(third) + " over 0.5 curve 4"}));
    // The ended sound is dropped from the list too, not left for a later respawn.
    EXPECT_EQ(As<AM>(manager)->GetPausedCount(), 0u);
    mRequests.clear();
    Send(manager, AM::kMsgLevelRespawn, nullptr);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(AudioManagerTest, TheFiftyFirstPausedSoundIsNotKeptAndStaysPaused)
{
    GOGameObj* manager = Manager();
    BeginLoad();
    // One sound more than the list can hold.
    for (uint32_t i = 0; i < AM::kPausedCapacity + 1; ++i)
        AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    FlushAll();
    EndLoad();
    EXPECT_EQ(As<AM>(manager)->GetPausedCount(), AM::kPausedCapacity);
    mRequests.clear();
    Send(manager, AM::kMsgLevelRespawn, nullptr);
    const std::vector<std::string> trace = Trace();
    ASSERT_EQ(trace.size(), AM::kPausedCapacity);
    // Sound numbers count from 0 here, so the last one resumed is the last that fitted. The
    // overflow drops the newest sound and does not push out an older one.
    EXPECT_EQ(trace.back(), "resume " + Hex(SoundNumber(AM::kPausedCapacity - 1)) + " over 0.5 curve 4");

    // 0xE46BE20F and a null payload.
    BeginLoad();
    AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    FlushAll();
    // A null payload names no sound, so the count stays at the one sound paused just before.
    Send(manager, AudioUtil::kMsgPausedDuringLoad, nullptr);
    EXPECT_EQ(As<AM>(manager)->GetPausedCount(), 1u);
    Send(manager, AM::kMsgForgetPaused, nullptr);
    EXPECT_EQ(As<AM>(manager)->GetPausedCount(), 0u);
}

// Without a live audio manager object nobody would resume a paused sound:
// it plays. A manager gone takes its handle with it; the next one answers.
TEST_F(AudioManagerTest, WithoutAManagerObjectSoundsPlayDuringLoadsAndTheNextManagerTakesOver)
{
    BeginLoad();
    AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    // One line means a post with no pause; a paused sound would give two.
    EXPECT_EQ(Trace().size(), 1u);

    GOGameObj* first = Manager();
    EXPECT_EQ(AudioUtil::smhAudioManager, first->GetHandle());
    GOGameObj* second = Manager({kOtherBus}, false);
    // The manager made last takes the handle over although the first is still alive.
    EXPECT_EQ(AudioUtil::smhAudioManager, second->GetHandle());
    mRequests.clear();
    // The second manager lets the other bus play.
    AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    // The first manager would have had this sound paused, so the single line shows that the second
    // one's bus list is used.
    EXPECT_EQ(Trace().size(), 1u);
    delete second;
    // The handle is cleared and does not go back to the first manager.
    EXPECT_EQ(AudioUtil::smhAudioManager, kNoGameObjHandle);
    mRequests.clear();
    AudioUtil::TriggerAudioEventByName(kOtherEvent, Actor(), AudioUtil::kWholeObjectKey);
    // The first manager is alive and does not allow this bus, yet the sound plays, because the
    // rule asks the handle and not the objects.
    EXPECT_EQ(Trace().size(), 1u);
    EXPECT_EQ(As<AM>(first)->GetPausedCount(), 0u);
}

} // namespace AudioManagerTest_cpp
