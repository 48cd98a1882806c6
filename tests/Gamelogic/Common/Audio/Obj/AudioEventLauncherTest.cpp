/*
 * Checks when an audio event launcher posts its event and when it stops the sound, by comparing
 * the trace of audio requests with expected lines. A Launcher struct holds the settings, which
 * Make turns into block words before it runs the post-initialisation. Time then passes through Run
 * or Frame, and Ended reports the end of a sound. Sounds are numbered from 0 in the order they are
 * posted, across the launchers of a test, so the number given to Post depends on what was posted
 * before.
 */
#include "Gamelogic/Common/Audio/Obj/AudioEventLauncher.h"

#include <gtest/gtest.h>

#include "../GameAudioFixture.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace AudioEventLauncherTest_cpp {

namespace {

using AEL = AudioEventLauncher;

// Post spells this id out as e0000001, so the two have to change together.
constexpr uint32_t kEvent = 0xE0000001;
constexpr float kStep = 0.1f;

// The defaults describe a launcher that starts at set-up and plays once, without delay, mute or
// distance watch; a test changes just the fields it is about.
struct Launcher {
    uint32_t startAtSetUp = 1;
    uint32_t event = kEvent;
    uint32_t loop = 0;
    float minDelay = 0.0f;
    float maxDelay = 0.0f;
    uint32_t mute = 0;
    uint32_t watch = 0;
};

class AudioEventLauncherTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        AddEvent(kEvent, 0, 1, 10.0f);
        // Starting at set-up needs this status, so the tests that do not deal with spawning get it
        // here.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
    }

    GOGameObj* Make(const Launcher& l, uint32_t name = 0)
    {
        std::vector<uint32_t> words = Header();
        words.insert(words.end(),
                     {0, 0, l.startAtSetUp, l.event, l.loop, Word(l.minDelay), Word(l.maxDelay), l.mute, l.watch});
        GOGameObj* object = GameAudioFixture::Make("AudioEventLauncher", words, name);
        // Runs the post-initialisation before returning, because a launcher without samples is
        // expected to be killed by the time Make is done.
        Instance(object)->PostInit();
        return object;
    }

    static void Run(GOGameObj* object, float seconds)
    {
        // The small margin keeps rounding in the summed time from adding a step: 5.0 s gives 50
        // steps. A time between two steps is rounded up, so 0.25 s gives three.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep)
            Frame(object, kStep);
    }

    // The launcher's sound ends: it is no longer active, and the launcher
    // hears of it.
    void Ended(GOGameObj* object)
    {
        mActive.erase(As<AEL>(object)->GetSound());
        // The message carries the event and the object but 0 as the sound, so the launcher has to
        // react without a matching handle.
        ADSoundEnded_MsgData ended{kEvent, 0, object->GetHandle()};
        Send(object, ADSoundEnded_MsgData::kMsgSoundEnded, &ended);
    }

    std::string Post(GOGameObj* object, uint32_t n) const
    {
        // Sound 0 shows up as 10001 in the stop lines of the trace, sound 1 as 10002, and so on.
        return "post " + Hex(SoundNumber(n)) + " on " + Hex(object->GetHandle()) + " event e0000001 flags 0";
    }
};

} // namespace

TEST_F(AudioEventLauncherTest, ALauncherWithoutSamplesRemovesItself)
{
    const uint32_t kSilent = 0xE0000002;
    AddEvent(kSilent, 0, 0);
    Launcher missing;
    missing.event = 0x404;
    Launcher silent;
    silent.event = kSilent;
    // An unknown event and a known one with a sample count of 0 end the same way.
    EXPECT_TRUE(GLAPIGameObj::IsKilled(Make(missing)->GetHandle(), nullptr));
    EXPECT_TRUE(GLAPIGameObj::IsKilled(Make(silent)->GetHandle(), nullptr));
    GOGameObj* playing = Make(Launcher{});
    EXPECT_FALSE(GLAPIGameObj::IsKilled(playing->GetHandle(), nullptr));
    EXPECT_NE(GLAPIGameObj::GetGroupMask(playing->GetHandle(), nullptr) & AEL::kGroupMask, 0u);
}

TEST_F(AudioEventLauncherTest, SetUpStartsOnlyOnceTheHeroHasSpawned)
{
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
    GOGameObj* early = Make(Launcher{});
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty());
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
    GOGameObj* launcher = Make(Launcher{});
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Post(launcher, 0)}));

    // The level respawn stops the sound and sets up again, whatever the
    // spawn status.
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
    Send(early, AEL::kMsgLevelRespawn, nullptr);
    Send(launcher, AEL::kMsgLevelRespawn, nullptr);
    // The early launcher had no sound to stop, so it just posts sound 1. The other one first stops
    // its sound 0, with the default fade of 0.3 and curve 4, and then posts sound 2.
    EXPECT_EQ(TakeTrace(),
              (std::vector<std::string>{Post(early, 1), "stop 10001 over 0.3 curve 4", Post(launcher, 2)}));
}

