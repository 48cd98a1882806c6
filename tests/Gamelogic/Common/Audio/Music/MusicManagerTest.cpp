/*
 * Runs a real MusicManager built from an argument record and checks the game state requests it
 * makes. Tests enable or disable states or send the manager messages; changes made through the
 * static calls are posted, so FlushAll has to run before their requests show up, and TakeTrace
 * then reads and clears them. Traces are compared whole, so a missing, extra or misplaced request
 * fails. Layers, flags and the timer are statics of the manager, which the fixture resets around
 * each test.
 */
#include "Gamelogic/Common/Audio/Music/MusicManager.h"

#include <gtest/gtest.h>

#include "../GameAudioFixture.h"
#include "Gamelogic/Common/Audio/AudioActionArgs.h"
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"

namespace MusicManagerTest_cpp {

namespace {

using MM = MusicManager;

constexpr uint32_t kGroup = 0x600D;
constexpr uint32_t kLayer1 = 0x5101;
constexpr uint32_t kLayer3 = 0x5303;
constexpr uint32_t kTimed = 0x5205; // layer 2, 5 s
constexpr uint32_t kDeath = 0xDEAD;
constexpr uint32_t kRespawn = 0x5E5;
constexpr uint32_t kIntro = 0x1F7;
constexpr uint32_t kRespawnEvent = 0xE5E5;

// One music state as the record stores it. A duration of zero means the state has no time limit.
struct StateRecord {
    uint32_t state;
    uint32_t layer;
    float duration;
};

class MusicManagerTest : public GameAudioFixture {
protected:
    static std::vector<uint32_t> Args(uint32_t group, const std::vector<StateRecord>& states,
                                      uint32_t respawnEvent = kNone)
    {
        // Header fills words 0 to 2, the group is word 3, the array header word 4 and the five
        // single states words 5 to 9. The elements therefore start at word 10, as ArrayWord is
        // told; adding a word in between means changing that number.
        std::vector<uint32_t> words = Header();
        words.push_back(group);
        words.push_back(ArrayWord(4, 10, static_cast<uint32_t>(states.size())));
        for (uint32_t state : {kNone, kDeath, kRespawn, kIntro, respawnEvent})
            words.push_back(state);
        for (const StateRecord& record : states) {
            // Each element has six words, and the leading 24 is its size in bytes. The float
            // travels as its bit pattern.
            for (uint32_t word : {24u, 0x5151u, 1u, record.state, record.layer, Word(record.duration)})
                words.push_back(word);
        }
        return words;
    }

    static std::vector<StateRecord> LevelStates()
    {
        // Layer 3 is listed before layer 2, so a manager that went by table order instead of layer
        // would fail.
        return {{kLayer1, 1, 0.0f}, {kLayer3, 3, 0.0f},  {kTimed, 2, 5.0f},
                {kDeath, 4, 0.0f},  {kRespawn, 5, 0.0f}, {kIntro, 6, 0.0f}};
    }

    GOGameObj* Level(uint32_t respawnEvent = kNone)
    {
        return Make("MusicManager", Args(kGroup, LevelStates(), respawnEvent));
    }

    static std::string State(uint32_t state) { return "state " + Hex(kGroup) + " " + Hex(state); }
};

} // namespace

TEST_F(MusicManagerTest, TheLowestLayerWinsAndDisablingItBringsTheNextBack)
{
    Level();
    MM::EnableMusic(kLayer3);
    MM::EnableMusic(kLayer1);
    MM::EnableMusic(0x404); // unknown
    FlushAll();
    // Both changes were posted before the flush, yet a single request comes out: layer 3 never
    // reaches the engine on its own.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kLayer1)}));
    MM::DisableMusic(kLayer3 + 1);
    MM::DisableMusic(kLayer1);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kLayer3)}));
    // Disabling a state its layer does not hold changes nothing.
    MM::DisableMusic(kLayer1);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(MusicManagerTest, MusicActionsOfTheAudioManagerReachTheLevelGroup)
{
    Level();
    GOGameObj* audio = Make("AudioManager", {0, 0x4A5C, 1, 0});
    Act<AudioManager>(audio, {0, AudioManager::kActionEnableMusic, 1, kLayer3}, kNoGameObjHandle);
    FlushAll();
    Act<AudioManager>(audio, {0, AudioManager::kActionDisableMusic, 1, kLayer3}, kNoGameObjHandle);
    Act<AudioManager>(audio, {0, AudioManager::kActionClearMusics, 1}, kNoGameObjHandle);
    FlushAll();
    // Disabling and clearing share one flush, so the group is set to none once, not twice.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kLayer3), State(kNone)}));
}