// A looping launcher restarts after a drawn delay, only when its sound has
// ended; a stopped sound still re-enters the loop when its end comes.
TEST_F(AudioEventLauncherTest, TheLoopRestartsOnlyAfterTheEndAndADrawnDelay)
{
    Launcher l;
    l.loop = 1;
    l.minDelay = 1.0f;
    l.maxDelay = 3.0f;
    GOGameObj* launcher = Make(l);
    FlushAll();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Post(launcher, 0)}));
    Run(launcher, 5.0f);
    EXPECT_TRUE(TakeTrace().empty());

    constexpr uint32_t kSeed = 1234;
    // Both generators get the same seed before the end is reported, so the test can work out the
    // delay the launcher will draw: a value from 0 to 32767 scaled onto 1 to 3 seconds.
    MathUtil::smRandGen.SetSeed(kSeed);
    RandGen draw(kSeed);
    const float delay = 1.0f + static_cast<float>(draw.Rand()) / 32767.0f * 2.0f;
    Ended(launcher);
    // A frame of no length lets the state change without using up any of the delay.
    Frame(launcher, 0.0f);
    EXPECT_EQ(CurrentState(launcher), AEL::STATE_LOOP);
    EXPECT_FLOAT_EQ(As<AEL>(launcher)->GetDelay(), delay);
    // Run rounds up to whole steps, so this stays short of the delay: for 1.85 s it runs 1.8 s,
    // and the two steps after it reach 2.0 s.
    Run(launcher, delay - kStep);
    EXPECT_TRUE(TakeTrace().empty());
    Run(launcher, 2 * kStep);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Post(launcher, 1)}));
    Run(launcher, 5.0f);
    EXPECT_TRUE(TakeTrace().empty());

    // Stopped by the action with its fade and curve, then its end comes.
    const std::vector<uint32_t> stop = {0, AEL::kActionStop, 1, Word(0.7f), 2};
    EXPECT_EQ(Act<AEL>(launcher, stop, kNoGameObjHandle), 1u);
    EXPECT_EQ(As<AEL>(launcher)->GetSound(), kInvalidAudioHandle);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"stop 10002 over 0.7 curve 2"}));
    Ended(launcher);
    // Longer than the largest delay of 3 s, so the restart comes whatever number is drawn.
    Run(launcher, 3.1f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Post(launcher, 2)}));
}

TEST_F(AudioEventLauncherTest, WatchDistanceStartsOnlyWithinTheEventsRange)
{
    GOGameObj* listener = Built("Listener");
    InGameListener::smhListener = listener->GetHandle();
    Launcher l;
    l.watch = 1;
    // The event was added with a range of 10, so 12 lies outside it and 9 inside. The state is the
    // distance watch in both cases; the post tells them apart.
    for (const auto& [x, plays] : {std::pair{12.0f, false}, std::pair{9.0f, true}}) {
        SCOPED_TRACE(x);
        Place(listener, x, 0.0f, 0.0f);
        GOGameObj* launcher = Make(l);
        FlushAll();
        Frame(launcher, kStep);
        EXPECT_EQ(CurrentState(launcher), AEL::STATE_WATCH_DISTANCE);
        EXPECT_EQ(TakeTrace().size(), plays ? 1u : 0u);
        GODeactivableDistances distances{};
        GLAPIGameObj::GetAutoDeactivationDistances(launcher->GetHandle(), nullptr, distances);
        EXPECT_FLOAT_EQ(distances.logic, 10.0f);
    }
}

TEST_F(AudioEventLauncherTest, ANamedLauncherWithTheMuteFlagPlaysNothing)
{
    Launcher l;
    l.mute = 1;
    GOGameObj* named = Make(l, 0x0B1E);
    // A run-time copy has no name (-1).
    GOGameObj* unnamed = Make(l);
    unnamed->nameCrc = kNone;
    FlushAll();
    // The unnamed launcher gets sound 0 although it was made second, which shows that the muted
    // one posted nothing before it.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Post(unnamed, 0)}));
    Send(named, AEL::kMsgLevelRespawn, nullptr);
    EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(AudioEventLauncherTest, SwitchMessageAndStartActionStartAndStop)
{
    Launcher l;
    l.startAtSetUp = 0;
    GOGameObj* launcher = Make(l);
    FlushAll();
    EXPECT_TRUE(TakeTrace().empty());
    uint8_t on = 1;
    uint8_t off = 0;
    Send(launcher, AEL::kMsgEnable, &on);
    Send(launcher, AEL::kMsgEnable, &off);
    // The second switch-off finds no sound left and adds no stop to the trace.
    Send(launcher, AEL::kMsgEnable, &off);
    EXPECT_EQ(Act<AEL>(launcher, {0, AEL::kActionStart, 1}, kNoGameObjHandle), 1u);
    EXPECT_EQ(TakeTrace(),
              (std::vector<std::string>{Post(launcher, 0), "stop 10001 over 0.3 curve 4", Post(launcher, 1)}));
}

// A start while the launcher's sound still plays stops that sound before
// the new one replaces it, so the stop that follows silences the launcher;
// a start after the sound has ended stops nothing.
TEST_F(AudioEventLauncherTest, AStartWhileItsSoundPlaysStopsThatSoundFirst)
{
    Launcher l;
    l.startAtSetUp = 0;
    GOGameObj* launcher = Make(l);
    FlushAll();
    uint8_t on = 1;
    uint8_t off = 0;
    Send(launcher, AEL::kMsgEnable, &on);
    EXPECT_EQ(Act<AEL>(launcher, {0, AEL::kActionStart, 1}, kNoGameObjHandle), 1u);
    Send(launcher, AEL::kMsgEnable, &off);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Post(launcher, 0), "stop 10001 over 0.3 curve 4",
                                                     Post(launcher, 1), "stop 10002 over 0.3 curve 4"}));
    EXPECT_EQ(As<AEL>(launcher)->GetSound(), kInvalidAudioHandle);

    Send(launcher, AEL::kMsgEnable, &on);
    Ended(launcher);
    Send(launcher, AEL::kMsgEnable, &on);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Post(launcher, 2), Post(launcher, 3)}));
}

} // namespace AudioEventLauncherTest_cpp