TEST_F(MusicManagerTest, ATimedStateEndsByItselfUnlessAnotherWinsFirst)
{
    GOGameObj* manager = Level();
    MM::EnableMusic(kLayer3);
    MM::EnableMusic(kTimed);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kTimed)}));
    EXPECT_NE(MM::smhMyTimer, MM::kNoTimer);
    // Fires the timer directly, so the five seconds need not pass.
    FireTimer(manager, MM::kTimerStateEnd);
    EXPECT_EQ(MM::smhMyTimer, MM::kNoTimer);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kLayer3)}));

    // A winner before the end removes the timed state from its layer.
    MM::EnableMusic(kTimed);
    FlushAll();
    MM::EnableMusic(kLayer1);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kTimed), State(kLayer1)}));
    EXPECT_EQ(MM::smhMyTimer, MM::kNoTimer);
    EXPECT_EQ(MM::mActivatedMusicStates[2].muiState, MM::kNoState);
    MM::DisableMusic(kLayer1);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kLayer3)}));
}

TEST_F(MusicManagerTest, DeathRespawnAndClearing)
{
    AddEvent(kRespawnEvent);
    GOGameObj* manager = Level(kRespawnEvent);
    const std::string onManager = " on " + Hex(manager->GetHandle()) + " event e5e5 flags 0";

    // Dead with every layer empty: the death state.
    MM::smuiMyFlags |= MM::kFlagHeroDead;
    // Send delivers at once, so the trace can be read without a flush.
    Send(manager, MM::kMsgUpdateState, nullptr);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kDeath)}));

    // Respawn while dead: the respawn event and the respawn state.
    Send(manager, MM::kMsgLevelRespawn, nullptr);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"post 10001" + onManager, State(kRespawn)}));
    EXPECT_EQ(MM::smuiMyFlags & MM::kFlagHeroDead, 0u);

    // Respawn while alive: the intro state; the event still plays, so it
    // is not started again.
    MM::DisableMusic(kRespawn);
    // The respawn state was disabled just before, because its layer 5 would otherwise win over the
    // intro's layer 6.
    Send(manager, MM::kMsgLevelRespawn, nullptr);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kIntro)}));

    // Clearing stops the event at once and sets the group to -1 once.
    MM::ClearMusics();
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"stop 10001 over 0 curve 9", State(kNone)}));
    // The group is already at none, so another update makes no request.
    Send(manager, MM::kMsgUpdateState, nullptr);
    EXPECT_TRUE(TakeTrace().empty());

    // The event has ended: the next respawn starts it again.
    mActive.clear();
    // The fixture does not end sounds on a stop, so emptying mActive is what makes the event count
    // as finished. The new post gets the next number, 10002.
    Send(manager, MM::kMsgLevelRespawn, nullptr);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"post 10002" + onManager, State(kIntro)}));
}

TEST_F(MusicManagerTest, AFullStateTableIgnoresFurtherRecords)
{
    std::vector<StateRecord> states;
    // One record more than the table holds, all on layer 7. The last one must be dropped, and
    // enabling it must have no effect.
    for (uint32_t i = 0; i < MM::kMaxMusicStates + 1; ++i)
        states.push_back({0x1000 + i, 7, 0.0f});
    Make("MusicManager", Args(kGroup, states));
    EXPECT_EQ(MM::mMusicStates.GetCount(), MM::kMaxMusicStates);
    MM::EnableMusic(0x1000 + MM::kMaxMusicStates);
    MM::EnableMusic(0x1000 + MM::kMaxMusicStates - 1);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(0x1000 + MM::kMaxMusicStates - 1)}));
}

// Load level A, unload it, load level B: B's manager gets the requests and
// only B's states exist.
TEST_F(MusicManagerTest, TheSecondLevelsManagerReceivesTheMusicOfItsLevel)
{
    constexpr uint32_t kGroupB = 0xB00D;
    constexpr uint32_t kStateA = 0xA1;
    constexpr uint32_t kStateB = 0xB1;
    // Unlisted, so the test can delete the manager itself and act out the unload.
    GOGameObj* levelA = Make("MusicManager", Args(kGroup, {{kStateA, 0, 0.0f}}), 0, false);
    MM::EnableMusic(kStateA);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{State(kStateA)}));
    AudioUtil::ResetAllCues();
    FlushAll();
    // Requests made by the reset are discarded; the test is about what level B sends.
    TakeTrace();
    delete levelA;
    EXPECT_EQ(MM::smhMyHandle, kNoGameObjHandle);

    GOGameObj* levelB = Make("MusicManager", Args(kGroupB, {{kStateB, 0, 0.0f}}), 0, false);
    EXPECT_EQ(MM::smhMyHandle, levelB->GetHandle());
    EXPECT_EQ(MM::mMusicStates.GetCount(), 1u);
    // Level A's state is unknown to B, so the trace below holds just B's state, under B's group.
    MM::EnableMusic(kStateA);
    MM::EnableMusic(kStateB);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"state " + Hex(kGroupB) + " " + Hex(kStateB)}));
    delete levelB;
}

} // namespace MusicManagerTest_cpp
